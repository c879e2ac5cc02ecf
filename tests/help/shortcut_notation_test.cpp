#include "help/help_topics.h"

#include <QKeySequence>

#include <gtest/gtest.h>

using namespace pagelark;

// The guide is written without QtGui; here its key texts are held against what Qt itself shows
// for the same combinations on this platform.
TEST(HelpShortcutNotation, matchesQtNativeText)
{
    const HelpPlatform platform = HelpPlatform::current();
    const QKeyCombination combinations[] = {
        Qt::CTRL | Qt::Key_R,
        Qt::CTRL | Qt::Key_Comma,
        Qt::CTRL | Qt::SHIFT | Qt::Key_Comma,
        Qt::CTRL | Qt::SHIFT | Qt::Key_F,
        Qt::CTRL | Qt::Key_Question,
        Qt::CTRL | Qt::Key_W,
        Qt::CTRL | Qt::Key_Q,
        Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::META | Qt::Key_K,
    };
    for (const QKeyCombination combination : combinations) {
        const QKeySequence sequence(combination);
        EXPECT_EQ(shortcutText(sequence.toString(QKeySequence::PortableText), platform.macOS),
            sequence.toString(QKeySequence::NativeText));
    }

    QStringList shown;
    for (const HelpShortcut& shortcut :
        std::get<HelpBlock::Shortcuts>(helpTopics().last().blocks.first().value).shortcuts)
        shown << shortcut.keys;
    QStringList native;
    for (qsizetype i = 0; i < 7; ++i)
        native << QKeySequence(combinations[i]).toString(QKeySequence::NativeText);
    EXPECT_EQ(shown, native);
}
