#include "browse/search_folding.h"

#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace pagelark {

namespace {

// One normalization of `in` into `out`; false when ICU fails (it does not for valid input).
bool normalize(const UNormalizer2* normalizer, std::u16string_view in, std::u16string& out)
{
    UErrorCode status = U_ZERO_ERROR;
    out.resize(in.size() + 16); // within the capacity kept from earlier texts: no allocation
    int32_t length = unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(in.data()), int32_t(in.size()),
        reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        status = U_ZERO_ERROR;
        out.resize(size_t(length));
        length = unorm2_normalize(normalizer, reinterpret_cast<const UChar*>(in.data()), int32_t(in.size()),
            reinterpret_cast<UChar*>(out.data()), int32_t(out.size()), &status);
    }
    if (U_FAILURE(status))
        return false;
    out.resize(size_t(length));
    return true;
}

// No mark lies below U+0300, so most characters need no property lookup.
bool isDiacriticMark(UChar32 c)
{
    return c >= 0x300 && u_charType(c) == U_NON_SPACING_MARK && u_hasBinaryProperty(c, UCHAR_DIACRITIC);
}

struct Normalizers {
    const UNormalizer2* casefold = nullptr;
    const UNormalizer2* decompose = nullptr;
    const UNormalizer2* compose = nullptr;
};

const Normalizers& normalizers()
{
    static const Normalizers instances = [] {
        UErrorCode status = U_ZERO_ERROR;
        Normalizers n;
        n.casefold = unorm2_getNFKCCasefoldInstance(&status);
        n.decompose = unorm2_getNFDInstance(&status);
        n.compose = unorm2_getNFCInstance(&status);
        if (U_FAILURE(status))
            qFatal("ICU normalization data is missing: %s", u_errorName(status));
        return n;
    }();
    return instances;
}

// The folded text, in this thread's scratch buffers (kept between calls, so a whole library
// is folded without an allocation per text); valid until the thread's next call.
std::u16string_view foldWithIcu(QStringView text)
{
    thread_local std::u16string folded;
    thread_local std::u16string scratch;
    const Normalizers& n = normalizers();
    const std::u16string_view in(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    if (!normalize(n.casefold, in, folded))
        return in;
    // Below U+00C0 nothing decomposes and no mark occurs: the rest would change nothing.
    if (std::all_of(folded.begin(), folded.end(), [](char16_t c) { return c < 0xC0; }))
        return folded;
    if (!normalize(n.decompose, folded, scratch))
        return folded;
    size_t kept = 0;
    for (size_t i = 0; i < scratch.size();) {
        const size_t start = i;
        UChar32 c;
        U16_NEXT(scratch.data(), i, scratch.size(), c);
        if (!isDiacriticMark(c)) {
            for (size_t unit = start; unit < i; ++unit)
                scratch[kept++] = scratch[unit];
        }
    }
    scratch.resize(kept);
    if (!normalize(n.compose, scratch, folded))
        return scratch;
    return folded;
}

// foldWithIcu with the short stretches remembered: the same few ("’", "—", a letter and its
// accent) come back in text after text, and ICU costs far more per call than per character.
std::u16string_view foldStretch(QStringView text)
{
    if (text.size() > 4)
        return foldWithIcu(text);
    thread_local std::unordered_map<std::u16string, std::u16string> known;
    std::u16string key(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    auto found = known.find(key);
    if (found == known.end()) {
        if (known.size() >= 4096)
            known.clear();
        found = known.emplace(std::move(key), std::u16string(foldWithIcu(text))).first;
    }
    return found->second;
}

// Splits `text` where folding it in parts gives what folding it whole would: runs of ASCII go
// to `ascii` (every step of the folding only lowers their case), the stretches around anything
// else to `other`, for ICU. A stretch takes the ASCII character before it (marks may follow
// it) and ends before two ASCII characters in a row: nothing composes with an ASCII character
// that follows, and no case mapping looks at its neighbours.
template <typename Ascii, typename Other> void forEachStretch(QStringView text, Ascii ascii, Other other)
{
    const auto isAsciiAt = [&text](qsizetype i) { return i >= text.size() || text[i].unicode() < 0x80; };
    qsizetype i = 0;
    while (i < text.size()) {
        qsizetype next = i;
        while (next < text.size() && text[next].unicode() < 0x80)
            ++next;
        if (next == text.size()) {
            ascii(text.sliced(i));
            return;
        }
        const qsizetype start = next > i ? next - 1 : next;
        if (start > i)
            ascii(text.sliced(i, start - i));
        qsizetype end = next;
        while (end < text.size() && !(isAsciiAt(end) && isAsciiAt(end + 1)))
            ++end;
        other(text.sliced(start, end - start));
        i = end;
    }
}

} // namespace

QString searchFolded(QStringView text)
{
    QString folded;
    folded.reserve(text.size());
    forEachStretch(
        text, [&](QStringView ascii) { folded += ascii.toString().toLower(); },
        [&](QStringView other) {
            const std::u16string_view result = foldStretch(other);
            folded += QStringView(result.data(), qsizetype(result.size()));
        });
    return folded;
}

void appendSearchFolded(QStringView text, std::string& out)
{
    forEachStretch(
        text,
        [&](QStringView ascii) {
            const size_t start = out.size();
            out.resize(start + size_t(ascii.size()));
            char* target = out.data() + start;
            for (const QChar c : ascii) {
                const char16_t u = c.unicode();
                *target++ = char(u >= u'A' && u <= u'Z' ? u + (u'a' - u'A') : u);
            }
        },
        [&](QStringView other) {
            const std::u16string_view folded = foldStretch(other);
            appendUtf8(QStringView(folded.data(), qsizetype(folded.size())), out);
        });
}

void appendUtf8(QStringView text, std::string& out)
{
    const size_t start = out.size();
    out.resize(start + 3 * size_t(text.size()));
    int32_t length = 0;
    UErrorCode status = U_ZERO_ERROR;
    u_strToUTF8WithSub(out.data() + start, int32_t(out.size() - start), &length,
        reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), 0xFFFD, nullptr, &status);
    out.resize(start + (U_FAILURE(status) ? 0 : size_t(length)));
}

QStringList searchTerms(const QString& query)
{
    QStringList terms;
    // Folding can itself yield white space ("¨" becomes a space and a mark): split again after it.
    const QString folded = searchFolded(query.simplified());
    for (const QStringView term : QStringView(folded).split(u' ', Qt::SkipEmptyParts)) {
        const QString trimmed = term.trimmed().toString();
        if (!trimmed.isEmpty() && !terms.contains(trimmed))
            terms.append(trimmed);
    }
    return terms;
}

bool matchesAllTerms(QStringView foldedPassage, QStringView foldedNote, const QStringList& terms)
{
    return std::all_of(terms.begin(), terms.end(),
        [&](const QString& term) { return foldedContains(foldedPassage, term) || foldedContains(foldedNote, term); });
}

} // namespace pagelark
