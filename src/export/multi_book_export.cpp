/*
 * Builds one export covering several books. Markdown and plain text reuse the single-book
 * appenders, with a separator placed between books. CSV writes one header, then rows that begin
 * with the book's title and author. JSON and HTML hand off to their own combined builders.
 */
#include "export/multi_book_export.h"

#include "export/book_export.h"
#include "export/html_export.h"
#include "export/json_export.h"
#include "prefs/date_format.h"

namespace pagelark {

namespace {

qsizetype reservation(const QList<Book>& books)
{
    // The reservation adds the annotation estimate and the title and author lengths; headers and
    // separators are not counted and just grow the string.
    qsizetype size = 0;
    for (const Book& book : books)
        size += exporting::estimatedSize(book.annotations) + book.title.size() + book.author.size();
    return size;
}

using AppendBook = void (*)(QString&, const Book&, const QList<Annotation>&, const ExportOptions&);

// The separator goes only between books, so three books get two separators and an empty list gives
// an empty string.
QString joined(const QList<Book>& books, AppendBook append, QLatin1String separator, const ExportOptions& options)
{
    QString out;
    out.reserve(reservation(books));
    bool first = true;
    for (const Book& book : books) {
        if (!first)
            out += separator;
        first = false;
        append(out, book, book.annotations, options);
    }
    return out;
}

QString combinedCsv(const QList<Book>& books, const ExportOptions& options)
{
    const std::unique_ptr<CsvDateFormatter> dates = exporting::csvDates(options);
    // A single header for all books, with "Book" and "Author" columns ahead of the per-annotation
    // ones. The reserve call after it keeps the header text.
    QString out = exporting::csvHeader(QLatin1String("\"Book\",\"Author\","), options);
    out.reserve(reservation(books));
    for (const Book& book : books) {
        QString bookFields;
        // Title and author are quoted once per book and reused as the prefix of that book's rows.
        exporting::appendCsvField(bookFields, exporting::titleOrFallback(book));
        bookFields += QLatin1Char(',');
        exporting::appendCsvField(bookFields, exporting::authorOrFallback(book));
        bookFields += QLatin1Char(',');
        // position restarts for each book, so a row's index is its place within its own book. A
        // book without annotations adds no rows.
        int position = 0;
        for (const Annotation& annotation : book.annotations) {
            out += bookFields;
            exporting::appendCsvAnnotationFields(out, ++position, annotation, dates.get(), options);
            out += QLatin1Char('\n');
        }
    }
    return out;
}

} // namespace

QString combinedText(const QList<Book>& books, ExportFormat format, const ExportOptions& options)
{
    switch (format) {
    case ExportFormat::Markdown:
        return joined(books, exporting::appendMarkdown, QLatin1String("\n\n"), options);
    case ExportFormat::PlainText:
        // Plain text gets one more newline between books than Markdown.
        return joined(books, exporting::appendPlainText, QLatin1String("\n\n\n"), options);
    case ExportFormat::Csv:
        return combinedCsv(books, options);
    case ExportFormat::Json:
        // JSON and HTML do not take the options.
        return combinedJson(books);
    case ExportFormat::Html:
        return combinedHtml(books);
    }
    // Reached only for a value outside the enumerators, which gives empty text.
    return {};
}

QString combinedFileName(ExportFormat format)
{
    return QStringLiteral("Library Annotations.") + fileExtension(format);
}

} // namespace pagelark
