/*
 * Pins the process locale and time zone, then checks formatDate and csvDate against exact strings
 * for each DateFormatOption. It also checks the relative style against a fixed now, and checks how
 * raw option and appearance names round-trip or fall back. Every instant is built in UTC, so the
 * expected wall-clock text shows the offset of the pinned zone.
 */
#include "prefs/date_format.h"

#include "support/pinned_locale.h"

#include <gtest/gtest.h>

#include <QTimeZone>

using namespace pagelark;

namespace {

// U+202F, the narrow no-break space; the expected strings write it as | so the literals stay
// readable.
const QChar narrowSpace(0x202F); // CLDR puts it before AM/PM

QString withNarrowSpace(QString text)
{
    // For example 9:30|AM becomes 9:30, U+202F, AM; csvDate expects a plain space at that spot
    // instead.
    return text.replace(QStringLiteral("|"), QString(narrowSpace));
}

// 1 March 2025, 9:30 in Berlin.
QDateTime marchFirst()
{
    // 08:30 UTC. Berlin is on UTC+1 on this date, giving 9:30, and the other zones below shift
    // from this same instant: New York 3:30, Tokyo 17:30, London 08:30.
    return QDateTime(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC);
}

TEST(FormatDate, StylesFollowTheLocaleAndZone)
{
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    struct Case {
        DateFormatOption option;
        QString expected;
    };
    const Case cases[] = {
        { DateFormatOption::short_, withNarrowSpace("3/1/25, 9:30|AM") },
        { DateFormatOption::medium, withNarrowSpace("Mar 1, 2025, 9:30:00|AM") },
        { DateFormatOption::long_, withNarrowSpace("March 1, 2025 at 9:30:00|AM GMT+1") },
        { DateFormatOption::abbreviated, withNarrowSpace("Mar 1, 2025, 9:30|AM") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDate(marchFirst(), c.option), c.expected) << rawValue(c.option).toStdString();

    // Switches locale and zone again while pinned is still in scope; the same instant reads 3:30
    // in New York at UTC-5.
    test::PinnedLocale::set("en_US", "America/New_York");
    EXPECT_EQ(formatDate(marchFirst(), DateFormatOption::abbreviated), withNarrowSpace("Mar 1, 2025, 3:30|AM"));
    test::PinnedLocale::set("de_DE", "Europe/Berlin");
    EXPECT_EQ(formatDate(marchFirst(), DateFormatOption::short_), "01.03.25, 09:30");
    EXPECT_EQ(formatDate(marchFirst(), DateFormatOption::long_), "1. März 2025 um 09:30:00 MEZ");
}

TEST(FormatDate, AbbreviatedNamesTheMonthInEveryLocale)
{
    // The medium style is digits only in these locales (01.03.2025, 2025/03/01).
    test::PinnedLocale pinned("de_DE", "Europe/Berlin");
    EXPECT_EQ(formatDate(marchFirst(), DateFormatOption::abbreviated), "1. März 2025, 09:30");
    test::PinnedLocale::set("ja_JP", "Asia/Tokyo");
    EXPECT_EQ(formatDate(marchFirst(), DateFormatOption::abbreviated), "2025年3月1日 17:30");
    test::PinnedLocale::set("en_GB", "Europe/London");
    EXPECT_EQ(formatDate(marchFirst(), DateFormatOption::abbreviated), "1 Mar 2025, 08:30");
}

TEST(FormatDate, RelativeUsesNamedWideUnitsAndTheLargestDifferingUnit)
{
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    // 11:00 UTC is 12:00 in Berlin, so every case below stays clear of midnight in the user zone.
    const QDateTime now(QDate(2025, 3, 22), QTime(11, 0), Qt::UTC);
    struct Case {
        QDateTime date;
        const char* expected;
    };
    // One day, week or year back reads as yesterday, last week or last year, while other amounts
    // use a number and a full unit name.
    const Case cases[] = {
        { now, "now" },
        { now.addSecs(-45), "45 seconds ago" },
        { now.addSecs(-2 * 3600), "2 hours ago" },
        { now.addDays(-1), "yesterday" },
        { now.addDays(1), "tomorrow" },
        { now.addDays(-2), "2 days ago" },
        { now.addDays(-21), "3 weeks ago" },
        { now.addDays(-7), "last week" },
        { now.addMonths(-3), "3 months ago" },
        { now.addYears(-1), "last year" },
        { now.addYears(-4), "4 years ago" },
        { now.addSecs(5 * 60), "in 5 minutes" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatDate(c.date, DateFormatOption::relative, now), c.expected) << c.expected;

    test::PinnedLocale::set("de_DE", "Europe/Berlin");
    EXPECT_EQ(formatDate(now.addDays(-1), DateFormatOption::relative, now), "gestern");
}

TEST(FormatDate, RelativeCountsCalendarDaysInTheUserZone)
{
    // 23:30 and 00:30 the next night in Berlin are an hour apart: not "yesterday".
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    // 23:30 UTC is 00:30 on 23 March in Berlin. An hour earlier is 23:30 on 22 March, a different
    // calendar day only an hour back, which must read in hours.
    const QDateTime now(QDate(2025, 3, 22), QTime(23, 30), Qt::UTC);
    EXPECT_EQ(formatDate(now.addSecs(-3600), DateFormatOption::relative, now), "1 hour ago");
    // Thirty-one days back is 00:30 on 20 February in Berlin, the previous calendar month.
    EXPECT_EQ(formatDate(now.addDays(-31), DateFormatOption::relative, now), "last month");
}

TEST(FormatDate, InvalidDateGivesEmptyText)
{
    test::PinnedLocale pinned;
    // Every option, relative included, gives empty text for a null QDateTime rather than a
    // placeholder.
    for (DateFormatOption option : allDateFormatOptions())
        EXPECT_EQ(formatDate(QDateTime(), option), "");
    EXPECT_EQ(csvDate(QDateTime()), "");
}

TEST(CsvDate, AbbreviatedDateWithShortTimeAndPlainSpaces)
{
    test::PinnedLocale pinned("en_US", "Europe/Berlin");
    EXPECT_EQ(csvDate(marchFirst()), "Mar 1, 2025, 9:30 AM");
    const CsvDateFormatter formatter;
    EXPECT_EQ(formatter.format(marchFirst()), "Mar 1, 2025, 9:30 AM");
    // Seconds since 1 January 2001 UTC; the last check confirms that reference, since 0 reads as
    // 1:00 AM in Berlin on that date.
    const double appleSeconds = double(marchFirst().toSecsSinceEpoch() - 978307200);
    EXPECT_EQ(formatter.formatAppleSeconds(appleSeconds), "Mar 1, 2025, 9:30 AM");
    EXPECT_EQ(formatter.formatAppleSeconds(0), "Jan 1, 2001, 1:00 AM");
}

TEST(DisplayOptions, RawValuesRoundTripAndUnknownValuesFallBack)
{
    for (DateFormatOption option : allDateFormatOptions())
        EXPECT_EQ(dateFormatOptionFromRawValue(rawValue(option)), option);
    // Matching is case-sensitive: lowercase short falls back to abbreviated, as do an empty or
    // unknown name.
    for (const char* unknown : { "Weekly", "", "short", "abbreviated" })
        EXPECT_EQ(dateFormatOptionFromRawValue(unknown), DateFormatOption::abbreviated) << unknown;
    EXPECT_EQ(appearanceOptionFromRawValue("Light"), AppearanceOption::light);
    EXPECT_EQ(appearanceOptionFromRawValue("Dark"), AppearanceOption::dark);
    // Only Light and Dark, spelled exactly, select a fixed appearance; anything else, even
    // lowercase dark, means system.
    for (const char* other : { "System", "", "dark", "Sepia" })
        EXPECT_EQ(appearanceOptionFromRawValue(other), AppearanceOption::system) << other;
}

} // namespace
