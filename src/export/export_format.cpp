/*
 * Maps each ExportFormat to the strings the save dialog and command line need: its file extension,
 * a dialog filter built from the translated label and that extension, and its MIME type.
 * exportFormatNamed goes the other way, from a command-line word back to a format.
 */
#include "export/export_format.h"

#include <QCoreApplication>

namespace pagelark {

QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Markdown:
        return QStringLiteral("md");
    case ExportFormat::PlainText:
        return QStringLiteral("txt");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Json:
        return QStringLiteral("json");
    case ExportFormat::Html:
        return QStringLiteral("html");
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it gets an empty
    // extension.
    return {};
}

QString fileDialogFilter(ExportFormat format)
{
    return optionLabel(format) + QStringLiteral(" (*.") + fileExtension(format) + u')';
}

QString contentType(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Markdown:
        return QStringLiteral("text/markdown");
    case ExportFormat::PlainText:
        return QStringLiteral("text/plain");
    case ExportFormat::Csv:
        return QStringLiteral("text/csv");
    case ExportFormat::Json:
        return QStringLiteral("application/json");
    case ExportFormat::Html:
        return QStringLiteral("text/html");
    }
    return QStringLiteral("text/plain");
}

std::optional<ExportFormat> exportFormatNamed(const QString& name)
{
    // The option-table name is tried first, so "text" finds PlainText by name. Only when that
    // fails are extensions compared, so "txt" also finds PlainText. Both comparisons are
    // case-sensitive.
    if (const std::optional<ExportFormat> named = optionNamed<ExportFormat>(name))
        return named;
    for (const ExportFormat format : optionValues<ExportFormat>()) {
        if (name == fileExtension(format))
            return format;
    }
    return std::nullopt;
}

} // namespace pagelark
