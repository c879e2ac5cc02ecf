#include "browse/localized_text.h"

namespace pagelark {

namespace {

// The C locale has no collation of its own and Qt's C collator orders its sort keys
// case-sensitively; the root (English) collation is the neutral choice there.
QCollator makeCollator(const QLocale& locale)
{
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    return collator;
}

bool isPlainAscii(const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

} // namespace

LocalizedText::LocalizedText(const QLocale& locale)
    : m_locale(locale)
    , m_collator(makeCollator(locale))
{ }

QString LocalizedText::fold(const QString& text) const
{
    // Upper then lower applies the locale's full case mappings in both directions (ß → SS → ss,
    // ς → Σ → σ). Plain ASCII outside Turkic locales folds the same with the cheap mapping.
    const bool turkic = m_locale.language() == QLocale::Turkish || m_locale.language() == QLocale::Azerbaijani;
    if (!turkic && isPlainAscii(text))
        return text.toLower();
    return m_locale.toLower(m_locale.toUpper(text)).normalized(QString::NormalizationForm_C);
}

} // namespace pagelark
