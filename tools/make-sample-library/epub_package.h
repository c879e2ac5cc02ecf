#pragma once

#include <QList>
#include <QString>

namespace pagelark::sample {

// One entry of a table of contents: a title and the spine item (1-based) it points at, or a
// heading without a link (spine 0) over its children.
struct TocNode {
    QString title;
    int spine = 0;
    QString fragment; // appended to the link as "#fragment"
    QList<TocNode> children;
};

// The reading order and table of contents of an unpacked EPUB. Spine item 1 is the title page
// (titlepage.xhtml), item k > 1 is chapNN.xhtml with NN = k - 1 ("/6/24[chap11]" names item 12).
struct EpubContents {
    int spineItems = 1;
    bool ncx = false; // an EPUB 2 toc.ncx instead of an EPUB 3 nav.xhtml
    QList<TocNode> toc;
    bool writeText = true; // also write a small XHTML file per spine item
};

QString spineItemId(int item);

// Writes mimetype, META-INF/container.xml, OEBPS/content.opf with `metadataElements` inside its
// metadata element, the nav or NCX document and (if asked) the spine's files.
bool writeEpubPackage(const QString& folder, const QString& title, const QString& metadataElements,
    const EpubContents& contents, QString* error);

} // namespace pagelark::sample
