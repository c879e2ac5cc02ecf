/*
 * Renders one book's annotations as Markdown, plain text or CSV, passes JSON and HTML to their own
 * exporters, builds a default export file name, and saves text as UTF-8. Markdown and plain text
 * both number annotations from 1, and they use newChapter so a chapter heading appears only when
 * the chapter changes between consecutive annotations. The CSV header and field writers are
 * separate functions so that other CSV output can reuse them. Each top-level renderer reserves an
 * estimated size first, so the string rarely has to grow.
 */
#include "export/book_export.h"

#include "export/file_name.h"
#include "export/html_export.h"
#include "export/json_export.h"
#include "platform/file_save.h"
#include "platform/standard_output.h"
#include "prefs/date_format.h"

#include <QCoreApplication>
#include <QDir>

#include <utility>

namespace pagelark {

namespace exporting {

// An empty title falls back to unknownTitle, and the author helper below follows the same rule.
QString titleOrFallback(const Book& book)
{
    return book.title.isEmpty() ? unknownTitle : book.title;
}

QString authorOrFallback(const Book& book)
{
    return book.author.isEmpty() ? unknownAuthor : book.author;
}

namespace {

// True only for text that is present and non-empty, so an empty highlight or note produces no line
// at all.
bool hasText(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

const auto plainTextTitleRule = QLatin1String("=====================================\n\n"); // 37 '='
const auto plainTextAnnotationRule = QLatin1String("-------------------------------------\n\n"); // 37 '-'

// Appends each piece in turn; no temporary strings on the way.
template <typename... Pieces> void append(QString& out, const Pieces&... pieces)
{
    (out.append(pieces), ...);
}

// The annotation's chapter when it starts a new run of one chapter; none otherwise.
const QString* newChapter(const Annotation& annotation, const Annotation* previous, const ExportOptions& options)
{
    // No heading is printed when chapters are off, or when this annotation's chapter is missing or
    // empty.
    if (!options.chapters || !annotation.chapter || annotation.chapter->isEmpty())
        return nullptr;
    // A chapter equal to the previous annotation's continues the run. After an annotation without
    // a chapter, the same chapter counts as new again; for example, chapters A, A, none, A print
    // the A heading twice.
    if (previous && previous->chapter == annotation.chapter)
        return nullptr;
    return &*annotation.chapter;
}

} // namespace

// A rough capacity: 256 for the header, plus each annotation's highlight and note lengths and 96
// for its fixed markup. For example, two annotations of 100 and 50 characters with no notes give
// 256 + 196 + 146 = 598.
qsizetype estimatedSize(const QList<Annotation>& annotations)
{
    qsizetype size = 256;
    for (const Annotation& annotation : annotations)
        size += (annotation.selectedText ? annotation.selectedText->size() : 0)
            + (annotation.note ? annotation.note->size() : 0) + 96;
    return size;
}

void appendMarkdown(QString& out, const Book& book, const QList<Annotation>& annotations, const ExportOptions& options)
{
    append(out, QLatin1String("# "), titleOrFallback(book), QLatin1String("\n**Author:** "), authorOrFallback(book),
        QLatin1String("\n\n**Total Annotations:** "), QString::number(annotations.size()),
        QLatin1String("\n\n---\n\n"));
    int position = 0;
    const Annotation* previous = nullptr;
    for (const Annotation& annotation : annotations) {
        // std::exchange hands the previous annotation to newChapter and records this one for the
        // next pass in a single step.
        if (const QString* chapter = newChapter(annotation, std::exchange(previous, &annotation), options))
            append(out, QLatin1String("**Chapter:** "), *chapter, QLatin1String("\n\n"));
        // Numbering counts every exported annotation from 1 and does not restart at a new chapter.
        append(out, QLatin1String("## Annotation "), QString::number(++position), QLatin1String("\n\n"));
        if (hasText(annotation.selectedText))
            append(out, QLatin1String("> "), *annotation.selectedText, QLatin1String("\n\n"));
        if (hasText(annotation.note))
            append(out, QLatin1String("**Note:** "), *annotation.note, QLatin1String("\n\n"));
        out.append(QLatin1String("---\n\n"));
    }
}

void appendPlainText(QString& out, const Book& book, const QList<Annotation>& annotations, const ExportOptions& options)
{
    append(out, titleOrFallback(book), QLatin1String("\nAuthor: "), authorOrFallback(book),
        QLatin1String("\nTotal Annotations: "), QString::number(annotations.size()), QLatin1String("\n"),
        plainTextTitleRule);
    int position = 0;
    const Annotation* previous = nullptr;
    for (const Annotation& annotation : annotations) {
        if (const QString* chapter = newChapter(annotation, std::exchange(previous, &annotation), options))
            append(out, QLatin1String("Chapter: "), *chapter, QLatin1String("\n\n"));
        // Unlike Markdown, plain text shows each annotation's typeName after its bracketed number.
        append(out, QLatin1String("["), QString::number(++position), QLatin1String("] "), typeName(annotation),
            QLatin1String("\n\n"));
        if (hasText(annotation.selectedText))
            append(out, QLatin1String("\""), *annotation.selectedText, QLatin1String("\"\n\n"));
        if (hasText(annotation.note))
            append(out, QLatin1String("Note: "), *annotation.note, QLatin1String("\n\n"));
        out.append(plainTextAnnotationRule);
    }
}

// Every field is quoted, and any double quote inside is doubled; for example, say "hi" becomes
// "say ""hi""". Commas and line breaks inside the quotes need no other handling.
void appendCsvField(QString& out, const QString& value)
{
    out += QLatin1Char('"');
    if (value.contains(QLatin1Char('"'))) {
        QString escaped = value;
        out += escaped.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    } else {
        out += value;
    }
    out += QLatin1Char('"');
}

// leading is placed verbatim before the first column, and csv passes an empty one. The Chapter
// column exists only when chapters are on.
QString csvHeader(QLatin1String leading, const ExportOptions& options)
{
    QString header = leading + QLatin1String("\"Index\",\"Type\",\"Highlight\",\"Note\",\"Date\",\"Word Count\"");
    if (options.chapters)
        header += QLatin1String(",\"Chapter\"");
    return header + QLatin1Char('\n');
}

std::unique_ptr<CsvDateFormatter> csvDates(const ExportOptions& options)
{
    // A null formatter makes appendCsvAnnotationFields write ISO 8601 dates in UTC instead.
    return options.isoDates ? nullptr : std::make_unique<CsvDateFormatter>();
}

void appendCsvAnnotationFields(
    QString& out, int index, const Annotation& annotation, const CsvDateFormatter* dates, const ExportOptions& options)
{
    appendCsvField(out, QString::number(index));
    out += QLatin1Char(',');
    appendCsvField(out, typeName(annotation));
    out += QLatin1Char(',');
    appendCsvField(out, annotation.selectedText.value_or(QString()));
    out += QLatin1Char(',');
    appendCsvField(out, annotation.note.value_or(QString()));
    out += QLatin1Char(',');
    // Without a creation date the field is written as an empty quoted string.
    QString date;
    if (annotation.creationDate) {
        date = dates ? dates->formatAppleSeconds(*annotation.creationDate)
                     : dateFromAppleSeconds(*annotation.creationDate).toUTC().toString(Qt::ISODate);
    }
    appendCsvField(out, date);
    out += QLatin1Char(',');
    appendCsvField(out, QString::number(wordCount(annotation)));
    // This column must be written exactly when csvHeader added its Chapter heading, or the rows
    // fall out of line with the header.
    if (options.chapters) {
        out += QLatin1Char(',');
        appendCsvField(out, annotation.chapter.value_or(QString()));
    }
}

} // namespace exporting

QString markdown(const Book& book, const QList<Annotation>& annotations, const ExportOptions& options)
{
    QString out;
    out.reserve(exporting::estimatedSize(annotations));
    exporting::appendMarkdown(out, book, annotations, options);
    return out;
}

QString plainText(const Book& book, const QList<Annotation>& annotations, const ExportOptions& options)
{
    QString out;
    out.reserve(exporting::estimatedSize(annotations));
    exporting::appendPlainText(out, book, annotations, options);
    return out;
}

QString csv(const Book&, const QList<Annotation>& annotations, const ExportOptions& options)
{
    const std::unique_ptr<CsvDateFormatter> dates = exporting::csvDates(options);
    // The header is created first; reserve only enlarges capacity and keeps the header text.
    QString out = exporting::csvHeader(QLatin1String(), options);
    out.reserve(exporting::estimatedSize(annotations));
    int position = 0;
    for (const Annotation& annotation : annotations) {
        exporting::appendCsvAnnotationFields(out, ++position, annotation, dates.get(), options);
        out += QLatin1Char('\n');
    }
    return out;
}

QString exportText(
    const Book& book, const QList<Annotation>& annotations, ExportFormat format, const ExportOptions& options)
{
    // Only Markdown, plain text and CSV take options; the JSON and HTML exporters get just the
    // book and its annotations.
    switch (format) {
    case ExportFormat::Markdown:
        return markdown(book, annotations, options);
    case ExportFormat::PlainText:
        return plainText(book, annotations, options);
    case ExportFormat::Csv:
        return csv(book, annotations, options);
    case ExportFormat::Json:
        return jsonExport(book, annotations);
    case ExportFormat::Html:
        return htmlExport(book, annotations);
    }
    // Reached only for a value outside the listed formats, and yields an empty string.
    return {};
}

// Filter parts are added only when the exported count differs from the book's count, so filters
// that removed nothing leave no trace in the name. For example, a search that kept 3 of 10
// annotations gives the title, then " - Filtered - Annotations", then the format's extension.
QString suggestedFileName(const QString& bookTitle, int exportedCount, int bookAnnotationCount,
    const QString& typeFilter, const QString& dateFilter, const QString& searchText, ExportFormat format)
{
    QStringList rest;
    if (exportedCount != bookAnnotationCount) {
        if (!typeFilter.isEmpty())
            rest << typeFilter;
        if (!dateFilter.isEmpty())
            rest << dateFilter;
        if (!searchText.isEmpty())
            rest << QStringLiteral("Filtered");
    }
    rest << QStringLiteral("Annotations");
    // A long title is cut so that the filter parts and the extension survive.
    return fittedFileName(bookTitle.isEmpty() ? exporting::unknownTitle : bookTitle,
        QStringLiteral(" - ") + rest.join(QStringLiteral(" - ")) + QLatin1Char('.') + fileExtension(format));
}

bool saveText(const QString& path, const QString& text, QString* error)
{
    // The text is saved as UTF-8, and an empty reason from saveFile means success.
    const QString reason = saveFile(path, text.toUtf8(), SaveTarget::userChosen);
    if (reason.isEmpty())
        return true;
    // error may be null; when given, it gets the path in native separators, then the reason.
    if (error)
        *error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + reason;
    return false;
}

// Works like saveText, and also prints the failure through printLine before passing on the reason.
bool saveBookExport(const QString& path, const QString& text, QString* error)
{
    QString reason;
    if (saveText(path, text, &reason))
        return true;
    printLine(QCoreApplication::translate("BookExport", "Failed to save file: %1").arg(reason));
    if (error)
        *error = reason;
    return false;
}

} // namespace pagelark
