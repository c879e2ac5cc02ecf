#pragma once

#include <QCollator>
#include <QCollatorSortKey>
#include <QLocale>
#include <QString>

namespace pagelark {

// Case-insensitive matching and ordering of user-visible text in one locale. Letter case is
// ignored, accents are not, so "Émile" and "emile" stay distinct while "émile" matches "ÉMILE".
class LocalizedText {
public:
    explicit LocalizedText(const QLocale& locale = QLocale());

    const QLocale& locale() const { return m_locale; }

    // The form in which texts are compared by `contains`: locale-aware case folding (so "ß"
    // matches "SS", and Turkish dotted and dotless i follow Turkish rules) in composed form.
    QString fold(const QString& text) const;
    static bool containsFolded(const QString& foldedText, const QString& foldedNeedle)
    {
        return foldedText.contains(foldedNeedle, Qt::CaseSensitive);
    }
    bool contains(const QString& text, const QString& needle) const { return containsFolded(fold(text), fold(needle)); }

    QCollatorSortKey sortKey(const QString& text) const { return m_collator.sortKey(text); }
    int compare(const QString& a, const QString& b) const { return m_collator.compare(a, b); }

private:
    QLocale m_locale;
    QCollator m_collator;
};

} // namespace pagelark
