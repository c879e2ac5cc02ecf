/*
 * Builds the two SQLite files that stand in for Apple Books' library and annotation stores, from
 * the FixtureBook and FixtureAnnotation lists collected by the chained add and set calls. write()
 * creates the BKLibrary and AEAnnotation folders and writes each file afresh: it deletes the old
 * file and its sidecars, creates the schema in WAL mode, inserts all rows in one transaction
 * through a prepared statement reused for every row, then adds the Core Data bookkeeping rows.
 * Database and Insert share one error flag, so after the first failure every later exec, prepare
 * or run does nothing and write() just returns false. executeSql reuses the same wrapper to run
 * SQL on an existing file.
 */
#include "apple_books_fixture_writer.h"

#include <QDebug>
#include <QDir>
#include <QFile>

#include <sqlite3.h>

namespace pagelark::fixture {

namespace {

const char* const librarySchema = R"sql(
CREATE TABLE ZBKLIBRARYASSET ( Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZCANREDOWNLOAD INTEGER, ZCONTENTTYPE INTEGER, ZFILESIZE INTEGER, ZISFINISHED INTEGER, ZISNEW INTEGER,
  ZPAGECOUNT INTEGER, ZSTATE INTEGER, ZCREATIONDATE TIMESTAMP, ZDATEFINISHED TIMESTAMP, ZLASTOPENDATE TIMESTAMP,
  ZMODIFICATIONDATE TIMESTAMP, ZREADINGPROGRESS FLOAT, ZASSETID VARCHAR, ZAUTHOR VARCHAR, ZEPUBID VARCHAR,
  ZGENRE VARCHAR, ZLANGUAGE VARCHAR, ZPATH VARCHAR, ZSORTAUTHOR VARCHAR, ZSORTTITLE VARCHAR, ZTITLE VARCHAR,
  ZFUTUREPROOFING5 VARCHAR );
CREATE INDEX Z_BKLIBRARYASSET_ZASSETID ON ZBKLIBRARYASSET (ZASSETID);
CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);
CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);
)sql";

const char* const annotationsSchema = R"sql(
CREATE TABLE ZAEANNOTATION ( Z_PK INTEGER PRIMARY KEY, Z_ENT INTEGER, Z_OPT INTEGER,
  ZANNOTATIONDELETED INTEGER, ZANNOTATIONISUNDERLINE INTEGER, ZANNOTATIONSTYLE INTEGER, ZANNOTATIONTYPE INTEGER,
  ZPLLOCATIONRANGEEND INTEGER, ZPLLOCATIONRANGESTART INTEGER, ZANNOTATIONCREATIONDATE TIMESTAMP,
  ZANNOTATIONMODIFICATIONDATE TIMESTAMP, ZANNOTATIONASSETID VARCHAR, ZANNOTATIONLOCATION VARCHAR,
  ZANNOTATIONNOTE VARCHAR, ZANNOTATIONREPRESENTATIVETEXT VARCHAR, ZANNOTATIONSELECTEDTEXT VARCHAR,
  ZANNOTATIONUUID VARCHAR, ZFUTUREPROOFING1 VARCHAR, ZFUTUREPROOFING2 VARCHAR, ZFUTUREPROOFING3 VARCHAR,
  ZFUTUREPROOFING4 VARCHAR, ZFUTUREPROOFING5 VARCHAR );
CREATE INDEX Z_AEANNOTATION_ZANNOTATIONASSETID ON ZAEANNOTATION (ZANNOTATIONASSETID);
CREATE TABLE Z_PRIMARYKEY (Z_ENT INTEGER PRIMARY KEY, Z_NAME VARCHAR, Z_SUPER INTEGER, Z_MAX INTEGER);
CREATE TABLE Z_METADATA (Z_VERSION INTEGER PRIMARY KEY, Z_UUID VARCHAR(255), Z_PLIST BLOB);
)sql";

