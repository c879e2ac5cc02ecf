/*
 * Builds a ChapterTable from an unpacked EPUB folder and maps CFI locations onto its chapters.
 * readChapterTable reads the package through readDocument, and parsePackage collects the manifest,
 * the spine and the nav and NCX candidates. parseNav, or parseNcx when the nav yields nothing,
 * flattens the table of contents into TocEntry values, and assignChapters then links each spine
 * item to an entry. Every href goes through resolveHref, so manifest paths and table paths are
 * compared as folder-relative strings. spineItemFor reads just the first two CFI steps, and
 * chapterFor and resolveChapter turn its answer into a title through titleOf.
 */
#include "metadata/chapter_table.h"

#include "metadata/epub_reader.h"
#include "platform/regular_file.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>

#include <vector>

namespace pagelark {

namespace {

// Package, nav and NCX documents of real books stay well below a megabyte.
constexpr qint64 maximumDocumentSize = 16 * 1024 * 1024;
// A caption never needs more; a link wrapped around a whole page must not make one.
constexpr qsizetype maximumTitleLength = 500;

// Every reader runs with namespace processing off, so prefixes are stripped by hand: "opf:item"
// gives "item", and "item" stays as it is.
QStringView localName(QStringView qualifiedName)
{
    const qsizetype colon = qualifiedName.lastIndexOf(u':');
    return colon < 0 ? qualifiedName : qualifiedName.mid(colon + 1);
}

// Matches any prefix and takes the first match; a missing attribute gives an empty view, which
// callers treat the same as an empty value.
QStringView attribute(const QXmlStreamAttributes& attributes, QStringView wanted)
{
    for (const QXmlStreamAttribute& a : attributes) {
        if (localName(a.qualifiedName()) == wanted)
            return a.value();
    }
    return {};
}

// Splits on spaces alone, so properties="nav scripted" holds "nav", while a tab inside a list
// keeps both words in one token.
bool hasToken(QStringView list, QStringView token)
{
    for (const QStringView part : list.split(u' ', Qt::SkipEmptyParts)) {
        if (part.trimmed() == token)
            return true;
    }
    return false;
}

bool hasScheme(QStringView href)
{
    for (qsizetype i = 0; i < href.size(); ++i) {
        const char16_t c = href[i].unicode();
        if (c == u':')
            return i > 0;
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return false;
}

// "OEBPS/content.opf" gives "OEBPS". A top-level file gives an empty folder, which callers test
// for so that no leading slash is added.
QString folderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// An href as a path relative to the book folder: fragment and query dropped, percent-encoding
// decoded, resolved against the referring document's folder. Absent for links elsewhere
// (http:, mailto:, …) and for references to the referring document itself ("#note").
std::optional<QString> resolveHref(const QString& baseFolder, QStringView href)
{
    // Example: "../Text/ch%201.xhtml#p3" from folder "OEBPS/nav" loses "#p3", is not plain,
    // decodes to "../Text/ch 1.xhtml" and cleans to "OEBPS/Text/ch 1.xhtml".
    QStringView reference = href.trimmed();
    const qsizetype end = reference.indexOf(u'#');
    if (end >= 0)
        reference = reference.left(end);
    const qsizetype query = reference.indexOf(u'?');
    if (query >= 0)
        reference = reference.left(query);
    if (reference.isEmpty() || hasScheme(reference))
        return std::nullopt;
    // Most hrefs need neither decoding nor cleaning ("text/ch1.xhtml").
    const bool plain = !reference.contains(u'%') && !reference.startsWith(u'.') && !reference.contains(u"/.")
        && !reference.contains(u"//") && !reference.endsWith(u'/') && !reference.startsWith(u'/');
    // These hrefs come out of decoding and cleaning unchanged, so the copying and the cleanPath
    // call are skipped for them.
    if (plain)
        return baseFolder.isEmpty() ? reference.toString() : baseFolder + u'/' + reference.toString();
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(reference.toUtf8()));
    if (decoded.startsWith(u'/'))
        return QDir::cleanPath(decoded.mid(1)); // from the root of the container
    return QDir::cleanPath(baseFolder.isEmpty() ? decoded : baseFolder + u'/' + decoded);
}

std::optional<QByteArray> readDocument(const QString& bookFolder, const QString& relativePath)
{
    // Absent when regularFileInside gives no path for the relative path, when the file does not
    // open through openRegularFile, or when it is larger than the limit; the read is capped as
    // well.
    const std::optional<QString> path = regularFileInside(bookFolder, relativePath);
    if (!path)
        return std::nullopt;
    QFile file(*path);
    if (!openRegularFile(file) || file.size() > maximumDocumentSize)
        return std::nullopt;
    return file.read(maximumDocumentSize);
}

void appendTitleText(QString& title, QStringView text)
{
    // Room for white space that simplification removes later.
    const qsizetype room = 4 * maximumTitleLength - title.size();
    // Raw text is capped at four times the title limit before simplification, so a link wrapped
    // around a whole page stops growing early; appendEntry cuts it to the final length.
    if (room > 0)
        title += text.left(room);
}

void appendEntry(QList<TocEntry>& toc, const QString& title, const std::optional<QString>& path)
{
    // A 600-character simplified title is cut to 500 characters, or to 499 when the 500th is a
    // high surrogate, then trimmed and given an ellipsis. Entries with no resolved path or an
    // empty title are dropped.
    QString simplified = title.simplified();
    if (simplified.size() > maximumTitleLength) {
        // Never between the two halves of a surrogate pair.
        const qsizetype cut = maximumTitleLength - (simplified[maximumTitleLength - 1].isHighSurrogate() ? 1 : 0);
        simplified = simplified.left(cut).trimmed() + u'…';
    }
    if (path && !simplified.isEmpty())
        toc.append({ simplified, *path });
}

// `spine` may hold idrefs the manifest lacks. navPath and ncxPath stay empty when the package
// names no such document.
struct Package {
    QHash<QString, QString> manifest; // item id → path
    QStringList spine; // idrefs
    QString navPath;
    QString ncxPath;
};

// A parse error ends every parse below and keeps what came before it.
Package parsePackage(const QByteArray& document, const QString& packageFolder)
{
    Package package;
    QString tocId;
    QString ncxByType;
    bool inManifest = false;
    bool inSpine = false;
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement)
            continue;
        const QStringView name = localName(reader.qualifiedName());
        const bool start = token == QXmlStreamReader::StartElement;
        // The flag is set on the start tag and cleared on the end tag, so items and itemrefs
        // outside these sections are ignored.
        if (name == u"manifest") {
            inManifest = start;
        } else if (name == u"spine") {
            inSpine = start;
            // The spine's toc attribute holds the manifest id of the NCX; it is resolved to a path
            // after the loop.
            if (start)
                tocId = attribute(reader.attributes(), u"toc").trimmed().toString();
        } else if (start && inManifest && name == u"item") {
            const QXmlStreamAttributes attributes = reader.attributes();
            const QString id = attribute(attributes, u"id").trimmed().toString();
            const std::optional<QString> path = resolveHref(packageFolder, attribute(attributes, u"href"));
            // The first item with a given id wins. Items with no id, or whose href is external or
            // names only a fragment, are skipped.
            if (id.isEmpty() || !path || package.manifest.contains(id))
                continue;
            package.manifest.insert(id, *path);
            if (package.navPath.isEmpty() && hasToken(attribute(attributes, u"properties"), u"nav"))
                package.navPath = *path;
            // The media-type match is the fallback, used only when the spine's toc attribute names
            // no manifest item.
            if (ncxByType.isEmpty() && attribute(attributes, u"media-type").trimmed() == u"application/x-dtbncx+xml")
                ncxByType = *path;
        } else if (start && inSpine && name == u"itemref") {
            package.spine.append(attribute(reader.attributes(), u"idref").trimmed().toString());
        }
    }
    package.ncxPath = package.manifest.value(tocId, ncxByType);
    return package;
}

