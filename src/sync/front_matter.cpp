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
        switch (c) {
        case U'"':
            out += QLatin1String("\\\"");
            continue;
        case U'\\':
            out += QLatin1String("\\\\");
            continue;
        case U'\n':
            out += QLatin1String("\\n");
            continue;
        case U'\t':
            out += QLatin1String("\\t");
            continue;
        case U'\r':
            out += QLatin1String("\\r");
            continue;
        case 0:
            out += QLatin1String("\\0");
            continue;
        default:
            break;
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
        int hexDigits = 0;
        switch (e) {
        case u'0':
            out += QChar(u'\0');
            break;
        case u'a':
            out += QChar(u'\a');
            break;
        case u'b':
            out += QChar(u'\b');
            break;
        case u't':
        case u'\t':
            out += QChar(u'\t');
            break;
        case u'n':
            out += QChar(u'\n');
            break;
        case u'v':
            out += QChar(u'\v');
            break;
        case u'f':
            out += QChar(u'\f');
            break;
        case u'r':
            out += QChar(u'\r');
            break;
        case u'e':
            out += QChar(0x1B);
            break;
        case u'N':
            out += QChar(0x85);
            break;
        case u'_':
            out += QChar(0xA0);
            break;
        case u'L':
            out += QChar(0x2028);
            break;
        case u'P':
            out += QChar(0x2029);
            break;
        case u'x':
            hexDigits = 2;
            break;
        case u'u':
            hexDigits = 4;
            break;
        case u'U':
            hexDigits = 8;
            break;
        default:
            out += QChar(e); // \" \\ \/ \  and the like stand for themselves
        }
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
