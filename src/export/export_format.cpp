#include "export/export_format.h"

#include <QCoreApplication>

namespace pagelark {

QList<ExportFormat> allExportFormats()
{
    return { ExportFormat::markdown, ExportFormat::plainText, ExportFormat::csv, ExportFormat::json,
        ExportFormat::html };
}

// Also the value the menus pass back: kept in English, translated where shown.
QString displayName(ExportFormat format)
{
    switch (format) {
    case ExportFormat::markdown:
        return QStringLiteral("Markdown");
    case ExportFormat::plainText:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Plain Text"));
    case ExportFormat::csv:
        return QStringLiteral("CSV");
    case ExportFormat::json:
        return QStringLiteral("JSON");
    case ExportFormat::html:
        return QStringLiteral("HTML");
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
    case ExportFormat::json:
        return QStringLiteral("json");
    case ExportFormat::html:
        return QStringLiteral("html");
    }
    return {};
}

QString fileDialogFilter(ExportFormat format)
{
    return QCoreApplication::translate("Labels", displayName(format).toUtf8().constData()) + QStringLiteral(" (*.")
        + fileExtension(format) + u')';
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
    case ExportFormat::json:
        return QStringLiteral("curlybraces");
    case ExportFormat::html:
        return QStringLiteral("chevron.left.forwardslash.chevron.right");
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
    case ExportFormat::json:
        return QStringLiteral("application/json");
    case ExportFormat::html:
        return QStringLiteral("text/html");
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
