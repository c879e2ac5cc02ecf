#include "export/export_format.h"

namespace pagelark {

QList<ExportFormat> allExportFormats()
{
    return { ExportFormat::markdown, ExportFormat::plainText, ExportFormat::csv };
}

QString displayName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown:
        return QStringLiteral("Markdown");
    case ExportFormat::plainText:
        return QStringLiteral("Plain Text");
    case ExportFormat::csv:
        return QStringLiteral("CSV");
    }
    return {};
}

QString fileExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown:
        return QStringLiteral("md");
    case ExportFormat::plainText:
        return QStringLiteral("txt");
    case ExportFormat::csv:
        return QStringLiteral("csv");
    }
    return {};
}

QString symbolName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown:
        return QStringLiteral("doc.richtext");
    case ExportFormat::plainText:
        return QStringLiteral("doc.text");
    case ExportFormat::csv:
        return QStringLiteral("tablecells");
    }
    return {};
}

QString contentType(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown:
        return QStringLiteral("text/markdown");
    case ExportFormat::plainText:
        return QStringLiteral("text/plain");
    case ExportFormat::csv:
        return QStringLiteral("text/csv");
    }
    return QStringLiteral("text/plain");
}

std::optional<ExportFormat> exportFormatFromDisplayName(const QString& name)
{
    for (ExportFormat format : allExportFormats()) {
        if (displayName(format) == name)
            return format;
    }
    return std::nullopt;
}

} // namespace pagelark
