#pragma once

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <memory>

namespace pagelark::test {

// Pins ICU's default locale and time zone (what date formatting follows) while the object
// exists, so date texts do not depend on the machine running the test. Link ICU::uc ICU::i18n.
class PinnedLocale {
public:
    explicit PinnedLocale(const char* locale = "en_US", const char* zone = "Europe/Berlin")
        : m_locale(icu::Locale::getDefault())
        , m_zone(icu::TimeZone::createDefault())
    {
        set(locale, zone);
    }
    ~PinnedLocale()
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(m_locale, status);
        icu::TimeZone::setDefault(*m_zone);
    }
    PinnedLocale(const PinnedLocale&) = delete;
    PinnedLocale& operator=(const PinnedLocale&) = delete;

    static void set(const char* locale, const char* zone)
    {
        UErrorCode status = U_ZERO_ERROR;
        icu::Locale::setDefault(icu::Locale(locale), status);
        icu::TimeZone::adoptDefault(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone)));
    }

private:
    icu::Locale m_locale;
    std::unique_ptr<icu::TimeZone> m_zone;
};

} // namespace pagelark::test
