// Merges and saves a large backup over and over, so a test can kill it mid-save.
// Usage: backup_save_loop FILE BOOKS ANNOTATIONS_PER_BOOK
#include "backup/backup_store.h"
#include "backup_test_support.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const int books = QByteArray(argv[2]).toInt();
    const int perBook = QByteArray(argv[3]).toInt();
    pagelark::BackupStore store(QString::fromLocal8Bit(argv[1]));
    for (int round = 0;; ++round) {
        QList<pagelark::Book> library;
        for (int b = 0; b < books; ++b)
            library.append(pagelark::test::backupBook(QStringLiteral("BOOK-%1").arg(b),
                QStringLiteral("Title %1").arg(b), perBook, QStringLiteral("round %1").arg(round)));
        store.merge(library);
        store.waitUntilIdle();
        std::printf("saved %d\n", round);
        std::fflush(stdout);
    }
}
