#pragma once

#include <QPointF>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QVariantMap>

namespace pagelark::test {

// Finds an object by objectName anywhere below `root`: QObject children, visual children,
// popups and delegates alike. Only visible items count when `visibleOnly` is set.
QObject* findObject(QObject* root, const QString& name, bool visibleOnly = false);
QQuickItem* findItem(QObject* root, const QString& name, bool visibleOnly = false);
// Every visible item below `root` whose `text` property equals `text`.
QQuickItem* findItemWithText(QObject* root, const QString& text);

// Real input at the item's centre (or at `offset` from its top-left corner).
void click(QQuickItem* item);
void clickAt(QQuickItem* item, QPointF offset);
void hover(QQuickItem* item);
// Presses at `from` and drags horizontally by `dx` pixels in steps, then releases.
void drag(QQuickItem* item, QPointF from, double dx);
// Opens a menu picker (ComboBox) and clicks the entry showing `entry`.
void choose(QQuickItem* picker, const QString& entry);
void pressKey(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

// The name field of the save dialog showing in `window` (Qt's own, where the desktop has none),
// once it is there.
QQuickItem* saveDialogNameField(QQuickWindow* window);
// Replaces the name in that field by typing, as a person would, and presses Return.
void typeSaveName(QQuickWindow* window, const QString& name);

// Creates the root object of `qmlFile` (a file of the Pagelark module) with the given initial
// properties, shows its window and waits until it is exposed.
QObject* createView(QQmlApplicationEngine& engine, const QString& qmlFile, const QVariantMap& properties);
QQuickWindow* windowOf(QObject* object);

// A plain application window to open sheets in, the way the main window does.
QQuickWindow* createHostWindow(QQmlApplicationEngine& engine, int width = 1000, int height = 760);
// Creates the sheet of `qmlFile` in `host` with the given properties and opens it.
QObject* openSheet(QQuickWindow* host, const QString& qmlFile, const QVariantMap& properties = {});
// Creates an item or popup of `qmlFile` in `host`, opened or not.
QObject* createInHost(QQuickWindow* host, const QString& qmlFile, const QVariantMap& properties, bool open);

} // namespace pagelark::test
