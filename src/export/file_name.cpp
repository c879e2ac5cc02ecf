/*
 * Turns arbitrary text into a file name that common file systems accept. portableFileNameText
 * replaces refused characters and lone surrogates with "-". fittedFileName runs that on both
 * parts, then cuts the head at grapheme boundaries so that head plus tail stays within
 * maxFileNameBytes of UTF-8.
 */
#include "export/file_name.h"

#include <QTextBoundaryFinder>

namespace pagelark {

namespace {

bool refusedInFileNames(char32_t c)
{
    switch (c) {
    case U'/':
    case U':':
    case U'\\':
    case U'?':
    case U'*':
    case U'|':
    case U'"':
    case U'<':
    case U'>':
        return true;
    default:
        // Besides the listed punctuation, any character in the Unicode control category, such as
        // tab or newline, is refused.
        return QChar::category(c) == QChar::Other_Control;
    }
}

qsizetype utf8Length(QStringView text)
{
    return text.toUtf8().size();
}

} // namespace

QString portableFileNameText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is copied as two QChars, so characters beyond the BMP, such as emoji,
        // survive, and refusedInFileNames is not asked about either half.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            out += c;
            out += text[++i];
        } else if (c.isSurrogate() || refusedInFileNames(c.unicode())) {
            // A lone surrogate has no UTF-8 form; it would turn into an unpredictable byte.
            out += QLatin1Char('-');
        } else {
            out += c;
        }
    }
    return out;
}

QString fittedFileName(const QString& head, const QString& tail)
{
    const QString portableHead = portableFileNameText(head);
    QString portableTail = portableFileNameText(tail);
    // The bytes left for the head. For example, the tail " - Annotations.md" is 17 bytes, leaving
    // 255 - 17 = 238.
    qsizetype budget = maxFileNameBytes - utf8Length(portableTail);
    if (budget < 0) {
        // Only a tail beyond any file system's limit gets here; keep what fits of it.
        portableTail = fittedFileName(portableTail, QString());
        budget = maxFileNameBytes - utf8Length(portableTail);
    }
    if (utf8Length(portableHead) <= budget)
        return portableHead + portableTail;

    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, portableHead);
    qsizetype cut = 0;
    qsizetype bytes = 0;
    // Boundaries are UTF-16 indexes. Clusters are added while their UTF-8 bytes still fit, so a
    // letter made of a base and a combining mark is kept or dropped whole. The loop stops at the
    // first cluster that overflows, or when toNextBoundary returns -1 past the end.
    for (qsizetype at = graphemes.toNextBoundary(); at > 0; at = graphemes.toNextBoundary()) {
        const qsizetype clusterBytes = utf8Length(QStringView(portableHead).mid(cut, at - cut));
        if (bytes + clusterBytes > budget)
            break;
        bytes += clusterBytes;
        cut = at;
    }
    // For example, with a budget of 238 and an ASCII head of 300 characters, the first 238 are
    // kept.
    return portableHead.left(cut) + portableTail;
}

} // namespace pagelark
