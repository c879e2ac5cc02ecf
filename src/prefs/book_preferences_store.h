#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace pagelark {

class UserDefaults;

// Per book (by asset ID): whether "Hide Copied Highlights" is on. Follows changes other instances
// make to the same key.
class BookPreferencesStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(QVariantMap hideCopiedByAsset READ hideCopiedByAssetMap NOTIFY hideCopiedByAssetChanged)

public:
    static inline const QString storageKey = QStringLiteral("perBookPrefs_hideCopiedHighlights");

    explicit BookPreferencesStore(UserDefaults& defaults, QObject* parent = nullptr);

    QHash<QString, bool> hideCopiedByAsset() const { return m_hideCopiedByAsset; }
    QVariantMap hideCopiedByAssetMap() const;

    Q_INVOKABLE bool hideCopied(const QString& assetId) const;
    Q_INVOKABLE void setHideCopied(bool value, const QString& assetId);

signals:
    void hideCopiedByAssetChanged();

private:
    void reload();

    UserDefaults& m_defaults;
    QHash<QString, bool> m_hideCopiedByAsset;
};

} // namespace pagelark
