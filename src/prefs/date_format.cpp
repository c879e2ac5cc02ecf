#include "prefs/date_format.h"

#include "library/annotation.h"

#include <unicode/calendar.h>
#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

#include <array>
#include <string>

namespace pagelark {

namespace {

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

UDate toUDate(const QDateTime& date)
{
    return static_cast<UDate>(date.toMSecsSinceEpoch());
}

std::unique_ptr<icu::DateFormat> makeDateFormat(icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle)
{
    // Built on the default locale (with its calendar) and the default time zone.
    return std::unique_ptr<icu::DateFormat>(
        icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, icu::Locale::getDefault()));
}

// The medium date style is all digits in many locales (01.03.2025, 2025/03/01); the abbreviated
// form always names the month, so it is built from a skeleton: year, abbreviated month, day, and
// hours and minutes in the locale's own hour cycle.
std::unique_ptr<icu::DateFormat> makeAbbreviatedFormat()
{
    const icu::Locale& locale = icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_SUCCESS(status)) {
        const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(u"yMMMdjmm"), status);
        if (U_SUCCESS(status)) {
            auto formatter = std::make_unique<icu::SimpleDateFormat>(pattern, locale, status);
            if (U_SUCCESS(status))
                return formatter;
        }
    }
    return makeDateFormat(icu::DateFormat::kMedium, icu::DateFormat::kShort);
}

QString format(const icu::DateFormat* formatter, const QDateTime& date)
{
    if (!formatter)
        return {};
    icu::UnicodeString text;
    formatter->format(toUDate(date), text);
    return toQString(text);
}

// Formatters are costly to build, so each thread keeps one set and rebuilds it only when the
// default locale or zone has changed since.
struct FormatterCache {
    std::string localeName;
    icu::UnicodeString zoneId;
    std::array<std::unique_ptr<icu::DateFormat>, 4> styled;
    std::unique_ptr<icu::Calendar> calendar;
    std::unique_ptr<icu::RelativeDateTimeFormatter> relative;

    void refreshIfStale()
    {
        const std::string currentLocale = icu::Locale::getDefault().getName();
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        icu::UnicodeString currentZone;
        zone->getID(currentZone);
        if (calendar && currentLocale == localeName && currentZone == zoneId)
            return;
        localeName = currentLocale;
        zoneId = currentZone;
        styled[0] = makeDateFormat(icu::DateFormat::kShort, icu::DateFormat::kShort);
        styled[1] = makeDateFormat(icu::DateFormat::kMedium, icu::DateFormat::kMedium);
        styled[2] = makeDateFormat(icu::DateFormat::kLong, icu::DateFormat::kLong);
        styled[3] = makeAbbreviatedFormat();
        UErrorCode status = U_ZERO_ERROR;
        calendar.reset(icu::Calendar::createInstance(zone.release(), icu::Locale::getDefault(), status));
        if (U_FAILURE(status))
            calendar.reset();
        status = U_ZERO_ERROR;
        relative = std::make_unique<icu::RelativeDateTimeFormatter>(
            icu::Locale::getDefault(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status))
            relative.reset();
    }
};

FormatterCache& formatterCache()
{
    thread_local FormatterCache cache;
    cache.refreshIfStale();
    return cache;
}

// The largest calendar unit in which the two dates differ, counted in the user's calendar:
// 21 days back reads "3 weeks ago", a day back "yesterday".
QString relativePhrase(FormatterCache& cache, const QDateTime& date, const QDateTime& now)
{
    if (!cache.calendar || !cache.relative)
        return {};
    struct Step {
        UCalendarDateFields field;
        URelativeDateTimeUnit unit;
    };
    static constexpr std::array<Step, 7> steps { {
        { UCAL_YEAR, UDAT_REL_UNIT_YEAR },
        { UCAL_MONTH, UDAT_REL_UNIT_MONTH },
        { UCAL_WEEK_OF_YEAR, UDAT_REL_UNIT_WEEK },
        { UCAL_DATE, UDAT_REL_UNIT_DAY },
        { UCAL_HOUR_OF_DAY, UDAT_REL_UNIT_HOUR },
        { UCAL_MINUTE, UDAT_REL_UNIT_MINUTE },
        { UCAL_SECOND, UDAT_REL_UNIT_SECOND },
    } };
    UErrorCode status = U_ZERO_ERROR;
    cache.calendar->setTime(toUDate(now), status);
    const UDate target = toUDate(date);
    int32_t amount = 0;
    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    for (const Step& step : steps) {
        // Advances the calendar by the whole units it counts, leaving the rest to smaller units.
        const int32_t difference = cache.calendar->fieldDifference(target, step.field, status);
        if (U_FAILURE(status))
            return {};
        if (difference != 0) {
            amount = difference;
            unit = step.unit;
            break;
        }
    }
    icu::UnicodeString text;
    cache.relative->format(static_cast<double>(amount), unit, text, status);
    if (U_FAILURE(status))
        return {};
    return toQString(text);
}

// Spreadsheets do not read the narrow no-break space recent locale data puts before AM/PM.
QString withPlainSpaces(QString text)
{
    text.replace(QChar(0x202F), QLatin1Char(' '));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

} // namespace

QString formatDate(const QDateTime& date, DateFormatOption option, const QDateTime& now)
{
    if (!date.isValid())
        return {};
    FormatterCache& cache = formatterCache();
    switch (option) {
    case DateFormatOption::short_:
        return format(cache.styled[0].get(), date);
    case DateFormatOption::medium:
        return format(cache.styled[1].get(), date);
    case DateFormatOption::long_:
        return format(cache.styled[2].get(), date);
    case DateFormatOption::abbreviated:
        return format(cache.styled[3].get(), date);
    case DateFormatOption::relative:
        return relativePhrase(cache, date, now.isValid() ? now : QDateTime::currentDateTime());
    }
    return {};
}

QString csvDate(const QDateTime& date)
{
    if (!date.isValid())
        return {};
    return withPlainSpaces(format(formatterCache().styled[3].get(), date));
}

struct CsvDateFormatter::Impl {
    std::unique_ptr<icu::DateFormat> formatter = makeAbbreviatedFormat();
};

CsvDateFormatter::CsvDateFormatter()
    : m_impl(std::make_unique<Impl>())
{ }

CsvDateFormatter::~CsvDateFormatter() = default;

QString CsvDateFormatter::format(const QDateTime& date) const
{
    if (!date.isValid())
        return {};
    return withPlainSpaces(pagelark::format(m_impl->formatter.get(), date));
}

QString CsvDateFormatter::formatAppleSeconds(double seconds) const
{
    icu::UnicodeString text;
    if (!m_impl->formatter)
        return {};
    m_impl->formatter->format(static_cast<UDate>((seconds + double(appleReferenceEpochSeconds)) * 1000.0), text);
    return withPlainSpaces(toQString(text));
}

} // namespace pagelark
