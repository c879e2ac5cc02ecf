#pragma once

#include "library/book.h"
#include "platform/option_table.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <span>

namespace pagelark {

class AppleBooksReader;
class BackupStore;

namespace data_source_options {
Q_NAMESPACE

// Where the library is loaded from.
enum class AnnotationDataSource { Live, Backup };
Q_ENUM_NS(AnnotationDataSource)

// The names are what --source takes.
inline constexpr std::array<OptionRow<AnnotationDataSource>, 2> dataSourceRows { {
    { AnnotationDataSource::Live, "live", QT_TRANSLATE_NOOP("Labels", "Apple Books"), "book" },
    { AnnotationDataSource::Backup, "backup", QT_TRANSLATE_NOOP("Labels", "Backup"),
        "externaldrive.badge.timemachine" },
} };

inline std::span<const OptionRow<AnnotationDataSource>> optionRows(AnnotationDataSource)
{
    return dataSourceRows;
}

} // namespace data_source_options

using data_source_options::AnnotationDataSource;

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
