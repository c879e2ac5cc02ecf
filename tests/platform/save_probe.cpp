// Saves BYTES bytes through one of Pagelark's writers and prints what happened, so a test can run
// it under a file size limit.
// Usage: save_probe own|user|preferences PATH BYTES
#include "platform/file_save.h"
#include "platform/user_defaults.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 4)
        return 2;
    const QByteArray mode = argv[1];
    const QString path = QString::fromLocal8Bit(argv[2]);
    const qsizetype size = QByteArray(argv[3]).toLongLong();
    if (mode == "preferences") {
        // Reports a failure itself ("Failed to save preferences: …").
        pagelark::UserDefaults(path).setValue(QStringLiteral("padding"), QString(size, QLatin1Char('x')));
        return 0;
    }
    const QString error = pagelark::saveFile(
        path, QByteArray(size, 'x'), mode == "own" ? pagelark::SaveTarget::ownFile : pagelark::SaveTarget::userChosen);
    std::puts(error.isEmpty() ? "saved" : qPrintable(error));
    return error.isEmpty() ? 0 : 1;
}
