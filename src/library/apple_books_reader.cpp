#include "library/apple_books_reader.h"
#include "library/annotation_row.h"

#include "library/data_folder_access.h"
#include "library/database_snapshot.h"
#include "library/reader_log.h"
#include "library/reading_order.h"
#include "library/sqlite_statement.h"

#include <QByteArrayView>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace pagelark {

const char* const AppleBooksReader::libraryStatement = "    SELECT ZASSETID, ZTITLE, ZAUTHOR, ZGENRE,\n"
                                                       "           ZPATH, ZEPUBID, ZLANGUAGE, ZFILESIZE, ZPAGECOUNT,\n"
                                                       "           ZCREATIONDATE, ZLASTOPENDATE, ZREADINGPROGRESS,\n"
                                                       "           ZISFINISHED, ZDATEFINISHED\n"
                                                       "    FROM ZBKLIBRARYASSET\n"
                                                       "    WHERE ZASSETID IS NOT NULL";

const char* const AppleBooksReader::annotationsStatement = "    SELECT \n"
                                                           "        ZANNOTATIONASSETID,\n"
                                                           "        ZANNOTATIONSELECTEDTEXT,\n"
                                                           "        ZANNOTATIONNOTE,\n"
                                                           "        ZANNOTATIONTYPE,\n"
                                                           "        ZANNOTATIONLOCATION,\n"
                                                           "        ZANNOTATIONCREATIONDATE,\n"
                                                           "        ZANNOTATIONDELETED,\n"
                                                           "        ZANNOTATIONSTYLE,\n"
                                                           "        ZANNOTATIONUUID,\n"
                                                           "        ZFUTUREPROOFING5\n"
                                                           "    FROM ZAEANNOTATION \n"
                                                           "    ORDER BY ZANNOTATIONASSETID, ZANNOTATIONLOCATION";

const char* const AppleBooksReader::bookAnnotationsStatement = "    SELECT \n"
                                                               "        ZANNOTATIONASSETID,\n"
                                                               "        ZANNOTATIONSELECTEDTEXT,\n"
                                                               "        ZANNOTATIONNOTE,\n"
                                                               "        ZANNOTATIONTYPE,\n"
                                                               "        ZANNOTATIONLOCATION,\n"
                                                               "        ZANNOTATIONCREATIONDATE,\n"
                                                               "        ZANNOTATIONDELETED,\n"
                                                               "        ZANNOTATIONSTYLE,\n"
                                                               "        ZANNOTATIONUUID,\n"
                                                               "        ZFUTUREPROOFING5\n"
                                                               "    FROM ZAEANNOTATION \n"
                                                               "    WHERE ZANNOTATIONASSETID = ?\n"
                                                               "    ORDER BY ZANNOTATIONLOCATION";

namespace {

const QString libraryFolderName = QStringLiteral("BKLibrary");
const QString annotationsFolderName = QStringLiteral("AEAnnotation");

// Folders the Mac shows as single documents; their insides are not searched.
bool isPackage(const QFileInfo& info)
{
    static const QSet<QString> extensions = {
        QStringLiteral("app"),
        QStringLiteral("bundle"),
        QStringLiteral("epub"),
        QStringLiteral("framework"),
        QStringLiteral("ibooks"),
        QStringLiteral("photoslibrary"),
        QStringLiteral("pkg"),
        QStringLiteral("plugin"),
        QStringLiteral("rtfd"),
    };
    return extensions.contains(info.suffix().toLower());
}

// The greatest name (plain string order) among the files directly in `folder` that begin with
// `prefix` and end in exactly ".sqlite" — "BKLibrary.SQLITE" and "….sqlite-wal" never match.
std::optional<QString> newestDatabaseIn(const QString& folder, const QString& prefix)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
    std::optional<QString> best;
    QString bestName;
    for (const QFileInfo& entry : entries) {
        const QString name = entry.fileName();
        if (!name.startsWith(prefix) || entry.suffix() != QLatin1String("sqlite"))
            continue;
        // A FIFO (or a link to one) would block the open forever; QDir::Files lets links to
        // anything through.
        if (!entry.isFile())
            continue;
        if (!best || name > bestName) {
            bestName = name;
            best = entry.absoluteFilePath();
        }
    }
    return best;
}

