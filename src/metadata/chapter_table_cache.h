#pragma once

#include "library/book.h"
#include "metadata/chapter_table.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <memory>
#include <mutex>
#include <optional>

namespace pagelark {

// The chapter tables of a library's books, each read from its package once and then shared, so
// a load can name the chapters of every annotation without reading a package twice. Safe to use
// from several threads at once: a table being read is waited for, never read twice.
class ChapterTableCache {
public:
    // The book's table, read on first use; null when the book has no folder or the folder holds
    // no usable package. A book whose folder changed is read again.
    std::shared_ptr<const ChapterTable> tableFor(const QString& assetId, const std::optional<QString>& bookFolder);

    qsizetype size() const;
    void clear();

private:
    struct Entry {
        QString folder;
        std::once_flag read;
        std::shared_ptr<const ChapterTable> table;
    };

    mutable QMutex m_mutex;
    QHash<QString, std::shared_ptr<Entry>> m_entries;
};

// The chapter to show for one of a book's annotations: where the book's package (`table`, may
// be null) has a table of contents, resolveChapter decides; otherwise the loaded chapter stands.
std::optional<QString> chapterToShow(const ChapterTable* table, const Annotation& annotation);

// Names the chapter of each of the book's annotations from its package (resolveChapter, with the
// loaded `chapter` as Apple Books' own text). Calling it again changes nothing.
void resolveChapters(Book& book, ChapterTableCache& cache);
void resolveChapters(QList<Book>& books, ChapterTableCache& cache);

} // namespace pagelark
