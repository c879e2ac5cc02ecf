#pragma once

#include "library/book.h"
#include "library/database_diagnostics.h"
#include "platform/option_list_model.h"
#include "store/database_file_watcher.h"
#include "store/library_loader.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QVariantMap>

#include <optional>

namespace pagelark {

class AppleBooksReader;
class BackupStore;

// The one in-memory library. Loads run on a background pool; every published value changes on
// the thread the store lives on (the main thread). Overlapping loads publish only the result of
// the one started last, and `isLoading` stays true until that one has finished; an older live
// load still feeds the backup.
class AppleBooksDatabase : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY errorMessageChanged)
    Q_PROPERTY(QDateTime lastUpdateTime READ lastUpdateTime NOTIFY lastUpdateTimeChanged)
    Q_PROPERTY(pagelark::data_source_options::AnnotationDataSource dataSource READ dataSource WRITE setDataSource NOTIFY
            dataSourceChanged)
    Q_PROPERTY(pagelark::OptionListModel* sourceOptions READ sourceOptions CONSTANT)
    Q_PROPERTY(int bookCount READ bookCount NOTIFY booksChanged)
    Q_PROPERTY(int totalAnnotations READ totalAnnotations NOTIFY booksChanged)
    Q_PROPERTY(int totalWords READ totalWords NOTIFY booksChanged)
    Q_PROPERTY(bool hasDiagnosticInfo READ hasDiagnosticInfo NOTIFY diagnosticInfoChanged)
    Q_PROPERTY(QVariantMap diagnostics READ diagnostics NOTIFY diagnosticInfoChanged)
    Q_PROPERTY(bool followsChanges READ followsChanges WRITE setFollowsChanges NOTIFY followsChangesChanged)
    Q_PROPERTY(QString diagnosticsError READ diagnosticsError NOTIFY diagnosticInfoChanged)

public:
    AppleBooksDatabase(AppleBooksReader& reader, BackupStore& backup, QObject* parent = nullptr);
    ~AppleBooksDatabase() override; // waits for background work

    const QList<Book>& books() const { return m_books; }
    void setBooks(QList<Book> books);

    // Re-reads one book's annotations from Apple Books in the background and puts them in its
    // place in the store, keeping the book's identity; ignored while that book is being re-read.
    Q_INVOKABLE void refreshBook(const QString& assetId);
    Q_INVOKABLE bool isRefreshingBook(const QString& assetId) const { return m_refreshing.contains(assetId); }

    bool isLoading() const { return m_isLoading; }
    QString errorMessage() const { return m_errorMessage; } // empty when absent
    QDateTime lastUpdateTime() const { return m_lastUpdateTime; } // invalid when absent
    const std::optional<DatabaseDiagnosticInfo>& diagnosticInfo() const { return m_diagnosticInfo; }
    bool hasDiagnosticInfo() const { return m_diagnosticInfo.has_value(); }
    QVariantMap diagnostics() const;
    // Why the last diagnostics run failed; its own, so a failed run never hides the library.
    QString diagnosticsError() const { return m_diagnosticsError; }

    AnnotationDataSource dataSource() const { return m_dataSource; }
    // A value that names no source (QML passes numbers) is ignored.
    void setDataSource(AnnotationDataSource source);
    OptionListModel* sourceOptions() const { return m_sourceOptions; }
    // The Source controls: sets the source and, when it changed, loads from it once.
    Q_INVOKABLE void switchDataSource(pagelark::data_source_options::AnnotationDataSource source);

    int bookCount() const { return int(m_books.size()); }
    int totalAnnotations() const { return m_totalAnnotations; }
    int totalWords() const { return m_totalWords; }

    Q_INVOKABLE void loadLibrary(bool includeOrphans = false);
    // Starts a load now rather than from the event loop, and is loading on return: the app's
    // first load runs while its window is still being built.
    void loadLibraryNow(bool includeOrphans = false) { startLoad(LoadKind::library, includeOrphans); }
    Q_INVOKABLE void reapplyHighlightColors();
    Q_INVOKABLE void runDiagnostics();

    AppleBooksReader& reader() { return m_reader; }

    // While the live source is shown, a write by Apple Books to its databases (or their logs)
    // reloads the library once the writes have been quiet for a moment. Off until turned on.
    bool followsChanges() const { return m_followsChanges; }
    void setFollowsChanges(bool follow);
    DatabaseFileWatcher& fileWatcher() { return m_watcher; }
    // The books last published came from a reload that followed Apple Books' changes: views keep
    // the selected book, filters and scroll position.
    bool lastLoadFollowedChanges() const { return m_lastLoadFollowedChanges; }

    // Waits for the background work started so far (tests and the command line).
    void waitForBackgroundWork() { m_pool.waitForDone(); }

signals:
    void booksChanged();
    void isLoadingChanged();
    void errorMessageChanged();
    void lastUpdateTimeChanged();
    void dataSourceChanged();
    void diagnosticInfoChanged();
    void followsChangesChanged();
    // The newest load (or colour re-apply) has published its result; `ok` is false when it failed.
    void loadFinished(bool ok);
    void bookRefreshStarted(const QString& assetId);
    // After the store holds the re-read book (when `ok`); `count` is its number of annotations.
    void bookRefreshed(const QString& assetId, bool ok, int count);

private:
    enum class LoadKind { library, colours };
    void startLoad(LoadKind kind, bool includeOrphans, bool followingChanges = false);
    void updateWatch();
    void finishLoad(int generation, LibraryLoad outcome);
    void finishDiagnostics(int generation, std::optional<DatabaseDiagnosticInfo> info, QString errorMessage);
    void updateLoading();
    void setErrorMessage(const QString& message);
    void finishRefresh(const QString& assetId, std::optional<QList<Annotation>> annotations);
    void replaceBook(const Book& refreshed); // the first book with the same asset ID

    AppleBooksReader& m_reader;
    BackupStore& m_backup;

    QList<Book> m_books;
    bool m_isLoading = false;
    QString m_errorMessage;
    QDateTime m_lastUpdateTime;
    std::optional<DatabaseDiagnosticInfo> m_diagnosticInfo;
    QString m_diagnosticsError;
    AnnotationDataSource m_dataSource = AnnotationDataSource::Live;
    OptionListModel* m_sourceOptions;
    int m_totalAnnotations = 0;
    int m_totalWords = 0;

    int m_loadGeneration = 0; // the newest load started
    bool m_loadRunning = false; // that newest load has not finished
    int m_followGeneration = -1; // the newest load a change started
    bool m_lastLoadFollowedChanges = false;
    bool m_includeOrphans = false; // of the last library load, for the loads that follow changes
    bool m_followsChanges = false;
    QStringList m_databaseFiles; // of the last successful live load
    DatabaseFileWatcher m_watcher;
    int m_diagnosticsGeneration = 0;
    bool m_diagnosticsRunning = false;
    QSet<QString> m_refreshing; // asset IDs being re-read

    QThreadPool m_pool; // last: drained before the state above goes
};

} // namespace pagelark