// Depth first below `root` (not `root` itself), skipping hidden items and package insides: the
// first folder named `folderName` that holds a matching database wins.
std::optional<QString> searchBelow(const QString& root, const QString& folderName, const QString& prefix)
{
    const QFileInfoList entries = QDir(root).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (!entry.isDir())
            continue;
        if (entry.fileName() == folderName) {
            if (std::optional<QString> found = newestDatabaseIn(entry.absoluteFilePath(), prefix))
                return found;
        }
        if (entry.isSymLink() || isPackage(entry))
            continue;
        if (std::optional<QString> found = searchBelow(entry.absoluteFilePath(), folderName, prefix))
            return found;
    }
    return std::nullopt;
}

Book bookFromRow(const SqliteStatement& row)
{
    Book book;
    book.assetId = row.text(0);
    book.title = row.text(1);
    book.author = row.text(2);
    book.genre = row.optionalText(3);
    book.path = row.optionalText(4);
    book.epubId = row.optionalText(5);
    book.language = row.optionalText(6);
    book.fileSize = row.optionalInt64(7);
    book.pageCount = row.optionalInt64(8);
    const auto date = [&](int column) -> std::optional<QDateTime> {
        if (row.isNull(column))
            return std::nullopt;
        return dateFromAppleSeconds(row.real(column));
    };
    book.dateAdded = date(9);
    book.lastOpened = date(10);
    book.readingProgress = row.optionalReal(11);
    book.isFinished = !row.isNull(12) && row.int64(12) == 1;
    book.dateFinished = date(13);
    return book;
}

// Accepted annotation rows copied out of SQLite as raw bytes, decoded into `Annotation`s later.
// For the whole library that is on a second thread: turning rows into strings costs about as
// much as SQLite's own stepping, so one batch is decoded while the next is read.
class RawAnnotationBatch {
public:
    static constexpr qsizetype capacity = 2048;

    struct Text {
        qsizetype offset = 0;
        qsizetype size = -1; // -1: NULL
    };
    struct Row {
        Text assetId, selectedText, note, locationText, uuid, chapter;
        int type = 0;
        double location = 0;
        double creationDate = 0;
        std::optional<int> colorIndex;
    };

    // Copies the current row unless it is one that is never shown: no asset ID, deleted, or
    // neither text nor note. Each column is asked for once: every call into SQLite costs.
    bool append(const SqliteStatement& row)
    {
        const Column assetId = column(row, 0);
        const Column selectedText = column(row, 1);
        const Column note = column(row, 2);
        if (annotationRowKind(assetId.data != nullptr, row.int32(6) == 1, selectedText.size > 0, note.size > 0)
            != AnnotationRowKind::kept)
            return false;
        const Column location = column(row, 4);

        Row r;
        r.assetId = copy(assetId);
        r.selectedText = copy(selectedText);
        r.note = copy(note);
        r.type = row.int32(3);
        // The text as stored, and the number as SQLite converts it: a CFI reads as 0, and
        // converting one is SQLite's slowest step per row, so it is skipped for text no number can
        // start with.
        r.locationText = copy(location);
        const bool cfi = location.size > 0 && (location.data[0] == 'e' || location.data[0] == '/');
        r.location = cfi ? 0.0 : row.real(4);
        r.creationDate = row.real(5);
        if (row.columnType(7) != SQLITE_NULL)
            r.colorIndex = row.int32(7);
        r.uuid = copy(column(row, 8));
        r.chapter = copy(column(row, 9));
        m_rows.push_back(r);
        return true;
    }

    // Empty again, keeping its memory for the next rows.
    void clear()
    {
        m_rows.clear();
        m_bytes.clear();
    }

    qsizetype size() const { return qsizetype(m_rows.size()); }
    const Row& row(qsizetype i) const { return m_rows[size_t(i)]; }

    QByteArrayView bytes(const Text& text) const
    {
        return QByteArrayView(m_bytes.data() + text.offset, text.size < 0 ? 0 : text.size);
    }
    std::optional<QString> optionalString(const Text& text) const
    {
        if (text.size < 0)
            return std::nullopt;
        return QString::fromUtf8(bytes(text));
    }

