#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace pagelark {

// One entry of a book's table of contents. Nesting is flattened into document order.
struct TocEntry {
    QString title; // white space simplified
    QString path; // the target file relative to the book folder, percent-decoded, without #fragment

    bool operator==(const TocEntry&) const = default;
};

// What naming the chapter of a location needs from an unpacked EPUB: the spine's files and the
// table of contents (EPUB 3 nav, else EPUB 2 NCX), each spine item resolved to its chapter.
//
// A spine item that a table entry points at takes the first such entry in document order (the
// outermost when a part and its first chapter share a file). An item no entry points at takes
// the entry in effect at the end of the nearest item before it that has one: the last entry
// pointing at that item. Before the first such item there is no chapter.
struct ChapterTable {
    struct SpineItem {
        QString idref;
        QString path; // as TocEntry::path; empty when the idref names no manifest item
        qsizetype chapter = -1; // position in `toc`, or -1 for none

        bool operator==(const SpineItem&) const = default;
    };

    QList<SpineItem> spine;
    QList<TocEntry> toc;

    bool operator==(const ChapterTable&) const = default;
};

// Reads the package the folder's META-INF/container.xml names, and its nav or NCX document.
// Absent when there is no usable package; a package without a table of contents gives a table
// with an empty `toc`. Files are read only inside the folder, only when regular and not huge.
std::optional<ChapterTable> readChapterTable(const QString& bookFolder);

// Fills in each spine item's `chapter` from the entries (the rule above). Matching compares
// paths exactly, then ignoring letter case.
void assignChapters(ChapterTable& table);

// The spine item (0-based) a CFI location names: its first step must be /6, the second /N names
// the (N/2)-th itemref. When N lies beyond the spine, the step's id assertion ("/6/24[chap05]")
// is looked up among the itemrefs' idrefs instead. Absent for anything else.
std::optional<qsizetype> spineItemFor(const ChapterTable& table, QStringView locationText);

// The chapter title of a location, or none (not a CFI of this package, or before any chapter).
std::optional<QString> chapterFor(const ChapterTable& table, QStringView locationText);

// The chapter to show for an annotation. A package with a table of contents decides whenever
// it can place the location, including "no chapter" before the first entry. Otherwise (no
// package, no table of contents in it, a location it cannot place) Apple Books' own
// ZFUTUREPROOFING5 text is used when it holds anything but white space.
std::optional<QString> resolveChapter(const ChapterTable* table, const std::optional<QString>& locationText,
    const std::optional<QString>& futureproofing5);

} // namespace pagelark
