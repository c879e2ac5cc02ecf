#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace pagelark {

// `text` as a YAML double-quoted scalar, quotes included: valid YAML whatever the text holds
// (quotes, backslashes, line breaks, control characters, "---", leading "- " or "#"), and read
// back as exactly `text`. Printable characters beyond ASCII are written as they are.
QString yamlDoubleQuoted(const QString& text);

// The value of the top-level `key` in the front matter at the start of `document` (between a
// first line "---" and the next line "---" or "..."): a double-quoted, single-quoted or plain
// scalar on one line, as an editor may have rewritten it. None when there is no front matter
// or no such key.
std::optional<QString> frontMatterValue(const QByteArray& document, const QString& key);

} // namespace pagelark