    // Fills `annotation` from row `i`; its location text was decoded already (for the sort).
    void fill(Annotation& annotation, qsizetype i, const QString& assetId, std::optional<QString> locationText) const
    {
        const Row& r = m_rows[size_t(i)];
        annotation.assetId = assetId;
        annotation.selectedText = optionalString(r.selectedText);
        annotation.note = optionalString(r.note);
        annotation.type = r.type;
        annotation.location = r.location;
        annotation.locationText = std::move(locationText);
        annotation.creationDate = r.creationDate;
        annotation.colorIndex = r.colorIndex;
        annotation.annotationUuid = optionalString(r.uuid);
        // Apple Books' own chapter title for some highlights; packages are consulted later.
        if (r.chapter.size > 0) {
            QString chapter = QString::fromUtf8(bytes(r.chapter)).simplified();
            if (!chapter.isEmpty())
                annotation.chapter = std::move(chapter);
        }
    }

private:
    // A column's text as SQLite hands it out; `data` is null for NULL.
    struct Column {
        const char* data;
        qsizetype size;
    };
    static Column column(const SqliteStatement& row, int index)
    {
        const char* data = row.rawText(index); // first: a number becomes text, and then has a length
        if (data)
            return { data, row.byteCount(index) };
        // SQLite hands out no pointer for an empty BLOB either; that one is empty text, not NULL.
        return { row.columnType(index) == SQLITE_NULL ? nullptr : "", 0 };
    }

    Text copy(const Column& column)
    {
        if (!column.data)
            return {};
        const Text text { qsizetype(m_bytes.size()), column.size };
        m_bytes.insert(m_bytes.end(), column.data, column.data + column.size);
        return text;
    }

    std::vector<char> m_bytes;
    std::vector<Row> m_rows;
};

// Hands batches from the reading thread to the decoding one, and decoded batches back to be
// filled again, so their memory is reused while it is still in the cache. A few batches at most
// wait, so a slow decoder never lets the raw copies pile up.
class BatchChannel {
public:
    void push(RawAnnotationBatch batch)
    {
        std::unique_lock lock(m_mutex);
        m_notFull.wait(lock, [&] { return m_queue.size() < maxWaiting; });
        m_queue.push_back(std::move(batch));
        m_notEmpty.notify_one();
    }
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_closed = true;
        m_notEmpty.notify_one();
    }
    std::optional<RawAnnotationBatch> pop()
    {
        std::unique_lock lock(m_mutex);
        m_notEmpty.wait(lock, [&] { return !m_queue.empty() || m_closed; });
        if (m_queue.empty())
            return std::nullopt;
        RawAnnotationBatch batch = std::move(m_queue.front());
        m_queue.pop_front();
        m_notFull.notify_one();
        return batch;
    }

    void recycle(RawAnnotationBatch batch)
    {
        batch.clear();
        const std::lock_guard lock(m_mutex);
        m_spare.push_back(std::move(batch));
    }
    // A recycled batch if there is one, else a new one.
    RawAnnotationBatch emptyBatch()
    {
        const std::lock_guard lock(m_mutex);
        if (m_spare.empty())
            return {};
        RawAnnotationBatch batch = std::move(m_spare.back());
        m_spare.pop_back();
        return batch;
    }

private:
    static constexpr size_t maxWaiting = 8;
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::deque<RawAnnotationBatch> m_queue;
    std::vector<RawAnnotationBatch> m_spare;
    bool m_closed = false;
};

// Files decoded annotations under their books. Rows arrive grouped by asset ID, so a book is
// complete when the next asset ID starts; then its rows are put in reading order and each is
// decoded straight into its place in the book's list. The batches holding the book's rows are
// kept until then.
class AnnotationAssembler {
public:
    // `listFor` names the list an asset's annotations go to (none: they are dropped); `release`
    // takes the batches no longer needed.
    AnnotationAssembler(std::function<QList<Annotation>*(const QString& assetId)> listFor,
        std::function<void(RawAnnotationBatch)> release)
        : m_listFor(std::move(listFor))
        , m_release(std::move(release))
    { }

