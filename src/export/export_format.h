#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pagelark {

// The file formats highlights are exported to. New formats are added at the end so stored
// indexes keep their meaning.
enum class ExportFormat { markdown, plainText, csv, json, html };

// The formats the app's pickers list, in their order.
QList<ExportFormat> allExportFormats();

QString displayName(
    ExportFormat format); // "Markdown", "Plain Text", "CSV", "JSON", "HTML"; also the raw value, kept in English
QString fileExtension(ExportFormat format); // without the dot
// A file dialog's filter for the format ("Markdown (*.md)"), named in the user's language.
QString fileDialogFilter(ExportFormat format);
QString symbolName(ExportFormat format); // the menu icon's symbol name
QString contentType(ExportFormat format); // MIME type offered to the save dialog
// The display name back to the format; none for anything else.
std::optional<ExportFormat> exportFormatFromDisplayName(const QString& name);

// Choices that change what a builder writes; the defaults give the formats as they always were.
struct ExportOptions {
    // CSV dates as ISO 8601 in UTC ("2025-03-01T09:30:00Z") instead of the user's locale.
    bool isoDates = false;
    // A chapter line above the first annotation of each run of one chapter (Markdown, text), a
    // last "Chapter" column (CSV).
    bool chapters = false;
};

} // namespace pagelark
