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
    // Upper then lower applies the full case mappings in both directions (ß → SS → ss,
    // ς → Σ → σ). Only a few languages change those mappings (Turkish dotted and dotless i);
    // everywhere else Qt's own tables give the same result as ICU, much faster.
    const QLocale::Language language = m_locale.language();
    const bool ownCaseRules
        = language == QLocale::Turkish || language == QLocale::Azerbaijani || language == QLocale::Lithuanian;
    if (!ownCaseRules) {
        if (isPlainAscii(text))
            return text.toLower();
        return text.toUpper().toLower().normalized(QString::NormalizationForm_C);
    }
    return m_locale.toLower(m_locale.toUpper(text)).normalized(QString::NormalizationForm_C);
}

} // namespace pagelark
