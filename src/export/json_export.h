#pragma once

#include "library/book.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace pagelark {

// The version of the JSON export document; raised whenever a field changes meaning or goes away
// (new fields alone do not raise it).
inline constexpr int jsonExportVersion = 1;

// Whether the records' `id` is written. It is drawn afresh on every load, so documents meant to
// be kept or compared leave it out.
enum class RecordIds { include, omit };

// Every field of a book (with the given annotations, or none) and of an annotation, plus the
// derived values, as the command line's --json and the JSON export write them. Dates are
// ISO 8601 in UTC; absent values are null. `removedSince` (set only on what the backup holds and
// Apple Books no longer has) is left out when absent.
QJsonObject bookJson(const Book& book, bool withAnnotations, RecordIds ids = RecordIds::include);
QJsonObject annotationJson(const Annotation& annotation, RecordIds ids = RecordIds::include);

// The export document: {"version": 1, "books": [...]}, each book with the annotations
// exported, indented, UTF-8 as it is (never escaped to ASCII). One book's export holds just
// that book, with the annotations passed; the counts and tally describe those annotations.
QString jsonExport(const Book& book, const QList<Annotation>& annotations);
QString combinedJson(const QList<Book>& books);

} // namespace pagelark
