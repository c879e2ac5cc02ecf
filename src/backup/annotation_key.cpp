#include "backup/annotation_key.h"

#include <charconv>
#include <cmath>

namespace pagelark {

QString locationKeyText(std::optional<double> location)
{
    const double value = location.value_or(-1.0);
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Plain decimals between 1e-4 and 2^54, exponents outside, as existing backups were keyed.
    const double magnitude = std::fabs(value);
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude <= 18014398509481984.0);
    char buffer[400];
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, value, fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    if (fixed && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

QString annotationKey(const Annotation& annotation)
{
    if (annotation.annotationUuid && !annotation.annotationUuid->isEmpty())
        return *annotation.annotationUuid;
    const QChar bar = QLatin1Char('|');
    return annotation.assetId + bar + locationKeyText(annotation.location) + bar
        + annotation.selectedText.value_or(QString()) + bar + annotation.note.value_or(QString());
}

} // namespace pagelark
