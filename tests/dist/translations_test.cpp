#include "platform/install_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QTranslator>

#include <gtest/gtest.h>

using namespace pagelark;

namespace {

const QString compiled = QStringLiteral(PAGELARK_TEST_QM_FOLDER);
const QString installed = QStringLiteral(PAGELARK_TEST_QM_FOLDER "/installed");

QString notAFolder()
{
    return QCoreApplication::translate("main", "Not a folder: %1").arg(QStringLiteral("x"));
}

class TranslationsTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
};

} // namespace

TEST_F(TranslationsTest, loadsTheBestLanguageFromTheFirstFolderThatHasOne)
{
    struct Case {
        const char* locale;
        QStringList folders;
        QString expected;
        int filesLoaded;
    };
    const QString missing = QDir::tempPath() + QStringLiteral("/pagelark-no-such-folder");
    const Case cases[] = {
        // A regional variant falls back to the language.
        { "de_AT", { compiled }, QStringLiteral("Kein Ordner: x"), 1 },
        // A translation installed beside the program wins over the built-in one.
        { "de_DE", { installed, compiled }, QStringLiteral("Das ist kein Ordner: x"), 1 },
        // Folders without one (or missing) are passed over.
        { "de_CH", { missing, compiled }, QStringLiteral("Kein Ordner: x"), 1 },
        // No translation for the language: the texts stay as written, nothing fails.
        { "fr_FR", { installed, compiled }, QStringLiteral("Not a folder: x"), 0 },
    };
    for (const Case& c : cases) {
        const QStringList files = InstallLayout::loadTranslations(c.folders, QLocale(QString::fromLatin1(c.locale)));
        EXPECT_EQ(files.size(), c.filesLoaded) << c.locale << ": " << files.join(u' ').toStdString();
        EXPECT_EQ(notAFolder(), c.expected) << c.locale;
        TearDown();
    }
}
