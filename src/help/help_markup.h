#pragma once

#include "help/help_topics.h"
#include "help/shortcut_table.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace pagelark {

// A mistake in the guide's text, on a 1-based line.
struct HelpMarkupError {
    int line = 0;
    QString message;
};

struct HelpMarkup {
    QList<HelpTopic> topics; // empty when there is an error
    std::optional<HelpMarkupError> error;
};

// The topics of a guide written in the Markdown forms that help_topics.md describes at its top,
// worded for `platform`. Both platforms' blocks are checked whichever is chosen, and every
// <kbd> shortcut must be one of `shortcuts`, so a file that reads well on one platform cannot
// hide a mistake on another. A line of {shortcut-table} lists `shortcuts`. Stops at the first mistake.
HelpMarkup parseHelpMarkup(
    QStringView markup, const HelpPlatform& platform, const QList<ShortcutEntry>& shortcuts = shortcutTable());

} // namespace pagelark
