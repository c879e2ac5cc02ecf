#pragma once

#include "library/book.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pagelark {

class AppleBooksReader;
class BackupStore;

// Where the library is loaded from.
enum class AnnotationDataSource { live, backup };
QString displayName(AnnotationDataSource source); // "Apple Books" / "Backup"

// The library as the backup gives it: books with annotations, most annotations first.
QList<Book> libraryFromBackup(QList<Book> books);

struct LibraryLoad {
    std::optional<QList<Book>> books; // none when the load failed
    // Why the load failed, or why the library it gives is empty (an empty backup).
    QString errorMessage;
    // The library and annotation databases a successful live load read, for watching.
    QStringList databaseFiles;
};

QString emptyBackupMessage();

// The one load policy, for the app and the command line alike. From Apple Books a successful load
// is handed to `backup` before anyone sees it, so nothing shown is ever missing from it, and as a
// complete load it also marks in the backup what Apple Books no longer has; without a
// backup (--no-backup) nothing is fed and the backup file is never read. A failed load gives no
// library and touches nothing. From the backup (which must then be given), the books it holds.
// Runs on any thread; the merge itself is queued on the backup's own.
LibraryLoad loadLibrary(
    AppleBooksReader& reader, BackupStore* backup, AnnotationDataSource source, bool includeOrphans);

} // namespace pagelark
