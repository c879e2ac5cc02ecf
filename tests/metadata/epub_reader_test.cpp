/*
 * Tests cover the EPUB metadata reader at three levels: the ISBN and rootfile-path string helpers,
 * parsePackageDocument on in-memory package XML, and readEPUBMetadata on unpacked book folders
 * built in temporary directories. The parse helper wraps bare metadata elements in a full package
 * document from the test support, so each case lists only the elements it needs. Folder cases lay
 * out files with writeEpubFolder and writeFile and expect a result only when a readable container
 * points to a package inside the book folder. Hostile inputs are bounded in time: the parser cases
 * by an elapsed timer, the FIFO cases by a child process with a time limit.
 */
#include "metadata/epub_reader.h"

#include "support/child_process.h"
#include "support/epub_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace pagelark;
using test::packageDocument;
using test::writeEpubFolder;
using test::writeFile;

namespace {

// Returns whatever parsePackageDocument extracts once packageDocument has wrapped the given
// elements in a package.
BookMetadata parse(const QString& metadataElements)
{
    return parsePackageDocument(packageDocument(metadataElements));
}

} // namespace

TEST(EpubReader, isbnRoutinesCountUnicodeNumericCharacters)
{
    struct Case {
        QString text;
        std::optional<QString> normalized;
    };
    // A nullopt expectation means normalizeISBN rejects the text. Otherwise the expected value
    // shows the "urn:isbn:" prefix dropped in either case, separators and surrounding whitespace
    // removed, and a lowercase x kept, so "  urn:isbn:1-2345-6789-x\n" gives "123456789x". The
    // last entries show that non-ASCII numeric characters, including ½, count like ASCII digits
    // and are returned unchanged.
    const Case cases[] = {
        { QStringLiteral("978-0-306-40615-7"), QStringLiteral("9780306406157") },
        { QStringLiteral("  urn:isbn:1-2345-6789-x\n"), QStringLiteral("123456789x") },
        { QStringLiteral("URN:ISBN:979 1234 567890"), QStringLiteral("9791234567890") },
        { QStringLiteral("ISBN 9780306406157"), std::nullopt }, // no colon: the letters stay
        { QStringLiteral("9770306406157"), std::nullopt }, // 13 digits need 978/979
        { QStringLiteral("12345678X9"), std::nullopt }, // X only last
        { QStringLiteral("123456789"), std::nullopt },
        { QStringLiteral("urn:uuid:0f0e6a2c-8d5e-4b43-9b1e-6a2c8d5e4b43"), std::nullopt },
        // Arabic-Indic and full-width digits are numeric.
        { QString::fromUtf8("١٢٣٤٥٦٧٨٩٠"), QString::fromUtf8("١٢٣٤٥٦٧٨٩٠") },
        { QString::fromUtf8("978１２３４５６７８９０"), QString::fromUtf8("978１２３４５６７８９０") },
        // Ten characters outside the BMP (twenty UTF-16 units) still count as ten.
        { QString::fromUtf8("𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖𝟗X"), QString::fromUtf8("𝟏𝟐𝟑𝟒𝟓𝟔𝟕𝟖𝟗X") },
        { QString::fromUtf8("12345678½X"), QString::fromUtf8("12345678½X") },
    };
    // Every accepted value must also pass isPlausibleISBN, which ties the two routines to the same
    // rules.
    for (const Case& c : cases) {
        EXPECT_EQ(normalizeISBN(c.text), c.normalized) << c.text.toStdString();
        if (c.normalized) {
            EXPECT_TRUE(isPlausibleISBN(*c.normalized)) << c.text.toStdString();
        }
    }
    // isPlausibleISBN does not trim, so a trailing space fails, and an empty string fails too.
    EXPECT_FALSE(isPlausibleISBN(QStringLiteral("9780306406157 ")));
    EXPECT_FALSE(isPlausibleISBN(QString()));
}

