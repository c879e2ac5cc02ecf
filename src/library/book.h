#pragma once

#include "library/annotation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace pagelark {

// The title of a book made up for annotations whose asset ID has no library row.
inline const QString missingBookDataTitle = QStringLiteral("[Missing Book Data]");

// One book of the library with its annotations in reading order. Dates are points in time (UTC).
struct Book {
    QUuid id = newRecordId();
    QString assetId;
    QString title;
    QString author;
    std::optional<QString> genre;
    std::optional<QString> path;
    std::optional<QString> epubId;
    std::optional<QString> language;
    std::optional<std::int64_t> fileSize;
    std::optional<std::int64_t> pageCount;
    std::optional<QDateTime> dateAdded;
    std::optional<QDateTime> lastOpened;
    std::optional<double> readingProgress;
    bool isFinished = false;
    std::optional<QDateTime> dateFinished;
    QList<Annotation> annotations;
    // Set only on books read from the backup: when a complete load from Apple Books first found
    // none of the book's annotations (whole seconds, UTC).
    std::optional<QDateTime> removedSince;

    bool operator==(const Book&) const = default;

    int annotationCount() const { return int(annotations.size()); }
    int removedAnnotationCount() const;
    bool isPlaceholder() const { return title == missingBookDataTitle; }
};

size_t qHash(const Book& book, size_t seed = 0);

std::optional<QDateTime> latestAnnotationDate(const Book& book);

// Seconds since 2001-01-01 00:00:00 UTC to a point in time, and back.
QDateTime dateFromAppleSeconds(double seconds);
double appleSecondsFromDate(const QDateTime& date);

} // namespace pagelark