// Any attribute with a prefix and local name "type" counts, because namespaces are not resolved.
bool isTocNav(const QXmlStreamAttributes& attributes)
{
    for (const QXmlStreamAttribute& a : attributes) {
        const QStringView name = a.qualifiedName();
        // epub:type under whatever prefix the document binds; the ARIA role some tools write.
        if ((name.contains(u':') && localName(name) == u"type" && hasToken(a.value(), u"toc"))
            || (name == u"role" && hasToken(a.value(), u"doc-toc")))
            return true;
    }
    return false;
}

// The links of the first <nav epub:type="toc"> in document order, nested lists included.
QList<TocEntry> parseNav(const QByteArray& document, const QString& navFolder)
{
    QList<TocEntry> toc;
    // `depth` counts open elements. tocDepth is the depth of the chosen nav, or -1 before it, and
    // linkDepth is the depth of the open <a>, or -1. An <a> nested in a link is not a new entry,
    // and text in a link's child elements joins its title.
    int depth = 0;
    int tocDepth = -1;
    int linkDepth = -1;
    QString title;
    std::optional<QString> path;
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            ++depth;
            const QStringView name = localName(reader.qualifiedName());
            if (tocDepth < 0) {
                if (name == u"nav" && isTocNav(reader.attributes()))
                    tocDepth = depth;
            } else if (linkDepth < 0 && name == u"a") {
                linkDepth = depth;
                path = resolveHref(navFolder, attribute(reader.attributes(), u"href"));
                title.clear();
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            // The link is finished before the nav end is checked, so an entry closing at the same
            // depth is still added.
            if (depth == linkDepth) {
                appendEntry(toc, title, path);
                linkDepth = -1;
            }
            // Parsing stops at the end of the first toc nav, so any later nav element is never
            // read.
            if (depth == tocDepth)
                return toc;
            --depth;
            break;
        case QXmlStreamReader::Characters: // CDATA sections arrive here too
            if (linkDepth >= 0)
                appendTitleText(title, reader.text());
            break;
        default:
            break;
        }
    }
    // Reached when the document ends or breaks before the nav closes; the entries collected so far
    // are kept.
    return toc;
}

