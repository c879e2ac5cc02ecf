/*
 * Builds books and annotations for the browse tests and reduces result lists to plain strings for
 * comparison. Annotations start with a placeholder asset id, which the book builder replaces with
 * the book's own, so every annotation points at the book that holds it.
 */
#pragma once

#include "library/book.h"

#include <QList>
#include <QString>

#include <optional>
#include <ostream>

// Lets gtest print QString values as quoted text in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace pagelark::test {

inline Annotation makeAnnotation(std::int64_t type, std::optional<double> creationDate = std::nullopt,
    std::optional<QString> text = QStringLiteral("some words"), std::optional<QString> note = std::nullopt,
    std::optional<QString> uuid = std::nullopt)
{
    Annotation a;
    a.assetId = QStringLiteral("asset");
    a.type = type;
    a.creationDate = creationDate;
    a.selectedText = std::move(text);
    a.note = std::move(note);
    a.annotationUuid = std::move(uuid);
    return a;
}

// The asset id is derived from the title, so two books with the same title share it; by default a
// book gets one undated highlight.
inline Book makeBook(const QString& title, const QString& author = QStringLiteral("Author"),
    std::optional<QString> genre = std::nullopt, QList<Annotation> annotations = { makeAnnotation(2) })
{
    Book b;
    b.assetId = QStringLiteral("asset-") + title;
    b.title = title;
    b.author = author;
    b.genre = std::move(genre);
    for (Annotation& a : annotations)
        a.assetId = b.assetId;
    b.annotations = std::move(annotations);
    return b;
}

// A book with `count` highlights, the latest created `latest` seconds after 2001 (none dated
// when absent), each of `wordsEach` words.
inline Book bookWith(const QString& title, int count, std::optional<double> latest, int wordsEach = 1)
{
    QList<Annotation> annotations;
    QString text = QStringLiteral("w");
    for (int i = 1; i < wordsEach; ++i)
        text += QStringLiteral(" w");
    // Dates run latest, latest-1 and so on, so the first annotation is the newest; with wordsEach
    // 3, each text is "w w w".
    for (int i = 0; i < count; ++i)
        annotations.append(makeAnnotation(2, latest ? std::optional<double>(*latest - i) : std::nullopt, text));
    return makeBook(title, QStringLiteral("Author"), std::nullopt, annotations);
}

inline QStringList textsOf(const QList<Annotation>& annotations)
{
    QStringList texts;
    for (const Annotation& a : annotations)
        texts.append(a.selectedText && !a.selectedText->isEmpty() ? *a.selectedText : a.note.value_or(QString()));
    return texts;
}

inline QStringList titlesOf(const QList<Book>& books)
{
    QStringList titles;
    for (const Book& b : books)
        titles.append(b.title);
    return titles;
}

} // namespace pagelark::test
