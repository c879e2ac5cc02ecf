#pragma once

#include "library/book.h"
#include "metadata/book_metadata.h"

#include <QList>
#include <QString>

#include <optional>

namespace pagelark {

// One annotation as the notes folder shows it: under its chapter's heading when the chapter is
// known.
struct NotesAnnotation {
    Annotation annotation;
    std::optional<QString> chapter;

    bool operator==(const NotesAnnotation&) const = default;
};

// What one book's notes file is made from. The book gives its title, author, asset ID, genre and
// language (its own annotation list is not read); the annotations come in reading order; the
// metadata is the cached record, when there is one.
struct NotesBook {
    Book book;
    QList<NotesAnnotation> annotations;
    std::optional<BookMetadata> metadata;

    // The book's own annotations, without chapters.
    static NotesBook from(const Book& book, std::optional<BookMetadata> metadata = std::nullopt);
};

} // namespace pagelark
