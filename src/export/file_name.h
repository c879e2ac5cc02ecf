#pragma once

#include <QString>

namespace pagelark {

// The longest file name (in UTF-8 bytes) the common file systems take.
inline constexpr qsizetype maxFileNameBytes = 255;

// `text` with every character some file system refuses in a name (/ : \ ? * | " < > and control
// characters) replaced by "-".
QString portableFileNameText(const QString& text);

// `head` + `tail` as one file name of at most maxFileNameBytes bytes of UTF-8: `head` is cut at
// the last whole character (grapheme cluster) that fits, `tail` (the extension, or a fixed end
// such as " - Annotations.md") is kept whole. Both are made portable first.
QString fittedFileName(const QString& head, const QString& tail);

} // namespace pagelark
