#pragma once

#include <QMutex>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <optional>

namespace pagelark {

// Typed values per key in a JSON file: the stand-in for a user defaults domain. Booleans,
// numbers, strings, arrays and dictionaries keep their JSON types; a typed getter reads a value
// of another type as absent. Every instance on the same file sees the others' writes at once and
// announces them through `valueChanged`. Safe to use from any thread.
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

    // Another domain's whole dictionary, or none when that domain has no file.
    static std::optional<QVariantMap> persistentDomain(const QString& filePath);

signals:
    void valueChanged(const QString& key);

private:
    QString m_filePath;
    mutable QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace pagelark
