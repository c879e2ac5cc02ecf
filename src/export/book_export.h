#pragma once

#include "export/export_format.h"
#include "library/annotation.h"
#include "library/book.h"

#include <QList>
#include <QString>

#include <memory>

namespace pagelark {

class CsvDateFormatter;

// The text of one book's export. Only the given annotations are written, numbered by their
// position in the list; the book supplies its title and author.
QString markdown(const Book& book, const QList<Annotation>& annotations, const ExportOptions& options = {});
QString plainText(const Book& book, const QList<Annotation>& annotations, const ExportOptions& options = {});
// Dates in the fixed CSV style, in the user's locale and zone, or ISO 8601 when asked.
QString csv(const Book& book, const QList<Annotation>& annotations, const ExportOptions& options = {});
QString exportText(
    const Book& book, const QList<Annotation>& annotations, ExportFormat format, const ExportOptions& options = {});

// The name proposed in the save dialog. The filter values name what was filtered when the export
// is not the whole book, in English (empty: no such filter).
QString suggestedFileName(const QString& bookTitle, int exportedCount, int bookAnnotationCount,
    const QString& typeFilter, const QString& dateFilter, const QString& searchText, ExportFormat format);

// Writes `text` as UTF-8 to a destination the user chose (see SaveTarget::userChosen): a file is
// replaced atomically, so on failure it is untouched (no partial file); a FIFO or device is
// written in place; Pagelark's own files and databases are refused. `error` says why, naming
// the file.
bool saveText(const QString& path, const QString& text, QString* error = nullptr);
// saveText for a book's export: a failure also prints "Failed to save file: " and the reason.
bool saveBookExport(const QString& path, const QString& text, QString* error = nullptr);

namespace exporting {

inline const QString unknownTitle = QStringLiteral("Unknown Title");
inline const QString unknownAuthor = QStringLiteral("Unknown Author");

QString titleOrFallback(const Book& book);
QString authorOrFallback(const Book& book);

// Room for the text of these annotations, to reserve before appending.
qsizetype estimatedSize(const QList<Annotation>& annotations);

void appendMarkdown(QString& out, const Book& book, const QList<Annotation>& annotations, const ExportOptions& options);
void appendPlainText(
    QString& out, const Book& book, const QList<Annotation>& annotations, const ExportOptions& options);
// The CSV header line: the fixed columns after `leading` (with its comma), then "Chapter" when asked.
QString csvHeader(QLatin1String leading, const ExportOptions& options);
// A double-quoted field with inner quotes doubled, as every CSV field is written.
void appendCsvField(QString& out, const QString& value);
// The six per-annotation fields (and the chapter when asked), comma-separated, without the line
// end. Without `dates` the date is written as ISO 8601 in UTC.
void appendCsvAnnotationFields(
    QString& out, int index, const Annotation& annotation, const CsvDateFormatter* dates, const ExportOptions& options);
// The date formatter of a CSV export, or none when the dates are ISO 8601.
std::unique_ptr<CsvDateFormatter> csvDates(const ExportOptions& options);

} // namespace exporting
} // namespace pagelark
