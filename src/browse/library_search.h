#pragma once

#include "library/book.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace pagelark {

// The hits of one book.
struct LibrarySearchGroup {
    qsizetype book = 0; // position in LibrarySearchIndex::books()
    QList<qsizetype> annotations; // positions in that book's annotations, in the book's order

    bool operator==(const LibrarySearchGroup&) const = default;
};

// Every passage and note of a loaded library, folded once (searchFolded) so that each query is
// plain substring matching. Built from the library's books and kept beside them; immutable, so
// any number of threads may search it at once.
class LibrarySearchIndex {
public:
    LibrarySearchIndex() = default;
    explicit LibrarySearchIndex(QList<Book> books);

    // The books as given; search results point into them.
    const QList<Book>& books() const { return m_books; }
    qsizetype annotationCount() const { return qsizetype(m_starts.size()) - 1; }
    // Bytes of folded text held (UTF-8).
    qsizetype textSize() const { return qsizetype(m_text.size()); }

    // The annotations whose passage or note holds every folded term (from searchTerms), book
    // by book in the index's order. No terms match nothing.
    QList<LibrarySearchGroup> matching(const QStringList& foldedTerms) const;

private:
    QList<Book> m_books;
    // Per annotation: folded passage, '\n', folded note, '\n'. Terms never hold white space, so
    // a match never spans a passage and its note or two annotations.
    std::string m_text;
    std::vector<size_t> m_starts { 0 }; // where each annotation's text starts, then the end
    // Where each book's annotations start among all annotations, then their count.
    std::vector<qsizetype> m_bookStarts;
};

struct LibrarySearchResult {
    QStringList terms; // folded; empty when the query has none (then there are no hits)
    QList<LibrarySearchGroup> groups;
    qsizetype hitCount = 0;
};

// The annotations holding every term of `query` (searchTerms), grouped by book. Groups follow
// `bookOrder` (asset IDs in the sidebar's order); books it does not list follow in the index's
// order.
LibrarySearchResult searchLibrary(const LibrarySearchIndex& index, const QString& query, const QStringList& bookOrder);

} // namespace pagelark