// The navPoints of the NCX's navMap in document order (parents before their children), each
// with its first label and first content src.
QList<TocEntry> parseNcx(const QByteArray& document, const QString& ncxFolder)
{
    struct Draft {
        QString title;
        std::optional<QString> path;
        bool labelled = false;
        bool targeted = false;
    };
    // Drafts are created at each navPoint start tag, which puts parents before their children;
    // `open` is a stack of indexes into `drafts`.
    std::vector<Draft> drafts;
    std::vector<size_t> open; // drafts of the navPoints entered and not yet left
    bool inNavMap = false;
    bool inLabel = false;
    QXmlStreamReader reader(document);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::Characters) {
            // inLabel is set only while a navPoint is open, so `open.back()` is valid here.
            if (inLabel)
                appendTitleText(drafts[open.back()].title, reader.text());
            continue;
        }
        if (token != QXmlStreamReader::StartElement && token != QXmlStreamReader::EndElement)
            continue;
        const QStringView name = localName(reader.qualifiedName());
        if (token == QXmlStreamReader::EndElement) {
            // Everything after the navMap, such as a pageList, is ignored.
            if (name == u"navMap")
                break;
            if (name == u"navLabel" && inLabel) {
                // A label counts only once it closes; the start tag of a second navLabel is then
                // ignored, which keeps the first label.
                drafts[open.back()].labelled = true;
                inLabel = false;
            } else if (name == u"navPoint" && !open.empty()) {
                open.pop_back();
                inLabel = false;
            }
            continue;
        }
        if (name == u"navMap") {
            inNavMap = true;
        } else if (!inNavMap) {
            continue;
        } else if (name == u"navPoint") {
            drafts.emplace_back();
            open.push_back(drafts.size() - 1);
        } else if (open.empty()) {
            continue;
        } else if (name == u"navLabel" && !drafts[open.back()].labelled) {
            inLabel = true;
        } else if (name == u"content" && !drafts[open.back()].targeted) {
            Draft& draft = drafts[open.back()];
            draft.path = resolveHref(ncxFolder, attribute(reader.attributes(), u"src"));
            draft.targeted = true;
        }
    }
    QList<TocEntry> toc;
    // Drafts without a label or a resolvable src are dropped by appendEntry.
    for (const Draft& draft : drafts)
        appendEntry(toc, draft.title, draft.path);
    return toc;
}

