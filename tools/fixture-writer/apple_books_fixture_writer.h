#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace pagelark::fixture {

// One ZBKLIBRARYASSET row. Absent fields are stored as NULL.
struct FixtureBook {
    QString assetId;
    std::optional<QString> title, author, genre, path, epubId, language;
    std::optional<qint64> fileSize, pageCount;
    std::optional<double> creationDate, lastOpenDate, readingProgress, dateFinished;
    std::optional<qint64> isFinished;
    bool assetIdIsNull = false; // a row whose ZASSETID is NULL
};

// One ZAEANNOTATION row. A location that reads fully as a number is stored as a REAL, anything
// else (an EPUB CFI) as text, as Apple Books does.
struct FixtureAnnotation {
    std::optional<QString> assetId;
    std::optional<QString> selectedText, note;
    std::optional<qint64> type = 2;
    std::optional<QString> location;
    std::optional<double> creationDate;
    std::optional<qint64> deleted, style;
    std::optional<QString> uuid;
    std::optional<QString> chapter; // ZFUTUREPROOFING5
};

// Writes an Apple Books–shaped Documents folder:
//   <root>/BKLibrary/BKLibrary-1-<digits>.sqlite and <root>/AEAnnotation/AEAnnotation_v<digits>_local.sqlite
// with the real tables' extra columns and Core Data bookkeeping, in WAL journal mode.
class AppleBooksFixture {
public:
    explicit AppleBooksFixture(QString documentsFolder);

    AppleBooksFixture& addBook(FixtureBook book);
    AppleBooksFixture& addAnnotation(FixtureAnnotation annotation);
    AppleBooksFixture& setFileNames(QString libraryFileName, QString annotationsFileName);
    // Leaves the last transactions in the -wal file instead of checkpointing on close, as a
    // running Apple Books does.
    AppleBooksFixture& setKeepWriteAheadLog(bool keep);
    void reserve(qsizetype books, qsizetype annotations);

    // (Re)creates both files; false (with a warning) when they could not be written.
    bool write();

    QString libraryPath() const;
    QString annotationsPath() const;
    QString documentsFolder() const { return m_documentsFolder; }
    const QList<FixtureBook>& books() const { return m_books; }
    const QList<FixtureAnnotation>& annotations() const { return m_annotations; }

private:
    bool writeLibrary(const QString& path) const;
    bool writeAnnotations(const QString& path) const;

    QString m_documentsFolder;
    QString m_libraryFileName = QStringLiteral("BKLibrary-1-091020131601.sqlite");
    QString m_annotationsFileName = QStringLiteral("AEAnnotation_v10312011_1727_local.sqlite");
    bool m_keepWriteAheadLog = false;
    QList<FixtureBook> m_books;
    QList<FixtureAnnotation> m_annotations;
};

// Runs SQL on a database file (tests use it to break a fixture in a chosen way).
bool executeSql(const QString& databasePath, const QString& sql, bool keepWriteAheadLog = false);

} // namespace pagelark::fixture
