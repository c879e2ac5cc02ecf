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

// The colour as "#rrggbb" in the light or the dark scheme. Deeper tones in the light scheme keep
// coloured text readable on white. The app and the HTML export share these values.
inline const char* namedColorHex(NamedColor color, bool dark)
{
    switch (color) {
    case NamedColor::Red:
        return dark ? "#ff453a" : "#e5392e";
    case NamedColor::Orange:
        return dark ? "#ff9f0a" : "#f08a00";
    case NamedColor::Yellow:
        return dark ? "#ffd60a" : "#d49b00";
    case NamedColor::Green:
        return dark ? "#30d158" : "#28a745";
    case NamedColor::Blue:
        return dark ? "#0a84ff" : "#0a6cff";
    case NamedColor::Purple:
        return dark ? "#bf5af2" : "#9c44d0";
    case NamedColor::Pink:
        return dark ? "#ff375f" : "#eb2a55";
    case NamedColor::Gray:
        return dark ? "#98989d" : "#8e8e93";
    }
    return dark ? "#98989d" : "#8e8e93";
}

} // namespace pagelark
