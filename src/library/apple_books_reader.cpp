#include "library/apple_books_reader.h"

#include "library/data_folder_access.h"
#include "library/reading_order.h"
#include "library/sqlite_statement.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <cstring>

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
                                                           "        ZANNOTATIONUUID\n"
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
                                                               "        ZANNOTATIONUUID\n"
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

DatabaseError openFailure(int result, DatabaseError cannotOpen)
{
    const int primary = result & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CANTOPEN ? cannotOpen : DatabaseError::queryFailed;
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

// Decodes annotation rows. Rows arrive grouped by asset ID, so consecutive rows share one
// asset ID string instead of each holding a copy.
class AnnotationRowReader {
public:
    // False for rows that are never shown: no asset ID, deleted, or neither text nor note.
    bool accepts(const SqliteStatement& row) const
    {
        if (row.isNull(0))
            return false;
        if (row.int32(6) == 1)
            return false;
        const auto hasText = [&](int column) { return !row.isNull(column) && row.byteCount(column) > 0; };
        return hasText(1) || hasText(2);
    }

    // The asset ID of the current row; `changed` tells whether it differs from the previous row's.
    const QString& assetId(const SqliteStatement& row, bool* changed = nullptr)
    {
        const char* raw = row.rawText(0);
        const int size = row.byteCount(0);
        const bool same = m_hasAssetId && size == m_assetBytes.size()
            && std::memcmp(raw, m_assetBytes.constData(), size_t(size)) == 0;
        if (!same) {
            m_assetBytes = QByteArray(raw, size);
            m_assetId = QString::fromUtf8(m_assetBytes);
            m_hasAssetId = true;
        }
        if (changed)
            *changed = !same;
        return m_assetId;
    }

    Annotation annotation(const SqliteStatement& row)
    {
        Annotation annotation;
        annotation.assetId = assetId(row);
        annotation.selectedText = row.optionalText(1);
        annotation.note = row.optionalText(2);
        annotation.type = row.int32(3);
        annotation.location = row.real(4);
        annotation.locationText = row.optionalText(4);
        annotation.creationDate = row.real(5);
        if (!row.isNull(7))
            annotation.colorIndex = row.int32(7);
        annotation.annotationUuid = row.optionalText(8);
        return annotation;
    }

private:
    QByteArray m_assetBytes;
    QString m_assetId;
    bool m_hasAssetId = false;
};

} // namespace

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
        return DatabaseError::booksNotFound;
    if (!annotations)
        return DatabaseError::annotationsNotFound;
    return DatabasePaths { *library, *annotations };
}

Result<QList<Book>, DatabaseError> AppleBooksReader::loadLiveLibrary(bool includeOrphans) const
{
    const auto paths = locateDatabaseFiles();
    if (!paths)
        return paths.error();

    QHash<QString, Book> booksByAsset;
    {
        const SqliteConnection connection(paths.value().library);
        if (!connection.isOpen())
            return DatabaseError::cannotOpenBooks;
        SqliteStatement statement(connection, libraryStatement);
        if (!statement.isValid())
            return openFailure(statement.prepareResult(), DatabaseError::cannotOpenBooks);
        int result;
        while ((result = statement.step()) == SQLITE_ROW) {
            Book book = bookFromRow(statement);
            const QString assetId = book.assetId;
            booksByAsset.insert(assetId, std::move(book));
        }
        // An error part-way must not pass a truncated library off as the whole one.
        if (result != SQLITE_DONE)
            return DatabaseError::queryFailed;
    }

    QHash<QString, QList<Annotation>> orphans;
    {
        const SqliteConnection connection(paths.value().annotations);
        if (!connection.isOpen())
            return DatabaseError::cannotOpenAnnotations;
        SqliteStatement statement(connection, annotationsStatement);
        if (!statement.isValid())
            return openFailure(statement.prepareResult(), DatabaseError::cannotOpenAnnotations);
        AnnotationRowReader reader;
        QList<Annotation>* target = nullptr;
        int result;
        while ((result = statement.step()) == SQLITE_ROW) {
            if (!reader.accepts(statement))
                continue;
            bool changed = false;
            const QString& assetId = reader.assetId(statement, &changed);
            if (changed) {
                const auto book = booksByAsset.find(assetId);
                if (book != booksByAsset.end())
                    target = &book->annotations;
                else
                    target = includeOrphans ? &orphans[assetId] : nullptr;
            }
            if (target)
                target->push_back(reader.annotation(statement));
        }
        if (result != SQLITE_DONE)
            return DatabaseError::queryFailed;
    }
    for (auto it = orphans.begin(); it != orphans.end(); ++it)
        booksByAsset.insert(it.key(), placeholderBook(it.key(), std::move(it.value())));

    QList<Book> books;
    books.reserve(booksByAsset.size());
    for (auto it = booksByAsset.begin(); it != booksByAsset.end(); ++it) {
        if (it->annotations.isEmpty())
            continue;
        sortInReadingOrder(it->annotations);
        books.push_back(std::move(it.value()));
    }
    // Equal counts fall back to the asset ID so every load lists the books the same way.
    std::sort(books.begin(), books.end(), [](const Book& a, const Book& b) {
        if (a.annotations.size() != b.annotations.size())
            return a.annotations.size() > b.annotations.size();
        return a.assetId < b.assetId;
    });
    return books;
}

Result<QList<Annotation>, DatabaseError> AppleBooksReader::fetchAnnotations(const QString& assetId) const
{
    const auto paths = locateDatabaseFiles();
    if (!paths)
        return paths.error();

    const SqliteConnection connection(paths.value().annotations);
    if (!connection.isOpen())
        return DatabaseError::cannotOpenAnnotations;
    SqliteStatement statement(connection, bookAnnotationsStatement);
    if (!statement.isValid())
        return openFailure(statement.prepareResult(), DatabaseError::cannotOpenAnnotations);
    if (!statement.bindText(1, assetId))
        return DatabaseError::queryFailed;

    AnnotationRowReader reader;
    QList<Annotation> annotations;
    int result;
    while ((result = statement.step()) == SQLITE_ROW) {
        if (reader.accepts(statement))
            annotations.push_back(reader.annotation(statement));
    }
    if (result != SQLITE_DONE)
        return DatabaseError::queryFailed;
    sortInReadingOrder(annotations);
    return annotations;
}

} // namespace pagelark
