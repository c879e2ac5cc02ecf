/*
 * Exercises SettingsManager over a UserDefaults store kept in a temporary profile. The tests cover
 * defaults and type-strict reads, raw-name fallbacks, change signals shared by instances on one
 * file, reset, and one-time migration from the legacy preference domains. They also cover date
 * formatting in the chosen style and recovery from an unreadable preferences file. Snapshot
 * captures every setting at once so a whole state compares with one EXPECT_EQ. writeDomain seeds a
 * legacy domain file as JSON before migration reads it.
 */
#include "prefs/settings_manager.h"

#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

using namespace pagelark;

namespace {

// Field order must match the brace lists built by snapshot() and the defaults constant; the
// defaulted operator== compares every field.
struct Snapshot {
    double title, author, text, note, stats;
    QString dateFormat, appearance;
    bool hideMissing, styleColors, styleCodes;
    bool isoDates, syncAfterLoad;
    QString notesFolder;
    bool operator==(const Snapshot&) const = default;
};

Snapshot snapshot(const SettingsManager& s)
{
    return { s.bookTitleFontSize(), s.bookAuthorFontSize(), s.annotationTextFontSize(), s.annotationNoteFontSize(),
        s.bookStatsFontSize(), s.dateFormatRaw(), s.appearanceRaw(), s.hideMissingBookData(),
        s.useHighlightStyleColors(), s.showStyleCodes(), s.isoDatesInCsv(), s.syncAfterEachLoad(), s.notesFolder() };
}

// The values read from a store with no keys: font sizes 17, 15, 13, 13 and 11, Abbreviated dates,
// System appearance, style colors on, every other flag off, and no notes folder.
const Snapshot defaults { 17.0, 15.0, 13.0, 13.0, 11.0, "Abbreviated", "System", false, true, false, false, false, "" };

// Uses ASSERT_TRUE, which needs a void function; a failed open ends only this helper, so the
// caller's later checks still run.
void writeDomain(const QString& domain, const QJsonObject& values)
{
    const QString path = AppPaths::preferencesDomainFile(domain);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(values).toJson());
}

// profile is declared before store, so the temporary profile exists when the store's file path is
// taken, and it outlives the store at teardown.
class SettingsManagerTest : public ::testing::Test {
protected:
    test::TempProfile profile;
    UserDefaults store { AppPaths::userDefaultsFile() };
};

TEST_F(SettingsManagerTest, FreshAccountReadsDefaultsAndWritesNothing)
{
    SettingsManager settings(store);
    EXPECT_EQ(snapshot(settings), defaults);
    EXPECT_EQ(settings.dateFormat(), DateFormatOption::abbreviated);
    EXPECT_EQ(settings.appearance(), AppearanceOption::system);
    // Reading defaults must not persist them: the store stays empty.
    EXPECT_TRUE(store.dictionaryRepresentation().isEmpty());
}

TEST_F(SettingsManagerTest, ValuesOfTheWrongTypeReadAsDefaults)
{
    store.setValue("bookTitleFontSize", "large");
    store.setValue("bookStatsFontSize", true);
    store.setValue("hideMissingBookData", 1);
    store.setValue("useHighlightStyleColors", "no");
    store.setValue("dateFormat", 3);
    store.setValue("appearance", QVariantList { "Dark" });
    store.setValue("isoDatesInCsv", "yes");
    store.setValue("notesFolder", 7);
    SettingsManager settings(store);
    // Each key holds a value of another type (text for a size, 1 for a flag, 3 for a name), and
    // each reads as its default rather than being converted.
    EXPECT_EQ(snapshot(settings), defaults);
}

TEST_F(SettingsManagerTest, UnknownRawValuesFallBack)
{
    SettingsManager settings(store);
    for (const char* raw : { "Weekly", "" }) {
        settings.setDateFormatRaw(raw);
        EXPECT_EQ(settings.dateFormat(), DateFormatOption::abbreviated) << raw;
    }
    settings.setAppearanceRaw("Sepia");
    EXPECT_EQ(settings.appearance(), AppearanceOption::system);
    settings.setAppearanceRaw("Dark");
    EXPECT_EQ(settings.appearance(), AppearanceOption::dark);
    settings.setDateFormat(DateFormatOption::relative);
    // Setting the enum stores its raw name, here Relative, which is what other instances and a
    // restart read back.
    EXPECT_EQ(store.stringValue("dateFormat"), "Relative");
}

