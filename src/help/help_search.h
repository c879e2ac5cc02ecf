#pragma once

#include "help/help_topics.h"

#include <QList>
#include <QString>

namespace pagelark {

// Everything a reader sees in a topic, lower-cased and joined by single spaces: the title, the
// summary and each block's words. Ids and symbol names are not part of it.
QString searchableText(const HelpTopic& topic);

// The topics that contain every word of `query` (case-insensitive substrings, in any order), in
// their original order. A blank query lists every topic.
QList<HelpTopic> searchHelp(const QList<HelpTopic>& topics, const QString& query);

} // namespace pagelark
