/*
 * Card helpers for the annotation views. Free functions build the clipboard text, pick the recency
 * dot from a creation date and a "now", and map annotation types to symbol names. The QML
 * singleton Cards turns QML values (QVariant colour indices, possibly invalid QDateTimes, plain
 * strings) into those functions' inputs and returns colour names as strings.
 */
#include "app/annotation_card.h"

#include <QGuiApplication>

namespace pagelark {

QString copyText(const std::optional<QString>& selectedText, const std::optional<QString>& note)
{
    QString text;
    // Empty strings count as absent. A passage "A" with a note "B" gives "A\n\nNote: B"; a note
    // alone gives "B" with no prefix.
    if (selectedText && !selectedText->isEmpty())
        text += *selectedText;
    if (note && !note->isEmpty()) {
        if (!text.isEmpty())
            text += QStringLiteral("\n\nNote: ");
        text += *note;
    }
    return text;
}

std::optional<NamedColor> recencyColor(std::optional<QDateTime> created, const QDateTime& now)
{
    if (!created || !created->isValid())
        return std::nullopt;
    // Whole elapsed days, truncated toward zero like a calendar's day difference: 23 hours ago
    // is day 0 even when it was yesterday by the clock.
    const qint64 seconds = created->secsTo(now);
    const qint64 days = seconds / 86400;
    // Integer division truncates toward zero, so 23 hours is day 0 (red), and so is a date 1 hour
    // ahead, because -3,600 / 86,400 is 0. A date 2 days ahead gives -2, which is not above 7, so
    // it is orange.
    if (days == 0)
        return NamedColor::Red;
    if (days > 7)
        return std::nullopt;
    return NamedColor::Orange;
}

QString kindSymbol(std::int64_t type)
{
    switch (type) {
    case AnnotationKind::noteWithHighlight:
        return QStringLiteral("note.text.badge.plus");
    case AnnotationKind::highlight:
        return QStringLiteral("highlighter");
    case AnnotationKind::note:
        return QStringLiteral("note.text");
    default:
        return QStringLiteral("questionmark");
    }
}

QString Cards::cardColorName(int type, const QVariant& colorIndex, bool useHighlightStyleColors) const
{
    std::optional<std::int64_t> index;
    // A null or invalid variant leaves the index empty, so cardColor gets no index at all rather
    // than 0.
    if (colorIndex.isValid() && !colorIndex.isNull())
        index = colorIndex.toLongLong();
    return colorName(cardColor(type, index, useHighlightStyleColors));
}

QString Cards::recencyColorName(const QDateTime& created) const
{
    const auto color
        = recencyColor(created.isValid() ? std::optional(created) : std::nullopt, QDateTime::currentDateTime());
    return color ? colorName(*color) : QString();
}

QString Cards::copyText(const QString& selectedText, const QString& note) const
{
    return pagelark::copyText(selectedText, note);
}

bool Cards::shiftHeld() const
{
    // Reads the modifier state Qt holds at the moment of the call.
    return QGuiApplication::keyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace pagelark
