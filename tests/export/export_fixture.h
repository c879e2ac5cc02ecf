/*
 * Builds in-memory books for the export format tests, with no database involved. appleSeconds
 * turns a UTC date and time into the stored seconds value, and exportAnnotation fills one
 * annotation of walden. walden, quotedTitle and untitled return books whose contents cover the
 * edge cases each builder has to render.
 */
#pragma once

#include "library/book.h"

#include <QDateTime>

namespace pagelark::test {

inline double appleSeconds(int year, int month, int day, int hour, int minute)
{
    // Qt::UTC fixes the instant, so the machine's local zone never shifts it.
    return appleSecondsFromDate(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
}

inline Annotation exportAnnotation(
    std::int64_t type, std::optional<QString> text, std::optional<QString> note, std::optional<double> created)
{
    // Colour and uuid stay unset here; walden() adds them afterwards.
    Annotation annotation;
    annotation.assetId = QStringLiteral("walden");
    annotation.type = type;
    annotation.selectedText = std::move(text);
    annotation.note = std::move(note);
    annotation.creationDate = created;
    return annotation;
}

// Every shape a builder has to handle: each kind, quotes, line breaks inside texts, an empty
// text, neither text, no date.
inline Book walden()
{
    Book book;
    book.assetId = QStringLiteral("walden");
    book.title = QStringLiteral("Walden");
    book.author = QStringLiteral("Henry David Thoreau");
    book.genre = QStringLiteral("Philosophy");
    book.annotations = {
        exportAnnotation(2, QStringLiteral("Simplify, simplify."), std::nullopt, appleSeconds(2025, 3, 1, 8, 30)),
        exportAnnotation(3, QStringLiteral("He said \"go\" and then \"stay\"."),
            QStringLiteral("Two minds,\nboth mine."), appleSeconds(2024, 12, 24, 21, 5)),
        exportAnnotation(
            1, QStringLiteral(""), QStringLiteral("Only a note — with a dash"), appleSeconds(2025, 7, 14, 0, 0)),
        exportAnnotation(0, std::nullopt, std::nullopt, std::nullopt),
        exportAnnotation(
            7, QStringLiteral("First line\nSecond line"), QStringLiteral(""), appleSeconds(2023, 1, 2, 3, 4)),
    };
    // Colours and UUIDs, which only the JSON and HTML forms show: yellow, pink, none, an
    // underline.
    const std::optional<std::int64_t> colors[] = { 3, 4, std::nullopt, std::nullopt, 0 };
    // colors is read by position, so it needs one entry per annotation; the uuid ends in i + 1,
    // for example 000000000001 for the first annotation.
    for (qsizetype i = 0; i < book.annotations.size(); ++i) {
        book.annotations[i].colorIndex = colors[i];
        book.annotations[i].annotationUuid = QStringLiteral("7A1B2C3D-0000-4000-8000-00000000000%1").arg(i + 1);
    }
    return book;
}

inline Book quotedTitle()
{
    // The title holds quotes, a colon and a slash, the author holds quotes, and the highlight has
    // accented and non-Latin letters.
    Book book;
    book.assetId = QStringLiteral("quoted");
    book.title = QStringLiteral("The \"Quoted\" Book: Part 1/2");
    book.author = QStringLiteral("A. \"Nick\" Author");
    book.annotations = {
        exportAnnotation(2, QStringLiteral("Élan, naïveté, 日本語."), std::nullopt, appleSeconds(2025, 3, 2, 10, 0)),
    };
    return book;
}

// No title, no author, no annotations.
inline Book untitled()
{
    Book book;
    book.assetId = QStringLiteral("untitled");
    return book;
}

} // namespace pagelark::test
