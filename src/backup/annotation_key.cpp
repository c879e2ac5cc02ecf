/*
 * Builds the names under which a backup book stores its annotations. A UUID is used when present;
 * otherwise the key joins asset ID, location, selected text and note with bars. The location part
 * is either the record's location text or a canonical rendering of its numeric location.
 * legacyAnnotationKey rebuilds the older numeric-only form so entries stored that way can still be
 * found.
 */
#include "backup/annotation_key.h"

#include <charconv>
#include <cmath>

namespace pagelark {

QString locationKeyText(std::optional<double> location)
{
    // An absent location is rendered as -1, which becomes "-1.0".
    const double value = location.value_or(-1.0);
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");

    // Plain decimals between 1e-4 and 2^54, exponents outside, as existing backups were keyed.
    const double magnitude = std::fabs(value);
    // Zero stays fixed. For example, 5.25 gives "5.25", while 1e-5 is below the range and is
    // written in exponent form.
    const bool fixed = magnitude == 0 || (magnitude >= 1e-4 && magnitude <= 18014398509481984.0);
    char buffer[400];
    const auto result = std::to_chars(
        buffer, buffer + sizeof buffer, value, fixed ? std::chars_format::fixed : std::chars_format::scientific);
    QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    // Shortest fixed output for a whole number has no point, so 1234 becomes "1234" and then
    // "1234.0".
    if (fixed && !text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

namespace {

// True only for nonempty text that does not parse as a number; text such as "12.5" gives false, so
// the numeric location is used instead.
bool keyedByText(const std::optional<QString>& locationText)
{
    if (!locationText || locationText->isEmpty())
        return false;
    bool number = false;
    locationText->toDouble(&number);
    return !number;
}

QString compositeKey(const QString& assetId, const QString& location, const std::optional<QString>& selectedText,
    const std::optional<QString>& note)
{
    const QChar bar = QLatin1Char('|');
    return assetId + bar + location + bar + selectedText.value_or(QString()) + bar + note.value_or(QString());
}

} // namespace

QString annotationKey(const AnnotationRecord& a)
{
    if (a.annotationUuid && !a.annotationUuid->isEmpty())
        return *a.annotationUuid;
    return compositeKey(
        a.assetId, keyedByText(a.locationText) ? *a.locationText : locationKeyText(a.location), a.selectedText, a.note);
}

QString legacyAnnotationKey(const AnnotationRecord& a)
{
    // Only a record without a UUID that is keyed by text can have an older key that differs from
    // today's.
    if ((a.annotationUuid && !a.annotationUuid->isEmpty()) || !keyedByText(a.locationText))
        return {};
    return compositeKey(a.assetId, locationKeyText(a.location), a.selectedText, a.note);
}

} // namespace pagelark
