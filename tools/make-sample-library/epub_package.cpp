/*
 * Writes an unzipped EPUB folder tree: mimetype, META-INF/container.xml pointing at
 * OEBPS/content.opf, the package document, and either an NCX (EPUB 2) or a nav document (EPUB 3),
 * chosen by contents.ncx, plus an optional placeholder page for each spine item. Spine items are
 * numbered from 1, and the manifest, the spine and every table-of-contents link take their names
 * from spineItemId, so they always agree. A TOC node with spine 0 is a heading without a page of
 * its own. Writing stops at the first file that fails, and its message is left in *error.
 */
#include "epub_package.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pagelark::sample {

namespace {

// A plain write: thousands of small files, in a folder written afresh, need no sync each.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // Parent folders are created before each file, so callers never prepare the OEBPS or META-INF
    // folders themselves. A short write or a failed flush counts as failure, and error must point
    // to a string.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

QString fileOf(int item)
{
    // Example: item 1 gives "titlepage.xhtml" and item 3 gives "chap02.xhtml".
    return spineItemId(item) + QStringLiteral(".xhtml");
}

// A heading without a link of its own leads to its first child (an NCX point needs a target).
QString linkOf(const TocNode& node)
{
    // A heading with no children falls back to the first spine file, so every link still resolves.
    if (node.spine == 0)
        return node.children.isEmpty() ? fileOf(1) : linkOf(node.children.first());
    return fileOf(node.spine) + (node.fragment.isEmpty() ? QString() : u'#' + node.fragment);
}

void appendNavList(QString& out, const QList<TocNode>& nodes, const QString& indent)
{
    out += indent + QStringLiteral("<ol>\n");
    for (const TocNode& node : nodes) {
        out += indent + QStringLiteral("  <li>");
        // Only nodes with a page of their own get an anchor; headings become plain spans, while
        // their children still nest below them.
        if (node.spine > 0)
            out += QStringLiteral("<a href=\"%1\">%2</a>").arg(linkOf(node), node.title.toHtmlEscaped());
        else
            out += QStringLiteral("<span>%1</span>").arg(node.title.toHtmlEscaped());
        if (!node.children.isEmpty()) {
            out += u'\n';
            appendNavList(out, node.children, indent + QStringLiteral("    "));
            // Once a child list has been written, the closing tag goes on its own indented line.
            out += indent + QStringLiteral("  ");
        }
        out += QStringLiteral("</li>\n");
    }
    out += indent + QStringLiteral("</ol>\n");
}

void appendNavPoints(QString& out, const QList<TocNode>& nodes, int& order, const QString& indent)
{
    for (const TocNode& node : nodes) {
        // order is shared by reference across the recursion, so playOrder counts depth first over
        // all levels: for A containing B, followed by C, this gives A=1, B=2, C=3.
        ++order;
        out += indent
            + QStringLiteral("<navPoint id=\"navPoint-%1\" playOrder=\"%1\"><navLabel><text>%2</text></navLabel>"
                             "<content src=\"%3\"/>")
                  .arg(QString::number(order), node.title.toHtmlEscaped(), linkOf(node));
        if (!node.children.isEmpty()) {
            out += u'\n';
            appendNavPoints(out, node.children, order, indent + QStringLiteral("  "));
            out += indent;
        }
        out += QStringLiteral("</navPoint>\n");
    }
}

QByteArray navDocument(const QString& title, const QList<TocNode>& toc)
{
    QString nav = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>%1</title></head>
<body>
  <nav epub:type="toc" id="toc">
    <h1>Contents</h1>
)")
                      .arg(title.toHtmlEscaped());
    appendNavList(nav, toc, QStringLiteral("    "));
    nav += QStringLiteral("  </nav>\n</body>\n</html>\n");
    return nav.toUtf8();
}

QByteArray ncxDocument(const QString& title, const QList<TocNode>& toc)
{
    QString ncx = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:depth" content="2"/></head>
  <docTitle><text>%1</text></docTitle>
  <navMap>
)")
                      .arg(title.toHtmlEscaped());
    // playOrder starts at 1, because appendNavPoints increments the counter before writing each
    // point.
    int order = 0;
    appendNavPoints(ncx, toc, order, QStringLiteral("    "));
    ncx += QStringLiteral("  </navMap>\n</ncx>\n");
    return ncx.toUtf8();
}

} // namespace

QString spineItemId(int item)
{
    // Item 1 and anything below it map to "titlepage"; item n maps to chap(n-1) padded to two
    // digits, so item 2 gives "chap01" and item 12 gives "chap11".
    return item <= 1 ? QStringLiteral("titlepage") : QStringLiteral("chap%1").arg(item - 1, 2, 10, QLatin1Char('0'));
}

bool writeEpubPackage(const QString& folder, const QString& title, const QString& metadataElements,
    const EpubContents& contents, QString* error)
{
    static const QByteArray container = R"(<?xml version="1.0" encoding="UTF-8"?>
<container version="1.0" xmlns="urn:oasis:names:tc:opendocument:xmlns:container">
  <rootfiles>
    <rootfile full-path="OEBPS/content.opf" media-type="application/oebps-package+xml"/>
  </rootfiles>
</container>
)";
    QString opf = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="%1" unique-identifier="BookId">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/" xmlns:opf="http://www.idpf.org/2007/opf">
%2  </metadata>
  <manifest>
)")
                      .arg(contents.ncx ? QStringLiteral("2.0") : QStringLiteral("3.0"), metadataElements);
    opf += contents.ncx
        ? QStringLiteral("    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n")
        : QStringLiteral(
            "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" properties=\"nav\"/>\n");
    QString spine = contents.ncx ? QStringLiteral("  <spine toc=\"ncx\">\n") : QStringLiteral("  <spine>\n");
    // The manifest entries and the spine references are built in the same loop, so they list the
    // same items in the same order.
    for (int item = 1; item <= contents.spineItems; ++item) {
        opf += QStringLiteral("    <item id=\"%1\" href=\"%2\" media-type=\"application/xhtml+xml\"/>\n")
                   .arg(spineItemId(item), fileOf(item));
        spine += QStringLiteral("    <itemref idref=\"%1\"/>\n").arg(spineItemId(item));
    }
    opf += QStringLiteral("  </manifest>\n") + spine + QStringLiteral("  </spine>\n</package>\n");

    const QString oebps = folder + QStringLiteral("/OEBPS/");
    if (!writeFile(folder + QStringLiteral("/mimetype"), "application/epub+zip", error)
        || !writeFile(folder + QStringLiteral("/META-INF/container.xml"), container, error)
        || !writeFile(oebps + QStringLiteral("content.opf"), opf.toUtf8(), error))
        return false;
    const bool toc = contents.ncx
        ? writeFile(oebps + QStringLiteral("toc.ncx"), ncxDocument(title, contents.toc), error)
        : writeFile(oebps + QStringLiteral("nav.xhtml"), navDocument(title, contents.toc), error);
    // When writeText is false, only the structure is written, and the spine names pages that do
    // not exist on disk.
    if (!toc || !contents.writeText)
        return toc;
    // Every placeholder page has the same content: the book title as both its title and its
    // heading.
    const QByteArray text = QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml"><head><title>%1</title></head><body><h1>%1</h1></body></html>
)")
                                .arg(title.toHtmlEscaped())
                                .toUtf8();
    for (int item = 1; item <= contents.spineItems; ++item) {
        if (!writeFile(oebps + fileOf(item), text, error))
            return false;
    }
    return true;
}

} // namespace pagelark::sample
