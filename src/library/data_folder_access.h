#pragma once

#include <QDir>
#include <QMutex>
#include <QString>

#include <optional>

namespace pagelark {

class UserDefaults;

// Remembers which folder holds Apple Books' databases. On macOS the grant is a security-scoped
// bookmark; here the stored data is the folder's absolute path (UTF-8), which never goes stale
// and fails to resolve only when it no longer names a folder. Safe to use from any thread: the
// reader resolves on background threads while the chooser saves on the main thread.
class DataFolderAccess {
public:
    static inline const QString bookmarkKey = QStringLiteral("BooksDataFolderBookmark");

    explicit DataFolderAccess(UserDefaults& defaults, QString homeFolder = QDir::homePath());

    // The granted folder (or the folder set for this run), or none.
    std::optional<QString> resolveDataFolder();
    void saveDataFolderBookmark(const QString& folder);
    void releaseDataFolderAccess();
    bool hasGrant() const;

    // <home>/Library/Containers/com.apple.iBooksX/Data/Documents
    QString defaultDocumentsFolder() const;
    QString homeFolder() const { return m_homeFolder; }

    // Used instead of the stored grant and never stored (the command line's --data-folder).
    void setFolderForThisRun(std::optional<QString> folder);

private:
    UserDefaults& m_defaults;
    const QString m_homeFolder;
    mutable QMutex m_mutex;
    std::optional<QString> m_cachedFolder;
    std::optional<QString> m_folderForThisRun;
};

} // namespace pagelark
