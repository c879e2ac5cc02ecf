#pragma once

#include "prefs/display_options.h"

#include <QDateTime>
#include <QString>

#include <memory>

namespace pagelark {

// The display form of a date in the user's locale, calendar and time zone (ICU's defaults, which
// follow LANG / LC_* and TZ). `now` is the reference for the relative form. An invalid date
// gives an empty string.
QString formatDate(const QDateTime& date, DateFormatOption option, const QDateTime& now = QDateTime::currentDateTime());

// The fixed style of the CSV exports: abbreviated date and short time, whatever the setting.
QString csvDate(const QDateTime& date);

// The CSV style for many dates in a row: the ICU formatter is built once, with the locale and
// zone in force when the object is made.
class CsvDateFormatter {
public:
    CsvDateFormatter();
    ~CsvDateFormatter();
    CsvDateFormatter(const CsvDateFormatter&) = delete;
    CsvDateFormatter& operator=(const CsvDateFormatter&) = delete;

    QString format(const QDateTime& date) const;
    // Seconds since 2001-01-01 00:00:00 UTC, as annotations keep them.
    QString formatAppleSeconds(double seconds) const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace pagelark
