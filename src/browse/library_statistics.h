#pragma once

#include "library/book.h"
#include "library/named_color.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace pagelark {

struct StatCard {
    QString title;
    QString value;
    NamedColor color;

    bool operator==(const StatCard&) const = default;
};

struct RankedBook {
    int rank = 0; // 1-based
    QString title; // "Unknown Title" when empty
    QString author; // "Unknown Author" when empty
    int annotationCount = 0;

    bool operator==(const RankedBook&) const = default;
};

struct AnnotationTypeRow {
    QString type;
    int count = 0;
    int total = 0;
    NamedColor color;

    bool operator==(const AnnotationTypeRow&) const = default;
};

// Whole percent of `total`, truncated (2 of 3 is 66); 0 when there is nothing to share.
int percentOf(int count, int total);
QString shareText(const AnnotationTypeRow& row); // "(66%)"

// The statistics of the whole library as loaded (no filters apply), the top books in the
// library's own order.
struct LibraryStatistics {
    int totalBooks = 0;
    int totalAnnotations = 0;
    int totalWords = 0;
    int averagePerBook = 0;
    QList<StatCard> cards;
    QList<RankedBook> mostAnnotated;
    QList<AnnotationTypeRow> typeRows;

    bool operator==(const LibraryStatistics&) const = default;
};

LibraryStatistics libraryStatistics(const QList<Book>& books);

// The statistics sheet's figures for QML.
class LibraryStatisticsModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(int totalBooks READ totalBooks NOTIFY changed)
    Q_PROPERTY(int totalAnnotations READ totalAnnotations NOTIFY changed)
    Q_PROPERTY(int totalWords READ totalWords NOTIFY changed)
    Q_PROPERTY(int averagePerBook READ averagePerBook NOTIFY changed)
    // Lists of maps: cards {title, value, color}, mostAnnotated {rank, title, author,
    // annotationCount}, typeRows {type, count, total, percent, share, color}; colours are NamedColor values.
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)
    Q_PROPERTY(QVariantList mostAnnotated READ mostAnnotated NOTIFY changed)
    Q_PROPERTY(QVariantList typeRows READ typeRows NOTIFY changed)

public:
    using QObject::QObject;

    void setBooks(const QList<Book>& books);
    const LibraryStatistics& statistics() const { return m_statistics; }

    int totalBooks() const { return m_statistics.totalBooks; }
    int totalAnnotations() const { return m_statistics.totalAnnotations; }
    int totalWords() const { return m_statistics.totalWords; }
    int averagePerBook() const { return m_statistics.averagePerBook; }
    QVariantList cards() const;
    QVariantList mostAnnotated() const;
    QVariantList typeRows() const;

signals:
    void changed();

private:
    LibraryStatistics m_statistics = libraryStatistics({});
};

} // namespace pagelark
