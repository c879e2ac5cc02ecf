#pragma once

#include "library/book.h"

#include <QList>
#include <QString>

namespace pagelark {

// One self-contained, printable HTML page: inline CSS only (no scripts, nothing fetched), the
// app's highlight colours, every text escaped. One book's page shows the given annotations;
// the combined page opens with a table of contents linking to each book.
QString htmlExport(const Book& book, const QList<Annotation>& annotations);
QString combinedHtml(const QList<Book>& books);

// `text` with & < > " ' written as character references.
QString htmlEscaped(const QString& text);

} // namespace pagelark
