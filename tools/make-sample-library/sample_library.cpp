/*
 * Builds Apple Books-shaped sample libraries, either a curated demo read from the embedded
 * demo_library.json or a large seeded random one. Both paths first clear or create the output
 * folder with prepareOutputFolder, then add book and annotation rows to one AppleBooksFixture,
 * optionally write EPUB package folders under Books through writeEpubPackage, and write the
 * databases with a single fixture.write() at the end. Dates are stored as seconds counted from
 * appleEpoch. Demo annotations get name-based UUIDs so reruns match. Generated rows draw every
 * value from one mt19937_64 stream, so identical options and call order give identical output.
 */
#include "sample_library.h"

#include "apple_books_fixture_writer.h"
#include "epub_package.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <random>

namespace pagelark::sample {

using fixture::AppleBooksFixture;
using fixture::FixtureAnnotation;
using fixture::FixtureBook;

namespace {

// Seconds from the Unix epoch to the zero point of the stored dates: a moment exactly 978307200 s
// after the Unix epoch becomes 0.0, and earlier moments are negative.
constexpr qint64 appleEpoch = 978307200;

double appleSeconds(const QDateTime& date)
{
    // Works from milliseconds, so fractions of a second survive as the fractional part.
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(appleEpoch);
}

double daysAgo(const QDateTime& now, double days)
{
    // Fractional days are allowed: daysAgo(now, 2.2) is 2.2 × 86400 = 190080 seconds before now.
    return appleSeconds(now) - days * 86400.0;
}

// A missing, null or differently typed JSON value becomes nullopt, so the fixture gets no value
// for that column.
std::optional<QString> optionalString(const QJsonValue& value)
{
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<qint64> optionalInteger(const QJsonValue& value)
{
    // JSON numbers are doubles and are truncated toward zero here, so 12.9 becomes 12.
    return value.isDouble() ? std::optional<qint64>(qint64(value.toDouble())) : std::nullopt;
}

std::optional<double> optionalDouble(const QJsonValue& value)
{
    return value.isDouble() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// Stable per row, so a regenerated demo keeps its copied marks and backup keys.
QString stableUuid(const QString& name)
{
    static const QUuid space(QStringLiteral("{6f1c2a52-93d4-4a8e-b1c7-2f0d5e3a9b44}"));
    // A version 5 UUID is name-based, so the same name in this fixed namespace always yields the
    // same uppercase, brace-less string.
    return QUuid::createUuidV5(space, name).toString(QUuid::WithoutBraces).toUpper();
}

QString slug(const QString& title)
{
    // Any run of characters outside a-z and 0-9 becomes one hyphen, including non-ASCII letters:
    // "Grüße" becomes "gr-e", and "The Art of War!" becomes "the-art-of-war-" before the trailing
    // hyphen is chopped.
    QString result = title.toLower();
    result.replace(QRegularExpression(QStringLiteral("[^a-z0-9]+")), QStringLiteral("-"));
    result = result.mid(result.startsWith(u'-') ? 1 : 0);
    if (result.endsWith(u'-'))
        result.chop(1);
    // A title with no ASCII letters or digits falls back to "book".
    return result.isEmpty() ? QStringLiteral("book") : result;
}

// Declared ahead because tocNodes and tocNode call each other to build nested entries.
TocNode tocNode(const QJsonObject& entry);

// Entries as written, where {"chapters": {"from": 1, "to": 23, "spine": 2, "title": "Chapter %1",
// "names": {"7": "The Chapel"}}} stands for a numbered run ("Chapter 7. The Chapel" at spine 8).
QList<TocNode> tocNodes(const QJsonArray& entries)
{
    QList<TocNode> nodes;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        const QJsonObject run = entry.value(QStringLiteral("chapters")).toObject();
        // An entry without a "chapters" object is a single node, whose own "children" array
        // recurses back into this function.
        if (run.isEmpty()) {
            nodes.append(tocNode(entry));
            continue;
        }
        const int first = run.value(QStringLiteral("from")).toInt();
        const QJsonObject names = run.value(QStringLiteral("names")).toObject();
        // The bounds are inclusive, and a "to" below "from" adds nothing. Run nodes get no
        // fragment and no children.
        for (int number = first; number <= run.value(QStringLiteral("to")).toInt(); ++number) {
            QString title = run.value(QStringLiteral("title")).toString().arg(number);
            if (names.contains(QString::number(number)))
                title += QStringLiteral(". ") + names.value(QString::number(number)).toString();
            // Spine numbers count up from the run's "spine": with from 1 and spine 2, chapter 23
            // points at item 24.
            nodes.append({ title, run.value(QStringLiteral("spine")).toInt() + number - first });
        }
    }
    return nodes;
}

TocNode tocNode(const QJsonObject& entry)
{
    // Missing keys give an empty title, spine 0 (a heading without a link), no fragment and no
    // children.
    return { entry.value(QStringLiteral("title")).toString(), entry.value(QStringLiteral("spine")).toInt(),
        entry.value(QStringLiteral("fragment")).toString(),
        tocNodes(entry.value(QStringLiteral("children")).toArray()) };
}

// An unzipped EPUB the way Apple Books keeps it: a folder with container.xml, the package, its
// table of contents and the text.
bool writeEpubFolder(const QString& folder, const QJsonObject& book, const QJsonObject& epub, QString* error)
{
    QString metadata;
    // Empty values write no element, so absent JSON keys leave nothing in the metadata. The value
    // is escaped but the attributes go in as written: ("dc:title", "A & B") gives "    <dc:title>A
    // &amp; B</dc:title>".
    const auto element = [&](const QString& name, const QString& value, const QString& attributes = {}) {
        if (!value.isEmpty())
            metadata += QStringLiteral("    <%1%2>%3</%1>\n").arg(name, attributes, value.toHtmlEscaped());
    };
    element(QStringLiteral("dc:title"), book.value(QStringLiteral("title")).toString());
    element(QStringLiteral("dc:creator"), book.value(QStringLiteral("author")).toString(),
        QStringLiteral(" opf:role=\"aut\""));
    element(QStringLiteral("dc:identifier"), epub.value(QStringLiteral("isbn")).toString(),
        QStringLiteral(" id=\"BookId\" opf:scheme=\"ISBN\""));
    element(QStringLiteral("dc:publisher"), epub.value(QStringLiteral("publisher")).toString());
    element(QStringLiteral("dc:date"), epub.value(QStringLiteral("date")).toString());
    element(QStringLiteral("dc:description"), epub.value(QStringLiteral("description")).toString());
    // One dc:subject element per array entry. Non-string entries convert to empty strings and are
    // skipped by the lambda.
    for (const QJsonValue& subject : epub.value(QStringLiteral("subjects")).toArray())
        element(QStringLiteral("dc:subject"), subject.toString());
    element(QStringLiteral("dc:language"), epub.value(QStringLiteral("language")).toString());

    const QJsonObject toc = epub.value(QStringLiteral("toc")).toObject();
    EpubContents contents;
    // A missing, zero or negative spine count still keeps item 1, the title page.
    contents.spineItems = std::max(1, toc.value(QStringLiteral("spine")).toInt());
    // Any format other than "ncx", including none at all, writes an EPUB 3 nav document.
    contents.ncx = toc.value(QStringLiteral("format")).toString() == QLatin1String("ncx");
    contents.toc = tocNodes(toc.value(QStringLiteral("entries")).toArray());
    // writeText keeps its default of true, so demo folders also get their per-item XHTML files.
    return writeEpubPackage(folder, book.value(QStringLiteral("title")).toString(), metadata, contents, error);
}

// What years of reading leave in Apple Books' databases besides tidy rows. Each row here is
// one the reader has to handle; most of them never show.
void addAwkwardRows(AppleBooksFixture& fixture, const QJsonArray& books, const QDateTime& now)
{
    // Most awkward rows hang off the first demo book. With no books they use a placeholder ID
    // instead, so the rows are still written.
    const QString first = books.isEmpty() ? QStringLiteral("NO-BOOKS")
                                          : books.first().toObject().value(QStringLiteral("assetId")).toString();
    // A single location shared by the deleted, empty and asset-less rows below.
    const QString cfi = QStringLiteral("epubcfi(/6/4[front]!/4/2/2,/1:0,/1:12)");
    // Deleted in Apple Books, empty, and without an asset ID: never shown.
    fixture.addAnnotation({ .assetId = first,
        .selectedText = QStringLiteral("A highlight the reader removed again."),
        .location = cfi,
        .creationDate = daysAgo(now, 30),
        .deleted = 1,
        .style = 3,
        .uuid = stableUuid(QStringLiteral("deleted")) });
    // Text and note are given as empty strings instead of being left out.
    fixture.addAnnotation({ .assetId = first,
        .selectedText = QString(),
        .note = QString(),
        .location = cfi,
        .creationDate = daysAgo(now, 29),
        .style = 2,
        .uuid = stableUuid(QStringLiteral("empty")) });
    fixture.addAnnotation({ .assetId = std::nullopt,
        .selectedText = QStringLiteral("A row that lost its book entirely."),
        .location = cfi,
        .creationDate = daysAgo(now, 28),
        .uuid = stableUuid(QStringLiteral("null-asset")) });

    // A space-only highlight (kept: it is not empty) and an underline of an unknown kind.
    fixture.addAnnotation({ .assetId = first,
        .selectedText = QStringLiteral("   "),
        .location = QStringLiteral("epubcfi(/6/200[back]!/4/2/2,/1:0,/1:3)"),
        .creationDate = daysAgo(now, 27),
        .style = 3,
        .uuid = stableUuid(QStringLiteral("spaces")) });
    // Type 7 and style 9 lie outside the values this file uses elsewhere: the generator uses types
    // 0 to 3 and styles 0 to 5.
    fixture.addAnnotation({ .assetId = first,
        .selectedText = QStringLiteral("Marked with a kind of annotation this version does not know."),
        .type = 7,
        .location = QStringLiteral("epubcfi(/6/200[back]!/4/2/4,/1:0,/1:60)"),
        .creationDate = daysAgo(now, 26),
        .style = 9,
        .uuid = stableUuid(QStringLiteral("unknown-kind")) });

    // A library row Apple Books left behind for the first book: the later row wins.
    fixture.addBook({ .assetId = first,
        .title = QStringLiteral("Stale duplicate row"),
        .author = QStringLiteral("Should never show"),
        .creationDate = daysAgo(now, 900) });
    // A library row without an asset ID, and a book with nothing highlighted.
    fixture.addBook(
        { .assetId = QStringLiteral("NULL-ASSET"), .title = QStringLiteral("Nameless row"), .assetIdIsNull = true });
    // No annotation in this function uses this asset ID.
    fixture.addBook({ .assetId = QStringLiteral("8E0A1D3C5B7F4A2E9C6D1B0A3F5E7C92"),
        .title = QStringLiteral("The Art of War"),
        .author = QStringLiteral("Sun Tzu"),
        .genre = QStringLiteral("History"),
        .language = QStringLiteral("en"),
        .creationDate = daysAgo(now, 120) });

    // A sideloaded document: every optional column NULL, and rows with NULL in every column
    // the reader decodes.
    const QString bare = QStringLiteral("F00DFACE0000400080000000000000A1");
    // Only the asset ID and the title are set.
    fixture.addBook({ .assetId = bare, .title = QStringLiteral("Meeting notes (PDF)") });
    // The type is set explicitly to nullopt, and no location or date is given.
    fixture.addAnnotation(
        { .assetId = bare, .selectedText = QStringLiteral("Action items: none recorded."), .type = std::nullopt });
    // The location "12.5" is not an epubcfi string, and this row gets no uuid.
    fixture.addAnnotation({ .assetId = bare,
        .note = QStringLiteral("Grüße aus Köln — 読書会の前に読み直す。\nSecond line of a note,\nand a third."),
        .type = 1,
        .location = QStringLiteral("12.5"),
        .creationDate = daysAgo(now, 2.2) });

    // Highlights whose book was removed from the library ("[Missing Book Data]" with orphans).
    const QString orphan = QStringLiteral("0RPHAN0000000000000000000000BEEF");
    // No addBook call in this function uses the orphan asset ID, so these highlights have no
    // library row.
    fixture.addAnnotation({ .assetId = orphan,
        .selectedText = QStringLiteral("It was a bright cold day in April, and the clocks were striking thirteen."),
        .location = QStringLiteral("epubcfi(/6/8[chap01]!/4/2/2,/1:0,/1:73)"),
        .creationDate = daysAgo(now, 64),
        .style = 1,
        .uuid = stableUuid(QStringLiteral("orphan-1")) });
    fixture.addAnnotation({ .assetId = orphan,
        .selectedText = QStringLiteral("Who controls the past controls the future."),
        .note = QStringLiteral("Book returned to the library; the highlight stayed."),
        .type = 3,
        .location = QStringLiteral("epubcfi(/6/52[chap09]!/4/2/40,/1:0,/1:42)"),
        .creationDate = daysAgo(now, 60),
        .style = 5,
        .uuid = stableUuid(QStringLiteral("orphan-2")) });
}

} // namespace

bool prepareOutputFolder(const QString& outputFolder, QString* error)
{
    QDir folder(outputFolder);
    if (folder.exists()) {
        // Hidden entries are counted too. Any entry other than Documents or Books stops the
        // function before anything is deleted.
        const QStringList entries = folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
        const QStringList ours = { QStringLiteral("Documents"), QStringLiteral("Books") };
        for (const QString& entry : entries) {
            if (!ours.contains(entry)) {
                *error = QStringLiteral("%1 holds other files; choose an empty folder or an earlier sample library.")
                             .arg(outputFolder);
                return false;
            }
        }
        // Both earlier outputs are removed completely, so EPUB folders from an earlier run cannot
        // outlive a rerun without them. The error pointer must not be null, since it is
        // dereferenced unconditionally.
        QDir(folder.filePath(QStringLiteral("Books"))).removeRecursively();
        QDir(folder.filePath(QStringLiteral("Documents"))).removeRecursively();
    }
    // mkpath also creates missing parent folders, and it succeeds if the folder already exists.
    if (!QDir().mkpath(outputFolder)) {
        *error = QStringLiteral("Cannot create %1.").arg(outputFolder);
        return false;
    }
    return true;
}

bool writeDemoLibrary(const QString& outputFolder, const QDateTime& now, QString* error)
{
    // The resource is read and parsed before prepareOutputFolder runs, so a bad build leaves the
    // output folder untouched.
    QFile resource(QStringLiteral(":/demo_library.json"));
    if (!resource.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("The demo content is missing from this build.");
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(resource.readAll(), &parseError);
    if (!document.isObject()) {
        *error = QStringLiteral("The demo content is not valid JSON: %1.").arg(parseError.errorString());
        return false;
    }
    if (!prepareOutputFolder(outputFolder, error))
        return false;
    // Absolute, so the Books paths stored in library rows do not depend on the working directory.
    const QDir output(QDir(outputFolder).absolutePath());
    AppleBooksFixture fixture(output.filePath(QStringLiteral("Documents")));
    const QJsonArray books = document.object().value(QStringLiteral("books")).toArray();

    // Runs before the loop, so the stale duplicate row for the first book is added ahead of that
    // book's real row.
    addAwkwardRows(fixture, books, now);
    for (const QJsonValue& value : books) {
        const QJsonObject book = value.toObject();
        const QString assetId = book.value(QStringLiteral("assetId")).toString();
        const QJsonObject epub = book.value(QStringLiteral("epub")).toObject();
        std::optional<QString> path;
        // Books without an "epub" object get no folder and no path.
        if (!epub.isEmpty()) {
            path = output.filePath(
                QStringLiteral("Books/%1.epub").arg(slug(book.value(QStringLiteral("title")).toString())));
            if (!writeEpubFolder(*path, book, epub, error))
                return false;
        }
        // Maps a day count to a date relative to now: "addedDaysAgo": 3 gives 259200 seconds
        // before now, and a missing key gives nullopt.
        const auto dateAgo = [&](const char* key) -> std::optional<double> {
            const QJsonValue days = book.value(QLatin1String(key));
            return days.isDouble() ? std::optional<double>(daysAgo(now, days.toDouble())) : std::nullopt;
        };
        fixture.addBook({ .assetId = assetId,
            .title = optionalString(book.value(QStringLiteral("title"))),
            .author = optionalString(book.value(QStringLiteral("author"))),
            .genre = optionalString(book.value(QStringLiteral("genre"))),
            .path = path,
            .epubId = optionalString(book.value(QStringLiteral("epubId"))),
            .language = optionalString(book.value(QStringLiteral("language"))),
            .fileSize = optionalInteger(book.value(QStringLiteral("fileSize"))),
            .pageCount = optionalInteger(book.value(QStringLiteral("pageCount"))),
            .creationDate = dateAgo("addedDaysAgo"),
            .lastOpenDate = dateAgo("lastOpenedDaysAgo"),
            .readingProgress = optionalDouble(book.value(QStringLiteral("readingProgress"))),
            .dateFinished = dateAgo("finishedDaysAgo"),
            .isFinished = book.value(QStringLiteral("isFinished")).toBool() ? 1 : 0 });
        // The UUIDs are "assetId/0", "assetId/1" and so on, so they stay the same only while the
        // order of the book's annotations in the JSON stays the same.
        int index = 0;
        for (const QJsonValue& annotationValue : book.value(QStringLiteral("annotations")).toArray()) {
            const QJsonObject a = annotationValue.toObject();
            fixture.addAnnotation({ .assetId = assetId,
                .selectedText = optionalString(a.value(QStringLiteral("text"))),
                .note = optionalString(a.value(QStringLiteral("note"))),
                .type = optionalInteger(a.value(QStringLiteral("type"))),
                .location = optionalString(a.value(QStringLiteral("cfi"))),
                .creationDate = a.value(QStringLiteral("daysAgo")).isDouble()
                    ? std::optional<double>(daysAgo(now, a.value(QStringLiteral("daysAgo")).toDouble()))
                    : std::nullopt,
                .deleted = 0,
                .style = optionalInteger(a.value(QStringLiteral("style"))),
                .uuid = stableUuid(assetId + u'/' + QString::number(index++)) });
        }
    }
    // The databases reach disk only here. EPUB folders written earlier in this function remain on
    // disk if this fails.
    if (!fixture.write()) {
        *error = QStringLiteral("Cannot write the databases in %1.").arg(output.filePath(QStringLiteral("Documents")));
        return false;
    }
    return true;
}

namespace {

// Vocabulary for Generator::sentence. pick draws every entry with equal chance, so the short
// function words are not weighted.
const char* const words[] = { "the", "of", "and", "a", "to", "in", "is", "that", "it", "was", "for", "on", "as", "with",
    "his", "her", "they", "at", "be", "this", "from", "but", "not", "by", "all", "were", "when", "we", "there", "one",
    "light", "river", "memory", "silence", "morning", "garden", "letter", "window", "journey", "winter", "city",
    "promise", "shadow", "voice", "question", "harbour", "mountain", "season", "stranger", "evening", "courage",
    "fortune", "kingdom", "library", "lantern", "meadow", "orchard", "passage", "quiet", "remember", "distance",
    "wonder", "restless", "ancient", "gentle", "bright", "hollow", "patient", "sudden", "tender", "wild", "honest",
    "brief", "certain", "careful", "perhaps", "always", "never", "slowly", "together", "beneath", "beyond", "within",
    "understand", "believe", "wander", "gather", "forgive", "listen", "return", "discover", "imagine", "whisper" };

// Also used by generatedContents for chapter titles.
const char* const titleWords[] = { "Silent", "River", "Glass", "Garden", "Winter", "Letters", "Northern", "Light",
    "Hidden", "House", "Salt", "Harbour", "Paper", "Kingdom", "Quiet", "Orchard", "Iron", "Lantern", "Distant", "Shore",
    "Broken", "Compass", "Summer", "Archive", "Wild", "Meadow", "Stone", "Bridge", "Last", "Library" };

const char* const firstNames[] = { "Ada", "Basil", "Clara", "Dmitri", "Elena", "Farid", "Greta", "Hiroshi", "Ines",
    "Jonas", "Kamala", "Luca", "Maren", "Nnamdi", "Olga", "Pablo", "Quinn", "Rosa", "Soren", "Thandiwe" };

// Entries are UTF-8, such as "Sørensen", which pick decodes with fromUtf8.
const char* const lastNames[] = { "Abernathy", "Brennan", "Castellanos", "Dubois", "Eriksen", "Fontaine", "Gallagher",
    "Haddad", "Ivanova", "Jovanovic", "Kowalski", "Lindqvist", "Moreau", "Nakamura", "Okafor", "Petrov", "Quiroga",
    "Rahman", "Sørensen", "Takahashi" };

const char* const genres[] = { "Fiction", "Literary Fiction", "Mysteries & Thrillers", "Science Fiction & Fantasy",
    "Biographies & Memoirs", "History", "Philosophy", "Science & Nature", "Business & Personal Finance", "Poetry" };

// A book's table of contents in one of the shapes real books have: an EPUB 3 nav or an EPUB 2
// NCX, flat or in parts (a part sharing the file of its first chapter), with every seventh
// chapter left out of the table. Spine item 1 is the title page, chapter c is item c + 1: the
// generated locations name items 2 to 61.
EpubContents generatedContents(int book)
{
    EpubContents contents;
    // The title page plus sixty chapters.
    contents.spineItems = 61;
    // Odd book indexes get an NCX and even ones a nav document.
    contents.ncx = book % 2 == 1;
    // Generated folders hold only the package and its table of contents.
    contents.writeText = false;
    // Books 0, 3, 6 and so on group their chapters into parts.
    const bool parts = book % 3 == 0;
    QList<TocNode>* entries = &contents.toc;
    for (int chapter = 1; chapter <= 60; ++chapter) {
        // A part starts at chapters 1, 11, 21 and so on and links to its first chapter's file:
        // chapter 21 opens "Part 3" at spine 22.
        if (parts && chapter % 10 == 1) {
            contents.toc.append({ QStringLiteral("Part %1").arg(chapter / 10 + 1), chapter + 1 });
            // Later chapters go under this part until the next one starts. The pointer is re-taken
            // after each append to contents.toc.
            entries = &contents.toc.last().children;
        }
        // Chapters 7, 14, ... 56 are left out, even when they start a part: chapter 21 gets a
        // "Part 3" heading but no entry of its own.
        if (chapter % 7 == 0)
            continue;
        // The title word shifts with book + chapter, so neighbouring books title the same chapter
        // differently.
        const char* word = titleWords[size_t(book + chapter) % std::size(titleWords)];
        entries->append({ QStringLiteral("Chapter %1: %2").arg(chapter).arg(QString::fromUtf8(word)), chapter + 1 });
    }
    return contents;
}

class Generator {
public:
    explicit Generator(quint64 seed)
        : m_engine(seed)
    { }

    // Uniform over 0 to n - 1, so n must be at least 1.
    int below(int n) { return int(std::uniform_int_distribution<int>(0, n - 1)(m_engine)); }
    // Returns a value in [0, 1), so chance(0.3) is true about 30% of the time.
    double uniform() { return std::uniform_real_distribution<double>(0.0, 1.0)(m_engine); }
    bool chance(double p) { return uniform() < p; }

    // N is the array's length, taken from its type.
    template <size_t N> QString pick(const char* const (&list)[N]) { return QString::fromUtf8(list[below(int(N))]); }

    // Uppercase hex. Each digit is a separate draw.
    QString hex(int digits)
    {
        static const char alphabet[] = "0123456789ABCDEF";
        QString result(digits, Qt::Uninitialized);
        for (int i = 0; i < digits; ++i)
            result[i] = QLatin1Char(alphabet[below(16)]);
        return result;
    }

    QString uuid()
    {
        const QString h = hex(32);
        // 32 random digits grouped 8-4-4-4-12, with no version or variant digits set.
        return h.left(8) + u'-' + h.mid(8, 4) + u'-' + h.mid(12, 4) + u'-' + h.mid(16, 4) + u'-' + h.mid(20);
    }

    // Prose of `count` words with a capital at the start and a full stop at the end.
    QString sentence(int count)
    {
        QString text;
        text.reserve(count * 7);
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += i % 13 == 12 ? QStringLiteral(", ") : QStringLiteral(" ");
            text += pick(words);
        }
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text + u'.';
    }

    // Highlight lengths cluster around a sentence or two, with a long tail of whole paragraphs.
    int highlightWords()
    {
        // An exponential draw with mean 22, capped at 160, so highlights run from 4 to 164 words.
        return 4 + int(std::min(160.0, std::exponential_distribution<double>(1.0 / 22.0)(m_engine)));
    }

private:
    // The generator's only state. Every draw advances it, so adding, removing or reordering a call
    // changes all later output.
    std::mt19937_64 m_engine;
};

} // namespace

bool writeGeneratedLibrary(const QString& outputFolder, const GeneratorOptions& options, QString* error)
{
    if (!prepareOutputFolder(outputFolder, error))
        return false;
    Generator random(options.seed);
    AppleBooksFixture fixture(QDir(outputFolder).absoluteFilePath(QStringLiteral("Documents")));
    // Room for the requested rows up front, because the default counts are large.
    fixture.reserve(options.books, options.annotations);

    // A fixed "now" keeps the output identical for identical options.
    const double now = 790000000.0;
    // Absolute, so the EPUB paths stored in rows do not depend on the working directory.
    const QDir output(QDir(outputFolder).absolutePath());
    QStringList assetIds;
    for (int i = 0; i < options.books; ++i) {
        // 32 random hex digits. Nothing checks that the IDs are distinct.
        const QString assetId = random.hex(32);
        assetIds << assetId;
        // The default path points at no file written by this tool.
        QString path
            = QStringLiteral("/Users/reader/Library/Mobile Documents/iCloud~com~apple~iBooks/Documents/%1.epub")
                  .arg(assetId);
        // EPUB writing draws nothing from the generator, so with or without --epub-folders every
        // random value, and so every annotation row, stays the same.
        if (options.epubFolders) {
            path = output.filePath(QStringLiteral("Books/%1.epub").arg(assetId));
            if (!writeEpubPackage(
                    path, assetId, QStringLiteral("    <dc:language>en</dc:language>\n"), generatedContents(i), error))
                return false;
        }
        // One to four title words, which may repeat.
        const int titleLength = 1 + random.below(4);
        QStringList title;
        for (int w = 0; w < titleLength; ++w)
            title << random.pick(titleWords);
        // Added some time in the five years before now.
        const double added = now - random.uniform() * 5 * 365 * 86400.0;
        const bool finished = random.chance(0.3);
        // A braced initializer is evaluated left to right, so the random draws below happen in a
        // fixed order. Open and finish dates fall between added and now.
        fixture.addBook({ .assetId = assetId,
            .title = (random.chance(0.4) ? QStringLiteral("The ") : QString()) + title.join(u' '),
            .author = random.pick(firstNames) + u' ' + random.pick(lastNames),
            .genre = random.chance(0.9) ? std::optional<QString>(random.pick(genres)) : std::nullopt,
            .path = path,
            .epubId = random.chance(0.7) ? std::optional<QString>(QStringLiteral("urn:uuid:") + random.uuid().toLower())
                                         : std::nullopt,
            .language = QStringLiteral("en"),
            .fileSize = 200000 + random.below(8000000),
            .pageCount = 80 + random.below(900),
            .creationDate = added,
            .lastOpenDate = added + random.uniform() * (now - added),
            .readingProgress = finished ? 1.0 : random.uniform(),
            .dateFinished = finished ? std::optional<double>(added + random.uniform() * (now - added)) : std::nullopt,
            .isFinished = finished ? 1 : 0 });
    }

    for (int i = 0; i < options.annotations; ++i) {
        // Some books collect most of the highlights.
        const int book = std::min(options.books - 1, int(std::pow(random.uniform(), 2.2) * options.books));
        const double kind = random.uniform();
        // About 74% type 2, 16% type 3, 8.5% type 1 and 1.5% type 0.
        const qint64 type = kind < 0.74 ? 2 : kind < 0.9 ? 3 : kind < 0.985 ? 1 : 0;
        // Types 1 and 3 carry notes. Type 1 has no selected text.
        const bool hasNote = type == 1 || type == 3;
        const int chapter = 1 + random.below(60);
        const int paragraph = 1 + random.below(120);
        const int offset = random.below(600);
        // Type 1 text is empty, so its location range ends where it starts.
        const QString text = type == 1 ? QString() : random.sentence(random.highlightWords());
        fixture.addAnnotation({ .assetId = assetIds[book],
            .selectedText = type == 1 ? std::nullopt : std::optional<QString>(text),
            .note = hasNote ? std::optional<QString>(random.sentence(3 + random.below(40))) : std::nullopt,
            .type = type,
            .location = QStringLiteral("epubcfi(/6/%1[chapter%2]!/4/2/%3,/1:%4,/1:%5)")
                            .arg(2 * chapter + 2)
                            .arg(chapter)
                            .arg(2 * paragraph)
                            .arg(offset)
                            .arg(offset + int(text.size())),
            .creationDate = now - random.uniform() * 3 * 365 * 86400.0,
            .deleted = random.chance(0.03) ? 1 : 0,
            .style = random.chance(0.05) ? 0 : 1 + random.below(5),
            .uuid = random.uuid() });
    }
    // fixture.write() is the only step that writes the databases, so a failure here leaves any
    // EPUB folders already written.
    if (!fixture.write()) {
        *error = QStringLiteral("Cannot write the databases in %1.").arg(fixture.documentsFolder());
        return false;
    }
    return true;
}

} // namespace pagelark::sample
