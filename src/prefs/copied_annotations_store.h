#pragma once

#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pagelark {

class UserDefaults;

// Which annotations the user has copied, by their Apple Books UUID, so the marks survive reloads
// and restarts. Follows changes other instances make to the same key.
class CopiedAnnotationsStore : public QObject {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY copiedChanged)

public:
    static inline const QString storageKey = QStringLiteral("copiedAnnotationUUIDs");

    explicit CopiedAnnotationsStore(UserDefaults& defaults, QObject* parent = nullptr);

    QSet<QString> copied() const { return m_copied; }
    int count() const { return int(m_copied.size()); }

    bool isCopied(const std::optional<QString>& uuid) const;
    Q_INVOKABLE bool isCopied(const QString& uuid) const;
    void setCopied(bool value, const std::optional<QString>& uuid);
    Q_INVOKABLE void setCopied(bool value, const QString& uuid);
    // Removes the marks of every book.
    Q_INVOKABLE void clearAll();

signals:
    void copiedChanged();

private:
    void reload();
    void save();

    UserDefaults& m_defaults;
    QSet<QString> m_copied;
};

} // namespace pagelark
