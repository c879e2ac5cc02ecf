#include "help/help_topics.h"
#include "help/shortcut_table.h"

#include <QKeySequence>
#include <QSet>

#include <gtest/gtest.h>

using namespace pagelark;

// The table and the guide are written without QtGui; here they are held against Qt itself.
TEST(HelpShortcutNotation, everyKeyOfTheTableIsOneCombinationQtReadsAndShowsAsTheGuideDoes)
{
    const HelpPlatform platform = HelpPlatform::current();
    QSet<QString> ids;
    QSet<QKeySequence> bound;
    QStringList firstKeys;
    for (const ShortcutEntry& entry : shortcutTable()) {
        EXPECT_FALSE(ids.contains(entry.id)) << qPrintable(entry.id);
        ids << entry.id;
        ASSERT_FALSE(entry.keys.isEmpty()) << qPrintable(entry.id);
        for (const QString& keys : entry.keys) {
            const QKeySequence sequence(keys, QKeySequence::PortableText);
            EXPECT_EQ(sequence.count(), 1) << qPrintable(keys);
            EXPECT_EQ(sequence.toString(QKeySequence::PortableText), keys) << "written as Qt writes it";
            EXPECT_FALSE(bound.contains(sequence)) << qPrintable(keys) << " bound twice";
            bound << sequence;
            EXPECT_EQ(shortcutText(keys, platform.macOS), sequence.toString(QKeySequence::NativeText));
        }
        firstKeys << QKeySequence(entry.keys.first(), QKeySequence::PortableText).toString(QKeySequence::NativeText);
    }

    // The guide's list is the table's, in Qt's notation for this platform.
    QStringList shown;
    for (const HelpShortcut& shortcut :
        std::get<HelpBlock::Shortcuts>(helpTopics().last().blocks.first().value).shortcuts)
        shown << shortcut.keys;
    EXPECT_EQ(shown, firstKeys);

    // A combination of every modifier, in Qt's order on macOS.
    const QKeySequence all(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_K);
    EXPECT_EQ(
        shortcutText(all.toString(QKeySequence::PortableText), platform.macOS), all.toString(QKeySequence::NativeText));
}
