/*
 * Tests the Book Info button and its popover in a QML host window. A loopback HTTP server plays
 * both metadata lookup services and also serves the cover image. A metadata cache file lives in a
 * temporary profile. Each test either stores a record in the cache first or lets the server
 * answer, then clicks the button and reads QML items by object name. The resolver installed by
 * createButton counts every call in `resolutions`, so tests can tell when opening, refreshing or
 * switching book started a new resolution. The server's answers are steered by two atomic flags
 * that the handler reads while the test changes them.
 */
#include "gui_harness.h"
#include "sheet_harness.h"
#include "support/loopback_http_server.h"
#include "support/pinned_locale.h"
#include "support/temp_profile.h"

#include "app/book_info_model.h"
#include "browse/annotation_list_model.h"
#include "metadata/metadata_cache_store.h"
#include "metadata/metadata_resolver.h"
#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "prefs/settings_manager.h"

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace pagelark::test {
namespace {

// A volumes answer with a single item. Its publisher, "Ticknor and Fields", is what the closing
// test later looks for in the cache to prove that a refresh's answer was stored.
const QByteArray googleVolume = R"({"totalItems": 1, "items": [{"volumeInfo": {"title": "Walden",
    "publisher": "Ticknor and Fields", "publishedDate": "1854"}}]})";

