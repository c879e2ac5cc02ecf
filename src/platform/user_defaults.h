#pragma once

#include "platform/shared_file.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace pagelark {

// Typed values per key in a JSON file: the stand-in for a user defaults domain. Booleans,
// numbers, strings, arrays and dictionaries keep their JSON types; a typed getter reads a value
// of another type as absent. Every instance on the same file sees the others' writes at once and
// announces them through `valueChanged`; a write merges with what another process wrote. Safe to
// use from any thread.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    QString filePath() const { return m_filePath; }

    bool contains(const QString& key) const;
    QVariant value(const QString& key) const; // invalid when absent

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const; // stored as UTF-8 text
    std::optional<QVariantList> arrayValue(const QString& key) const;
    std::optional<QVariantMap> dictionaryValue(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setData(const QString& key, const QByteArray& data);
    void remove(const QString& key);

    // Every key and value of the domain.
    QVariantMap dictionaryRepresentation() const;

    // Why the file could not be read when this instance was created (it then starts from the
    // defaults); empty when it could. Whenever the file cannot be read, the next write moves it
    // aside instead of overwriting it.
    QString unreadableProblem() const;
    // Where this instance moved the file it could not read at its creation; empty until it has.
    QString unreadableFileKeptAs() const;

    // Another domain's whole dictionary, or none when that domain has no readable file.
    static std::optional<QVariantMap> persistentDomain(const QString& filePath);

signals:
    void valueChanged(const QString& key);
    // An unreadable file was moved aside.
    void unreadableFileChanged();

private:
    // With m_mutex held. Returns why the file cannot be read, if it cannot.
    QString takeInChangesOnDisk();
    void write(const QString& key, const std::optional<QVariant>& value);

    QString m_filePath;
    mutable QMutex m_mutex;
    SharedFile m_disk;
    QVariantMap m_values;
    // Changes not yet in the file (a save failed): they outlive a re-read of the file.
    QHash<QString, std::optional<QVariant>> m_unsaved;
    bool m_unreadableOnDisk = false;
    QString m_unreadableProblem; // at creation
    QString m_keptAs;
};

} // namespace pagelark
