#pragma once

#include "app/app_services.h"
#include "app/theme.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QStringList>

#include <memory>

namespace pagelark::test {

// Collects every QML warning and error while it exists.
class QmlMessageCollector {
public:
    QmlMessageCollector();
    ~QmlMessageCollector();
    QStringList messages() const;
    void clear();
};

// Saves a PNG of the window into the build's screenshots folder.
void saveScreenshot(QQuickWindow* window, const QString& name);

} // namespace pagelark::test
