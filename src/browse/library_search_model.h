#pragma once

#include "browse/library_search.h"
#include "library/book.h"

#include <QAbstractListModel>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

namespace pagelark {

class ChapterTableCache;

// The sidebar's Highlights scope: every passage and note of the loaded library holding each word
// of the query, one row per hit, grouped by book in the sidebar's order (the `bookKey` role
// changes where a book's group starts). Updated as the query changes.
class LibrarySearchModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(int hitCount READ hitCount NOTIFY resultsChanged)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY resultsChanged)
    Q_PROPERTY(bool hasQuery READ hasQuery NOTIFY resultsChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY resultsChanged)
    Q_PROPERTY(QString emptyStateTitle READ emptyStateTitle NOTIFY resultsChanged)
    Q_PROPERTY(QString emptyStateMessage READ emptyStateMessage NOTIFY resultsChanged)

public:
    enum Role {
        BookKeyRole = Qt::UserRole + 1, // the group: position in the order and asset ID
        BookIdRole, // Book::id, to select the book
        AssetIdRole,
        BookTitleRole,
        BookAuthorRole,
        AnnotationIdRole, // Annotation::id, to find its card
        TypeNameRole,
        KindRole,
        SelectedTextRole,
        NoteRole,
        ChapterRole,
    };
    Q_ENUM(Role)

    explicit LibrarySearchModel(QObject* parent = nullptr);
    ~LibrarySearchModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The loaded library; its folded index is built when a query first needs it.
    void setBooks(const QList<Book>& books);
    // Asset IDs in the sidebar's order; books not listed follow.
    void setBookOrder(const QStringList& assetIds);
    // Names hits' chapters from the books' packages; none keeps the loaded chapters.
    void setChapterTables(ChapterTableCache* tables) { m_chapterTables = tables; }

    QString query() const { return m_query; }
    void setQuery(const QString& query);

    int hitCount() const { return int(m_hits.size()); }
    int bookCount() const { return int(m_result.groups.size()); }
    bool hasQuery() const { return !m_result.terms.isEmpty(); }
    QString summary() const; // "12 highlights in 3 books"; empty without a query
    QString emptyStateTitle() const;
    QString emptyStateMessage() const;

    // The title shown over a group, from its `bookKey`.
    Q_INVOKABLE QString titleOfGroup(const QString& bookKey) const;

    const Book& bookAt(int row) const;
    const Annotation& annotationAt(int row) const;

signals:
    void queryChanged();
    void resultsChanged();

private:
    void rerun();

    QList<Book> m_books;
    std::unique_ptr<LibrarySearchIndex> m_index; // built on first use
    QStringList m_order;
    QString m_query;
    LibrarySearchResult m_result;
    std::vector<std::pair<qsizetype, qsizetype>> m_hits; // book, annotation positions in the index
    ChapterTableCache* m_chapterTables = nullptr;
};

} // namespace pagelark
