#pragma once

#include <QString>

namespace pagelark {

// The platform's standard named colours, kept free of QtGui; the app maps them to real colours
// with light and dark variants.
enum class NamedColor { Red, Orange, Yellow, Green, Blue, Purple, Pink, Gray };

// The lower-case name the views and the command line use for a colour.
inline QString colorName(NamedColor color)
{
    switch (color) {
    case NamedColor::Red:
        return QStringLiteral("red");
    case NamedColor::Orange:
        return QStringLiteral("orange");
    case NamedColor::Yellow:
        return QStringLiteral("yellow");
    case NamedColor::Green:
        return QStringLiteral("green");
    case NamedColor::Blue:
        return QStringLiteral("blue");
    case NamedColor::Purple:
        return QStringLiteral("purple");
    case NamedColor::Pink:
        return QStringLiteral("pink");
    case NamedColor::Gray:
        return QStringLiteral("gray");
    }
    return QStringLiteral("gray");
}

} // namespace pagelark
