/*
 * Tests reading a chapter table from an unpacked EPUB folder and mapping reading locations to
 * chapter titles. Helpers write a container, a package document with a chosen manifest and spine,
 * and a nav or NCX document into temporary folders. readChapterTable then yields the spine paths
 * and contents entries, and chapterFor or resolveChapter turns an EPUB CFI into the chapter title
 * of the spine item it points to. Further tests cover which contents source wins, files missing or
 * outside the book, FIFOs, oversized or malformed input, and the ChapterTableCache shared across
 * threads and keyed by asset id.
 */
#include "metadata/chapter_table.h"
#include "metadata/chapter_table_cache.h"
#include "metadata/epub_reader.h"

#include "support/epub_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <thread>

using namespace pagelark;
using test::writeFile;

namespace {

// A package document: `manifest` and `spine` are the elements' contents as written.
QByteArray package(const QString& manifest, const QString& spine, const QString& spineAttributes = {})
{
    // The third argument is pasted inside the spine start tag, so it must begin with a space, as
    // the toc attribute passed further down does.
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<package xmlns="http://www.idpf.org/2007/opf" version="3.0">
  <metadata xmlns:dc="http://purl.org/dc/elements/1.1/"><dc:title>T</dc:title></metadata>
  <manifest>%1</manifest>
  <spine%3>%2</spine>
</package>
)")
        .arg(manifest, spine, spineAttributes)
        .toUtf8();
}

QByteArray navDocument(const QString& body)
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<html xmlns="http://www.w3.org/1999/xhtml" xmlns:epub="http://www.idpf.org/2007/ops">
<head><title>Contents</title></head>
<body>%1</body>
</html>
)")
        .arg(body)
        .toUtf8();
}

QByteArray ncxDocument(const QString& navMap, const QString& after = {})
{
    return QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<ncx xmlns="http://www.daisy.org/z3986/2005/ncx/" version="2005-1">
  <head><meta name="dtb:uid" content="x"/></head>
  <docTitle><text>Book</text></docTitle>
  <navMap>%1</navMap>%2
</ncx>
)")
        .arg(navMap, after)
        .toUtf8();
}

QString navPoint(const QString& label, const QString& src, const QString& children = {})
{
    // All points share the id "p"; nothing here looks a point up by id.
    return QStringLiteral(R"(<navPoint id="p"><navLabel><text>%1</text></navLabel><content src="%2"/>%3</navPoint>)")
        .arg(label, src, children);
}

// Writes container.xml and the package at OEBPS/content.opf below `folder`.
void writeBook(const QString& folder, const QByteArray& opf)
{
    test::writeEpubFolder(folder, opf);
}

struct LocationCase {
    const char* location;
    std::optional<QString> chapter;
};

// Each case is reported with its location string, so a failing expectation shows which CFI went
// wrong.
void expectChapters(const ChapterTable& table, std::initializer_list<LocationCase> cases)
{
    for (const LocationCase& c : cases)
        EXPECT_EQ(chapterFor(table, QString::fromUtf8(c.location)), c.chapter) << c.location;
}

