/*
 * Caches one chapter table per asset ID and uses it to rename annotation chapters. tableFor holds
 * the mutex only long enough to find or replace the book's slot. It then reads the package once
 * per slot through call_once, so callers for the same book wait while callers for other books go
 * on.
 */
#include "metadata/chapter_table_cache.h"

namespace pagelark {

std::shared_ptr<const ChapterTable> ChapterTableCache::tableFor(
    const QString& assetId, const std::optional<QString>& bookFolder)
{
    if (!bookFolder || bookFolder->isEmpty())
        return nullptr;
    std::shared_ptr<Entry> entry;
    {
        const QMutexLocker lock(&m_mutex);
        std::shared_ptr<Entry>& slot = m_entries[assetId];
        // A changed folder gets a fresh Entry with a new once_flag, so the new folder is read; a
        // caller still holding the old entry keeps its own table.
        if (!slot || slot->folder != *bookFolder) {
            slot = std::make_shared<Entry>();
            slot->folder = *bookFolder;
        }
        entry = slot;
    }
    // Read outside the lock, so other books are served meanwhile.
    std::call_once(entry->read, [&entry] {
        if (std::optional<ChapterTable> table = readChapterTable(entry->folder))
            entry->table = std::make_shared<const ChapterTable>(std::move(*table));
    });
    // Null when the read gave nothing, and call_once does not run again after a normal return, so
    // that stays null until the folder changes or clear runs.
    return entry->table;
}

qsizetype ChapterTableCache::size() const
{
    const QMutexLocker lock(&m_mutex);
    return m_entries.size();
}

void ChapterTableCache::clear()
{
    const QMutexLocker lock(&m_mutex);
    m_entries.clear();
}

std::optional<QString> chapterToShow(const ChapterTable* table, const Annotation& annotation)
{
    if (!table || table->toc.isEmpty())
        return annotation.chapter; // nothing to place it by
    return resolveChapter(table, annotation.locationText, annotation.chapter);
}

void resolveChapters(Book& book, ChapterTableCache& cache)
{
    const std::shared_ptr<const ChapterTable> table = cache.tableFor(book.assetId, book.path);
    if (!table || table->toc.isEmpty())
        return; // nothing to place: the loaded chapters stand (and the book is not copied)
    for (Annotation& annotation : book.annotations) {
        std::optional<QString> chapter = chapterToShow(table.get(), annotation);
        // Assigns only when the value differs, so a second run leaves every string as it is.
        if (chapter != annotation.chapter)
            annotation.chapter = std::move(chapter);
    }
}

void resolveChapters(QList<Book>& books, ChapterTableCache& cache)
{
    for (Book& book : books)
        resolveChapters(book, cache);
}

} // namespace pagelark