    void add(RawAnnotationBatch incoming)
    {
        m_held.push_back(std::move(incoming));
        const RawAnnotationBatch& batch = m_held.back();
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QByteArrayView bytes = batch.bytes(batch.row(i).assetId);
            if (!m_hasAssetId || bytes != QByteArrayView(m_assetBytes)) {
                finishBook();
                m_assetBytes = bytes.toByteArray();
                m_assetId = QString::fromUtf8(m_assetBytes);
                m_hasAssetId = true;
                m_target = m_listFor(m_assetId);
            }
            if (m_target)
                m_rows.push_back({ &batch, i });
        }
    }

    void finishBook()
    {
        if (m_target && !m_rows.empty()) {
            m_positions.clear();
            m_locations.clear();
            m_positions.reserve(qsizetype(m_rows.size()));
            for (const RowRef& ref : m_rows) {
                const RawAnnotationBatch::Row& row = ref.batch->row(ref.index);
                m_locations.push_back(ref.batch->optionalString(row.locationText));
                m_positions.append(m_locations.back(), row.location);
            }
            // A list that has annotations already got them under another spelling of the same ID.
            const bool merge = !m_target->isEmpty();
            m_target->reserve(m_target->size() + qsizetype(m_rows.size()));
            for (const qsizetype k : m_positions.order()) {
                const RowRef& ref = m_rows[size_t(k)];
                ref.batch->fill(m_target->emplace_back(), ref.index, m_assetId, std::move(m_locations[size_t(k)]));
            }
            if (merge)
                sortInReadingOrder(*m_target);
        }
        m_target = nullptr;
        m_rows.clear();
        // Only the newest batch can hold rows of the books still to come.
        while (m_held.size() > 1) {
            m_release(std::move(m_held.front()));
            m_held.pop_front();
        }
    }

private:
    struct RowRef {
        const RawAnnotationBatch* batch;
        qsizetype index;
    };

    std::function<QList<Annotation>*(const QString&)> m_listFor;
    std::function<void(RawAnnotationBatch)> m_release;
    std::deque<RawAnnotationBatch> m_held; // popped at the front only, so references stay valid
    std::vector<RowRef> m_rows; // the current book's
    ReadingPositions m_positions;
    std::vector<std::optional<QString>> m_locations;
    QByteArray m_assetBytes;
    QString m_assetId;
    bool m_hasAssetId = false;
    QList<Annotation>* m_target = nullptr;
};

} // namespace

AnnotationRowKind annotationRowKind(const SqliteStatement& row, const AnnotationRowColumns& columns)
{
    const auto hasText = [&](int column) { return !row.isNull(column) && row.byteCount(column) > 0; };
    return annotationRowKind(!row.isNull(columns.assetId), row.int32(columns.deleted) == 1,
        hasText(columns.selectedText), hasText(columns.note));
}

Book placeholderBook(const QString& assetId, QList<Annotation> annotations)
{
    Book book;
    book.assetId = assetId;
    book.title = missingBookDataTitle;
    book.author = QStringLiteral("Asset ID: ") + assetId;
    book.genre = QStringLiteral("Unknown");
    book.annotations = std::move(annotations);
    return book;
}

AppleBooksReader::AppleBooksReader(DataFolderAccess& access)
    : m_access(access)
{ }

Result<DatabasePaths, DatabaseError> AppleBooksReader::locateDatabaseFiles() const
{
    std::optional<QString> library;
    std::optional<QString> annotations;
    if (const std::optional<QString> granted = m_access.resolveDataFolder()) {
        library = searchBelow(*granted, libraryFolderName, libraryFolderName);
        annotations = searchBelow(*granted, annotationsFolderName, annotationsFolderName);
    }
    // Both files come from the same place: a half-found pair would mix two libraries.
    if (!library || !annotations) {
        const QDir documents(m_access.defaultDocumentsFolder());
        library = newestDatabaseIn(documents.filePath(libraryFolderName), libraryFolderName);
        annotations = newestDatabaseIn(documents.filePath(annotationsFolderName), annotationsFolderName);
    }
    if (!library)
        return DatabaseError(DatabaseError::booksNotFound);
    if (!annotations)
        return DatabaseError(DatabaseError::annotationsNotFound);
    return DatabasePaths { *library, *annotations };
}

