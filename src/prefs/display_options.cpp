/*
 * Pairs each display enum value with the English string stored in the settings, and reads such
 * strings back. Anything unrecognised falls back to the default option.
 */
#include "prefs/display_options.h"

namespace pagelark {

QList<DateFormatOption> allDateFormatOptions()
{
    // This order is the order of the choices in the settings window and of dateFormatOptionNames.
    return { DateFormatOption::short_, DateFormatOption::medium, DateFormatOption::long_, DateFormatOption::abbreviated,
        DateFormatOption::relative };
}

QList<AppearanceOption> allAppearanceOptions()
{
    return { AppearanceOption::system, AppearanceOption::light, AppearanceOption::dark };
}

// The values stored in the settings, in English; the settings window shows them through the
// "Labels" translation context.
QString rawValue(DateFormatOption option)
{
    switch (option) {
    case DateFormatOption::short_:
        // QT_TRANSLATE_NOOP only marks the text for translation tools; the stored value stays
        // English whatever the interface language.
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Short"));
    case DateFormatOption::medium:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Medium"));
    case DateFormatOption::long_:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Long"));
    case DateFormatOption::abbreviated:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Abbreviated"));
    case DateFormatOption::relative:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Relative"));
    }
    // Reached only with a value outside the enum; it matches what dateFormatOptionFromRawValue
    // picks for unknown input.
    return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Abbreviated"));
}

QString rawValue(AppearanceOption option)
{
    switch (option) {
    case AppearanceOption::system:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "System"));
    case AppearanceOption::light:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Light"));
    case AppearanceOption::dark:
        return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "Dark"));
    }
    return QStringLiteral(QT_TRANSLATE_NOOP("Labels", "System"));
}

DateFormatOption dateFormatOptionFromRawValue(const QString& raw)
{
    // Matching is exact and case-sensitive: "short" finds no option and reads as abbreviated.
    for (DateFormatOption option : allDateFormatOptions()) {
        if (rawValue(option) == raw)
            return option;
    }
    return DateFormatOption::abbreviated;
}

AppearanceOption appearanceOptionFromRawValue(const QString& raw)
{
    if (raw == rawValue(AppearanceOption::light))
        return AppearanceOption::light;
    if (raw == rawValue(AppearanceOption::dark))
        return AppearanceOption::dark;
    // Covers "System" itself, an empty string and any misspelling.
    return AppearanceOption::system;
}

} // namespace pagelark
