#pragma once

#include "library/book.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace pagelark {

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

    // Positions in the flat annotation order (book by book, each book's annotations in order)
    // of the annotations whose passage or note holds every folded term.
    std::vector<qsizetype> matching(const QStringList& foldedTerms) const;

    // The book and annotation positions of a flat position.
    std::pair<qsizetype, qsizetype> locate(qsizetype flat) const;

private:
    QList<Book> m_books;
    // Per annotation: folded passage, '\n', folded note, '\n'. Terms never hold white space, so
    // a match never spans a passage and its note or two annotations.
    std::string m_text;
    std::vector<size_t> m_starts { 0 }; // where each annotation's text starts, then the end
    std::vector<qsizetype> m_bookStarts; // flat position of each book's first annotation
};

// The hits of one book.
struct LibrarySearchGroup {
    qsizetype book = 0; // position in LibrarySearchIndex::books()
    QList<qsizetype> annotations; // positions in that book's annotations, in the book's order

    bool operator==(const LibrarySearchGroup&) const = default;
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
