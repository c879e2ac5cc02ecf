/*
 * Keeps preferences as an in-memory map backed by a JSON object file that other processes may
 * rewrite. Reads use the map under a mutex. Each write records the change as unsaved, then, under
 * the file lock, merges the disk's current contents, sets aside an unreadable file and rewrites
 * the whole map. A process-wide broadcaster tells every instance on the same path which key
 * changed, so other instances re-read the file before emitting valueChanged.
 */
#include "platform/user_defaults.h"

#include "platform/result.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

namespace pagelark {

namespace {

Result<QVariantMap, QString> decodeDomain(const QByteArray& bytes)
{
    // An empty or whitespace-only file counts as an empty domain, not an error.
    if (bytes.trimmed().isEmpty())
        return QVariantMap();
    QJsonParseError error;
    // Qt's reader refuses nesting deeper than it can recurse into safely.
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return QCoreApplication::translate("UserDefaults", "%1 at byte %2").arg(error.errorString()).arg(error.offset);
    if (!document.isObject())
        return QCoreApplication::translate("UserDefaults", "it is not a JSON object");
    return document.object().toVariantMap();
}

QByteArray encodeDomain(const QVariantMap& values)
{
    QJsonObject object;
    for (auto it = values.begin(); it != values.end(); ++it)
        object.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// Tells every instance in the process which file and key changed.
class Broadcaster : public QObject {
    Q_OBJECT
public:
    static Broadcaster& instance()
    {
        // One function-local static, created on first use, is shared by every instance in the
        // process.
        static Broadcaster broadcaster;
        return broadcaster;
    }
signals:
    void changed(const QString& filePath, const QString& key, const QObject* origin);
};

// Only numeric storage types count; a string such as "3" is not a number for doubleValue.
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
    , m_disk(m_filePath)
{
    // Only the problem found here is kept for unreadableProblem; later reads never overwrite it.
    m_unreadableProblem = takeInChangesOnDisk();
    connect(&Broadcaster::instance(), &Broadcaster::changed, this,
        [this](const QString& path, const QString& key, const QObject* origin) {
            if (path != m_filePath)
                return;
            // The writer already holds the merged map; other instances on the same path re-read
            // the file before emitting valueChanged.
            if (origin != this) {
                QMutexLocker lock(&m_mutex);
                takeInChangesOnDisk();
            }
            emit valueChanged(key);
        });
}

UserDefaults::~UserDefaults() = default;

QString UserDefaults::takeInChangesOnDisk()
{
    // Unchanged means the file is the version this instance last read or wrote, so the map needs
    // no merge.
    const SharedFile::Contents disk = m_disk.readIfChanged();
    QVariantMap onDisk;
    switch (disk.status) {
    case SharedFile::Contents::unchanged:
        return {};
    case SharedFile::Contents::unreadable:
        m_unreadableOnDisk = true;
        return disk.problem; // what is in memory stays; the file is moved aside before the next write
    case SharedFile::Contents::missing:
        break;
    case SharedFile::Contents::read: {
        auto decoded = decodeDomain(disk.bytes);
        if (!decoded) {
            m_unreadableOnDisk = true;
            return decoded.error();
        }
        onDisk = std::move(decoded).value();
        break;
    }
    }
    m_unreadableOnDisk = false;
    // A number read back from JSON may come in another type (21.0 as an integer 21): keep the
    // value as it was set while it is the same.
    for (auto it = onDisk.begin(); it != onDisk.end(); ++it) {
        const auto held = m_values.constFind(it.key());
        if (held != m_values.cend() && *held == it.value())
            it.value() = *held;
    }
    // Changes not yet written win over the disk: a set value replaces the disk's and a removal (an
    // empty optional) deletes it. They stay applied this way until a write succeeds.
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it) {
        if (it.value())
            onDisk.insert(it.key(), *it.value());
        else
            onDisk.remove(it.key());
    }
    // The map becomes the disk's keys plus held and unsaved values; keys gone from disk and not
    // unsaved are dropped.
    m_values = std::move(onDisk);
    return {};
}

void UserDefaults::write(const QString& key, const std::optional<QVariant>& value)
{
    QString keptAs;
    QString error;
    {
        QMutexLocker lock(&m_mutex);
        // Recorded as unsaved first, so the merge inside the lock reapplies it over whatever the
        // disk holds.
        m_unsaved.insert(key, value);
        if (value)
            m_values.insert(key, *value);
        else
            m_values.remove(key);
        // Read, change and write as one step under the lock, so another process's changes stay.
        error = m_disk.whileLocked([&]() -> QString {
            // Re-reads under the lock so another process's latest keys are merged before writing;
            // the outcome reaches this step through m_unreadableOnDisk.
            takeInChangesOnDisk();
            if (m_unreadableOnDisk) {
                const QString aside
                    = m_disk.setAside(QCoreApplication::translate("UserDefaults", "preferences file"), &keptAs);
                if (!aside.isEmpty())
                    return aside;
                m_unreadableOnDisk = false;
                // Only the first file set aside because of a problem seen at construction is
                // reported through unreadableFileKeptAs.
                if (!m_unreadableProblem.isEmpty() && m_keptAs.isEmpty())
                    m_keptAs = keptAs;
            }
            const QString failed = m_disk.write(encodeDomain(m_values));
            // Cleared only on success, so a failed save leaves the changes to be merged again on
            // the next write.
            if (failed.isEmpty())
                m_unsaved.clear();
            return failed;
        });
    }
    // Emitted after the mutex is released, so slots may call the getters, which lock it.
    if (!keptAs.isEmpty())
        emit unreadableFileChanged();
    if (!error.isEmpty())
        printLine(QCoreApplication::translate("UserDefaults", "Failed to save preferences: %1").arg(error));
    // Announced even when the save failed, since the in-memory value has already changed.
    emit Broadcaster::instance().changed(m_filePath, key, this);
}

bool UserDefaults::contains(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.contains(key);
}

QVariant UserDefaults::value(const QString& key) const
{
    QMutexLocker lock(&m_mutex);
    return m_values.value(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    // Only a stored boolean counts; 1 or "true" give none.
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
    // Data is kept as a UTF-8 string, the form setData stores.
    const std::optional<QString> text = stringValue(key);
    if (!text)
        return std::nullopt;
    return text->toUtf8();
}

std::optional<QVariantList> UserDefaults::arrayValue(const QString& key) const
{
    const QVariant v = value(key);
    // A string list is also accepted and converted to a variant list.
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
    write(key, value);
}

void UserDefaults::setData(const QString& key, const QByteArray& data)
{
    setValue(key, QString::fromUtf8(data));
}

void UserDefaults::remove(const QString& key)
{
    write(key, std::nullopt);
}

QVariantMap UserDefaults::dictionaryRepresentation() const
{
    QMutexLocker lock(&m_mutex);
    return m_values;
}

QString UserDefaults::unreadableProblem() const
{
    QMutexLocker lock(&m_mutex);
    return m_unreadableProblem;
}

QString UserDefaults::unreadableFileKeptAs() const
{
    QMutexLocker lock(&m_mutex);
    return m_keptAs;
}

// Reads a preferences file once, with no instance, lock or broadcast; a missing, unreadable or
// malformed file gives none.
std::optional<QVariantMap> UserDefaults::persistentDomain(const QString& filePath)
{
    SharedFile file(filePath);
    SharedFile::Contents contents = file.readIfChanged();
    if (contents.status != SharedFile::Contents::read)
        return std::nullopt;
    auto decoded = decodeDomain(contents.bytes);
    if (!decoded)
        return std::nullopt;
    return std::move(decoded).value();
}

} // namespace pagelark

#include "user_defaults.moc"
