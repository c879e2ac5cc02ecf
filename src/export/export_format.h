#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pagelark {

// What an export adds to the formats' fixed layout. The default adds nothing.
struct ExportOptions {
    // A chapter line above the first annotation of each run of one chapter (Markdown, text), a
    // last "Chapter" column (CSV).
    bool chapters = false;
};

// The file formats highlights are exported to, in the order every picker lists them.
enum class ExportFormat { markdown, plainText, csv };

QList<ExportFormat> allExportFormats();

QString displayName(ExportFormat format); // "Markdown", "Plain Text", "CSV"; also the stored raw value
QString fileExtension(ExportFormat format); // without the dot
QString symbolName(ExportFormat format); // the menu icon's symbol name
QString contentType(ExportFormat format); // MIME type offered to the save dialog
// The display name back to the format; none for anything else.
std::optional<ExportFormat> exportFormatFromDisplayName(const QString& name);

} // namespace pagelark
