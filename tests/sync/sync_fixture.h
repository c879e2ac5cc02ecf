/*
 * Shared sync test data: annotations built on exportAnnotation with a UUID and colour index added,
 * a Walden book that covers the edge cases of the notes file, its metadata, and a reader for file
 * bytes.
 */
#pragma once

#include "export/export_fixture.h"
#include "library/book.h"
#include "sync/notes_book.h"

#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace pagelark::test {

inline Annotation syncAnnotation(const char* uuid, std::int64_t type, std::optional<QString> text,
    std::optional<QString> note, std::optional<double> created, std::optional<std::int64_t> color = std::nullopt)
{
    Annotation a = exportAnnotation(type, std::move(text), std::move(note), created);
    // A null pointer gives no UUID at all, which is how the last Walden annotation is built.
    a.annotationUuid = uuid ? std::optional<QString>(QString::fromLatin1(uuid)) : std::nullopt;
    a.colorIndex = color;
    return a;
}

// A book with every shape the notes file has to carry: each kind and colour, a passage of
// several lines and blank lines, a note holding Markdown and the end line itself, no date, no
// UUID.
inline Book syncWalden()
{
    Book book;
    book.assetId = QStringLiteral("walden");
    book.title = QStringLiteral("Walden");
    book.author = QStringLiteral("Henry David Thoreau");
    book.genre = QStringLiteral("Philosophy");
    book.language = QStringLiteral("en");
    // The four entries cover types 2, 3 and 1; the colour indices 3, 4, none and 0; a passage with
    // a blank line; a note that contains the end-marker text; and an annotation with no UUID and
    // no date.
    book.annotations = {
        syncAnnotation("5F2C1D3A-0001-4000-8000-000000000001", 2, QStringLiteral("Simplify, simplify."), std::nullopt,
            appleSeconds(2025, 3, 1, 8, 30), 3),
        syncAnnotation("5F2C1D3A-0002-4000-8000-000000000002", 3,
            QStringLiteral("I went to the woods\nbecause I wished\n\nto live deliberately"),
            QStringLiteral("Two minds,\n---\n# both mine.\n<!-- pagelark:end -->"), appleSeconds(2024, 12, 24, 21, 5),
            4),
        syncAnnotation("5F2C1D3A-0003-4000-8000-000000000003", 1, std::nullopt, QStringLiteral("Only a note"),
            appleSeconds(2025, 7, 14, 0, 0)),
        syncAnnotation(nullptr, 2, QStringLiteral("Underlined, undated"), std::nullopt, std::nullopt, 0),
    };
    return book;
}

inline BookMetadata syncMetadata()
{
    BookMetadata m;
    m.isbn = QStringLiteral("9780691096124");
    m.publisher = QStringLiteral("Princeton University Press");
    m.publishedDate = QStringLiteral("1854");
    m.language = QStringLiteral("en-US");
    m.coverURL = QStringLiteral("https://covers.example/walden.jpg");
    return m;
}

// Returns an empty array when the file cannot be opened.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace pagelark::test
