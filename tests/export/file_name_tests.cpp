#include "export/book_export.h"
#include "export/file_name.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace pagelark;

namespace {

// Whether `name` ends in the middle of a UTF-8 sequence or of a grapheme cluster is checked by
// decoding it again: a split sequence would not survive the round trip.
bool decodesWhole(const QString& name)
{
    const QByteArray bytes = name.toUtf8();
    return QString::fromUtf8(bytes).toUtf8() == bytes && !name.contains(QChar::ReplacementCharacter);
}

TEST(FileName, RefusedCharactersBecomeDashes)
{
    const struct {
        QString title;
        const char* expected;
    } cases[] = {
        { QStringLiteral("Part 1/2: Dawn"), "Part 1-2- Dawn - Annotations.md" },
        { QStringLiteral("C:\\Windows\\System32"), "C--Windows-System32 - Annotations.md" },
        { QStringLiteral("Why? Because* | \"quoted\" <tag>"), "Why- Because- - -quoted- -tag- - Annotations.md" },
        { QStringLiteral("Tab\there\nnew line\r\x01\x7f"), "Tab-here-new line--- - Annotations.md" },
        { QStringLiteral("C1 \u0085 control"), "C1 - control - Annotations.md" },
        // Everything else is a name character, dots and spaces included.
        { QStringLiteral("..."), "... - Annotations.md" },
        { QStringLiteral("Élan — 日本語 🙂"), "Élan — 日本語 🙂 - Annotations.md" },
        { QString(QChar(0xD800)) + QStringLiteral(" lone"), "- lone - Annotations.md" },
    };
    for (const auto& c : cases) {
        const QString name = suggestedFileName(c.title, 1, 1, "All Types", "All Time", "", ExportFormat::Markdown);
        EXPECT_EQ(name, QString::fromUtf8(c.expected)) << c.expected;
    }
}

TEST(FileName, LongTitlesAreCutTo255BytesKeepingTheEndWhole)
{
    const QString family = QStringLiteral("👨‍👩‍👧‍👦"); // one grapheme of 25 bytes
    const QString accented = QStringLiteral("e\u0301"); // e and a combining accent: one grapheme
    const struct {
        QString title;
        QString tail; // what must survive at the end
    } cases[] = {
        { QString(300, u'a'), " - Annotations.md" },
        { QString(200, QChar(0x65E5)), " - Annotations.md" }, // 3 bytes each: 600 bytes
        { family.repeated(20), " - Annotations.md" },
        { accented.repeated(150), " - Annotations.md" },
        { QStringLiteral("x").repeated(253) + QStringLiteral("日本"), " - Annotations.md" },
        { QStringLiteral("a/b:").repeated(100), " - Annotations.md" },
    };
    for (const auto& c : cases) {
        for (const auto& [exported, type, date, search, format, tail] : {
                 std::tuple {
                     1, "All Types", "All Time", "", ExportFormat::Markdown, QStringLiteral(" - Annotations.md") },
                 std::tuple { 0, "Note", "Last 7 Days", "pond", ExportFormat::Csv,
                     QStringLiteral(" - Note - Last 7 Days - Filtered - Annotations.csv") },
             }) {
            const QString name = suggestedFileName(c.title, exported, 1, type, date, search, format);
            EXPECT_LE(name.toUtf8().size(), 255) << name.toStdString();
            EXPECT_GT(name.toUtf8().size(), 255 - 25) << name.toStdString(); // cut no more than one grapheme short
            EXPECT_TRUE(name.endsWith(tail)) << name.toStdString();
            EXPECT_TRUE(decodesWhole(name)) << name.toStdString();
            const QString head = name.chopped(tail.size());
            EXPECT_TRUE(
                suggestedFileName(c.title, 1, 1, "All Types", "All Time", "", ExportFormat::Markdown).startsWith(head));
            // No grapheme is cut in two: the head ends where the title has a boundary.
            if (c.title.startsWith(family)) {
                EXPECT_EQ(head.size() % family.size(), 0) << head.size();
            }
            if (c.title.startsWith(accented)) {
                EXPECT_EQ(head.size() % 2, 0) << head.size();
            }
        }
    }
    // A title that fits is not touched; the limit is bytes, not characters.
    const QString fits = QString(255 - 17, u'a');
    EXPECT_EQ(suggestedFileName(fits, 1, 1, "All Types", "All Time", "", ExportFormat::Markdown).toUtf8().size(), 255);
    EXPECT_EQ(fittedFileName(QString(300, u'a'), QString(300, u'b')).toUtf8().size(), 255);
}

TEST(FileName, EveryNameIsOneTheFileSystemTakes)
{
    QTemporaryDir folder;
    const QString hostile[] = {
        QStringLiteral("../../etc/passwd"),
        QStringLiteral("a\u0000b"),
        QString(400, QChar(0x00E9)),
        QStringLiteral("🙂").repeated(100),
        QStringLiteral("CON: <the> \"best\" | worst? * \\ /"),
    };
    for (const QString& title : hostile) {
        const QString name = suggestedFileName(title, 1, 1, "All Types", "All Time", "", ExportFormat::Markdown);
        QFile file(folder.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << name.toStdString() << ": " << file.errorString().toStdString();
        file.close();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList { name });
        QFile::remove(file.fileName());
    }
}

} // namespace
