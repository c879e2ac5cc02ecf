#pragma once

#include "library/annotation.h"
#include "library/named_color.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace pagelark {

// What the copy button of a card puts on the clipboard: the passage, then a blank line and
// "Note: " with the note when there are both.
QString copyText(const std::optional<QString>& selectedText, const std::optional<QString>& note);

// The date badge's dot: red the same day (fewer than 24 hours), orange within a week (or a date in
// the future), none (the secondary colour) after that or without a date.
std::optional<NamedColor> recencyColor(std::optional<QDateTime> created, const QDateTime& now);

QString kindSymbol(std::int64_t type);

// The card helpers for the views, taking the values the annotation list hands out.
class Cards : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // Colour names are the Theme's property names ("yellow", …); an empty name means the
    // secondary text colour.
    Q_INVOKABLE QString cardColorName(int type, const QVariant& colorIndex, bool useHighlightStyleColors) const;
    Q_INVOKABLE QString recencyColorName(const QDateTime& created) const;
    Q_INVOKABLE QString kindSymbolName(int type) const { return kindSymbol(type); }
    Q_INVOKABLE QString copyText(const QString& selectedText, const QString& note) const;
    // Whether the click being handled was made with Shift held (extend the selection).
    Q_INVOKABLE bool shiftHeld() const;
};

} // namespace pagelark
