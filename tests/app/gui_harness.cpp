#include "gui_harness.h"

#include <QDir>
#include <QMutex>

namespace pagelark::test {

namespace {

QMutex messagesMutex;
QStringList collected;
QtMessageHandler previousHandler = nullptr;

void collect(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type != QtDebugMsg && type != QtInfoMsg) {
        QMutexLocker lock(&messagesMutex);
        collected << message;
    }
    if (previousHandler)
        previousHandler(type, context, message);
}

} // namespace

QmlMessageCollector::QmlMessageCollector()
{
    clear();
    previousHandler = qInstallMessageHandler(collect);
}

QmlMessageCollector::~QmlMessageCollector()
{
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

QStringList QmlMessageCollector::messages() const
{
    QMutexLocker lock(&messagesMutex);
    return collected;
}

void QmlMessageCollector::clear()
{
    QMutexLocker lock(&messagesMutex);
    collected.clear();
}

void saveScreenshot(QQuickWindow* window, const QString& name)
{
    const QString folder = QStringLiteral(PAGELARK_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    window->grabWindow().save(folder + u'/' + name + QStringLiteral(".png"));
}

} // namespace pagelark::test
