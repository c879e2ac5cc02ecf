#include "browse/library_search.h"

#include "browse/search_folding.h"

#include <QHash>

#include <algorithm>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagelark {

namespace {

// The first occurrence of `needle` in [begin, end), or null. With SSE2 (every x86-64) the
// needle's first, second and last bytes are compared at 16 places at once and the rest only
// where all three agree, which keeps a scan of the whole library close to memory speed.
const char* findBytes(const char* begin, const char* end, std::string_view needle)
{
    const size_t size = needle.size();
    if (size == 0 || size_t(end - begin) < size)
        return size == 0 ? begin : nullptr;
    if (size == 1)
        return static_cast<const char*>(std::memchr(begin, needle.front(), size_t(end - begin)));
    const auto matchesAt = [&](const char* p) {
        for (size_t i = size - 1; i-- > 2;) {
            if (p[i] != needle[i])
                return false;
        }
        return true;
    };
#if defined(__SSE2__)
    const char* const last = end - size; // the last place a match can start
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i second = _mm_set1_epi8(needle[1]);
    const __m128i final = _mm_set1_epi8(needle[size - 1]);
    const char* p = begin;
    for (; p + 15 <= last; p += 16) {
        const auto at = [p](size_t offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
        const __m128i candidates
            = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(at(0), first), _mm_cmpeq_epi8(at(1), second)),
                _mm_cmpeq_epi8(at(size - 1), final));
        for (auto mask = unsigned(_mm_movemask_epi8(candidates)); mask != 0; mask &= mask - 1) {
            const char* const candidate = p + __builtin_ctz(mask);
            if (matchesAt(candidate))
                return candidate;
        }
    }
#else
    const char* const last = end - size;
    const char* p = begin;
#endif
    for (; p <= last; ++p) {
        if (p[0] == needle[0] && p[1] == needle[1] && p[size - 1] == needle[size - 1] && matchesAt(p))
            return p;
    }
    return nullptr;
}

using Starts = std::vector<size_t>::const_iterator;

// The annotation holding byte `at`, looking forward from `from`: matches come in text order and
// mostly close together, so galloping beats a binary search over the whole library.
Starts holding(Starts from, Starts end, size_t at)
{
    for (std::ptrdiff_t step = 1;; step *= 2) {
        const Starts probe = end - from > step ? from + step : end;
        if (probe == end || *probe > at)
            return std::upper_bound(from, probe, at) - 1;
        from = probe;
    }
}

} // namespace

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
    m_bookStarts.push_back(annotationCount());
    m_text.shrink_to_fit();
}

QList<LibrarySearchGroup> LibrarySearchIndex::matching(const QStringList& foldedTerms) const
{
    std::vector<std::string> needles;
    for (const QString& term : foldedTerms)
        appendUtf8(term, needles.emplace_back());
    QList<LibrarySearchGroup> groups;
    if (needles.empty())
        return groups;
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
    const char* const textEnd = text + m_text.size();
    const char* position = text;
    auto annotation = m_starts.cbegin();
    size_t book = 0;
    while (const char* found = findBytes(position, textEnd, needles.front())) {
        annotation = holding(annotation, m_starts.cend(), size_t(found - text));
        const char* const begin = text + *annotation;
        const char* const end = text + *(annotation + 1);
        const bool all = std::all_of(needles.begin() + 1, needles.end(),
            [&](const std::string& needle) { return findBytes(begin, end, needle) != nullptr; });
        if (all) {
            const qsizetype flat = annotation - m_starts.cbegin();
            while (m_bookStarts[book + 1] <= flat)
                ++book;
            if (groups.isEmpty() || groups.last().book != qsizetype(book))
                groups.append(LibrarySearchGroup { qsizetype(book), {} });
            groups.last().annotations.append(flat - m_bookStarts[book]);
        }
        position = end;
    }
    return groups;
}

LibrarySearchResult searchLibrary(const LibrarySearchIndex& index, const QString& query, const QStringList& bookOrder)
{
    LibrarySearchResult result;
    result.terms = searchTerms(query);
    result.groups = index.matching(result.terms);
    for (const LibrarySearchGroup& group : std::as_const(result.groups))
        result.hitCount += group.annotations.size();

    QHash<QString, qsizetype> rank;
    rank.reserve(bookOrder.size());
    for (qsizetype i = 0; i < bookOrder.size(); ++i)
        rank.insert(bookOrder[i], i); // a repeated ID keeps its last place; the sidebar has none
    std::vector<std::pair<qsizetype, qsizetype>> places; // rank, group
    places.reserve(size_t(result.groups.size()));
    for (qsizetype g = 0; g < result.groups.size(); ++g)
        places.emplace_back(rank.value(index.books()[result.groups[g].book].assetId, bookOrder.size()), g);
    std::sort(places.begin(), places.end()); // ties keep the index's order: the group comes second
    QList<LibrarySearchGroup> ordered;
    ordered.reserve(result.groups.size());
    for (const auto& [place, g] : places)
        ordered.append(std::move(result.groups[g]));
    result.groups = std::move(ordered);
    return result;
}

} // namespace pagelark
