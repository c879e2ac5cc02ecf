#pragma once

#include "platform/option_table.h"

#include <QObject>

#include <array>
#include <span>

namespace pagelark {

// The orders of the pane and of the sidebar. Their values are also stored order numbers: new
// orders go at the end.
namespace sort_options {
Q_NAMESPACE

// readingOrder comes last so the stored orders keep their places.
enum class AnnotationSortOption { DateNewest, DateOldest, TextAZ, TextZA, ReadingOrder };
Q_ENUM_NS(AnnotationSortOption)

enum class BookSortOption {
    MostRecent,
    Oldest,
    AnnotationCount,
    AnnotationCountAsc,
    Title,
    TitleDesc,
    Author,
    AuthorDesc,
    TotalWords,
    TotalWordsAsc,
};
Q_ENUM_NS(BookSortOption)

inline constexpr std::array<OptionRow<AnnotationSortOption>, 5> annotationSortRows { {
    { AnnotationSortOption::DateNewest, "dateNewest", QT_TRANSLATE_NOOP("Labels", "Date (Newest)"), "clock" },
    { AnnotationSortOption::DateOldest, "dateOldest", QT_TRANSLATE_NOOP("Labels", "Date (Oldest)"), "clock" },
    { AnnotationSortOption::TextAZ, "textAZ", QT_TRANSLATE_NOOP("Labels", "Text (A–Z)"), "textformat" },
    { AnnotationSortOption::TextZA, "textZA", QT_TRANSLATE_NOOP("Labels", "Text (Z–A)"), "textformat" },
    { AnnotationSortOption::ReadingOrder, "readingOrder", QT_TRANSLATE_NOOP("Labels", "Reading Order"), "book" },
} };

inline constexpr std::array<OptionRow<BookSortOption>, 10> bookSortRows { {
    { BookSortOption::MostRecent, "mostRecent", QT_TRANSLATE_NOOP("Labels", "Most Recent"), "clock" },
    { BookSortOption::Oldest, "oldest", QT_TRANSLATE_NOOP("Labels", "Oldest"), "clock" },
    { BookSortOption::AnnotationCount, "annotationCount", QT_TRANSLATE_NOOP("Labels", "Most Annotations"),
        "highlighter" },
    { BookSortOption::AnnotationCountAsc, "annotationCountAsc", QT_TRANSLATE_NOOP("Labels", "Least Annotations"),
        "highlighter" },
    { BookSortOption::Title, "title", QT_TRANSLATE_NOOP("Labels", "Title (A-Z)"), "textformat" },
    { BookSortOption::TitleDesc, "titleDesc", QT_TRANSLATE_NOOP("Labels", "Title (Z-A)"), "textformat" },
    { BookSortOption::Author, "author", QT_TRANSLATE_NOOP("Labels", "Author (A-Z)"), "person" },
    { BookSortOption::AuthorDesc, "authorDesc", QT_TRANSLATE_NOOP("Labels", "Author (Z-A)"), "person" },
    { BookSortOption::TotalWords, "totalWords", QT_TRANSLATE_NOOP("Labels", "Most Words"), "doc.text" },
    { BookSortOption::TotalWordsAsc, "totalWordsAsc", QT_TRANSLATE_NOOP("Labels", "Least Words"), "doc.text" },
} };

inline std::span<const OptionRow<AnnotationSortOption>> optionRows(AnnotationSortOption)
{
    return annotationSortRows;
}
inline std::span<const OptionRow<BookSortOption>> optionRows(BookSortOption)
{
    return bookSortRows;
}

} // namespace sort_options

// The pane's filters that offer a fixed set of choices.
namespace filter_options {
Q_NAMESPACE

enum class DateRange { AllTime, Last7Days, Last30Days, Last3Months, LastYear };
Q_ENUM_NS(DateRange)

// The type filter's values are Apple Books' kind codes (any code a book holds, not only those
// named here); AllTypes filters nothing.
enum class AnnotationType { AllTypes = -1, Unknown = 0, Note = 1, Highlight = 2, NoteWithHighlight = 3 };
Q_ENUM_NS(AnnotationType)

inline constexpr std::array<OptionRow<DateRange>, 5> dateRangeRows { {
    { DateRange::AllTime, "allTime", QT_TRANSLATE_NOOP("Labels", "All Time") },
    { DateRange::Last7Days, "last7Days", QT_TRANSLATE_NOOP("Labels", "Last 7 Days") },
    { DateRange::Last30Days, "last30Days", QT_TRANSLATE_NOOP("Labels", "Last 30 Days") },
    { DateRange::Last3Months, "last3Months", QT_TRANSLATE_NOOP("Labels", "Last 3 Months") },
    { DateRange::LastYear, "lastYear", QT_TRANSLATE_NOOP("Labels", "Last Year") },
} };

inline std::span<const OptionRow<DateRange>> optionRows(DateRange)
{
    return dateRangeRows;
}

} // namespace filter_options

// What the pane's Export menu writes.
namespace export_scope_options {
Q_NAMESPACE

enum class ExportScope { All, Filtered, Selected };
Q_ENUM_NS(ExportScope)

} // namespace export_scope_options

using export_scope_options::ExportScope;
using filter_options::AnnotationType;
using filter_options::DateRange;
using sort_options::AnnotationSortOption;
using sort_options::BookSortOption;

} // namespace pagelark