// Builds a 40×60 solid-colour PNG in memory, so the cover request returns real image bytes. The
// QML Image can then reach status 1 (Ready), which is what removes the tinted placeholder frame.
QByteArray pngCover()
{
    QImage image(40, 60, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class BookInfo : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The checks run in order. The cover is served first, so it still loads while lookups are
        // stalled. Stalling is checked before answering, so it wins when both flags are set. Every
        // other request gets a 404.
        server.setHandler([this](const HttpRequest& request) {
            if (request.path == "/cover.png") {
                HttpResponse response;
                response.body = cover;
                response.headers = { { "Content-Type", "image/png" } };
                return response;
            }
            if (stallLookups)
                return HttpResponse::stalled();
            if (answerLookups && request.path.startsWith("/books/v1/volumes")) {
                HttpResponse response = HttpResponse::json(googleVolume);
                // The 700 ms delay gives the closing test time to press Escape after the request
                // arrives but before the answer does. Its later qWait(1200) then waits past this
                // answer.
                response.delayMs = 700;
                return response;
            }
            return HttpResponse::notFound();
        });
        book.assetId = QStringLiteral("BOOK-1");
        book.title = QStringLiteral("Walden");
        book.author = QStringLiteral("Henry David Thoreau");
        book.genre = QStringLiteral("Essays");
        // The test expects "2.3 MB". That matches decimal megabytes: 2,345,678 / 1,000,000 = 2.35,
        // shown with one decimal. Binary megabytes would give 2.24.
        book.fileSize = 2'345'678;
        // The book's own page count is 0, which is not shown (see the "book pages 0 alone" case).
        // The record's 0 is shown, so the Pages row in the first test must come from the record.
        book.pageCount = 0;
        // The test expects "45%" for 0.456. 45.6 shows as 45, so the percentage is truncated, not
        // rounded.
        book.readingProgress = 0.456;
        book.isFinished = true;
        book.dateAdded = QDateTime(QDate(2025, 3, 1), QTime(9, 30), Qt::UTC);
        // The button takes its book from this annotation model, passed in as `source`. Changing
        // the model's book later switches the popover to another book.
        annotations.setBook(book);
        // SettingsManager holds a reference to the defaults object. It is declared after
        // `defaults`, so it is destroyed before them.
        defaults = std::make_unique<UserDefaults>(AppPaths::userDefaultsFile());
        settings = std::make_unique<SettingsManager>(*defaults);
        exposeServices(engine, { &theme });
        host = createHostWindow(engine, 700, 700);
    }
    // Runs before the members are destroyed, so the host window and its QML items go away while
    // the engine, models and settings they point at still exist.
    void TearDown() override { delete host; }

    // A complete record. Its pageCount of 0 checks that a record's zero is still shown. Its
    // coverURL points at this fixture's server, so the cover load goes through the handler's
    // /cover.png branch.
    BookMetadata record() const
    {
        BookMetadata m;
        m.isbn = QStringLiteral("9780000000001");
        m.publisher = QStringLiteral("Ticknor and Fields");
        m.publishedDate = QStringLiteral("1854");
        m.pageCount = 0;
        m.language = QStringLiteral("en");
        m.bookDescription = QStringLiteral("Reflections upon simple living in natural surroundings.");
        m.subjects = { QStringLiteral("Nature"), QStringLiteral("Solitude") };
        m.coverURL = server.url().toString() + QStringLiteral("/cover.png");
        m.sources = { QStringLiteral("Apple Books library"), QStringLiteral("EPUB file") };
        return m;
    }

    // The Book Info button in a header, with the popover wired to the test's cache and server.
    void createButton()
    {
        // The button is placed near the right edge of the 700-pixel host. It gets the annotation
        // model as its book source and the settings for date formatting.
        button = qobject_cast<QQuickItem*>(createInHost(host, QStringLiteral("BookInfoButton.qml"),
            { { QStringLiteral("source"), QVariant::fromValue<QObject*>(&annotations) },
                { QStringLiteral("settings"), QVariant::fromValue<QObject*>(settings.get()) },
                { QStringLiteral("x"), 640 }, { QStringLiteral("y"), 10 } },
            false));
        ASSERT_NE(button, nullptr);
        popover = findObject(button, QStringLiteral("bookInfoView"));
        model = qobject_cast<BookInfoModel*>(findObject(button, QStringLiteral("bookInfoModel")));
        ASSERT_NE(model, nullptr);
        // Both lookup endpoints point at the loopback server. The service is captured by value, so
        // it lives as long as the resolver does.
        const BookMetadataService service(client, { server.url(), server.url() });
        // `force` maps to CacheUse::refresh and anything else to CacheUse::answer. Each call bumps
        // `resolutions`; the closing test counts to 5 across opening, reopening, a refresh and a
        // change of book.
        model->setResolver([this, service](const Book& b, bool force) {
            ++resolutions;
            return resolveMetadata(b, force ? CacheUse::refresh : CacheUse::answer, cache, service);
        });
    }
    QQuickItem* item(const char* name) { return findItem(host, QString::fromLatin1(name), true); }
    // Returns an empty string when the item does not exist, so an absent item and an empty text
    // look the same here. Tests that need the difference check item() against nullptr.
    QString text(const char* name) { return item(name) ? item(name)->property("text").toString() : QString(); }
    bool loaded()
    {
        // Waits up to 5 s for loading to end with a record present. A load that ends with no
        // metadata still fails this.
        return waitFor([&] { return !model->isLoading() && model->hasMetadata(); }, 5000);
    }

    // Pins the locale and time zone so that dates, "45%" and "2.3 MB" read the same on any
    // machine.
    PinnedLocale locale { "en_US", "UTC" };
    TempProfile profile;
    LoopbackHttpServer server;
    HttpClient client;
    QByteArray cover = pngCover();
    std::atomic<bool> stallLookups = false;
    // Google Books answers (after a moment) with a record published by Ticknor and Fields.
    std::atomic<bool> answerLookups = false;
    // Declared after `profile`, so the cache's file path exists when it is built. It is also
    // destroyed before the profile.
    MetadataCacheStore cache { profile.filePath(QStringLiteral("MetadataCache.json")) };
    Book book;
    AnnotationListModel annotations;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<SettingsManager> settings;
    Theme theme { false };
    // Declared after the theme, models and settings, so it is destroyed before them. QML objects
    // that reference those objects go first.
    QQmlApplicationEngine engine;
    QQuickWindow* host = nullptr;
    QQuickItem* button = nullptr;
    QObject* popover = nullptr;
    BookInfoModel* model = nullptr;
    int resolutions = 0;
};

