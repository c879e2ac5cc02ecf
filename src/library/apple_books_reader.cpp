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

bool acceptsAnnotationRow(const SqliteStatement& row)
{
    constexpr AnnotationRowColumns columns { .assetId = 0, .selectedText = 1, .note = 2, .deleted = 6 };
    return annotationRowKind(row, columns) == AnnotationRowKind::kept;
}

// Accepted annotation rows copied out of SQLite as raw bytes, decoded into `Annotation`s later.
// For the whole library that is on a second thread: turning rows into strings costs about as
// much as SQLite's own stepping, so one batch is decoded while the next is read.
class RawAnnotationBatch {
public:
    static constexpr qsizetype capacity = 2048;

    void append(const SqliteStatement& row)
    {
        Row r;
        r.assetId = copy(row, 0);
        r.selectedText = copy(row, 1);
        r.note = copy(row, 2);
        r.type = row.int32(3);
        // The number as SQLite converts it (a CFI reads as 0), and the text as stored.
        r.location = row.real(4);
        r.locationText = copy(row, 4);
        r.creationDate = row.real(5);
        if (!row.isNull(7))
            r.colorIndex = row.int32(7);
        r.uuid = copy(row, 8);
        r.chapter = copy(row, 9);
        m_rows.push_back(r);
    }

    qsizetype size() const { return qsizetype(m_rows.size()); }

    QByteArrayView assetIdBytes(qsizetype i) const { return view(m_rows[size_t(i)].assetId); }

    Annotation annotation(qsizetype i, const QString& assetId) const
    {
        const Row& r = m_rows[size_t(i)];
        Annotation annotation;
        annotation.assetId = assetId;
        annotation.selectedText = optionalString(r.selectedText);
        annotation.note = optionalString(r.note);
        annotation.type = r.type;
        annotation.location = r.location;
        annotation.locationText = optionalString(r.locationText);
        annotation.creationDate = r.creationDate;
        annotation.colorIndex = r.colorIndex;
        annotation.annotationUuid = optionalString(r.uuid);
        // Apple Books' own chapter title for some highlights; packages are consulted later.
        if (r.chapter.size > 0) {
            QString chapter = QString::fromUtf8(view(r.chapter)).simplified();
            if (!chapter.isEmpty())
                annotation.chapter = std::move(chapter);
        }
        return annotation;
    }

private:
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

    Text copy(const SqliteStatement& row, int column)
    {
        if (row.isNull(column))
            return {};
        const char* data = row.rawText(column);
        const qsizetype size = data ? row.byteCount(column) : 0;
        const Text text { m_bytes.size(), size };
        m_bytes.append(data, size);
        return text;
    }
    QByteArrayView view(const Text& text) const
    {
        return QByteArrayView(m_bytes.constData() + text.offset, text.size < 0 ? 0 : text.size);
    }
    std::optional<QString> optionalString(const Text& text) const
    {
        if (text.size < 0)
            return std::nullopt;
        return QString::fromUtf8(view(text));
    }

    QByteArray m_bytes;
    std::vector<Row> m_rows;
};

// Hands batches from the reading thread to the decoding one; a few at most wait, so a slow
// decoder never lets the raw copies pile up.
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

private:
    static constexpr size_t maxWaiting = 8;
    std::mutex m_mutex;
    std::condition_variable m_notEmpty;
    std::condition_variable m_notFull;
    std::deque<RawAnnotationBatch> m_queue;
    bool m_closed = false;
};

// Files decoded annotations under their books. Rows arrive grouped by asset ID, so a book is
// complete, and put in reading order, when the next asset ID starts.
class AnnotationAssembler {
public:
    AnnotationAssembler(QHash<QString, Book>& books, QHash<QString, QList<Annotation>>* orphans)
        : m_books(books)
        , m_orphans(orphans)
    { }

    void add(const RawAnnotationBatch& batch)
    {
        for (qsizetype i = 0; i < batch.size(); ++i) {
            const QByteArrayView bytes = batch.assetIdBytes(i);
            if (!m_hasAssetId || bytes != QByteArrayView(m_assetBytes)) {
                finishBook();
                m_assetBytes = bytes.toByteArray();
                m_assetId = QString::fromUtf8(m_assetBytes);
                m_hasAssetId = true;
                const auto book = m_books.find(m_assetId);
                if (book != m_books.end())
                    m_target = &book->annotations;
                else
                    m_target = m_orphans ? &(*m_orphans)[m_assetId] : nullptr;
            }
            if (m_target)
                m_target->push_back(batch.annotation(i, m_assetId));
        }
    }

    void finishBook()
    {
        if (m_target)
            sortInReadingOrder(*m_target);
        m_target = nullptr;
    }

private:
    QHash<QString, Book>& m_books;
    QHash<QString, QList<Annotation>>* m_orphans;
    QByteArray m_assetBytes;
    QString m_assetId;
    bool m_hasAssetId = false;
    QList<Annotation>* m_target = nullptr;
};

} // namespace

AnnotationRowKind annotationRowKind(const SqliteStatement& row, const AnnotationRowColumns& columns)
{
    if (row.isNull(columns.assetId))
        return AnnotationRowKind::noAssetId;
    if (row.int32(columns.deleted) == 1)
        return AnnotationRowKind::deleted;
    const auto hasText = [&](int column) { return !row.isNull(column) && row.byteCount(column) > 0; };
    return hasText(columns.selectedText) || hasText(columns.note) ? AnnotationRowKind::kept : AnnotationRowKind::empty;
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

Result<QList<Book>, DatabaseError> AppleBooksReader::loadLiveLibrary(bool includeOrphans) const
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
        AnnotationAssembler assembler(booksByAsset, includeOrphans ? &orphans : nullptr);
        BatchChannel channel;
        std::thread decoder([&] {
            while (const std::optional<RawAnnotationBatch> batch = channel.pop())
                assembler.add(*batch);
            assembler.finishBook();
        });
        RawAnnotationBatch batch;
        int result;
        while ((result = statement.step()) == SQLITE_ROW) {
            if (!acceptsAnnotationRow(statement))
                continue;
            batch.append(statement);
            if (batch.size() == RawAnnotationBatch::capacity)
                channel.push(std::exchange(batch, RawAnnotationBatch()));
        }
        channel.push(std::move(batch));
        channel.close();
        decoder.join();
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenAnnotations);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.value().annotations, DatabaseError::cannotOpenAnnotations, readAnnotations))
        return *error;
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
        rows = RawAnnotationBatch();
        SqliteStatement statement(connection, bookAnnotationsStatement);
        if (!statement.isValid())
            return queryError(connection, statement.prepareResult(), DatabaseError::cannotOpenAnnotations);
        if (!statement.bindText(1, assetId))
            return queryError(connection, SQLITE_ERROR, DatabaseError::cannotOpenAnnotations);
        int result;
        while ((result = statement.step()) == SQLITE_ROW) {
            if (acceptsAnnotationRow(statement))
                rows.append(statement);
        }
        if (result != SQLITE_DONE)
            return queryError(connection, result, DatabaseError::cannotOpenAnnotations);
        return std::nullopt;
    };
    if (auto error = readDatabase(paths.value().annotations, DatabaseError::cannotOpenAnnotations, readBook))
        return *error;
    QList<Annotation> annotations;
    annotations.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i)
        annotations.push_back(rows.annotation(i, assetId));
    sortInReadingOrder(annotations);
    return annotations;
}

} // namespace pagelark
