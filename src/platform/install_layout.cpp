#include "platform/install_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace pagelark::InstallLayout {

QString dataFolder()
{
    return QDir::cleanPath(
        QCoreApplication::applicationDirPath() + QStringLiteral("/" PAGELARK_DATA_FOLDER_FROM_EXECUTABLE));
}

QString translationsFolder()
{
    return dataFolder() + QStringLiteral("/translations");
}

QStringList loadTranslations(const QStringList& folders, const QLocale& locale)
{
    QStringList loaded;
    // The translators live as long as the application, which keeps only pointers to them.
    const auto install = [&](const QString& name, const QLocale& language, const QString& folder) -> QTranslator* {
        auto* translator = new QTranslator(QCoreApplication::instance());
        if (translator->load(language, name, QStringLiteral("_"), folder) && !translator->isEmpty()
            && QCoreApplication::installTranslator(translator)) {
            loaded.append(translator->filePath());
            return translator;
        }
        delete translator;
        return nullptr;
    };
    for (const QString& folder : folders) {
        if (const QTranslator* ours = install(QStringLiteral("pagelark"), locale, folder)) {
            // Qt's own texts (standard dialogs, --help) in the language found, where installed;
            // never in another language than Pagelark's.
            install(
                QStringLiteral("qt"), QLocale(ours->language()), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
            break;
        }
    }
    return loaded;
}

} // namespace pagelark::InstallLayout