TEST(EpubReader, rootfilePathIsAPlainTextSearch)
{
    // Only a double-quoted full-path with no spaces around "=" is found, and the first occurrence
    // wins; an empty value or a missing closing quote gives nothing.
    EXPECT_EQ(rootfilePath(QStringLiteral(R"(<rootfile full-path="OEBPS/content.opf" full-path="x"/>)")),
        QStringLiteral("OEBPS/content.opf"));
    EXPECT_FALSE(rootfilePath(QStringLiteral("<rootfile full-path='content.opf'/>")));
    EXPECT_FALSE(rootfilePath(QStringLiteral(R"(<rootfile full-path = "content.opf"/>)")));
    EXPECT_FALSE(rootfilePath(QStringLiteral(R"(<rootfile full-path=""/>)")));
    EXPECT_FALSE(rootfilePath(QStringLiteral(R"(<rootfile full-path="content.opf)")));
}

TEST(EpubReader, identifiersAndDatesFollowTheirRules)
{
    // The bare "ISBN 9780306406157" is rejected, so the ISBN-scheme identifier is the first one
    // accepted and the later urn:isbn one is ignored. The modification date and "1066" are passed
    // over, and the first date kept is "1999", not "2005".
    const BookMetadata m = parse(QStringLiteral(R"(
    <dc:identifier opf:scheme="uuid">urn:uuid:0f0e6a2c-8d5e-4b43-9b1e-6a2c8d5e4b43</dc:identifier>
    <dc:identifier>ISBN 9780306406157</dc:identifier>
    <dc:identifier opf:scheme="ISBN">978-0-306-40615-7</dc:identifier>
    <dc:identifier>urn:isbn:1-2345-6789-x</dc:identifier>
    <dc:date opf:event="modification">2020-01-01</dc:date>
    <dc:date>1066</dc:date>
    <dc:date>1999</dc:date>
    <dc:date>2005</dc:date>)"));
    EXPECT_EQ(m.isbn, QStringLiteral("9780306406157"));
    EXPECT_EQ(m.publishedDate, QStringLiteral("1999"));

    EXPECT_EQ(parse(QStringLiteral("<dc:identifier>urn:isbn:1-2345-6789-x</dc:identifier>")).isbn,
        QStringLiteral("123456789x"));
    EXPECT_EQ(parse(QStringLiteral("<dc:date>2019-05</dc:date>")).publishedDate, QStringLiteral("2019-05"));
    EXPECT_EQ(parse(QStringLiteral("<dc:date>+1999</dc:date>")).publishedDate, std::nullopt); // reads "+199"
    // A date is rejected unless it starts with four digits, so "May 2019" and "199" give nothing.
    EXPECT_FALSE(parse(QStringLiteral("<dc:date>May 2019</dc:date>")).publishedDate);
    EXPECT_FALSE(parse(QStringLiteral("<dc:date>199</dc:date>")).publishedDate);
}

TEST(EpubReader, collectsTextOnlyInsideMetadataWithEntitiesAndCdata)
{
    // The publisher outside metadata and the description after it must be ignored. Inside
    // metadata, entities and character references are decoded and surrounding whitespace is
    // trimmed. CDATA markup is kept as text, repeated subjects collapse in first-seen order, only
    // the first language is kept, and the title is not collected.
    const QByteArray document = R"(<?xml version="1.0"?>
<package xmlns:dc="http://purl.org/dc/elements/1.1/">
  <dc:publisher>Outside</dc:publisher>
  <metadata>
    <dc:publisher>  Smith &amp; Sons &#8212; &lt;Ltd&gt;
    </dc:publisher>
    <dc:description><![CDATA[<p>A <b>bold</b> tale</p>]]></dc:description>
    <dc:subject>Sea</dc:subject>
    <dc:subject>Whales</dc:subject>
    <dc:subject>Sea</dc:subject>
    <dc:language>en</dc:language>
    <dc:language>fr</dc:language>
    <dc:title>Ignored</dc:title>
  </metadata>
  <dc:description>After metadata</dc:description>
</package>)";
    const BookMetadata m = parsePackageDocument(document);
    EXPECT_EQ(m.publisher, QString::fromUtf8("Smith & Sons — <Ltd>"));
    EXPECT_EQ(m.bookDescription, QStringLiteral("<p>A <b>bold</b> tale</p>"));
    EXPECT_EQ(m.subjects, (QStringList { QStringLiteral("Sea"), QStringLiteral("Whales") }));
    EXPECT_EQ(m.language, QStringLiteral("en"));
    EXPECT_TRUE(m.sources.isEmpty());
}

TEST(EpubReader, nestedChildTextBelongsToTheInnermostElement)
{
    // Text split by a child element goes to neither the outer element nor the description.
    const BookMetadata m = parse(QStringLiteral("<dc:description>Outer <span>inner</span> tail</dc:description>"));
    EXPECT_FALSE(m.bookDescription);
}

TEST(EpubReader, brokenDocumentKeepsWhatCameBefore)
{
    // The subject's end tag does not match, so the parse fails there. Values completed before the
    // error survive, while the broken subject and everything after it are lost.
    const QByteArray document = R"(<package><metadata xmlns:dc="x">
      <dc:publisher>Kept</dc:publisher>
      <dc:date>2001</dc:date>
      <dc:subject>Broken</dc:subj>
      <dc:description>Lost</dc:description>)";
    const BookMetadata m = parsePackageDocument(document);
    EXPECT_EQ(m.publisher, QStringLiteral("Kept"));
    EXPECT_EQ(m.publishedDate, QStringLiteral("2001"));
    EXPECT_TRUE(m.subjects.isEmpty());
    EXPECT_FALSE(m.bookDescription);
}

TEST(EpubReader, hostileDocumentsEndQuickly)
{
    QElapsedTimer timer;
    // One timer spans all four hostile cases, so the final check bounds their total time.
    timer.start();

    // Exponential entity expansion stops at the parser's expansion limit.
    QByteArray laughs = R"(<?xml version="1.0"?><!DOCTYPE package [<!ENTITY l0 "lol">)";
    // Each of the eleven levels repeats the previous one ten times, so &l11; would expand to 10^11
    // copies of "lol". The publisher read before the expansion must still survive.
    for (int i = 1; i < 12; ++i)
        laughs += QStringLiteral(R"(<!ENTITY l%1 "&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;">)")
                      .arg(i)
                      .arg(i - 1)
                      .toUtf8();
    laughs
        += R"(]><package><metadata><dc:publisher>P</dc:publisher><dc:description>&l11;</dc:description></metadata></package>)";
    const BookMetadata fromLaughs = parsePackageDocument(laughs);
    EXPECT_EQ(fromLaughs.publisher, QStringLiteral("P"));
    EXPECT_FALSE(fromLaughs.bookDescription);

    // External entities are never fetched.
    const BookMetadata external = parsePackageDocument(QByteArray(
        R"(<?xml version="1.0"?><!DOCTYPE p [<!ENTITY x SYSTEM "file:///etc/passwd">]><p><metadata><dc:description>&x;</dc:description></metadata></p>)"));
    // Passes if there is no description, or if the description carries no text taken from the
    // referenced file.
    EXPECT_FALSE(external.bookDescription && external.bookDescription->contains(QStringLiteral("root")));

    // Deep nesting.
    QByteArray deep = "<package><metadata><dc:publisher>Deep</dc:publisher>";
    // 200,000 nested unknown elements must not stop the parse, because the date after them must
    // still be read.
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    deep += "x";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    deep += "<dc:date>2003</dc:date></metadata></package>";
    const BookMetadata fromDeep = parsePackageDocument(deep);
    EXPECT_EQ(fromDeep.publisher, QStringLiteral("Deep"));
    EXPECT_EQ(fromDeep.publishedDate, QStringLiteral("2003"));

    // An element text beyond the limit is dropped; the rest survives.
    QByteArray huge = "<package><metadata><dc:description>";
    // Ten characters past maximumTextLength, so only that description is dropped and the later
    // publisher is kept.
    huge += QByteArray(OPFParserDelegate::maximumTextLength + 10, 'w');
    huge += "</dc:description><dc:publisher>After</dc:publisher></metadata></package>";
    const BookMetadata fromHuge = parsePackageDocument(huge);
    EXPECT_FALSE(fromHuge.bookDescription);
    EXPECT_EQ(fromHuge.publisher, QStringLiteral("After"));

    EXPECT_LT(timer.elapsed(), 60000); // generous: only guards against a hang
}

// A package listing 200,000 subjects once took 54 s and kept every one of them.
TEST(EpubReader, subjectsAreDistinctAndBounded)
{
    // An over-long subject is cut to maximumSubjectLength - 1 characters plus U+2026, so its
    // length is exactly maximumSubjectLength.
    const QString longSubject(maximumSubjectLength + 100, u'L');
    QString elements = QStringLiteral("<dc:subject>Sea</dc:subject><dc:subject>%1</dc:subject>").arg(longSubject);
    // Each appended element is at most 31 characters, so 40 per element is enough to avoid
    // repeated reallocation.
    elements.reserve(200000 * 40);
    // Odd i adds a duplicate "Sea" and even i adds a new number. After "Sea" and the long subject,
    // the slots fill with "0", "2", "4" and so on until maximumSubjects is reached. With a cap of
    // 5, for example, slots 2–4 would hold 0, 2 and 4, which is 2 * (5 - 3) for the last one.
    for (int i = 0; i < 200000; ++i)
        elements
            += QStringLiteral("<dc:subject>%1</dc:subject>").arg(i % 2 ? QStringLiteral("Sea") : QString::number(i));
    const BookMetadata m = parsePackageDocument(packageDocument(elements));

    ASSERT_EQ(m.subjects.size(), maximumSubjects);
    EXPECT_EQ(m.subjects[0], QStringLiteral("Sea"));
    EXPECT_EQ(m.subjects[1], longSubject.left(maximumSubjectLength - 1) + QChar(0x2026));
    EXPECT_EQ(m.subjects[2], QStringLiteral("0"));
    EXPECT_EQ(m.subjects.last(), QString::number(2 * (maximumSubjects - 3)));
}

TEST(EpubReader, readsAnUnpackedFolder)
{
    QTemporaryDir dir;
    const QString book = dir.filePath(QStringLiteral("Moby Dick.epub"));
    // The ".epub" name is a directory here, not an archive. The full date is expected exactly as
    // written.
    writeEpubFolder(book, packageDocument(QStringLiteral(R"(
      <dc:identifier opf:scheme="ISBN">978-0-306-40615-7</dc:identifier>
      <dc:publisher>Harper</dc:publisher>
      <dc:date>1851-10-18</dc:date>
      <dc:language>en</dc:language>)")));
    const std::optional<BookMetadata> m = readEPUBMetadata(book);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->isbn, QStringLiteral("9780306406157"));
    EXPECT_EQ(m->publisher, QStringLiteral("Harper"));
    EXPECT_EQ(m->publishedDate, QStringLiteral("1851-10-18"));
    EXPECT_EQ(m->language, QStringLiteral("en"));
    // Reading a book fills neither sources nor fetchDate.
    EXPECT_TRUE(m->sources.isEmpty());
    EXPECT_FALSE(m->fetchDate);

    // The package may sit at the top of the folder.
    const QString flat = dir.filePath(QStringLiteral("flat"));
    // The third argument places the package at the top of the folder instead of its default
    // location.
    writeEpubFolder(
        flat, packageDocument(QStringLiteral("<dc:publisher>Flat</dc:publisher>")), QStringLiteral("content.opf"));
    ASSERT_TRUE(readEPUBMetadata(flat));
    EXPECT_EQ(readEPUBMetadata(flat)->publisher, QStringLiteral("Flat"));
}

TEST(EpubReader, anythingButAUsableFolderGivesNoResult)
{
    QTemporaryDir dir;
    const QString useful = packageDocument(QStringLiteral("<dc:publisher>P</dc:publisher>"));
    const auto folder = [&dir](const char* name) { return dir.filePath(QString::fromLatin1(name)); };

    EXPECT_FALSE(readEPUBMetadata(folder("missing")));

    // A zip signature at the start makes this a packed file rather than a folder, so it gives
    // nothing.
    static const char zipHeader[] = "PK\x03\x04mimetypeapplication/epub+zip";
    writeFile(folder("zipped.epub"), QByteArray(zipHeader, sizeof zipHeader - 1));
    EXPECT_FALSE(readEPUBMetadata(folder("zipped.epub")));

    writeFile(folder("no-container/OEBPS/content.opf"), useful.toUtf8());
    // Without META-INF/container.xml the package is never located, even though it exists.
    EXPECT_FALSE(readEPUBMetadata(folder("no-container")));

    writeFile(folder("single-quotes/META-INF/container.xml"), "<rootfile full-path='content.opf'/>");
    writeFile(folder("single-quotes/content.opf"), useful.toUtf8());
    EXPECT_FALSE(readEPUBMetadata(folder("single-quotes")));

    // The byte 0xE9 is not valid UTF-8, so the container is rejected even though its rootfile is
    // well-formed.
    writeFile(folder("latin1/META-INF/container.xml"), "<!-- caf\xe9 --><rootfile full-path=\"content.opf\"/>");
    writeFile(folder("latin1/content.opf"), useful.toUtf8());
    EXPECT_FALSE(readEPUBMetadata(folder("latin1")));

    writeFile(folder("no-package/META-INF/container.xml"), test::containerDocument(QStringLiteral("content.opf")));
    // The container points to a package that does not exist.
    EXPECT_FALSE(readEPUBMetadata(folder("no-package")));

    // Language alone does not count as enough metadata for a result.
    writeEpubFolder(folder("language-only"), packageDocument(QStringLiteral("<dc:language>en</dc:language>")));
    EXPECT_FALSE(readEPUBMetadata(folder("language-only")));

    static const char garbage[] = "\x00\x01\x02 garbage";
    writeEpubFolder(folder("not-xml"), QByteArray(garbage, sizeof garbage - 1));
    EXPECT_FALSE(readEPUBMetadata(folder("not-xml")));
}

TEST(EpubReader, packagePathsThatLeaveTheBookFolderGiveNoResult)
{
    QTemporaryDir dir;
    const QByteArray useful = packageDocument(QStringLiteral("<dc:publisher>Outside</dc:publisher>"));
    writeFile(dir.filePath(QStringLiteral("outside.opf")), useful);
    const QString book = dir.filePath(QStringLiteral("book.epub"));

    // These cover a relative escape, an escape through an inner directory, and an absolute path to
    // a file that exists outside the book.
    const QString escaping[] = {
        QStringLiteral("../outside.opf"), QStringLiteral("OEBPS/../../outside.opf"),
        dir.filePath(QStringLiteral("outside.opf")), // absolute
    };
    for (const QString& path : escaping) {
        // The same container is overwritten for each path, so each check sees only that path.
        writeFile(book + QStringLiteral("/META-INF/container.xml"), test::containerDocument(path));
        EXPECT_FALSE(readEPUBMetadata(book)) << path.toStdString();
    }

    // A ".." that stays inside the folder is fine.
    QDir().mkpath(book + QStringLiteral("/OEBPS"));
    writeEpubFolder(book, useful, QStringLiteral("OEBPS/../content.opf"));
    EXPECT_TRUE(readEPUBMetadata(book));
}

TEST(EpubReader, aFifoInPlaceOfAFileGivesNoResultInsteadOfWaiting)
{
    // Opening a FIFO for reading waits for a writer forever: each case runs in a child that is
    // killed if it hangs.
    QTemporaryDir dir;
    const QByteArray useful = packageDocument(QStringLiteral("<dc:publisher>P</dc:publisher>"));
    const QString fifo = dir.filePath(QStringLiteral("a.fifo"));
    // mkfifo returns 0 on success; this FIFO is the target for the link case.
    ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    struct Case {
        const char* book;
        const char* replaced; // this file of the book is a FIFO, or a link to one
        bool link;
    };
    const Case cases[] = {
        { "container.epub", "META-INF/container.xml", false },
        { "linked-container.epub", "META-INF/container.xml", true },
        { "package.epub", "OEBPS/content.opf", false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.book);
        const QString book = dir.filePath(QString::fromUtf8(c.book));
        writeEpubFolder(book, useful);
        // Confirms the book reads before the file is swapped, so any later failure comes from the
        // FIFO.
        ASSERT_TRUE(readEPUBMetadata(book)); // usable before the file is replaced
        const QString replaced = book + u'/' + QString::fromUtf8(c.replaced);
        QFile::remove(replaced);
        // The link case replaces the file with a symbolic link to the shared FIFO; the other cases
        // create a FIFO in its place.
        ASSERT_TRUE(c.link ? QFile::link(fifo, replaced) : mkfifo(QFile::encodeName(replaced).constData(), 0644) == 0);
        // The child exits with 0 when there is no metadata and 1 when there is. A child that hangs
        // past the 10000 limit yields neither, so the check fails.
        EXPECT_EQ(test::exitCodeInChild([&] { return readEPUBMetadata(book) ? 1 : 0; }, 10000), 0)
            << "no outcome: the child hung";
    }
}
