#pragma once

#include "export/export_format.h"
#include "library/annotation.h"
#include "library/book.h"

#include <QList>
#include <QString>

namespace pagelark {

class CsvDateFormatter;

// The text of one book's export. Only the given annotations are written, numbered by their
// position in the list; the book supplies its title and author.
QString markdown(const Book& book, const QList<Annotation>& annotations, ExportOptions options = {});
QString plainText(const Book& book, const QList<Annotation>& annotations, ExportOptions options = {});
// Dates in the fixed CSV style, in the user's locale and zone.
QString csv(const Book& book, const QList<Annotation>& annotations, ExportOptions options = {});
QString exportText(
    const Book& book, const QList<Annotation>& annotations, ExportFormat format, ExportOptions options = {});

// The name proposed in the save dialog. The filter values name what was filtered when the export
// is not the whole book ("All Types" / "All Time" / empty search mean no such filter).
QString suggestedFileName(const QString& bookTitle, int exportedCount, int bookAnnotationCount,
    const QString& typeFilter, const QString& dateFilter, const QString& searchText, ExportFormat format);

// Writes `text` as UTF-8, atomically: on failure the destination is untouched (no partial file)
// and `error` says why, naming the file.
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

void appendMarkdown(QString& out, const Book& book, const QList<Annotation>& annotations, ExportOptions options);
void appendPlainText(QString& out, const Book& book, const QList<Annotation>& annotations, ExportOptions options);
// The CSV header line: the fixed columns after `leading` (with its comma), then "Chapter" when asked.
QString csvHeader(QLatin1String leading, ExportOptions options);
// A double-quoted field with inner quotes doubled, as every CSV field is written.
void appendCsvField(QString& out, const QString& value);
// The six per-annotation fields (and the chapter when asked), comma-separated, without the line end.
void appendCsvAnnotationFields(
    QString& out, int index, const Annotation& annotation, const CsvDateFormatter& dates, ExportOptions options);

} // namespace exporting
} // namespace pagelark