Result<QList<Book>, DatabaseError> AppleBooksReader::loadLiveLibrary(
    bool includeOrphans, QSet<QString>* libraryAssetIds) const
{
    QElapsedTimer elapsed;
    elapsed.start();
    const auto paths = locateDatabaseFiles();
    if (!paths) {
        qCInfo(lcReader) << "No databases found:" << description(paths.error());
        return paths.error();
    }
    qCDebug(lcReader) << "Reading" << paths.value().library << "and" << paths.value().annotations;

    QHash<QString, Book> booksByAsset;
    const auto readBooks = [&](const SqliteConnection& connection) -> std::optional<DatabaseError> {
        booksByAsset.clear();
        SqliteStatement statement(connection, libraryStatement);
        if (!statement.isValid())
            return queryError(connection, statement.prepareResult(), DatabaseError::cannotOpenBooks);
        int result;
        while ((result = statement.step()) == SQLITE_ROW) {
            Book book = bookFromRow(statement);
            const QString assetId = book.assetId;
            booksByAsset.insert(assetId, std::move(book));
        }
        // An error part-way must not pass a truncated library off as the whole one.
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenBooks);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.value().library, DatabaseError::cannotOpenBooks, readBooks))
        return *error;

    QHash<QString, QList<Annotation>> orphans;
    const auto readAnnotations = [&](const SqliteConnection& connection) -> std::optional<DatabaseError> {
        for (Book& book : booksByAsset)
            book.annotations.clear();
        orphans.clear();
        SqliteStatement statement(connection, annotationsStatement);
        if (!statement.isValid())
            return queryError(connection, statement.prepareResult(), DatabaseError::cannotOpenAnnotations);
        BatchChannel channel;
        AnnotationAssembler assembler(
            [&](const QString& assetId) -> QList<Annotation>* {
                const auto book = booksByAsset.find(assetId);
                if (book != booksByAsset.end())
                    return &book->annotations;
                return includeOrphans ? &orphans[assetId] : nullptr;
            },
            [&](RawAnnotationBatch batch) { channel.recycle(std::move(batch)); });
        // SQLite steps on a second thread; this one decodes. The decoded strings are nearly all of
        // a load's memory, and a thread's first allocations come from the process's main heap,
        // which grows in large steps, where another thread's heap grows a page at a time.
        int result = SQLITE_DONE;
        std::thread stepper([&] {
            RawAnnotationBatch batch;
            while ((result = statement.step()) == SQLITE_ROW) {
                if (batch.append(statement) && batch.size() == RawAnnotationBatch::capacity)
                    channel.push(std::exchange(batch, channel.emptyBatch()));
            }
            channel.push(std::move(batch));
            channel.close();
        });
        while (std::optional<RawAnnotationBatch> batch = channel.pop())
            assembler.add(std::move(*batch));
        assembler.finishBook();
        stepper.join();
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenAnnotations);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.value().annotations, DatabaseError::cannotOpenAnnotations, readAnnotations))
        return *error;
    if (libraryAssetIds)
        *libraryAssetIds = QSet<QString>(booksByAsset.keyBegin(), booksByAsset.keyEnd());
    for (auto it = orphans.begin(); it != orphans.end(); ++it)
        booksByAsset.insert(it.key(), placeholderBook(it.key(), std::move(it.value())));

    QList<Book> books;
    books.reserve(booksByAsset.size());
    for (auto it = booksByAsset.begin(); it != booksByAsset.end(); ++it) {
        if (it->annotations.isEmpty())
            continue;
        books.push_back(std::move(it.value())); // the assembler left its annotations in reading order
    }
    // Equal counts fall back to the asset ID so every load lists the books the same way.
    std::sort(books.begin(), books.end(), [](const Book& a, const Book& b) {
        if (a.annotations.size() != b.annotations.size())
            return a.annotations.size() > b.annotations.size();
        return a.assetId < b.assetId;
    });
    qCInfo(lcReader, "Loaded %lld books with annotations (%lld orphaned) in %lld ms", qlonglong(books.size()),
        qlonglong(orphans.size()), qlonglong(elapsed.elapsed()));
    return books;
}

Result<QList<Annotation>, DatabaseError> AppleBooksReader::fetchAnnotations(const QString& assetId) const
{
    const auto paths = locateDatabaseFiles();
    if (!paths)
        return paths.error();

    RawAnnotationBatch rows;
    const auto readBook = [&](const SqliteConnection& connection) -> std::optional<DatabaseError> {
        rows.clear();
        SqliteStatement statement(connection, bookAnnotationsStatement);
        if (!statement.isValid())
            return queryError(connection, statement.prepareResult(), DatabaseError::cannotOpenAnnotations);
        if (!statement.bindText(1, assetId))
            return queryError(connection, SQLITE_ERROR, DatabaseError::cannotOpenAnnotations);
        int result;
        while ((result = statement.step()) == SQLITE_ROW)
            rows.append(statement);
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenAnnotations);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.value().annotations, DatabaseError::cannotOpenAnnotations, readBook))
        return *error;
    QList<Annotation> annotations;
    AnnotationAssembler assembler([&](const QString&) { return &annotations; }, [](RawAnnotationBatch) {});
    assembler.add(std::move(rows));
    assembler.finishBook();
    return annotations;
}

} // namespace pagelark
