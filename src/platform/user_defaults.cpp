#include "platform/user_defaults.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace pagelark {

namespace {

bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return device.write(QJsonDocument(object).toJson(QJsonDocument::Indented)) >= 0;
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format = QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

// Tells every instance in the process which file and key changed.
class Broadcaster : public QObject {
    Q_OBJECT
public:
    static Broadcaster& instance()
    {
        static Broadcaster broadcaster;
        return broadcaster;
    }
signals:
    void changed(const QString& filePath, const QString& key, const QObject* origin);
};

bool isNumber(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

} // namespace

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_filePath(QFileInfo(filePath).absoluteFilePath())
    , m_settings(std::make_unique<QSettings>(m_filePath, jsonFormat()))
{
    connect(&Broadcaster::instance(), &Broadcaster::changed, this,
        [this](const QString& path, const QString& key, const QObject* origin) {
            if (path != m_filePath)
                return;
            if (origin != this) {
                QMutexLocker lock(&m_mutex);
                m_settings->sync();
            }
            emit valueChanged(key);
        });
}

UserDefaults::~UserDefaults() = default;

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_settings->value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<double> UserDefaults::doubleValue(const QString& key) const
{
    const QVariant v = value(key);
    if (!isNumber(v))
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> UserDefaults::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<QByteArray> UserDefaults::dataValue(const QString& key) const
{
    const std::optional<QString> text = stringValue(key);
    if (!text)
        return std::nullopt;
    return text->toUtf8();
}

std::optional<QVariantList> UserDefaults::arrayValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantList && v.typeId() != QMetaType::QStringList)
        return std::nullopt;
    return v.toList();
}

std::optional<QVariantMap> UserDefaults::dictionaryValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap && v.typeId() != QMetaType::QVariantHash)
        return std::nullopt;
    return v.toMap();
}

void UserDefaults::setValue(const QString& key, const QVariant& value)
{
    {
        QMutexLocker lock(&m_mutex);
        QDir().mkpath(QFileInfo(m_filePath).absolutePath());
        m_settings->setValue(key, value);
        m_settings->sync();
    }
    emit Broadcaster::instance().changed(m_filePath, key, this);
}

void UserDefaults::setData(const QString& key, const QByteArray& data)
{
    setValue(key, QString::fromUtf8(data));
}

void UserDefaults::remove(const QString& key)
{
    {
        QMutexLocker lock(&m_mutex);
        m_settings->remove(key);
        m_settings->sync();
    }
    emit Broadcaster::instance().changed(m_filePath, key, this);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    QVariantMap map;
    for (const QString& key : m_settings->allKeys())
        map.insert(key, m_settings->value(key));
    return map;
}

std::optional<QVariantMap> UserDefaults::persistentDomain(const QString& filePath)
{
    if (!QFileInfo(filePath).isFile())
        return std::nullopt;
    QSettings settings(filePath, jsonFormat());
    if (settings.status() != QSettings::NoError)
        return std::nullopt;
    QVariantMap map;
    for (const QString& key : settings.allKeys())
        map.insert(key, settings.value(key));
    return map;
}

} // namespace pagelark

#include "user_defaults.moc"
