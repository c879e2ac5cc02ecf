/*
 * Tests two preference stores kept in UserDefaults under a temporary profile:
 * CopiedAnnotationsStore, a set of annotation UUIDs marked as copied, and BookPreferencesStore, a
 * per-asset hideCopied flag. Spies on valueChanged show that each store writes only when a value
 * really changes. Second instances on a freshly opened UserDefaults show that values persist and
 * that a change made in one instance is seen by the other. Stored values of the wrong shape keep
 * only their readable entries, and those are written back on the next change.
 */
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"

#include "platform/app_paths.h"
#include "platform/user_defaults.h"
#include "support/temp_profile.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace pagelark;

namespace {

class AnnotationMarksTest : public ::testing::Test {
protected:
    test::TempProfile profile;
    UserDefaults store { AppPaths::userDefaultsFile() };

    // Reads the raw stored array and sorts it, since the set's order is not fixed.
    QStringList storedUuids() const
    {
        QStringList uuids;
        for (const QVariant& v : store.arrayValue(CopiedAnnotationsStore::storageKey).value_or(QVariantList {}))
            uuids << v.toString();
        uuids.sort();
        return uuids;
    }
};

TEST_F(AnnotationMarksTest, MarksPersistAndWriteOnlyOnChange)
{
    CopiedAnnotationsStore marks(store);
    QSignalSpy writes(&store, &UserDefaults::valueChanged);
    QSignalSpy changes(&marks, &CopiedAnnotationsStore::copiedChanged);

    // Without a UUID nothing is marked or written.
    marks.setCopied(true, std::nullopt); // no UUID: cannot be marked
    EXPECT_FALSE(marks.isCopied(std::nullopt));
    EXPECT_EQ(writes.count(), 0);

    marks.setCopied(true, QStringLiteral("U1"));
    marks.setCopied(true, QStringLiteral("U1"));
    marks.setCopied(true, std::optional<QString>("U2"));
    marks.setCopied(false, QStringLiteral("U3")); // already unmarked
    // Two writes, for U1 and U2: repeating U1 and unmarking the absent U3 write nothing.
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(marks.isCopied(QStringLiteral("U1")));
    EXPECT_FALSE(marks.isCopied(QStringLiteral("U3")));
    EXPECT_EQ(storedUuids(), (QStringList { "U1", "U2" }));

    // A restart (and a reload of the library, which keeps the UUIDs) shows the same marks.
    UserDefaults reopened(AppPaths::userDefaultsFile());
    CopiedAnnotationsStore restarted(reopened);
    EXPECT_EQ(restarted.copied(), (QSet<QString> { "U1", "U2" }));

    marks.setCopied(false, QStringLiteral("U1"));
    EXPECT_EQ(storedUuids(), (QStringList { "U2" }));
    // The second instance, on its own UserDefaults, follows the change made through the first.
    EXPECT_EQ(restarted.copied(), (QSet<QString> { "U2" })); // follows the other instance
}

TEST_F(AnnotationMarksTest, ClearAllRemovesEveryMarkAndAlwaysWrites)
{
    CopiedAnnotationsStore marks(store);
    marks.setCopied(true, QStringLiteral("book1-a"));
    marks.setCopied(true, QStringLiteral("book2-a"));
    marks.clearAll();
    EXPECT_TRUE(marks.copied().isEmpty());
    EXPECT_EQ(store.arrayValue(CopiedAnnotationsStore::storageKey), QVariantList {});

    // clearAll writes an empty array even when the key is absent.
    store.remove(CopiedAnnotationsStore::storageKey);
    marks.clearAll();
    EXPECT_EQ(store.arrayValue(CopiedAnnotationsStore::storageKey), QVariantList {});
}

TEST_F(AnnotationMarksTest, WrongShapesKeepTheirReadableEntries)
{
    struct Case {
        const char* name;
        QVariant stored;
        QSet<QString> expected;
    };
    // Non-string and nested entries are dropped and duplicates collapse; a stored value that is
    // not an array gives no marks.
    const Case cases[] = {
        { "number among strings", QVariantList { "A", 7, "B", "A" }, { "A", "B" } },
        { "nested array", QVariantList { QVariantList { "X" }, "C" }, { "C" } },
        { "not an array", QStringLiteral("A"), {} },
        { "dictionary", QVariantMap { { "A", true } }, {} },
    };
    for (const Case& c : cases) {
        store.setValue(CopiedAnnotationsStore::storageKey, c.stored);
        CopiedAnnotationsStore marks(store);
        EXPECT_EQ(marks.copied(), c.expected) << c.name;
    }

    // The next change writes the readable marks back rather than losing them.
    store.setValue(CopiedAnnotationsStore::storageKey, QVariantList { "A", 7, "B" });
    CopiedAnnotationsStore marks(store);
    marks.setCopied(true, QStringLiteral("C"));
    // The dropped number is not written back, but the readable marks are kept beside the new one.
    EXPECT_EQ(storedUuids(), (QStringList { "A", "B", "C" }));
}

TEST_F(AnnotationMarksTest, BookPreferencesRememberEachBookAndWriteOnlyOnChange)
{
    BookPreferencesStore preferences(store);
    QSignalSpy writes(&store, &UserDefaults::valueChanged);

    // An asset never set reads as false, and setting it to false writes nothing and does not
    // create the key.
    EXPECT_FALSE(preferences.hideCopied("never-switched"));
    preferences.setHideCopied(false, "never-switched");
    EXPECT_EQ(writes.count(), 0);
    EXPECT_FALSE(store.contains(BookPreferencesStore::storageKey));

    preferences.setHideCopied(true, "walden");
    preferences.setHideCopied(true, "walden");
    preferences.setHideCopied(true, "emma");
    preferences.setHideCopied(false, "emma"); // stays in the dictionary as false
    // Three writes: walden once, then emma true and emma false; emma stays in the dictionary as
    // false.
    EXPECT_EQ(writes.count(), 3);
    EXPECT_EQ(store.dictionaryValue(BookPreferencesStore::storageKey),
        (QVariantMap { { "walden", true }, { "emma", false } }));

    UserDefaults reopened(AppPaths::userDefaultsFile());
    BookPreferencesStore restarted(reopened);
    EXPECT_TRUE(restarted.hideCopied("walden"));
    EXPECT_FALSE(restarted.hideCopied("emma"));
    EXPECT_FALSE(restarted.hideCopied("never-switched"));

    QSignalSpy followed(&restarted, &BookPreferencesStore::hideCopiedByAssetChanged);
    preferences.setHideCopied(true, "emma");
    EXPECT_TRUE(restarted.hideCopied("emma"));
    // Exactly one change signal reaches the other instance.
    EXPECT_EQ(followed.count(), 1);
}

TEST_F(AnnotationMarksTest, BookPreferencesOfTheWrongShapeKeepBooleanEntries)
{
    store.setValue(
        BookPreferencesStore::storageKey, QVariantMap { { "a", true }, { "b", "yes" }, { "c", 1 }, { "d", false } });
    BookPreferencesStore preferences(store);
    // Only boolean values are kept, so the string and the number are dropped.
    EXPECT_EQ(preferences.hideCopiedByAssetMap(), (QVariantMap { { "a", true }, { "d", false } }));
    preferences.setHideCopied(true, "e");
    EXPECT_EQ(store.dictionaryValue(BookPreferencesStore::storageKey),
        (QVariantMap { { "a", true }, { "d", false }, { "e", true } }));

    // A list instead of a dictionary yields an empty map.
    store.setValue(BookPreferencesStore::storageKey, QVariantList { "a" });
    EXPECT_TRUE(BookPreferencesStore(store).hideCopiedByAssetMap().isEmpty());
}

} // namespace