// Runs `work` in a child process that must finish within a few seconds: opening a FIFO for
// reading blocks until a writer comes, which would hang the caller forever.
void expectFinishesInChildProcess(const std::function<void()>& work)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The threadsafe death-test style re-runs the test binary for the child. alarm(20) ends a hung
    // child with SIGALRM, which fails the exit-code check, and std::_Exit leaves without running
    // destructors or exit handlers.
    EXPECT_EXIT(
        {
            alarm(20);
            work();
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// Hrefs are relative to the package's OEBPS folder. ch%201 is percent-encoded, and CH3 differs in
// case from the nav's link; both must still match.
const QString nav3Manifest = QStringLiteral(R"(
    <item id="cover" href="text/cover.xhtml" media-type="application/xhtml+xml"/>
    <item id="toc" href="nav/toc.xhtml" media-type="application/xhtml+xml" properties="nav"/>
    <item id="part1" href="text/part1.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch1" href="text/ch%201.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch1notes" href="text/ch1-notes.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch2" href="text/ch2.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch3" href="text/CH3.xhtml" media-type="application/xhtml+xml"/>
    <item id="ch4" href="text/ch4.xhtml" media-type="application/xhtml+xml"/>)");

// Eight spine items: ch1notes is non-linear, and ghost has no manifest entry, so its path stays
// empty.
const QString nav3Spine = QStringLiteral(R"(
    <itemref idref="cover"/><itemref idref="part1"/><itemref idref="ch1"/><itemref idref="ch1notes" linear="no"/>
    <itemref idref="ch2"/><itemref idref="ch3"/><itemref idref="ghost"/><itemref idref="ch4"/>)");

// Another nav before the table of contents, markup and CDATA inside link text, a heading
// without a link over nested entries, a link elsewhere, and landmarks after it.
const QString nav3Body = QStringLiteral(R"(
  <nav epub:type="page-list"><ol><li><a href="../text/cover.xhtml">i</a></li></ol></nav>
  <nav epub:type="toc" id="toc"><h1>Contents</h1>
    <ol>
      <li><a href="../text/part1.xhtml">Part One</a>
        <ol>
          <li><a href="../text/ch%201.xhtml#start">Chapter 1:
              <em>Arrival</em></a></li>
          <li><a href="../text/ch2.xhtml"><![CDATA[Chapter 2 & <Departure>]]></a></li>
        </ol>
      </li>
      <li><span>Part Two</span>
        <ol><li><a href="../text/ch3.xhtml">Chapter 3</a></li></ol>
      </li>
      <li><a href="https://example.com/ch4.xhtml">Elsewhere</a></li>
      <li><a href="/OEBPS/text/ch4.xhtml">Chapter 4</a></li>
    </ol>
  </nav>
  <nav epub:type="landmarks"><ol><li><a href="../text/cover.xhtml">Cover</a></li></ol></nav>)");

} // namespace

TEST(ChapterTable, navDocumentNamesEachSpineItem)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    writeBook(book, package(nav3Manifest, nav3Spine));
    writeFile(book + QStringLiteral("/OEBPS/nav/toc.xhtml"), navDocument(nav3Body));

    const std::optional<ChapterTable> table = readChapterTable(book);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->spine.size(), 8);
    // Spine paths are joined to the package folder and percent-decoded, so text/ch%201.xhtml
    // becomes OEBPS/text/ch 1.xhtml.
    EXPECT_EQ(table->spine[2].path, QStringLiteral("OEBPS/text/ch 1.xhtml"));
    EXPECT_EQ(table->spine[6].path, QString()); // "ghost" is not in the manifest
    // Only linked entries of the toc nav appear, in document order. The page-list and landmarks
    // navs, the unlinked Part Two heading and the external link are skipped. Link text loses its
    // markup, its whitespace is collapsed, and CDATA is taken literally. Links relative to nav/
    // and the root-relative /OEBPS/ link all resolve to package-folder paths.
    EXPECT_EQ(table->toc,
        (QList<TocEntry> {
            { QStringLiteral("Part One"), QStringLiteral("OEBPS/text/part1.xhtml") },
            { QStringLiteral("Chapter 1: Arrival"), QStringLiteral("OEBPS/text/ch 1.xhtml") },
            { QStringLiteral("Chapter 2 & <Departure>"), QStringLiteral("OEBPS/text/ch2.xhtml") },
            { QStringLiteral("Chapter 3"), QStringLiteral("OEBPS/text/ch3.xhtml") },
            { QStringLiteral("Chapter 4"), QStringLiteral("OEBPS/text/ch4.xhtml") },
        }));

    // The step after /6 picks the spine item: even step 2n is item n-1, so /6/10 is item 4 (ch2).
    // An item without its own entry takes the last entry of an earlier item, which is how ch1notes
    // and ghost get a chapter. A step beyond the spine falls back to the bracketed id. Zero, odd,
    // non-/6 and overflowing steps, a plain number and an empty string find nothing.
    expectChapters(*table,
        {
            { "epubcfi(/6/2[cover]!/4/2,/1:0,/1:5)", std::nullopt }, // before the first entry
            { "epubcfi(/6/4[part1]!/4/2/1:0)", QStringLiteral("Part One") },
            { "epubcfi(/6/6[ch1]!/4/2/1:0)", QStringLiteral("Chapter 1: Arrival") }, // fragment, %20
            { "epubcfi(/6/8[ch1notes]!/4/2/1:0)", QStringLiteral("Chapter 1: Arrival") }, // not in the table
            { "epubcfi(/6/10!/4/2/1:0)", QStringLiteral("Chapter 2 & <Departure>") },
            { "epubcfi(/6/12[ch3]!/4/2/1:0)", QStringLiteral("Chapter 3") }, // CH3 against ch3
            { "epubcfi(/6/14[ghost]!/4/2/1:0)", QStringLiteral("Chapter 3") },
            { "  epubcfi(/6/16[ch4]!/4)  ", QStringLiteral("Chapter 4") }, // root-relative href
            { "/6/10", QStringLiteral("Chapter 2 & <Departure>") }, // without the wrapper
            { "epubcfi(/6/40[ch2]!/4/2/1:0)", QStringLiteral("Chapter 2 & <Departure>") }, // beyond: by id
            { "epubcfi(/6/40[c^]h2]!/4)", std::nullopt }, // escaped "]": the id is c]h2
            { "epubcfi(/6/40!/4/2/1:0)", std::nullopt },
            { "epubcfi(/6/0!/4)", std::nullopt },
            { "epubcfi(/6/5!/4)", std::nullopt },
            { "epubcfi(/4/2!/4)", std::nullopt },
            { "epubcfi(/6/99999999999999999999!/4)", std::nullopt },
            { "12.5", std::nullopt },
            { "", std::nullopt },
        });
}