// Owns one connection plus a sticky ok flag. The first failure logs a warning, and from then on
// exec does nothing, so callers check ok() once at the end.
class Database {
public:
    explicit Database(const QString& path)
    {
        // A failed open still goes through fail("open"); sqlite3_errmsg can then report why while
        // a handle exists.
        if (sqlite3_open_v2(
                QFile::encodeName(path).constData(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
            != SQLITE_OK)
            fail("open");
    }
    // sqlite3_close_v2 on a null handle does nothing, so a failed open destroys cleanly.
    ~Database() { sqlite3_close_v2(m_db); }
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool ok() const { return m_ok; }
    sqlite3* handle() const { return m_db; }

    void exec(const char* sql)
    {
        // sqlite3_exec runs every statement in the string, which lets a whole schema go in one
        // call.
        if (m_ok && sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
            fail(sql);
    }

    void fail(const char* what)
    {
        // Only the first failure is logged, so the real cause is not buried under the errors that
        // follow from it.
        if (m_ok)
            qWarning("Fixture database: %s failed: %s", what, m_db ? sqlite3_errmsg(m_db) : "no connection");
        m_ok = false;
    }

private:
    sqlite3* m_db = nullptr;
    bool m_ok = true;
};

// Prepares one statement against a Database and runs it once per bound row, reporting failures
// through that database's flag.
class Insert {
public:
    Insert(Database& db, const char* sql)
        : m_db(db)
    {
        if (db.ok() && sqlite3_prepare_v2(db.handle(), sql, -1, &m_statement, nullptr) != SQLITE_OK)
            db.fail(sql);
    }
    ~Insert() { sqlite3_finalize(m_statement); }
    Insert(const Insert&) = delete;
    Insert& operator=(const Insert&) = delete;

    void bind(int index, const std::optional<QString>& value)
    {
        if (!value)
            return (void)sqlite3_bind_null(m_statement, index);
        const QByteArray utf8 = value->toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the bytes, which is required because utf8 is
        // destroyed when this function returns.
        sqlite3_bind_text(m_statement, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bind(int index, const std::optional<qint64>& value)
    {
        value ? sqlite3_bind_int64(m_statement, index, *value) : sqlite3_bind_null(m_statement, index);
    }
    void bind(int index, const std::optional<double>& value)
    {
        value ? sqlite3_bind_double(m_statement, index, *value) : sqlite3_bind_null(m_statement, index);
    }

    void run()
    {
        if (!m_db.ok())
            return;
        if (sqlite3_step(m_statement) != SQLITE_DONE)
            m_db.fail("insert");
        // Resetting and clearing after each row lets the next row start with every parameter NULL,
        // so a field left unbound never inherits the previous row's value.
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }

private:
    Database& m_db;
    sqlite3_stmt* m_statement = nullptr;
};

void removeDatabase(const QString& path)
{
    // Removes any journal, WAL or shared-memory file left by an earlier write along with the main
    // file, so the new database starts with no leftovers.
    for (const char* suffix : { "", "-wal", "-shm", "-journal" })
        QFile::remove(path + QLatin1String(suffix));
}

// NO_CKPT_ON_CLOSE has to be set before the writes; with it set, closing leaves the committed
// transactions in the -wal file instead of copying them into the main file.
void begin(Database& db, bool keepWriteAheadLog)
{
    if (keepWriteAheadLog)
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec("PRAGMA journal_mode=WAL");
}

// The sort key Apple Books keeps beside the title: leading articles dropped, lower case.
std::optional<QString> sortTitle(const std::optional<QString>& title)
{
    if (!title)
        return std::nullopt;
    // Lower-casing comes before the match, so "The Walden" gives "walden". Only the first matching
    // article is removed, and the trailing space means "Anthem" keeps its "an".
    QString key = title->toLower();
    for (const char* article : { "the ", "a ", "an " }) {
        if (key.startsWith(QLatin1String(article))) {
            key = key.mid(int(qstrlen(article)));
            break;
        }
    }
    return key;
}

} // namespace

AppleBooksFixture::AppleBooksFixture(QString documentsFolder)
    : m_documentsFolder(std::move(documentsFolder))
{ }

AppleBooksFixture& AppleBooksFixture::addBook(FixtureBook book)
{
    m_books.push_back(std::move(book));
    // Returns the fixture itself so add and set calls can be chained, as SetUp does.
    return *this;
}

AppleBooksFixture& AppleBooksFixture::addAnnotation(FixtureAnnotation annotation)
{
    m_annotations.push_back(std::move(annotation));
    return *this;
}

AppleBooksFixture& AppleBooksFixture::setFileNames(QString libraryFileName, QString annotationsFileName)
{
    m_libraryFileName = std::move(libraryFileName);
    m_annotationsFileName = std::move(annotationsFileName);
    return *this;
}

AppleBooksFixture& AppleBooksFixture::setKeepWriteAheadLog(bool keep)
{
    m_keepWriteAheadLog = keep;
    return *this;
}

void AppleBooksFixture::reserve(qsizetype books, qsizetype annotations)
{
    m_books.reserve(books);
    m_annotations.reserve(annotations);
}

QString AppleBooksFixture::libraryPath() const
{
    // The file name can be changed through setFileNames; the folder name stays fixed.
    return QDir(m_documentsFolder).filePath(QStringLiteral("BKLibrary/") + m_libraryFileName);
}

QString AppleBooksFixture::annotationsPath() const
{
    return QDir(m_documentsFolder).filePath(QStringLiteral("AEAnnotation/") + m_annotationsFileName);
}

bool AppleBooksFixture::write()
{
    QDir documents(m_documentsFolder);
    // mkpath also succeeds when the folder already exists, so repeated write() calls work.
    if (!documents.mkpath(QStringLiteral("BKLibrary")) || !documents.mkpath(QStringLiteral("AEAnnotation"))) {
        qWarning("Fixture database: cannot create folders in %s", qPrintable(m_documentsFolder));
        return false;
    }
    // The annotations file is not touched when the library file fails.
    return writeLibrary(libraryPath()) && writeAnnotations(annotationsPath());
}

bool AppleBooksFixture::writeLibrary(const QString& path) const
{
    removeDatabase(path);
    Database db(path);
    begin(db, m_keepWriteAheadLog);
    db.exec(librarySchema);
    // All rows go into one transaction, so the reader sees either none or all of them.
    db.exec("BEGIN");
    {
        Insert insert(db,
            "INSERT INTO ZBKLIBRARYASSET (Z_ENT, Z_OPT, ZCANREDOWNLOAD, ZCONTENTTYPE, ZISNEW, ZSTATE, ZASSETID, "
            "ZTITLE, ZSORTTITLE, ZAUTHOR, ZSORTAUTHOR, ZGENRE, ZPATH, ZEPUBID, ZLANGUAGE, ZFILESIZE, ZPAGECOUNT, "
            "ZCREATIONDATE, ZMODIFICATIONDATE, ZLASTOPENDATE, ZREADINGPROGRESS, ZISFINISHED, ZDATEFINISHED) "
            "VALUES (5, 3, 1, 1, 0, 1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?12, ?13, ?14, ?15, ?16)");
        for (const FixtureBook& book : m_books) {
            // A flagged row stores NULL rather than the assetId string, even an empty one.
            insert.bind(1, book.assetIdIsNull ? std::optional<QString>() : std::optional<QString>(book.assetId));
            insert.bind(2, book.title);
            insert.bind(3, sortTitle(book.title));
            insert.bind(4, book.author);
            insert.bind(5, book.author ? std::optional<QString>(book.author->toLower()) : std::nullopt);
            insert.bind(6, book.genre);
            insert.bind(7, book.path);
            insert.bind(8, book.epubId);
            insert.bind(9, book.language);
            insert.bind(10, book.fileSize);
            insert.bind(11, book.pageCount);
            insert.bind(12, book.creationDate);
            insert.bind(13, book.lastOpenDate);
            insert.bind(14, book.readingProgress);
            insert.bind(15, book.isFinished);
            insert.bind(16, book.dateFinished);
            insert.run();
        }
    }
    // Z_MAX is set to the number of rows just inserted.
    db.exec("INSERT INTO Z_PRIMARYKEY VALUES (5, 'BKLibraryAsset', 0, (SELECT count(*) FROM ZBKLIBRARYASSET))");
    db.exec("INSERT INTO Z_METADATA VALUES (1, 'B8A1F1D2-6C1E-4B57-9E0B-7B3A7C1F0A11', NULL)");
    db.exec("COMMIT");
    return db.ok();
}

bool AppleBooksFixture::writeAnnotations(const QString& path) const
{
    removeDatabase(path);
    Database db(path);
    begin(db, m_keepWriteAheadLog);
    db.exec(annotationsSchema);
    db.exec("BEGIN");
    {
        Insert insert(db,
            "INSERT INTO ZAEANNOTATION (Z_ENT, Z_OPT, ZANNOTATIONASSETID, ZANNOTATIONSELECTEDTEXT, "
            "ZANNOTATIONREPRESENTATIVETEXT, ZANNOTATIONNOTE, ZANNOTATIONTYPE, ZANNOTATIONLOCATION, "
            "ZANNOTATIONCREATIONDATE, ZANNOTATIONMODIFICATIONDATE, ZANNOTATIONDELETED, ZANNOTATIONSTYLE, "
            "ZANNOTATIONISUNDERLINE, ZANNOTATIONUUID, ZPLLOCATIONRANGESTART, ZPLLOCATIONRANGEEND, ZFUTUREPROOFING5) "
            "VALUES (2, 1, ?1, ?2, ?2, ?3, ?4, ?5, ?6, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)");
        for (const FixtureAnnotation& a : m_annotations) {
            insert.bind(1, a.assetId);
            insert.bind(2, a.selectedText);
            insert.bind(3, a.note);
            insert.bind(4, a.type);
            bool isNumber = false;
            // "1" parses and is stored as REAL 1.0, while a CFI does not parse and stays text. An
            // absent location leaves isNumber false and binds NULL; an empty string also fails to
            // parse and is stored as empty text.
            const double number = a.location ? a.location->toDouble(&isNumber) : 0.0;
            if (isNumber)
                insert.bind(5, std::optional<double>(number));
            else
                insert.bind(5, a.location);
            insert.bind(6, a.creationDate);
            insert.bind(7, a.deleted);
            insert.bind(8, a.style);
            // The underline flag is 1 only when a style is present and equals 0; an absent style
            // gives 0.
            insert.bind(9, std::optional<qint64>(a.style && *a.style == 0 ? 1 : 0));
            insert.bind(10, a.uuid);
            // The range ends at the selected text's length in UTF-16 units, so the 60000-character
            // passage in the sync tests gives 60000; no text gives 0.
            const qint64 length = a.selectedText ? a.selectedText->size() : 0;
            insert.bind(11, std::optional<qint64>(0));
            insert.bind(12, std::optional<qint64>(length));
            insert.bind(13, a.chapter);
            insert.run();
        }
    }
    db.exec("INSERT INTO Z_PRIMARYKEY VALUES (2, 'AEAnnotation', 0, (SELECT count(*) FROM ZAEANNOTATION))");
    db.exec("INSERT INTO Z_METADATA VALUES (1, '5C0E9A4B-2D7F-4E61-8A53-0F6B2C9D8E47', NULL)");
    db.exec("COMMIT");
    return db.ok();
}

// Unlike write(), this neither deletes the file nor changes its journal mode, and any number of
// statements may be passed in one string.
bool executeSql(const QString& databasePath, const QString& sql, bool keepWriteAheadLog)
{
    Database db(databasePath);
    if (keepWriteAheadLog)
        sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec(sql.toUtf8().constData());
    return db.ok();
}

} // namespace pagelark::fixture
