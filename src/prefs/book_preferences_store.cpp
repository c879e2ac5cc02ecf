/*
 * Keeps a per-asset boolean map in memory and mirrors it to one dictionary value in the shared
 * defaults. The constructor and reload fill the map through readPreferences. setHideCopied updates
 * the map, writes the whole dictionary back and signals. Changes to the key from any instance
 * reach reload through valueChanged.
 */
#include "prefs/book_preferences_store.h"

#include "platform/user_defaults.h"

namespace pagelark {

namespace {

// Keeps the boolean entries of a stored dictionary even when other values are not booleans:
// starting empty would let the next switch overwrite every readable one.
QHash<QString, bool> readPreferences(const UserDefaults& defaults)
{
    QHash<QString, bool> preferences;
    const std::optional<QVariantMap> stored = defaults.dictionaryValue(BookPreferencesStore::storageKey);
    if (!stored)
        return preferences;
    for (auto it = stored->begin(); it != stored->end(); ++it) {
        // Only real JSON booleans count: a string "true" or a number 1 is dropped, not converted.
        if (it.value().typeId() == QMetaType::Bool)
            preferences.insert(it.key(), it.value().toBool());
    }
    return preferences;
}

} // namespace

BookPreferencesStore::BookPreferencesStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_hideCopiedByAsset(readPreferences(defaults))
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == storageKey)
            reload();
    });
}

QVariantMap BookPreferencesStore::hideCopiedByAssetMap() const
{
    QVariantMap map;
    for (auto it = m_hideCopiedByAsset.begin(); it != m_hideCopiedByAsset.end(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

bool BookPreferencesStore::hideCopied(const QString& assetId) const
{
    return m_hideCopiedByAsset.value(assetId, false);
}

void BookPreferencesStore::setHideCopied(bool value, const QString& assetId)
{
    // An unknown asset reads as false, so switching off one that was never stored writes nothing.
    if (hideCopied(assetId) == value)
        return;
    // Switching off keeps the asset in the map with false rather than removing it.
    m_hideCopiedByAsset.insert(assetId, value);
    m_defaults.setValue(storageKey, hideCopiedByAssetMap());
    emit hideCopiedByAssetChanged();
}

void BookPreferencesStore::reload()
{
    QHash<QString, bool> preferences = readPreferences(m_defaults);
    // If this store's own write comes back through valueChanged, the maps are equal and nothing is
    // emitted twice.
    if (preferences == m_hideCopiedByAsset)
        return;
    m_hideCopiedByAsset = std::move(preferences);
    emit hideCopiedByAssetChanged();
}

} // namespace pagelark