TEST(ChapterTable, ncxNamesEachSpineItemWithNestedPoints)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book.epub"));
    // The spine's toc attribute names the NCX item by its id.
    writeBook(book,
        package(QStringLiteral(R"(
        <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
        <item id="title" href="title.html" media-type="application/xhtml+xml"/>
        <item id="v1" href="v1.html" media-type="application/xhtml+xml"/>
        <item id="v1b" href="v1-more.html" media-type="application/xhtml+xml"/>
        <item id="v2" href="v2.html" media-type="application/xhtml+xml"/>
        <item id="c3" href="c3.html" media-type="application/xhtml+xml"/>)"),
            QStringLiteral(R"(<itemref idref="title"/><itemref idref="v1"/><itemref idref="v1b"/>
                   <itemref idref="v2"/><itemref idref="c3"/>)"),
            QStringLiteral(R"( toc="ncx")")));
    // Volume I and its two chapters share one file; the label of a point comes before its
    // children's, the second label (another language) and the page list count for nothing.
    const QString volume1 = navPoint(QStringLiteral("Volume I"), QStringLiteral("v1.html"),
        navPoint(QStringLiteral("Chapter 1"), QStringLiteral("v1.html#c1"))
            + navPoint(QStringLiteral("<![CDATA[Chapter 2]]>"), QStringLiteral("v1.html#c2")));
    const QString volume2 = QStringLiteral(
        R"(<navPoint><navLabel><text>Volume II</text></navLabel><navLabel><text>Tome II</text></navLabel>
           <content src="v2.html"/><content src="c3.html"/>%1</navPoint>)")
                                .arg(navPoint(QStringLiteral("Chapter 3"), QStringLiteral("c3.html")));
    writeFile(book + QStringLiteral("/OEBPS/toc.ncx"),
        ncxDocument(volume1 + volume2, QStringLiteral(R"(<pageList><pageTarget><navLabel><text>1</text></navLabel>
                <content src="title.html"/></pageTarget></pageList>)")));

    const std::optional<ChapterTable> table = readChapterTable(book);
    ASSERT_TRUE(table);
    // Five entries, parents before children: Volume I, its two chapters, Volume II and Chapter 3.
    // Volume II's second content does not add an entry for c3.html.
    EXPECT_EQ(table->toc.size(), 5);
    // Item 1 (v1.html) has three entries and takes the first. Item 2 has none and takes the last
    // entry so far, Chapter 2. Item 0 comes before every entry.
    expectChapters(*table,
        {
            { "epubcfi(/6/2!/4)", std::nullopt },
            { "epubcfi(/6/4!/4)", QStringLiteral("Volume I") }, // first of the entries on v1.html
            { "epubcfi(/6/6!/4)", QStringLiteral("Chapter 2") }, // after v1.html: its last entry
            { "epubcfi(/6/8!/4)", QStringLiteral("Volume II") },
            { "epubcfi(/6/10!/4)", QStringLiteral("Chapter 3") },
        });
}

TEST(ChapterTable, navComesFirstAndTheNcxStandsInForAMissingOrEmptyNav)
{
    QTemporaryDir dir;
    // The nav is found even though its properties list holds another token first. The NCX, which
    // the spine does not name here, is found by its media type.
    const QString manifest = QStringLiteral(R"(
        <item id="nav" href="nav.xhtml" properties="scripted nav" media-type="application/xhtml+xml"/>
        <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>
        <item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>)");
    const QByteArray ncx = ncxDocument(navPoint(QStringLiteral("From the NCX"), QStringLiteral("a.xhtml")));
    const QString navToc
        = QStringLiteral(R"(<nav epub:type="toc"><ol><li><a href="a.xhtml">From the nav</a></li></ol></nav>)");
    struct Case {
        const char* name;
        std::optional<QString> nav; // absent: no nav file written
        QString chapter;
    } cases[] = {
        { "both", navToc, QStringLiteral("From the nav") },
        { "role", QStringLiteral(R"(<nav role="doc-toc"><ol><li><a href="a.xhtml">By role</a></li></ol></nav>)"),
            QStringLiteral("By role") },
        { "missing nav", std::nullopt, QStringLiteral("From the NCX") },
        { "empty nav", QStringLiteral(R"(<nav epub:type="toc"><ol></ol></nav>)"), QStringLiteral("From the NCX") },
        { "no toc nav", QStringLiteral(R"(<nav epub:type="landmarks"><ol><li><a href="a.xhtml">L</a></li></ol></nav>)"),
            QStringLiteral("From the NCX") },
    };
    // Each case gets its own folder; the same NCX is written every time, and the nav only when the
    // case has one.
    for (const Case& c : cases) {
        const QString book = dir.filePath(QString::fromUtf8(c.name));
        writeBook(book, package(manifest, QStringLiteral(R"(<itemref idref="a"/>)")));
        writeFile(book + QStringLiteral("/OEBPS/toc.ncx"), ncx);
        if (c.nav)
            writeFile(book + QStringLiteral("/OEBPS/nav.xhtml"), navDocument(*c.nav));
        const std::optional<ChapterTable> table = readChapterTable(book);
        ASSERT_TRUE(table) << c.name;
        // A nav with a toc, marked by epub:type or by role doc-toc, wins. A missing nav, an empty
        // list or a nav of another type leaves the NCX in use.
        EXPECT_EQ(chapterFor(*table, u"epubcfi(/6/2!/4)"), c.chapter) << c.name;
    }
}

TEST(ChapterTable, resolveChapterPrefersThePackageAndFallsBackToApplesText)
{
    ChapterTable table;
    table.spine = { { QStringLiteral("front"), QStringLiteral("front.xhtml") },
        { QStringLiteral("one"), QStringLiteral("one.xhtml") } };
    table.toc = { { QStringLiteral("One"), QStringLiteral("one.xhtml") } };
    // assignChapters works out each spine item's chapter from spine and toc, so it runs again on
    // the copy after the copy's toc is cleared.
    assignChapters(table);
    ChapterTable withoutToc = table;
    withoutToc.toc.clear();
    assignChapters(withoutToc);

    // Surrounding spaces are trimmed from the fallback text.
    const std::optional<QString> apple = QStringLiteral("  Apple's chapter ");
    const std::optional<QString> front = QStringLiteral("epubcfi(/6/2!/4)");
    const std::optional<QString> one = QStringLiteral("epubcfi(/6/4!/4)");
    const std::optional<QString> elsewhere = QStringLiteral("epubcfi(/6/30!/4)");
    const std::optional<QString> none;
    struct Case {
        const char* name;
        const ChapterTable* table;
        std::optional<QString> location;
        std::optional<QString> futureproofing5;
        std::optional<QString> chapter;
    } cases[] = {
        { "placed", &table, one, apple, QStringLiteral("One") },
        { "placed before any chapter", &table, front, apple, std::nullopt },
        { "not placed", &table, elsewhere, apple, QStringLiteral("Apple's chapter") },
        { "no location", &table, none, apple, QStringLiteral("Apple's chapter") },
        { "numeric location", &table, QStringLiteral("12.5"), apple, QStringLiteral("Apple's chapter") },
        { "no table of contents", &withoutToc, one, apple, QStringLiteral("Apple's chapter") },
        { "no package", nullptr, one, apple, QStringLiteral("Apple's chapter") },
        { "no package, blank text", nullptr, one, QStringLiteral(" \n "), std::nullopt },
        { "nothing at all", nullptr, none, none, std::nullopt },
    };
    // A location the package places decides alone, even when it falls before the first chapter and
    // the answer is none. The fallback text is used when the location is missing, numeric or
    // beyond the spine, when the table has no toc, or when there is no table. Blank fallback text
    // gives none.
    for (const Case& c : cases)
        EXPECT_EQ(resolveChapter(c.table, c.location, c.futureproofing5), c.chapter) << c.name;
}

TEST(ChapterTable, missingAndEscapingFilesGiveNoTableOrNoContents)
{
    QTemporaryDir dir;
    const auto folder = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    const QByteArray navPackage = package(QStringLiteral(R"(
        <item id="nav" href="%1" properties="nav" media-type="application/xhtml+xml"/>
        <item id="a" href="a.xhtml" media-type="application/xhtml+xml"/>)"),
        QStringLiteral(R"(<itemref idref="a"/>)"));
    const QByteArray outsideNav
        = navDocument(QStringLiteral(R"(<nav epub:type="toc"><ol><li><a href="a.xhtml">Out</a></li></ol></nav>)"));

    // No folder, a plain file, a container naming a missing package, and a package path leading
    // out of the book all give no table, even though x.opf exists next to the book.
    EXPECT_FALSE(readChapterTable(folder("missing")));
    writeFile(folder("file.epub"), "PK\x03\x04");
    EXPECT_FALSE(readChapterTable(folder("file.epub")));
    writeFile(folder("no-package/META-INF/container.xml"), test::containerDocument(QStringLiteral("content.opf")));
    EXPECT_FALSE(readChapterTable(folder("no-package")));
    writeFile(folder("escaping-package/META-INF/container.xml"), test::containerDocument(QStringLiteral("../x.opf")));
    writeFile(folder("x.opf"), navPackage);
    EXPECT_FALSE(readChapterTable(folder("escaping-package")));

    // A package whose table of contents is missing or lies outside the book: no contents.
    const auto expectNoContents = [&](const char* name, const QString& navHref) {
        writeBook(folder(name), QString::fromUtf8(navPackage).arg(navHref).toUtf8());
        const std::optional<ChapterTable> table = readChapterTable(folder(name));
        ASSERT_TRUE(table) << name;
        EXPECT_EQ(table->spine.size(), 1) << name;
        EXPECT_TRUE(table->toc.isEmpty()) << name;
    };
    writeFile(dir.filePath(QStringLiteral("outside.xhtml")), outsideNav);
    expectNoContents("nav-missing", QStringLiteral("nav.xhtml"));
    // From OEBPS, ../../outside.xhtml reaches the temporary folder outside the book, and the
    // root-relative /../ does the same from the book folder; both are refused.
    expectNoContents("nav-escaping", QStringLiteral("../../outside.xhtml"));
    expectNoContents("nav-absolute", QStringLiteral("/../outside.xhtml"));
    writeBook(folder("nav-link"), QString::fromUtf8(navPackage).arg(QStringLiteral("nav.xhtml")).toUtf8());
    // A symbolic link at the nav's path that points outside the book gives no contents, although
    // its target is a valid nav.
    ASSERT_EQ(::symlink(qPrintable(dir.filePath(QStringLiteral("outside.xhtml"))),
                  qPrintable(folder("nav-link") + QStringLiteral("/OEBPS/nav.xhtml"))),
        0);
    const std::optional<ChapterTable> linked = readChapterTable(folder("nav-link"));
    ASSERT_TRUE(linked);
    EXPECT_TRUE(linked->toc.isEmpty());
    // A folder where the nav file should be is handled like a missing nav.
    QDir().mkpath(folder("nav-folder") + QStringLiteral("/OEBPS/nav.xhtml"));
    expectNoContents("nav-folder", QStringLiteral("nav.xhtml"));
}

TEST(ChapterTable, fifosNeverBlockTheRead)
{
    // Each FIFO sits where a document is expected; nothing ever writes to it.
    expectFinishesInChildProcess([] {
        QTemporaryDir dir;
        // Makes the parent folders and a FIFO; if that fails the child exits with 3, so the parent
        // sees a distinct code for each step.
        const auto fifo = [](const QString& path) {
            QDir().mkpath(QFileInfo(path).absolutePath());
            if (::mkfifo(qPrintable(path), 0600) != 0)
                std::_Exit(3);
        };
        const QString container = dir.filePath(QStringLiteral("container/META-INF/container.xml"));
        fifo(container);
        // With the container as a FIFO, neither the chapter table nor the package metadata reader
        // may wait on it, and both must give nothing.
        if (readChapterTable(dir.filePath(QStringLiteral("container")))
            || readEPUBMetadata(dir.filePath(QStringLiteral("container"))))
            std::_Exit(4);

        const QString opf = dir.filePath(QStringLiteral("opf"));
        writeFile(
            opf + QStringLiteral("/META-INF/container.xml"), test::containerDocument(QStringLiteral("content.opf")));
        // This time the package document itself is the FIFO.
        fifo(opf + QStringLiteral("/content.opf"));
        if (readChapterTable(opf) || readEPUBMetadata(opf))
            std::_Exit(5);

        const QString nav = dir.filePath(QStringLiteral("nav"));
        writeBook(nav,
            package(
                QStringLiteral(R"(<item id="nav" href="nav.xhtml" properties="nav"/><item id="a" href="a.xhtml"/>)"),
                QStringLiteral(R"(<itemref idref="a"/>)")));
        fifo(nav + QStringLiteral("/OEBPS/nav.xhtml"));
        // With the nav as a FIFO, the table is still built from the package, with empty contents.
        const std::optional<ChapterTable> table = readChapterTable(nav);
        if (!table || !table->toc.isEmpty())
            std::_Exit(6);
    });
}

TEST(ChapterTable, hostileContentsEndQuicklyAndKeepWhatCameFirst)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("book"));
    QString manifest;
    QString spine;
    // 20000 manifest and spine items, so the largest spine step is /6/40000.
    for (int i = 0; i < 20000; ++i) {
        manifest += QStringLiteral(R"(<item id="c%1" href="c%1.xhtml"/>)").arg(i);
        spine += QStringLiteral(R"(<itemref idref="c%1"/>)").arg(i);
    }
    writeBook(book,
        package(manifest + QStringLiteral(R"(<item id="nav" href="nav.xhtml" properties="nav"/>
                                            <item id="ncx" href="toc.ncx" media-type="application/x-dtbncx+xml"/>)"),
            spine));
    const QString navFile = book + QStringLiteral("/OEBPS/nav.xhtml");
    const QString ncxFile = book + QStringLiteral("/OEBPS/toc.ncx");

    // A large but real table: every entry counts.
    QString entries;
    for (int i = 0; i < 20000; ++i)
        entries += QStringLiteral(R"(<li><a href="c%1.xhtml">Chapter %1</a></li>)").arg(i);
    writeFile(navFile, navDocument(QStringLiteral(R"(<nav epub:type="toc"><ol>%1</ol></nav>)").arg(entries)));
    std::optional<ChapterTable> table = readChapterTable(book);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->toc.size(), 20000);
    // /6/40000 is spine item 19999, whose entry is the last one in the table.
    EXPECT_EQ(chapterFor(*table, u"epubcfi(/6/40000!/4)"), QStringLiteral("Chapter 19999"));

    // A nav beyond the size limit is not read; the NCX stands in.
    QByteArray huge = navDocument(QStringLiteral(R"(<nav epub:type="toc"><ol><li><a href="c0.xhtml">Huge</a></li>)"));
    // Chops the document at </body>, so the padding lands inside the open list and the closing
    // tags follow it.
    huge.chop(huge.size() - huge.indexOf("</body>"));
    // Over 17 MiB of spaces push the nav past the read limit, so its single entry is never seen.
    huge += QByteArray(17 * 1024 * 1024, ' ') + "</ol></nav></body></html>";
    writeFile(navFile, huge);
    writeFile(ncxFile, ncxDocument(navPoint(QStringLiteral("From the NCX"), QStringLiteral("c0.xhtml"))));
    table = readChapterTable(book);
    ASSERT_TRUE(table);
    EXPECT_EQ(table->toc, (QList<TocEntry> { { QStringLiteral("From the NCX"), QStringLiteral("OEBPS/c0.xhtml") } }));

    // Deep nesting, and an entity XML does not know (HTML's &nbsp;) that breaks the document: the
    // entries before the break stay, link texts are cut to a caption's length (500).
    QByteArray broken = R"(<html><body><nav epub:type="toc"><ol><li><a href="c1.xhtml">)" + QByteArray(499, 'x')
        + QByteArray("😀").repeated(2000) + "</a></li>";
    // 100000 nested list levels wrap the following links, and the deep link is still taken.
    for (int i = 0; i < 100000; ++i)
        broken += "<ol><li>";
    // The unknown &nbsp; entity ends parsing at the second link, so "A B" and "Never" are never
    // reached.
    broken += R"(<a href="c2.xhtml">Deep</a><a href="c3.xhtml">A&nbsp;B</a><a href="c4.xhtml">Never</a>)";
    writeFile(navFile, broken);
    writeFile(ncxFile, ncxDocument(QString())); // no stand-in
    table = readChapterTable(book);
    ASSERT_TRUE(table);
    ASSERT_EQ(table->toc.size(), 2);
    // The kept title is 500 units: 499 letters and the ellipsis.
    EXPECT_EQ(table->toc[0].title, QString(499, u'x') + u'…'); // never half an emoji
    EXPECT_EQ(table->toc[1], (TocEntry { QStringLiteral("Deep"), QStringLiteral("OEBPS/c2.xhtml") }));
}

