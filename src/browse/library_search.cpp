#include "browse/library_search.h"

#include "browse/search_folding.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace pagelark {

LibrarySearchIndex::LibrarySearchIndex(QList<Book> books)
    : m_books(std::move(books))
{
    qsizetype annotations = 0;
    qsizetype characters = 0;
    for (const Book& book : std::as_const(m_books)) {
        annotations += book.annotations.size();
        for (const Annotation& a : book.annotations)
            characters += (a.selectedText ? a.selectedText->size() : 0) + (a.note ? a.note->size() : 0) + 2;
    }
    m_text.reserve(size_t(characters + characters / 8));
    m_starts.reserve(size_t(annotations) + 1);
    m_bookStarts.reserve(size_t(m_books.size()));
    for (const Book& book : std::as_const(m_books)) {
        m_bookStarts.push_back(qsizetype(m_starts.size()) - 1);
        for (const Annotation& a : book.annotations) {
            if (a.selectedText)
                appendSearchFolded(*a.selectedText, m_text);
            m_text += '\n';
            if (a.note)
                appendSearchFolded(*a.note, m_text);
            m_text += '\n';
            m_starts.push_back(m_text.size());
        }
    }
}

std::vector<qsizetype> LibrarySearchIndex::matching(const QStringList& foldedTerms) const
{
    std::vector<std::string> needles;
    for (const QString& term : foldedTerms)
        needles.push_back(term.toStdString());
    std::vector<qsizetype> hits;
    if (needles.empty())
        return hits;
    // The longest term is scanned for (it is the rarest, most likely); a term inside another
    // adds nothing.
    std::sort(needles.begin(), needles.end(), [](const auto& a, const auto& b) { return a.size() > b.size(); });
    for (size_t i = 1; i < needles.size();) {
        const bool inside = std::any_of(needles.begin(), needles.begin() + qsizetype(i),
            [&](const std::string& longer) { return longer.find(needles[i]) != std::string::npos; });
        if (inside)
            needles.erase(needles.begin() + qsizetype(i));
        else
            ++i;
    }

    const char* const text = m_text.data();
    const std::string& first = needles.front();
    size_t position = 0;
    auto annotation = m_starts.begin();
    while (position < m_text.size()) {
        const void* found = ::memmem(text + position, m_text.size() - position, first.data(), first.size());
        if (!found)
            break;
        const size_t at = size_t(static_cast<const char*>(found) - text);
        annotation = std::upper_bound(annotation, m_starts.end(), at) - 1;
        const size_t begin = *annotation;
        const size_t end = *(annotation + 1);
        const bool all = std::all_of(needles.begin() + 1, needles.end(), [&](const std::string& needle) {
            return ::memmem(text + begin, end - begin, needle.data(), needle.size()) != nullptr;
        });
        if (all)
            hits.push_back(qsizetype(annotation - m_starts.begin()));
        position = end;
    }
    return hits;
}

std::pair<qsizetype, qsizetype> LibrarySearchIndex::locate(qsizetype flat) const
{
    // The last book starting at or before `flat` (books without annotations start where the
    // next one does).
    const auto book = std::upper_bound(m_bookStarts.begin(), m_bookStarts.end(), flat) - 1;
    return { qsizetype(book - m_bookStarts.begin()), flat - *book };
}

LibrarySearchResult searchLibrary(const LibrarySearchIndex& index, const QString& query, const QStringList& bookOrder)
{
    LibrarySearchResult result;
    result.terms = searchTerms(query);
    const std::vector<qsizetype> hits = index.matching(result.terms);
    result.hitCount = qsizetype(hits.size());
    for (const qsizetype flat : hits) {
        const auto [book, annotation] = index.locate(flat);
        if (result.groups.isEmpty() || result.groups.last().book != book)
            result.groups.append(LibrarySearchGroup { book, {} });
        result.groups.last().annotations.append(annotation);
    }

    QHash<QString, qsizetype> rank;
    rank.reserve(bookOrder.size());
    for (qsizetype i = 0; i < bookOrder.size(); ++i)
        rank.insert(bookOrder[i], i); // a repeated ID keeps its last place; the sidebar has none
    const QList<Book>& books = index.books();
    std::stable_sort(
        result.groups.begin(), result.groups.end(), [&](const LibrarySearchGroup& a, const LibrarySearchGroup& b) {
            return rank.value(books[a.book].assetId, bookOrder.size())
                < rank.value(books[b.book].assetId, bookOrder.size());
        });
    return result;
}

} // namespace pagelark