TEST_F(SettingsManagerTest, EveryInstanceSeesAndAnnouncesChangesMadeElsewhere)
{
    SettingsManager first(store);
    UserDefaults otherStore(AppPaths::userDefaultsFile());
    // A second store over the same file: changes made through either one must reach the manager
    // built on the other.
    SettingsManager second(otherStore);
    QSignalSpy titleSpy(&second, &SettingsManager::bookTitleFontSizeChanged);
    QSignalSpy dateSpy(&second, &SettingsManager::dateFormatChanged);
    QSignalSpy dateRawSpy(&second, &SettingsManager::dateFormatRawChanged);
    QSignalSpy codesSpy(&second, &SettingsManager::showStyleCodesChanged);
    QSignalSpy appearanceSpy(&first, &SettingsManager::appearanceChanged);

    first.setBookTitleFontSize(21);
    first.setDateFormat(DateFormatOption::long_);
    otherStore.setValue("appearance", "Light");

    EXPECT_EQ(second.bookTitleFontSize(), 21.0);
    EXPECT_EQ(second.dateFormat(), DateFormatOption::long_);
    EXPECT_EQ(first.appearance(), AppearanceOption::light);
    // Each changed setting is announced once. A date format change fires both the enum signal and
    // the raw-name signal, while showStyleCodes, left untouched, fires nothing.
    EXPECT_EQ(titleSpy.count(), 1);
    EXPECT_EQ(dateSpy.count(), 1);
    EXPECT_EQ(dateRawSpy.count(), 1);
    EXPECT_EQ(appearanceSpy.count(), 1);
    EXPECT_EQ(codesSpy.count(), 0);

    // Setting a value the store already holds writes and announces nothing.
    first.setBookTitleFontSize(21);
    EXPECT_EQ(titleSpy.count(), 1);

    // A restart reads what was written.
    UserDefaults reopened(AppPaths::userDefaultsFile());
    // A new store over the same file reads 21 back, so the value reached disk.
    EXPECT_EQ(SettingsManager(reopened).bookTitleFontSize(), 21.0);
}

TEST_F(SettingsManagerTest, ResetToDefaultsKeepsStyleCodesAndTheExportAndSyncChoices)
{
    SettingsManager settings(store);
    settings.setBookTitleFontSize(24);
    settings.setBookAuthorFontSize(10);
    settings.setAnnotationTextFontSize(20);
    settings.setAnnotationNoteFontSize(20);
    settings.setBookStatsFontSize(8);
    settings.setDateFormat(DateFormatOption::short_);
    settings.setAppearanceRaw("Dark");
    settings.setHideMissingBookData(true);
    settings.setUseHighlightStyleColors(false);
    settings.setShowStyleCodes(true);
    settings.setIsoDatesInCsv(true);
    settings.setSyncAfterEachLoad(true);
    settings.setNotesFolder("/notes");

    // Reset restores the display settings but keeps showStyleCodes, isoDatesInCsv,
    // syncAfterEachLoad and notesFolder as the user set them.
    settings.resetToDefaults();

    Snapshot expected = defaults;
    expected.styleCodes = true;
    expected.isoDates = expected.syncAfterLoad = true;
    expected.notesFolder = "/notes";
    EXPECT_EQ(snapshot(settings), expected);
}

TEST_F(SettingsManagerTest, MigrationCopiesMissingKeysFirstDomainFirstOnce)
{
    const QStringList domains = SettingsManager::legacyPreferenceDomains();
    // Exactly two legacy domains; for a key in both, the first domain's value is the one copied.
    ASSERT_EQ(domains.size(), 2);
    writeDomain(domains[0], { { "bookTitleFontSize", 20.0 }, { "dateFormat", "Long" } });
    writeDomain(domains[1],
        { { "bookTitleFontSize", 12.0 }, { "appearance", "Dark" }, { "hideMissingBookData", true },
            { "copiedAnnotationUUIDs", QJsonArray { "A", "B" } } });
    // A key already in the current store, which migration must leave as it is.
    store.setValue("dateFormat", "Short");

    SettingsManager::migrateLegacyPreferences(store);

    SettingsManager settings(store);
    EXPECT_EQ(settings.bookTitleFontSize(), 20.0); // first domain wins
    EXPECT_EQ(settings.dateFormatRaw(), "Short"); // current value kept
    EXPECT_EQ(settings.appearanceRaw(), "Dark");
    EXPECT_TRUE(settings.hideMissingBookData());
    EXPECT_EQ(store.arrayValue("copiedAnnotationUUIDs"), (QVariantList { "A", "B" })); // any key, unchanged
    // Migration marks itself done with this key, and that marker is what makes the second call
    // below do nothing.
    EXPECT_EQ(store.boolValue("migratedLegacyPreferences"), true);

    // Already migrated: different legacy values change nothing.
    store.remove("appearance");
    writeDomain(domains[0], { { "appearance", "Light" } });
    SettingsManager::migrateLegacyPreferences(store);
    EXPECT_FALSE(store.contains("appearance"));
}

TEST_F(SettingsManagerTest, MigrationSkipsMissingDomains)
{
    // Only the second domain's file exists; the missing first one is skipped, and the run still
    // completes and marks itself done.
    writeDomain(SettingsManager::legacyPreferenceDomains()[1], { { "showStyleCodes", true } });
    SettingsManager::migrateLegacyPreferences(store);
    EXPECT_TRUE(SettingsManager(store).showStyleCodes());
    EXPECT_EQ(store.boolValue("migratedLegacyPreferences"), true);

    // A nested profile with no legacy files, where migration writes only its marker.
    test::TempProfile emptyProfile;
    UserDefaults fresh(AppPaths::userDefaultsFile());
    SettingsManager::migrateLegacyPreferences(fresh);
    EXPECT_EQ(fresh.dictionaryRepresentation(), (QVariantMap { { "migratedLegacyPreferences", true } }));
}