TEST(ChapterTableCache, readsEachBookOnceAcrossThreads)
{
    QTemporaryDir dir;
    const QString navBody
        = QStringLiteral(R"(<nav epub:type="toc"><ol><li><a href="a.xhtml">Only</a></li></ol></nav>)");
    QStringList folders;
    for (int i = 0; i < 40; ++i) {
        const QString book = dir.filePath(QStringLiteral("book%1").arg(i));
        writeBook(book,
            package(
                QStringLiteral(R"(<item id="nav" href="nav.xhtml" properties="nav"/><item id="a" href="a.xhtml"/>)"),
                QStringLiteral(R"(<itemref idref="a"/>)")));
        writeFile(book + QStringLiteral("/OEBPS/nav.xhtml"), navDocument(navBody));
        folders << book;
    }

    ChapterTableCache cache;
    constexpr int threadCount = 8;
    // Each thread records the pointer it got for every book, so equal pointers across threads show
    // one read per book.
    std::vector<std::vector<const ChapterTable*>> seen(threadCount);
    std::vector<std::thread> threads;
    for (int t = 0; t < threadCount; ++t) {
        // All eight threads walk the same 40 books in the same order, so they race on every first
        // lookup.
        threads.emplace_back([&, t] {
            for (int i = 0; i < folders.size(); ++i)
                seen[t].push_back(cache.tableFor(QStringLiteral("ASSET%1").arg(i), folders[i]).get());
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // One entry per book, however many threads asked for it.
    EXPECT_EQ(cache.size(), folders.size());
    for (int i = 0; i < folders.size(); ++i) {
        ASSERT_NE(seen[0][i], nullptr);
        EXPECT_EQ(chapterFor(*seen[0][i], u"/6/2"), QStringLiteral("Only"));
        for (int t = 1; t < threadCount; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]) << "book " << i << " was read twice";
    }

    // A book without a folder or package has no table; a moved book is read again.
    EXPECT_EQ(cache.tableFor(QStringLiteral("PDF"), std::nullopt), nullptr);
    // A folder that does not exist gives no table.
    EXPECT_EQ(cache.tableFor(QStringLiteral("GONE"), dir.filePath(QStringLiteral("nowhere"))), nullptr);
    const auto before = cache.tableFor(QStringLiteral("ASSET0"), folders[0]);
    // Asking again with the same folder returns the stored table.
    EXPECT_EQ(cache.tableFor(QStringLiteral("ASSET0"), folders[0]), before);
    // The same asset id with another folder gives a freshly read table rather than the stored one.
    const auto moved = cache.tableFor(QStringLiteral("ASSET0"), folders[1]);
    ASSERT_NE(moved, nullptr);
    EXPECT_NE(moved, before);
    // clear empties the cache.
    cache.clear();
    EXPECT_EQ(cache.size(), 0);
}
