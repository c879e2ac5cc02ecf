#include "prefs/display_options.h"

namespace pagelark {

QList<DateFormatOption> allDateFormatOptions()
{
    return { DateFormatOption::short_, DateFormatOption::medium, DateFormatOption::long_, DateFormatOption::abbreviated,
        DateFormatOption::relative };
}

QList<AppearanceOption> allAppearanceOptions()
{
    return { AppearanceOption::system, AppearanceOption::light, AppearanceOption::dark };
}

QString rawValue(DateFormatOption option)
{
    switch (option) {
    case DateFormatOption::short_:
        return QStringLiteral("Short");
    case DateFormatOption::medium:
        return QStringLiteral("Medium");
    case DateFormatOption::long_:
        return QStringLiteral("Long");
    case DateFormatOption::abbreviated:
        return QStringLiteral("Abbreviated");
    case DateFormatOption::relative:
        return QStringLiteral("Relative");
    }
    return QStringLiteral("Abbreviated");
}

QString rawValue(AppearanceOption option)
{
    switch (option) {
    case AppearanceOption::system:
        return QStringLiteral("System");
    case AppearanceOption::light:
        return QStringLiteral("Light");
    case AppearanceOption::dark:
        return QStringLiteral("Dark");
    }
    return QStringLiteral("System");
}

DateFormatOption dateFormatOptionFromRawValue(const QString& raw)
{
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
    return AppearanceOption::system;
}

} // namespace pagelark
