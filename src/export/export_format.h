#pragma once

#include "platform/option_table.h"

#include <QObject>
#include <QString>

#include <array>
#include <optional>
#include <span>

namespace pagelark {

namespace export_format_options {
Q_NAMESPACE

// The file formats highlights are exported to. New formats are added at the end so stored
// indexes keep their meaning.
enum class ExportFormat { Markdown, PlainText, Csv, Json, Html };
Q_ENUM_NS(ExportFormat)

// In the pickers' order; the names are what `export --format` takes.
inline constexpr std::array<OptionRow<ExportFormat>, 5> exportFormatRows { {
    { ExportFormat::Markdown, "markdown", "Markdown", "doc.richtext" },
    { ExportFormat::PlainText, "text", QT_TRANSLATE_NOOP("Labels", "Plain Text"), "doc.text" },
    { ExportFormat::Csv, "csv", "CSV", "tablecells" },
    { ExportFormat::Json, "json", "JSON", "curlybraces" },
    { ExportFormat::Html, "html", "HTML", "chevron.left.forwardslash.chevron.right" },
} };

inline std::span<const OptionRow<ExportFormat>> optionRows(ExportFormat)
{
    return exportFormatRows;
}

} // namespace export_format_options

using export_format_options::ExportFormat;

QString fileExtension(ExportFormat format); // without the dot
// A file dialog's filter for the format ("Markdown (*.md)"), named in the user's language.
QString fileDialogFilter(ExportFormat format);
QString contentType(ExportFormat format); // MIME type offered to the save dialog
// The format a command line names: by its name ("markdown", "text") or its extension ("md").
std::optional<ExportFormat> exportFormatNamed(const QString& name);

// Choices that change what a builder writes; the defaults give the formats as they always were.
struct ExportOptions {
    // CSV dates as ISO 8601 in UTC ("2025-03-01T09:30:00Z") instead of the user's locale.
    bool isoDates = false;
    // A chapter line above the first annotation of each run of one chapter (Markdown, text), a
    // last "Chapter" column (CSV).
    bool chapters = false;
};

} // namespace pagelark