// Skips a CFI id assertion ("[chap05]") at `i`, returning what it holds as written.
QStringView skipAssertion(QStringView cfi, qsizetype& i)
{
    // "[chap05]" returns "chap05" and leaves `i` after ']'. A '^' skips the next character, so
    // "[a^]b]" returns "a^]b"; an unclosed assertion returns the rest and leaves `i` past the end.
    if (i >= cfi.size() || cfi[i] != u'[')
        return {};
    const qsizetype start = ++i;
    for (; i < cfi.size() && cfi[i] != u']'; ++i) {
        if (cfi[i] == u'^')
            ++i;
    }
    const QStringView raw = cfi.mid(start, std::min(i, cfi.size()) - start);
    ++i;
    return raw;
}

// The id an assertion names: '^' escapes the next character, parameters after ';' are dropped.
QString assertionId(QStringView raw)
{
    // "a^]b;s=x" gives "a]b".
    QString id;
    for (qsizetype i = 0; i < raw.size() && raw[i] != u';'; ++i) {
        if (raw[i] == u'^' && i + 1 < raw.size())
            ++i;
        id += raw[i];
    }
    return id;
}

std::optional<qint64> readStep(QStringView cfi, qsizetype& i)
{
    // "/6/24" read at 0 gives 6 with `i` at 2. A tenth digit makes the step absent, which bounds
    // the value, and a '/' without digits is absent too.
    if (i >= cfi.size() || cfi[i] != u'/')
        return std::nullopt;
    const qsizetype start = ++i;
    qint64 value = 0;
    for (; i < cfi.size() && cfi[i] >= u'0' && cfi[i] <= u'9'; ++i) {
        if (i - start >= 9)
            return std::nullopt;
        value = value * 10 + (cfi[i].unicode() - u'0');
    }
    if (i == start)
        return std::nullopt;
    return value;
}

std::optional<QString> titleOf(const ChapterTable& table, qsizetype spineItem)
{
    // The caller guarantees a valid spine index; a chapter of -1 means the item lies before every
    // entry.
    const qsizetype chapter = table.spine[spineItem].chapter;
    return chapter < 0 ? std::nullopt : std::optional<QString>(table.toc[chapter].title);
}

} // namespace

void assignChapters(ChapterTable& table)
{
    // The first and the last entry pointing at each file; by folded case only once a spine item
    // needs it (a book whose links and manifest disagree in letter case).
    using Span = std::pair<qsizetype, qsizetype>;
    const auto spans = [&table](bool folded) {
        QHash<QString, Span> byPath;
        for (qsizetype i = 0; i < table.toc.size(); ++i) {
            const QString key = folded ? table.toc[i].path.toCaseFolded() : table.toc[i].path;
            const auto found = byPath.find(key);
            if (found == byPath.end())
                byPath.insert(key, { i, i });
            else
                found->second = i;
        }
        return byPath;
    };
    const QHash<QString, Span> exact = spans(false);
    // The case-folded map is built once, the first time an exact lookup fails.
    std::optional<QHash<QString, Span>> folded;
    qsizetype current = -1;
    for (ChapterTable::SpineItem& item : table.spine) {
        std::optional<Span> entries;
        if (const auto found = exact.constFind(item.path); found != exact.cend()) {
            entries = *found;
        } else if (!item.path.isEmpty()) {
            if (!folded)
                folded = spans(true);
            if (const auto byCase = folded->constFind(item.path.toCaseFolded()); byCase != folded->cend())
                entries = *byCase;
        }
        // An item with no manifest path never takes an entry of its own; it inherits the current
        // chapter.
        if (entries && !item.path.isEmpty()) {
            item.chapter = entries->first;
            current = entries->second;
        } else {
            item.chapter = current;
        }
    }
}

