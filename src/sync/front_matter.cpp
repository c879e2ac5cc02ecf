#include "sync/front_matter.h"

#include <QList>

namespace pagelark {

namespace {

// What YAML counts as printable inside a double-quoted scalar; everything else is escaped.
bool printableInYaml(char32_t c)
{
    if (c >= 0x20 && c <= 0x7E)
        return true;
    if (c < 0xA0)
        return false; // C0, DEL, C1 (NEL included)
    if (c == 0x2028 || c == 0x2029 || c == 0xFEFF)
        return false; // line and paragraph separators fold; a BOM is easily lost
    if (c >= 0xD800 && c <= 0xDFFF)
        return false;
    return c <= 0xFFFD || (c >= 0x10000 && c <= 0x10FFFF);
}

// QString::fromUcs4 would drop a leading U+FEFF as a byte order mark.
void appendCodePoint(QString& out, char32_t c)
{
    if (QChar::requiresSurrogates(c)) {
        out += QChar(QChar::highSurrogate(c));
        out += QChar(QChar::lowSurrogate(c));
    } else {
        out += QChar(char16_t(c));
    }
}

// YAML's one-letter escapes. Reading knows them all; writing uses the few that read best and
// writes the other characters that need escaping in hex.
struct Escape {
    char16_t letter;
    char32_t code;
    bool written;
};
constexpr Escape escapes[] = {
    { u'"', U'"', true },
    { u'\\', U'\\', true },
    { u'n', U'\n', true },
    { u't', U'\t', true },
    { u'r', U'\r', true },
    { u'0', 0, true },
    { u'a', 0x07, false },
    { u'b', 0x08, false },
    { u'v', 0x0B, false },
    { u'f', 0x0C, false },
    { u'e', 0x1B, false },
    { u'N', 0x85, false },
    { u'_', 0xA0, false },
    { u'L', 0x2028, false },
    { u'P', 0x2029, false },
};

const Escape* escapeWritten(char32_t c)
{
    for (const Escape& escape : escapes) {
        if (escape.written && escape.code == c)
            return &escape;
    }
    return nullptr;
}

char32_t escapeRead(char16_t letter)
{
    for (const Escape& escape : escapes) {
        if (escape.letter == letter)
            return escape.code;
    }
    return letter;
}

void appendHex(QString& out, char prefix, char32_t c, int digits)
{
    out += QLatin1Char('\\');
    out += QLatin1Char(prefix);
    out += QString::number(uint(c), 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

} // namespace

QString yamlDoubleQuoted(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A lone surrogate reads as U+FFFD, which is what any UTF-8 writer would make of it.
        char32_t c = text[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
            ++i;
        } else if (QChar::isSurrogate(c)) {
            c = U'\uFFFD';
        }
        if (const Escape* escape = escapeWritten(c)) {
            out += QLatin1Char('\\');
            out += QChar(escape->letter);
            continue;
        }
        if (printableInYaml(c))
            appendCodePoint(out, c);
        else if (c <= 0xFF)
            appendHex(out, 'x', c, 2);
        else if (c <= 0xFFFF)
            appendHex(out, 'u', c, 4);
        else
            appendHex(out, 'U', c, 8);
    }
    out += QLatin1Char('"');
    return out;
}

namespace {

std::optional<QString> unquotedDouble(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (c == u'"')
            return out; // the closing quote; what follows is a comment at most
        if (c != u'\\') {
            out += c;
            continue;
        }
        if (++i >= body.size())
            return std::nullopt;
        const char16_t e = body[i].unicode();
        const int hexDigits = e == u'x' ? 2 : e == u'u' ? 4 : e == u'U' ? 8 : 0;
        if (hexDigits == 0)
            out += QChar(char16_t(escapeRead(e))); // \" \\ \/ \  and the like stand for themselves
        if (hexDigits > 0) {
            bool ok = false;
            const char32_t code = body.mid(i + 1, hexDigits).toUInt(&ok, 16);
            if (!ok || body.mid(i + 1, hexDigits).size() != hexDigits)
                return std::nullopt;
            if (code > 0x10FFFF)
                return std::nullopt;
            appendCodePoint(out, code);
            i += hexDigits;
        }
    }
    return std::nullopt; // never closed
}

std::optional<QString> unquotedSingle(QStringView body)
{
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        if (body[i] != u'\'') {
            out += body[i];
        } else if (i + 1 < body.size() && body[i + 1] == u'\'') {
            out += u'\'';
            ++i;
        } else {
            return out;
        }
    }
    return std::nullopt;
}

std::optional<QString> scalar(QStringView value)
{
    value = value.trimmed();
    if (value.startsWith(u'"'))
        return unquotedDouble(value.mid(1));
    if (value.startsWith(u'\''))
        return unquotedSingle(value.mid(1));
    // A plain scalar ends where a comment starts.
    const qsizetype comment = value.indexOf(QLatin1String(" #"));
    if (comment >= 0)
        value = value.left(comment);
    return value.trimmed().toString();
}

} // namespace

std::optional<QString> frontMatterValue(const QByteArray& document, const QString& key)
{
    // Front matter is short; the rest of a long note is never decoded.
    qsizetype end = 0;
    const auto nextLine = [&](qsizetype from) {
        const qsizetype newline = document.indexOf('\n', from);
        end = newline < 0 ? document.size() : newline + 1;
        QByteArray line = document.mid(from, end - from);
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        return QString::fromUtf8(line);
    };
    qsizetype at = document.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    if (nextLine(at) != QLatin1String("---"))
        return std::nullopt;
    const QString prefix = key + QLatin1Char(':');
    std::optional<QString> found;
    for (at = end; at < document.size();) {
        const QString line = nextLine(at);
        at = end;
        if (line == QLatin1String("---") || line == QLatin1String("..."))
            return found;
        if (!found && line.startsWith(prefix))
            found = scalar(QStringView(line).mid(prefix.size()));
    }
    return std::nullopt; // never closed: not front matter
}

} // namespace pagelark
