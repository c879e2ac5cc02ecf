#pragma once

#include "browse/annotation_list.h"
#include "browse/library_list.h"
#include "export/export_format.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>
#include <variant>

namespace pagelark::cli {

// What `export` narrows the way the app does: with --all the sidebar's search, genre and order,
// with --book the detail pane's type, date range, search, order and hidden copied highlights.
// The filtering itself is the sidebar's and the pane's own (browse/library_list.h,
// browse/annotation_list.h).
struct ExportFilters {
    bool includeOrphans = false;
    // --all
    QString genre = allGenresEntry;
    QString bookSearch;
    std::optional<BookSortOption> bookSort;
    // --book
    AnnotationFilter annotations;
    std::optional<AnnotationSortOption> annotationSort; // none: reading order
    ExportOptions options;
};

class ExportFilterOptions {
public:
    ExportFilterOptions();
    QList<QCommandLineOption> options() const;

    // The filters given, or a sentence saying what is wrong with them.
    std::variant<ExportFilters, QString> read(
        const QCommandLineParser& parser, bool allBooks, ExportFormat format) const;

private:
    QCommandLineOption m_includeOrphans, m_search, m_sort, m_genre, m_type, m_since, m_hideCopied, m_isoDates;
};

// The kind code a --type argument names ("highlight", "note-with-highlight" or a type name as the
// app shows it); none when it names no type.
std::optional<std::int64_t> typeFilterNamed(const QString& argument);
// The pane's date range for --since DAYS: 7, 30, 90 (three calendar months) or 365 (one year).
std::optional<DateRange> dateRangeForDays(const QString& days);

// The books `export --all` writes: the sidebar's list for these filters.
QList<Book> booksToExport(const QList<Book>& library, const ExportFilters& filters);
// The annotations `export --book` writes: the pane's list for these filters.
QList<Annotation> annotationsToExport(const Book& book, const ExportFilters& filters, const QSet<QString>& copiedUuids);

} // namespace pagelark::cli
