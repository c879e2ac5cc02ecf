#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace pagelark {

// The enumerations the settings window offers. Each is stored by its raw value, which is also the
// name the user sees.
namespace display {
Q_NAMESPACE

enum class DateFormatOption { short_, medium, long_, abbreviated, relative };
Q_ENUM_NS(DateFormatOption)

enum class AppearanceOption { system, light, dark };
Q_ENUM_NS(AppearanceOption)

} // namespace display

using display::AppearanceOption;
using display::DateFormatOption;

// In the order the user chooses from.
QList<DateFormatOption> allDateFormatOptions();
QList<AppearanceOption> allAppearanceOptions();

QString rawValue(DateFormatOption option);
QString rawValue(AppearanceOption option);

// An unknown or empty raw value reads as `abbreviated`.
DateFormatOption dateFormatOptionFromRawValue(const QString& raw);
// Anything but "Light" or "Dark" reads as `system`.
AppearanceOption appearanceOptionFromRawValue(const QString& raw);

} // namespace pagelark
