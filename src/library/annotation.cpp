/*
 * Helpers around annotation records: fresh random ids, hashing of every field, English and
 * translated kind names, word counts, the colour a card takes, and per-list tallies. Colours come
 * from two sources, the stored highlight style number and the kind code, and cardColor picks
 * between them.
 */
#include "library/annotation.h"

#include <QCoreApplication>
#include <QHashFunctions>
#include <QRandomGenerator>

#include <array>
#include <random>

namespace pagelark {

namespace {

template <typename T> size_t hashOptional(size_t seed, const std::optional<T>& value)
{
    // Presence is hashed first, so an empty optional still changes the seed and is told apart from
    // a present value.
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

} // namespace

QUuid newRecordId()
{
    // The standard engine itself: QRandomGenerator64 wraps a 32-bit one and checks on every call
    // whether it stands for the system's generator, which costs more than the rest of an id.
    thread_local std::mt19937_64 generator = [] {
        // Each thread seeds its own engine once, on its first call, from eight words of the system
        // generator.
        std::array<quint32, 8> seed;
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        return std::mt19937_64(sequence);
    }();
    // Two 64-bit draws give 128 bits; the version nibble is forced to 4 and the top two bits of
    // the first trailing byte to binary 10, leaving 122 random bits. Bits 12 to 15 of high and the
    // top two bits of low are dropped.
    const quint64 high = generator();
    const quint64 low = generator();
    QUuid id(uint(high >> 32), ushort(high >> 16), ushort((high & 0x0fff) | 0x4000), uchar(((low >> 56) & 0x3f) | 0x80),
        uchar(low >> 48), uchar(low >> 40), uchar(low >> 32), uchar(low >> 24), uchar(low >> 16), uchar(low >> 8),
        uchar(low));
    return id;
}

size_t qHash(const Annotation& a, size_t seed)
{
    // Covers every field that the defaulted operator== compares, the id included, so equal
    // annotations hash equal.
    seed = qHashMulti(seed, a.id, a.assetId);
    seed = hashOptional(seed, a.selectedText);
    seed = hashOptional(seed, a.note);
    seed = qHashMulti(seed, a.type);
    seed = hashOptional(seed, a.location);
    seed = hashOptional(seed, a.creationDate);
    seed = hashOptional(seed, a.annotationUuid);
    seed = hashOptional(seed, a.colorIndex);
    seed = hashOptional(seed, a.locationText);
    seed = hashOptional(seed, a.chapter);
    return hashOptional(seed, a.removedSince);
}

QString typeName(std::int64_t type)
{
    switch (type) {
    case 0:
        return QStringLiteral("Deleted/Unknown");
    case AnnotationKind::note:
        return QStringLiteral("Note");
    case AnnotationKind::highlight:
        return QStringLiteral("Highlight");
    case AnnotationKind::noteWithHighlight:
        return QStringLiteral("Note with Highlight");
    default:
        // Codes other than 0 to 3 still get a name: 7 gives "Type 7".
        return QStringLiteral("Type ") + QString::number(type);
    }
}

QString typeName(const Annotation& annotation)
{
    return typeName(annotation.type);
}

QString typeLabel(std::int64_t type)
{
    switch (type) {
    case 0:
        return QCoreApplication::translate("Labels", "Deleted/Unknown");
    case AnnotationKind::note:
        return QCoreApplication::translate("Labels", "Note");
    case AnnotationKind::highlight:
        return QCoreApplication::translate("Labels", "Highlight");
    case AnnotationKind::noteWithHighlight:
        return QCoreApplication::translate("Labels", "Note with Highlight");
    default:
        return QCoreApplication::translate("Labels", "Type %1").arg(type);
    }
}

namespace {

// Counts runs of characters other than U+0020: "  two  words " gives 2 and an empty text 0. Tabs
// and line breaks count as part of a word, so "a\nb" is one.
int countSpaceSeparated(const QString& text)
{
    int words = 0;
    bool inWord = false;
    for (const QChar c : text) {
        if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

} // namespace

// Words are separated by U+0020 only; joining the two texts with a space means each text's
// words simply add up.
int wordCount(const Annotation& annotation)
{
    int words = 0;
    if (annotation.selectedText)
        words += countSpaceSeparated(*annotation.selectedText);
    if (annotation.note)
        words += countSpaceSeparated(*annotation.note);
    return words;
}

// Apple Books' style numbers: 0 underline, 1 green, 2 blue, 3 yellow, 4 pink, 5 purple.
std::optional<NamedColor> highlightColor(std::optional<std::int64_t> colorIndex)
{
    // No stored number gives no colour, and so does any number outside 1 to 6; 0 therefore falls
    // back to the kind colour in cardColor.
    if (!colorIndex)
        return std::nullopt;
    switch (*colorIndex) {
    case 1:
        return NamedColor::Green;
    case 2:
        return NamedColor::Blue;
    case 3:
        return NamedColor::Yellow;
    case 4:
        return NamedColor::Pink;
    case 5:
        return NamedColor::Purple;
    case 6:
        return NamedColor::Orange;
    default:
        return std::nullopt;
    }
}

std::optional<NamedColor> highlightColor(const Annotation& annotation)
{
    return highlightColor(annotation.colorIndex);
}

NamedColor kindColor(std::int64_t type)
{
    switch (type) {
    case AnnotationKind::noteWithHighlight:
        return NamedColor::Blue;
    case AnnotationKind::highlight:
        return NamedColor::Yellow;
    case AnnotationKind::note:
        return NamedColor::Green;
    default:
        return NamedColor::Gray;
    }
}

NamedColor cardColor(std::int64_t type, std::optional<std::int64_t> colorIndex, bool useHighlightStyleColors)
{
    // Example: a highlight (type 2) with colour number 4 is pink when style colours are asked for
    // and yellow otherwise; with number 0 it is yellow either way.
    if (useHighlightStyleColors) {
        if (const auto color = highlightColor(colorIndex))
            return *color;
    }
    return kindColor(type);
}

AnnotationTally tally(const QList<Annotation>& annotations)
{
    AnnotationTally result;
    // total counts every annotation, code 0 and unknown codes included, so the three kind counts
    // can add up to less than it; words are summed over all of them.
    result.total = int(annotations.size());
    for (const Annotation& a : annotations) {
        switch (a.type) {
        case AnnotationKind::highlight:
            ++result.highlights;
            break;
        case AnnotationKind::note:
            ++result.notes;
            break;
        case AnnotationKind::noteWithHighlight:
            ++result.notesWithHighlight;
            break;
        default:
            break;
        }
        result.words += wordCount(a);
    }
    return result;
}

} // namespace pagelark