TEST_F(BookInfo, showsEverySectionOfACachedRecord)
{
    // The record is stored before the button exists, so the first resolution on click is answered
    // from the cache. No metadata lookup reaches the server; only the cover does.
    cache.store(record(), book.assetId);
    createButton();
    EXPECT_EQ(button->property("help").toString(),
        "Show publication details (ISBN, publisher, publish date) and reading stats");
    click(button);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(text("bookInfoTitle"), "Walden");
    EXPECT_EQ(text("bookInfoAuthor"), "Henry David Thoreau");

    // Row items are named by section prefix plus label. For example, "detail_File Size" is the
    // File Size row in the details section.
    const QList<std::pair<const char*, QString>> rows = {
        { "detail_ISBN", "9780000000001" },
        { "detail_Publisher", "Ticknor and Fields" },
        { "detail_Published", "1854" },
        { "detail_Pages", "0" }, // the record's 0 is shown; the book's own 0 would not be
        { "detail_Language", "en" },
        { "detail_Genre", "Essays" },
        { "detail_File Size", "2.3 MB" },
        { "reading_Added", settings->formatDate(*book.dateAdded) },
        { "reading_Progress", "45%" },
        { "reading_Finished", "Yes" },
    };
    for (const auto& [name, value] : rows) {
        QQuickItem* row = item(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_EQ(row->property("value").toString(), value) << name;
    }
    // The book has no last-opened value, so that row is left out rather than shown empty.
    EXPECT_EQ(item("reading_Last Opened"), nullptr);
    EXPECT_EQ(text("bookInfoSubjects"), QStringLiteral("Nature \u00b7 Solitude"));
    EXPECT_EQ(text("bookInfoSources"), "Sources: Apple Books library, EPUB file");
    EXPECT_EQ(item("bookInfoNothingFound"), nullptr);
    EXPECT_TRUE(text("bookInfoDescription").startsWith("Reflections"));

    // The cover arrives asynchronously and replaces the tinted frame.
    EXPECT_TRUE(waitFor([&] { return item("bookInfoCoverImage")->property("status").toInt() == 1; }, 5000));
    EXPECT_EQ(item("bookInfoCoverPlaceholder"), nullptr);
    // Screenshots are taken in both appearances. The 50 ms wait lets the dark theme repaint before
    // the second capture.
    saveScreenshot(host, QStringLiteral("book-info-light"));
    theme.setAppearance(QStringLiteral("Dark"));
    QTest::qWait(50);
    saveScreenshot(host, QStringLiteral("book-info-dark"));

    // The user's date format applies at once.
    settings->setDateFormatRaw(QStringLiteral("Short"));
    // Compares against the free formatDate with the short option. This proves the row re-formats
    // as soon as the raw setting changes, without reopening.
    EXPECT_EQ(
        item("reading_Added")->property("value").toString(), formatDate(*book.dateAdded, DateFormatOption::short_));
}

TEST_F(BookInfo, rowRulesForSparseBooksAndRecords)
{
    // One row of the table. Optional fields left empty mean "absent" on the book or the record;
    // expectedDetails lists the detail-row labels in display order.
    struct Case {
        const char* name;
        std::optional<std::int64_t> metadataPages, bookPages;
        std::optional<QString> metadataLanguage, bookLanguage;
        std::optional<QString> cover;
        QStringList expectedDetails; // labels, in order
        bool coverFrame;
    };
    // Worked cases. A book page count of 0 alone gives no rows. A book's 212 pages and "fr" give
    // Pages and Language. An empty record language still hides the book's "fr". A malformed cover
    // URL gives no frame. A cover on a closed port still gives a frame, plus Pages from the
    // record's 10.
    const QList<Case> cases = {
        { "book pages 0 alone", {}, 0, {}, {}, {}, {}, false },
        { "book pages used", {}, 212, {}, QStringLiteral("fr"), {}, { "Pages", "Language" }, false },
        { "record language wins even when empty", {}, {}, QStringLiteral(""), QStringLiteral("fr"), {}, {}, false },
        { "not a URL", {}, {}, {}, {}, QStringLiteral("::not a url"), {}, false },
        { "unreachable cover", 10, {}, {}, {}, LoopbackHttpServer::closedPortUrl().toString() + "/c.png", { "Pages" },
            true },
    };
    for (const Case& c : cases) {
        Book b;
        // Using the case name as asset id keeps each case's entry separate in the shared cache.
        b.assetId = QString::fromLatin1(c.name);
        b.pageCount = c.bookPages;
        b.language = c.bookLanguage;
        BookMetadata m;
        m.pageCount = c.metadataPages;
        m.language = c.metadataLanguage;
        m.coverURL = c.cover;
        cache.store(m, b.assetId);

        // A bare model with no QML. setActive(true) alone starts the resolution, and each
        // iteration builds a fresh model.
        BookInfoModel info;
        const BookMetadataService service(client, { server.url(), server.url() });
        info.setResolver([&](const Book& book, bool force) {
            return resolveMetadata(book, force ? CacheUse::refresh : CacheUse::answer, cache, service);
        });
        info.setBook(b);
        info.setActive(true);
        ASSERT_TRUE(waitFor([&] { return info.hasMetadata() && !info.isLoading(); }, 5000)) << c.name;
        QStringList labels;
        for (const QVariant& row : info.detailRows())
            labels << row.toMap().value(QStringLiteral("label")).toString();
        EXPECT_EQ(labels, c.expectedDetails) << c.name;
        EXPECT_EQ(!info.coverUrl().isEmpty(), c.coverFrame) << c.name;
        // The books carry no title or author, so the fallbacks show. They also have no reading
        // data, and empty sources make every case a "nothing found".
        EXPECT_EQ(info.title(), "Unknown Title");
        EXPECT_EQ(info.author(), "Unknown Author");
        EXPECT_TRUE(info.readingRows().isEmpty());
        EXPECT_TRUE(info.showsNothingFound()) << c.name; // no sources
    }
}

TEST_F(BookInfo, closingStopsTheOpeningLookupButNotARefreshTheUserAskedFor)
{
    // Opening looks the book up; closing before the answer stops that lookup and stores nothing.
    answerLookups = true;
    createButton();
    click(button);
    // Waiting for the first request proves the lookup is really under way before the close.
    ASSERT_TRUE(waitFor([&] { return !server.requests().isEmpty(); }, 5000));
    EXPECT_TRUE(model->isLoading());
    pressKey(host, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !popover->property("opened").toBool(); }, 2000));
    EXPECT_FALSE(model->isLoading());
    QTest::qWait(1200); // past the server's answer
    // Lets any pending cache write finish, so the absence checked next is not just a write still
    // in progress.
    cache.waitUntilIdle();
    EXPECT_FALSE(cache.cachedMetadata(book.assetId).has_value());
    // Only the opening lookup ran. Closing the popover started no second resolution.
    EXPECT_EQ(resolutions, 1);

    // A record with no sources. It counts as cached, but the panel reports that nothing was found.
    BookMetadata bare; // cached, but nothing found anywhere
    cache.store(bare, book.assetId);
    cache.waitUntilIdle();
    // Reopening is resolution 2, answered from the bare cached record.
    click(button);
    ASSERT_TRUE(loaded());
    EXPECT_NE(item("bookInfoNothingFound"), nullptr);
    EXPECT_TRUE(item("bookInfoRefreshButton")->isEnabled());
    EXPECT_EQ(item("bookInfoProgress"), nullptr);

    // A forced refresh goes online; while it runs it cannot be started again.
    const int requestsBefore = int(server.requests().size());
    // Refresh calls the resolver with force set, so it is resolution 3 and uses CacheUse::refresh,
    // which goes online.
    click(item("bookInfoRefreshButton"));
    EXPECT_TRUE(model->isLoading());
    EXPECT_FALSE(item("bookInfoRefreshButton")->isEnabled());
    EXPECT_NE(item("bookInfoProgress"), nullptr);
    EXPECT_EQ(item("bookInfoNothingFound"), nullptr); // hidden while refreshing
    EXPECT_TRUE(model->hasMetadata()); // the previous record stays
    click(item("bookInfoRefreshButton")); // disabled: no second lookup
    // Still 3: the disabled button's second click did not reach the resolver.
    EXPECT_EQ(resolutions, 3);
    ASSERT_TRUE(waitFor([&] { return int(server.requests().size()) > requestsBefore; }, 5000));

    // Closing the panel now leaves the Refresh running: its answer is stored for next time.
    pressKey(host, Qt::Key_Escape);
    EXPECT_TRUE(waitFor([&] { return !popover->property("opened").toBool(); }, 2000));
    EXPECT_FALSE(model->isLoading());
    EXPECT_FALSE(model->hasMetadata()); // the closed panel keeps no record
    // The refresh's answer arrives after the server's delay and is written asynchronously. The
    // wait therefore drains the cache on each poll until the publisher shows up.
    ASSERT_TRUE(waitFor(
        [&] {
            cache.waitUntilIdle();
            const auto cached = cache.cachedMetadata(book.assetId);
            return cached && cached->publisher == std::optional(QStringLiteral("Ticknor and Fields"));
        },
        5000));

    // Reopening shows it from the cache; another book starts another resolution.
    click(button);
    ASSERT_TRUE(loaded());
    // Reopening is resolution 4 and shows the record the refresh stored while the panel was
    // closed.
    EXPECT_EQ(resolutions, 4);
    ASSERT_NE(item("detail_Publisher"), nullptr);
    EXPECT_EQ(item("detail_Publisher")->property("value").toString(), "Ticknor and Fields");
    // A second book with no title and its own cached record. Switching the annotation model's book
    // while the panel is open starts resolution 5.
    Book other = book;
    other.assetId = QStringLiteral("BOOK-2");
    other.title = QString();
    cache.store(record(), other.assetId);
    annotations.setBook(other);
    ASSERT_TRUE(waitFor([&] { return resolutions == 5 && !model->isLoading(); }, 5000));
    EXPECT_EQ(text("bookInfoTitle"), "Unknown Title");
    EXPECT_EQ(text("bookInfoSources"), "Sources: Apple Books library, EPUB file");
}

} // namespace
} // namespace pagelark::test
