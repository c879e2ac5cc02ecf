/*
 * Turns a query into one row per matching annotation across the loaded books, in the order set by
 * setBookOrder. setBooks drops the search index, and rerun builds it again only once a query has
 * terms. rerun then calls searchLibrary and flattens its groups into m_hits, so each book's rows
 * sit together. Each row is a pair of positions: a book in the index's own copy of the books and
 * an annotation in that book. bookAt and annotationAt resolve these pairs for data. Every setter
 * that changes state calls rerun, which resets the model and emits resultsChanged.
 */
#include "browse/library_search_model.h"

#include "browse/library_list.h"
#include "browse/search_folding.h"
#include "metadata/chapter_table_cache.h"

#include <QCoreApplication>

namespace pagelark {

LibrarySearchModel::LibrarySearchModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

LibrarySearchModel::~LibrarySearchModel() = default;

int LibrarySearchModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_hits.size());
}

const Book& LibrarySearchModel::bookAt(int row) const
{
    // The position indexes m_index's books, not m_books. Rows exist only after rerun has built the
    // index, so any row below rowCount finds m_index set.
    return m_index->books()[m_hits[size_t(row)].first];
}

const Annotation& LibrarySearchModel::annotationAt(int row) const
{
    return bookAt(row).annotations[m_hits[size_t(row)].second];
}

QVariant LibrarySearchModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Book& book = bookAt(index.row());
    const Annotation& a = annotationAt(index.row());
    switch (role) {
    case BookKeyRole:
        // Two books may share a title: the group is the book's place in the results.
        return QString::number(m_hits[size_t(index.row())].first) + u'\t' + book.assetId;
    case BookIdRole:
        return book.id.toString(QUuid::WithoutBraces);
    case AssetIdRole:
        return book.assetId;
    case BookTitleRole:
        return displayTitle(book);
    case BookAuthorRole:
        return book.author;
    case AnnotationIdRole:
        return a.id.toString(QUuid::WithoutBraces);
    case Qt::DisplayRole:
    case TypeNameRole:
        return typeLabel(a.type);
    case KindRole:
        return qlonglong(a.type);
    case SelectedTextRole:
        return a.selectedText.value_or(QString());
    case NoteRole:
        return a.note.value_or(QString());
    case ChapterRole: {
        const std::shared_ptr<const ChapterTable> table
            = m_chapterTables ? m_chapterTables->tableFor(book.assetId, book.path) : nullptr;
        return chapterToShow(table.get(), a).value_or(QString());
    }
    default:
        return {};
    }
}

QHash<int, QByteArray> LibrarySearchModel::roleNames() const
{
    return {
        { Qt::DisplayRole, "display" },
        { BookKeyRole, "bookKey" },
        { BookIdRole, "bookId" },
        { AssetIdRole, "assetId" },
        { BookTitleRole, "bookTitle" },
        { BookAuthorRole, "bookAuthor" },
        { AnnotationIdRole, "annotationId" },
        { TypeNameRole, "typeName" },
        { KindRole, "kind" },
        { SelectedTextRole, "selectedText" },
        { NoteRole, "note" },
        { ChapterRole, "chapter" },
    };
}

void LibrarySearchModel::setBooks(const QList<Book>& books)
{
    m_books = books;
    // The index holds its own copy of the books. It must be rebuilt, or stored hit positions would
    // point into the old list. The rebuild waits until a query needs it.
    m_index.reset();
    rerun();
}

void LibrarySearchModel::setBookOrder(const QStringList& assetIds)
{
    // An unchanged order skips rerun and the model reset it would cause.
    if (assetIds == m_order)
        return;
    m_order = assetIds;
    rerun();
}

void LibrarySearchModel::setQuery(const QString& query)
{
    if (query == m_query)
        return;
    m_query = query;
    // queryChanged comes before the new results, and resultsChanged follows inside rerun.
    emit queryChanged();
    rerun();
}

void LibrarySearchModel::rerun()
{
    // The reset covers the whole rebuild, so views never see m_hits half filled. Clearing first
    // makes a query without terms, such as only spaces, give zero rows and hasQuery false.
    beginResetModel();
    m_hits.clear();
    m_result = {};
    if (!searchTerms(m_query).isEmpty()) {
        if (!m_index)
            m_index = std::make_unique<LibrarySearchIndex>(m_books);
        m_result = searchLibrary(*m_index, m_query, m_order);
        m_hits.reserve(size_t(m_result.hitCount));
        // Groups arrive in the book order, so bookKey changes only where a new book's rows begin.
        for (const LibrarySearchGroup& group : std::as_const(m_result.groups)) {
            for (const qsizetype position : group.annotations)
                m_hits.emplace_back(group.book, position);
        }
    }
    endResetModel();
    emit resultsChanged();
}

QString LibrarySearchModel::titleOfGroup(const QString& bookKey) const
{
    bool ok = false;
    // "3\tABC" gives 3. A key that doesn't parse, an out-of-range position or a missing index
    // gives an empty title.
    const qsizetype position = bookKey.section(u'\t', 0, 0).toLongLong(&ok);
    if (!ok || !m_index || position < 0 || position >= m_index->books().size())
        return {};
    const Book& book = m_index->books()[position];
    // Gives "Title — Author", or just the title when the author is empty.
    return book.author.isEmpty() ? displayTitle(book) : displayTitle(book) + QStringLiteral(" — ") + book.author;
}

QString LibrarySearchModel::summary() const
{
    if (!hasQuery())
        return {};
    return QCoreApplication::translate("LibrarySearch", "%1 in %2", "highlights in books")
        .arg(highlightCountText(hitCount()), bookCountText(bookCount()));
}

QString LibrarySearchModel::emptyStateTitle() const
{
    return hasQuery() ? QCoreApplication::translate("LibrarySearch", "No matching highlights")
                      : QCoreApplication::translate("LibrarySearch", "Search every highlight");
}

QString LibrarySearchModel::emptyStateMessage() const
{
    return hasQuery()
        ? QCoreApplication::translate("LibrarySearch", "No passage or note holds every word of the search.")
        : QCoreApplication::translate(
            "LibrarySearch", "Type words from a passage or a note; accents and case don’t matter.");
}

} // namespace pagelark
