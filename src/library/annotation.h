#pragma once

#include "library/named_color.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>

namespace pagelark {

// A fresh random (version 4) UUID for a record's `id`. Loads build hundreds of thousands of
// records; this draws from a per-thread generator seeded by the system instead of asking the
// system for every one.
QUuid newRecordId();

// One highlight or note as Apple Books stores it, and so as the backup keeps it. `creationDate`
// stays a count of seconds since 2001-01-01 UTC.
struct AnnotationRecord {
    QString assetId;
    std::optional<QString> selectedText;
    std::optional<QString> note;
    std::int64_t type = 0;
    std::optional<double> location;
    std::optional<double> creationDate;
    std::optional<QString> annotationUuid;
    std::optional<std::int64_t> colorIndex;
    // The raw ZANNOTATIONLOCATION text (an EPUB CFI); reading order is derived from it.
    std::optional<QString> locationText;
    // The chapter title: Apple Books' ZFUTUREPROOFING5 as loaded, replaced by the book's own table
    // of contents once resolveChapters has seen its package.
    std::optional<QString> chapter;
    // Set only on annotations read from the backup: when a complete load from Apple Books first
    // found it gone (whole seconds, UTC).
    std::optional<QDateTime> removedSince;

    bool operator==(const AnnotationRecord&) const = default;
};

// An annotation as a load gives it: its record and an identity for this run.
struct Annotation : AnnotationRecord {
    QUuid id = newRecordId();

    bool operator==(const Annotation&) const = default;
};

size_t qHash(const Annotation& annotation, size_t seed = 0);

// Apple Books' annotation kind codes.
namespace AnnotationKind {
inline constexpr std::int64_t note = 1;
inline constexpr std::int64_t highlight = 2;
inline constexpr std::int64_t noteWithHighlight = 3;
} // namespace AnnotationKind

QString typeName(const Annotation& annotation);
QString typeName(std::int64_t type);
// The type name in the user's language, for display; typeName() stays English for exports and filters.
QString typeLabel(std::int64_t type);
int wordCount(const Annotation& annotation);
std::optional<NamedColor> highlightColor(const Annotation& annotation);
std::optional<NamedColor> highlightColor(std::optional<std::int64_t> colorIndex);

// The kind colour: note with highlight blue, highlight yellow, note green, anything else gray.
NamedColor kindColor(std::int64_t type);

// The card's colour: the Apple Books highlight colour when asked for and known, else the kind colour.
NamedColor cardColor(std::int64_t type, std::optional<std::int64_t> colorIndex, bool useHighlightStyleColors);

struct AnnotationTally {
    int total = 0;
    int highlights = 0;
    int notes = 0;
    int notesWithHighlight = 0;
    int words = 0;

    bool operator==(const AnnotationTally&) const = default;
};

AnnotationTally tally(const QList<Annotation>& annotations);

// Apple Books stores times as seconds since this instant.
inline constexpr std::int64_t appleReferenceEpochSeconds = 978307200;

} // namespace pagelark
