#pragma once

#include <QObject>
#include <QPointer>

namespace pagelark {

// For object properties that QML sets: points `held` at `next` (null unless it is a T) and drops
// every connection `receiver` made to the object held before. False when nothing changes, so a
// setter can return early; otherwise the caller connects to the new object and announces it.
template <typename T> bool replaceWatched(QPointer<T>& held, QObject* next, QObject* receiver)
{
    T* object = qobject_cast<T*>(next);
    if (object == held)
        return false;
    if (held)
        QObject::disconnect(held, nullptr, receiver, nullptr);
    held = object;
    return true;
}

} // namespace pagelark
