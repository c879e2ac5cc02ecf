#include "browse/localized_text.h"

#include <unicode/stringoptions.h>
#include <unicode/ustring.h>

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
    // Full case folding (ß and ẞ fold to "ss", ς to σ), with Turkic dotted and dotless i where
    // the language has them; plain ASCII elsewhere folds the same with the cheap mapping.
    const QLocale::Language language = m_locale.language();
    const bool turkic = language == QLocale::Turkish || language == QLocale::Azerbaijani;
    if (!turkic && isPlainAscii(text))
        return text.toLower();
    const uint32_t options = turkic ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
    QString folded(text.size() + 16, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
        reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), options, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        folded.resize(length);
        status = U_ZERO_ERROR;
        length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
            reinterpret_cast<const UChar*>(text.utf16()), int32_t(text.size()), options, &status);
    }
    if (U_FAILURE(status))
        return text.toCaseFolded();
    folded.resize(length);
    // Composed and decomposed accents are the same text to the reader.
    return folded.normalized(QString::NormalizationForm_C);
}

} // namespace pagelark