TEST_F(SettingsManagerTest, FormatsDatesInTheChosenStyle)
{
    SettingsManager settings(store);
    const QDateTime date(QDate(2025, 3, 1), QTime(8, 30), Qt::UTC);
    const QDateTime now = date.addDays(1);
    settings.setDateFormat(DateFormatOption::relative);
    // settings.formatDate uses the stored choice, while formatDateAs takes a raw name, with Weekly
    // falling back to abbreviated like any unknown name.
    EXPECT_EQ(settings.formatDate(date, now), formatDate(date, DateFormatOption::relative, now));
    EXPECT_EQ(settings.formatDateAs(date, "Long", now), formatDate(date, DateFormatOption::long_, now));
    EXPECT_EQ(settings.formatDateAs(date, "Weekly", now), formatDate(date, DateFormatOption::abbreviated, now));
    // Both name lists are checked in order, not just as sets.
    EXPECT_EQ(SettingsManager::dateFormatOptionNames(),
        (QStringList { "Short", "Medium", "Long", "Abbreviated", "Relative" }));
    EXPECT_EQ(SettingsManager::appearanceOptionNames(), (QStringList { "System", "Light", "Dark" }));
}

TEST_F(SettingsManagerTest, AWriteKeepsWhatAnotherProcessWroteMeanwhile)
{
    // After the file is replaced behind the store's back, the next setValue keeps the appearance
    // key this store never saw. A write therefore merges into what the file holds at that moment.
    store.setValue("bookTitleFontSize", 20.0);
    // Another process rewrites the file with a key this one has not seen.
    QFile file(AppPaths::userDefaultsFile());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"bookTitleFontSize": 20, "appearance": "Dark"})");
    file.close();
    store.setValue("dateFormat", "Long");

    UserDefaults reopened(AppPaths::userDefaultsFile());
    EXPECT_EQ(reopened.stringValue("appearance"), "Dark");
    EXPECT_EQ(reopened.stringValue("dateFormat"), "Long");
    EXPECT_EQ(reopened.doubleValue("bookTitleFontSize"), 20.0);
}

TEST_F(SettingsManagerTest, UnreadablePreferencesAreKeptAsideNotOverwritten)
{
    const QByteArray good
        = QJsonDocument(QJsonObject { { "bookTitleFontSize", 21.0 }, { "BooksDataFolderBookmark", "/Users/me/Books" },
                            { "copiedAnnotationUUIDs", QJsonArray { "A", "B" } } })
              .toJson();
    // Three unreadable files: trailing junk after valid JSON, the same JSON cut short, and 70000
    // levels of nested brackets.
    const QByteArray cases[] = { good + "x", good.chopped(5), QByteArray(70000, '[') + QByteArray(70000, ']') };
    for (const QByteArray& contents : cases) {
        SCOPED_TRACE(contents.left(40).constData());
        // Each case gets its own profile, shadowing the fixture's, so exactly one aside file can
        // be counted per case.
        test::TempProfile profile;
        const QString path = AppPaths::userDefaultsFile();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();

        UserDefaults prefs(path);
        SettingsManager settings(prefs);
        // The file is not read in part: the good keys it held, such as a title size of 21, are not
        // used.
        EXPECT_EQ(snapshot(settings), defaults) << "the defaults, until the file is fixed";
        EXPECT_FALSE(prefs.unreadableProblem().isEmpty());
        EXPECT_TRUE(settings.unreadablePreferencesNotice().startsWith(
            "Your preferences could not be read, so Pagelark started from its default settings."));
        // Created only after construction, so it counts just the notice change that migration
        // causes.
        QSignalSpy noticeSpy(&settings, &SettingsManager::unreadablePreferencesNoticeChanged);

        // By the time migration returns, the unreadable bytes sit in exactly one aside file next
        // to the preferences, and a fresh file holding the marker is readable.
        SettingsManager::migrateLegacyPreferences(prefs);

        const QStringList aside = QDir(QFileInfo(path).absolutePath())
                                      .entryList({ "com.pagelark.Pagelark.unreadable-*.json" }, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        const QString keptAs = QFileInfo(path).absolutePath() + "/" + aside.first();
        QFile kept(keptAs);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), contents) << "kept byte for byte";
        EXPECT_EQ(UserDefaults(path).boolValue("migratedLegacyPreferences"), true);
        EXPECT_EQ(noticeSpy.count(), 1);
        EXPECT_TRUE(settings.unreadablePreferencesNotice().endsWith("It was kept as " + keptAs + "."))
            << settings.unreadablePreferencesNotice().toStdString();
    }
}

} // namespace