std::optional<ChapterTable> readChapterTable(const QString& bookFolder)
{
    const std::optional<QString> packageFile = packageDocumentPath(bookFolder);
    if (!packageFile)
        return std::nullopt;
    // The relative package path is computed against the canonical folder, the same base later used
    // for readDocument.
    const QString folder = QFileInfo(bookFolder).canonicalFilePath();
    const QString packagePath = QDir(folder).relativeFilePath(*packageFile);
    const std::optional<QByteArray> packageDocument = readDocument(folder, packagePath);
    if (!packageDocument)
        return std::nullopt;
    const Package package = parsePackage(*packageDocument, folderOf(packagePath));

    ChapterTable table;
    table.spine.reserve(package.spine.size());
    for (const QString& idref : package.spine)
        table.spine.append({ idref, package.manifest.value(idref), -1 });
    // EPUB 3 books usually carry an NCX too, for older readers; the nav document comes first.
    if (!package.navPath.isEmpty()) {
        if (const std::optional<QByteArray> nav = readDocument(folder, package.navPath))
            table.toc = parseNav(*nav, folderOf(package.navPath));
    }
    // The NCX is used when there is no nav document, when it cannot be read, or when it yields no
    // entries.
    if (table.toc.isEmpty() && !package.ncxPath.isEmpty()) {
        if (const std::optional<QByteArray> ncx = readDocument(folder, package.ncxPath))
            table.toc = parseNcx(*ncx, folderOf(package.ncxPath));
    }
    assignChapters(table);
    return table;
}

std::optional<qsizetype> spineItemFor(const ChapterTable& table, QStringView locationText)
{
    // "epubcfi(/6/24[chap05]!/4/2)" has a first step of 6, skips no assertion, reads step 24 and
    // assertion "chap05", giving index 11. The closing parenthesis and everything after the second
    // step are not checked.
    QStringView cfi = locationText.trimmed();
    if (cfi.startsWith(u"epubcfi("))
        cfi = cfi.mid(8);
    qsizetype i = 0;
    if (readStep(cfi, i) != 6)
        return std::nullopt;
    skipAssertion(cfi, i);
    const std::optional<qint64> step = readStep(cfi, i);
    // Zero and odd steps cannot name an itemref, which keeps the index below at zero or above.
    if (!step || *step < 2 || *step % 2 != 0)
        return std::nullopt;
    const QStringView assertion = skipAssertion(cfi, i);
    const qint64 index = *step / 2 - 1;
    // With 12 or more spine items, index 11 is returned; otherwise the item whose idref is
    // "chap05" is searched for.
    if (index < table.spine.size())
        return qsizetype(index);
    if (const QString id = assertionId(assertion); !id.isEmpty()) {
        for (qsizetype s = 0; s < table.spine.size(); ++s) {
            if (table.spine[s].idref == id)
                return s;
        }
    }
    return std::nullopt;
}

std::optional<QString> chapterFor(const ChapterTable& table, QStringView locationText)
{
    const std::optional<qsizetype> item = spineItemFor(table, locationText);
    return item ? titleOf(table, *item) : std::nullopt;
}

std::optional<QString> resolveChapter(const ChapterTable* table, const std::optional<QString>& locationText,
    const std::optional<QString>& futureproofing5)
{
    // When the table can place the location, its answer is returned even when it is "no chapter",
    // and the stored text is not consulted.
    if (table && !table->toc.isEmpty() && locationText) {
        if (const std::optional<qsizetype> item = spineItemFor(*table, *locationText))
            return titleOf(*table, *item);
    }
    if (futureproofing5) {
        const QString text = futureproofing5->trimmed();
        if (!text.isEmpty())
            return text;
    }
    return std::nullopt;
}

} // namespace pagelark
