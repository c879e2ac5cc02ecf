/*
 * Holds the set of copied annotation UUIDs in memory and mirrors it to one array value in the
 * shared defaults. Every change rewrites the whole array through save, which sorts it so the
 * stored order does not depend on the set's hash order. Changes to the key from any instance come
 * back through valueChanged into reload, which replaces the set only when it differs.
 */
#include "prefs/copied_annotations_store.h"

#include "platform/user_defaults.h"

#include <QVariantList>

namespace pagelark {

namespace {

// Keeps the strings of a stored array even when other elements are not strings: starting empty
// would let the next mark overwrite every readable one.
QSet<QString> readMarks(const UserDefaults& defaults)
{
    QSet<QString> marks;
    const std::optional<QVariantList> stored = defaults.arrayValue(CopiedAnnotationsStore::storageKey);
    if (!stored)
        return marks;
    for (const QVariant& element : *stored) {
        if (element.typeId() == QMetaType::QString)
            marks.insert(element.toString());
    }
    return marks;
}

} // namespace

CopiedAnnotationsStore::CopiedAnnotationsStore(UserDefaults& defaults, QObject* parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_copied(readMarks(defaults))
{
    connect(&m_defaults, &UserDefaults::valueChanged, this, [this](const QString& key) {
        if (key == storageKey)
            reload();
    });
}

bool CopiedAnnotationsStore::isCopied(const std::optional<QString>& uuid) const
{
    // An absent UUID is never marked.
    return uuid && m_copied.contains(*uuid);
}

bool CopiedAnnotationsStore::isCopied(const QString& uuid) const
{
    return m_copied.contains(uuid);
}

void CopiedAnnotationsStore::setCopied(bool value, const std::optional<QString>& uuid)
{
    // No UUID, or a mark already in the requested state, changes nothing and writes nothing.
    if (!uuid || m_copied.contains(*uuid) == value)
        return;
    if (value)
        m_copied.insert(*uuid);
    else
        m_copied.remove(*uuid);
    save();
    emit copiedChanged();
}

void CopiedAnnotationsStore::setCopied(bool value, const QString& uuid)
{
    setCopied(value, std::optional<QString>(uuid));
}

void CopiedAnnotationsStore::clearAll()
{
    // The empty list is saved even when nothing was marked, but the signal fires only if marks
    // were dropped.
    const bool hadMarks = !m_copied.isEmpty();
    m_copied.clear();
    save();
    if (hadMarks)
        emit copiedChanged();
}

void CopiedAnnotationsStore::save()
{
    QStringList uuids(m_copied.begin(), m_copied.end());
    uuids.sort();
    m_defaults.setValue(storageKey, uuids);
}

void CopiedAnnotationsStore::reload()
{
    QSet<QString> marks = readMarks(m_defaults);
    if (marks == m_copied)
        return;
    m_copied = std::move(marks);
    emit copiedChanged();
}

} // namespace pagelark
