#pragma once

#include "export/export_format.h"
#include "library/book.h"

#include <QList>
#include <QString>

namespace pagelark {

// One file for many books, each with all of its annotations, in the order given: the per-book
// Markdown joined by two line feeds, plain text by three, one CSV with the book and author
// leading each row, one JSON document or one HTML page with a table of contents.
QString combinedText(const QList<Book>& books, ExportFormat format, const ExportOptions& options = {});

// "Library Annotations.md" and so on.
QString combinedFileName(ExportFormat format);

} // namespace pagelark
