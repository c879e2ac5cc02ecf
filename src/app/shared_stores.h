#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// The two file-backed process-wide stores as QML reaches them; each is created on first use.
class SharedStores : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject* backup READ backup CONSTANT)
    Q_PROPERTY(QObject* metadataCache READ metadataCache CONSTANT)

public:
    explicit SharedStores(QObject* parent = nullptr);

    static QObject* backup();
    static QObject* metadataCache();
};

} // namespace pagelark
