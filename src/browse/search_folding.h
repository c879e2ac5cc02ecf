#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <string>

namespace pagelark {

// Text as a search compares it, so "cafe" finds "Café", "NAIVE" finds "naïve", "strasse" finds
// "Straße" and "fi" finds the ligature "ﬁ". All of it is ICU's: NFKC_Casefold (full case folding,
// compatibility forms such as ligatures and full-width letters unified, default-ignorable
// characters removed), then NFD, dropping nonspacing marks that are diacritics, then NFC.
// Letters that are not a base letter plus a mark stay themselves: "ø", "đ", "ł", "æ" and the
// dotless "ı" do not match "o", "d", "l", "ae" and "i".
QString searchFolded(QStringView text);

// The same, appended as UTF-8 (the form a library search index keeps).
void appendSearchFolded(QStringView text, std::string& out);
// Text appended as UTF-8 the way appendSearchFolded writes it (a lone surrogate becomes U+FFFD,
// where QString::toUtf8 writes "?"): for a folded term to be found in such text.
void appendUtf8(QStringView text, std::string& out);

// The terms of a query: trimmed, split on white space, each folded. Terms that fold to nothing
// (a lone combining accent) are dropped, repeated ones kept once.
QStringList searchTerms(const QString& query);

// Both sides already folded.
inline bool foldedContains(QStringView foldedText, QStringView foldedTerm)
{
    return foldedText.contains(foldedTerm, Qt::CaseSensitive);
}

// Every term occurs in the passage or in the note (each one folded, terms from `searchTerms`);
// a term never spans the two. No terms match everything.
bool matchesAllTerms(QStringView foldedPassage, QStringView foldedNote, const QStringList& terms);

} // namespace pagelark
