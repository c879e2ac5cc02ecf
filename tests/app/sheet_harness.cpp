/*
 * Helpers that find QML objects, drive them with synthetic mouse and keyboard input, and build
 * views or host windows for tests. The search walks the QObject tree and the visual item tree,
 * plus window content, popups and dialog headers and footers, and returns the first match in
 * depth-first order. Input helpers first scroll enclosing flickables so the target point is on
 * screen, then wait briefly so the scene can react. Views made here are owned by C++, so tests
 * delete them.
 */
#include "sheet_harness.h"

#include "gui_harness.h"

#include "support/temp_profile.h"

#include <QQmlComponent>
#include <QQuickItem>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace pagelark::test {

namespace {

// With visibleOnly set, only hidden QQuickItems are rejected; an object that is not an item, such
// as a popup, always passes.
bool usable(QObject* object, bool visibleOnly)
{
    if (!visibleOnly)
        return true;
    auto* item = qobject_cast<QQuickItem*>(object);
    return !item || item->isVisible();
}

// The seen set is needed because one object is reachable both as a child and through properties
// like contentItem or popup; without it the walk would repeat subtrees or loop forever.
QObject* search(QObject* node, const QString& name, bool visibleOnly, QSet<QObject*>& seen)
{
    if (!node || seen.contains(node))
        return nullptr;
    seen.insert(node);
    // A hidden match is skipped, but its children are still searched.
    if (node->objectName() == name && usable(node, visibleOnly))
        return node;
    QList<QObject*> next = node->children();
    if (auto* item = qobject_cast<QQuickItem*>(node)) {
        for (QQuickItem* child : item->childItems())
            next << child;
    }
    if (auto* window = qobject_cast<QQuickWindow*>(node))
        next << window->contentItem();
    // Popups put their content in the window's overlay.
    const QVariant contentItem = node->property("contentItem");
    if (auto* content = contentItem.value<QQuickItem*>())
        next << content;
    const QVariant popupItem = node->property("popup");
    if (auto* popup = popupItem.value<QObject*>())
        next << popup;
    // Dialogs keep their title and buttons in a header and a footer.
    for (const char* part : { "header", "footer" }) {
        if (auto* item = node->property(part).value<QQuickItem*>())
            next << item;
    }
    for (QObject* child : next) {
        if (QObject* found = search(child, name, visibleOnly, seen))
            return found;
    }
    return nullptr;
}

// Unlike search, this stops at any invisible item, so text inside hidden subtrees never matches.
QQuickItem* searchText(QQuickItem* node, const QString& text)
{
    if (!node || !node->isVisible())
        return nullptr;
    if (node->property("text").toString() == text)
        return node;
    for (QQuickItem* child : node->childItems()) {
        if (QQuickItem* found = searchText(child, text))
            return found;
    }
    return nullptr;
}

// Scrolls every enclosing flickable so that the item is inside its viewport.
void scrollIntoView(QQuickItem* item)
{
    // Each flickable up the parent chain is adjusted in turn, innermost first.
    for (QQuickItem* p = item->parentItem(); p; p = p->parentItem()) {
        if (!p->inherits("QQuickFlickable"))
            continue;
        auto* content = p->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF inContent = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
        const double viewTop = p->property("contentY").toDouble();
        const double viewHeight = p->height();
        // Past either end the flickable springs back, moving the item under a click in flight.
        const double top = p->property("originY").toDouble();
        // These are the bounds for contentY. For example, originY 0, content 1000 tall and a view
        // 300 tall give 0 to 700; content shorter than the view pins bottom to top.
        const double bottom = std::max(top, top + content->height() - viewHeight);
        // An item above the view is brought to 8 pixels below its top, and an item below to 8
        // pixels above its bottom. An item already inside is left alone.
        if (inContent.top() < viewTop)
            p->setProperty("contentY", std::clamp(inContent.top() - 8, top, bottom));
        else if (inContent.bottom() > viewTop + viewHeight)
            p->setProperty("contentY", std::clamp(inContent.bottom() - viewHeight + 8, top, bottom));
    }
    QTest::qWait(20);
}

QPoint scenePoint(QQuickItem* item, QPointF offset)
{
    scrollIntoView(item);
    // The point is mapped after scrolling, so it reflects the new scroll position.
    return item->mapToScene(offset).toPoint();
}

} // namespace

QObject* findObject(QObject* root, const QString& name, bool visibleOnly)
{
    QSet<QObject*> seen;
    return search(root, name, visibleOnly, seen);
}

QQuickItem* findItem(QObject* root, const QString& name, bool visibleOnly)
{
    return qobject_cast<QQuickItem*>(findObject(root, name, visibleOnly));
}

QQuickItem* findItemWithText(QObject* root, const QString& text)
{
    QQuickItem* start = qobject_cast<QQuickItem*>(root);
    // For a window, the search starts at the content item's parent when there is one, so siblings
    // of the content item, such as popups in the overlay, are included.
    if (auto* window = qobject_cast<QQuickWindow*>(root))
        start = window->contentItem()->parentItem() ? window->contentItem()->parentItem() : window->contentItem();
    return searchText(start, text);
}

void clickAt(QQuickItem* item, QPointF offset)
{
    ASSERT_NE(item, nullptr);
    QQuickWindow* window = item->window();
    ASSERT_NE(window, nullptr);
    const QPoint point = scenePoint(item, offset);
    // Moving the pointer first lets hover-sensitive controls see it before the press.
    QTest::mouseMove(window, point);
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, point);
    QTest::qWait(30);
}

void click(QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    clickAt(item, QPointF(item->width() / 2, item->height() / 2));
}

void hover(QQuickItem* item)
{
    ASSERT_NE(item, nullptr);
    QTest::mouseMove(item->window(), scenePoint(item, QPointF(item->width() / 2, item->height() / 2)));
    QTest::qWait(30);
}

void drag(QQuickItem* item, QPointF from, double dx)
{
    ASSERT_NE(item, nullptr);
    QQuickWindow* window = item->window();
    const QPoint start = scenePoint(item, from);
    // Past the window's edge the events would be dropped: stop just inside it.
    dx = std::clamp(double(start.x()) + dx, 1.0, double(window->width() - 2)) - start.x();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, start);
    // Twelve moves, each with a 5 ms delay, let the control follow the pointer as in a real drag;
    // the release lands on the final x.
    const int steps = 12;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, start + QPoint(int(dx * i / steps), 0), 5);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, start + QPoint(int(dx), 0));
    QTest::qWait(30);
}

void choose(QQuickItem* picker, const QString& entry)
{
    ASSERT_NE(picker, nullptr);
    click(picker);
    // The popup exists on the picker whether or not it is open; its content item is the list of
    // entries.
    auto* popup = picker->property("popup").value<QObject*>();
    ASSERT_NE(popup, nullptr);
    auto* list = popup->property("contentItem").value<QQuickItem*>();
    QQuickItem* option = nullptr;
    ASSERT_TRUE(
        waitFor([&] { return popup->property("opened").toBool() && (option = findItemWithText(list, entry)); }, 3000))
        << entry.toStdString();
    // Climbs from the text label to the delegate, which is the item that takes the click.
    while (option && !option->inherits("QQuickItemDelegate"))
        option = option->parentItem();
    ASSERT_NE(option, nullptr);
    click(option);
    waitFor([&] { return !popup->property("visible").toBool(); }, 2000);
}

void pressKey(QQuickWindow* window, int key, Qt::KeyboardModifiers modifiers)
{
    QTest::keyClick(window, Qt::Key(key), modifiers);
    QTest::qWait(30);
}

QQuickItem* saveDialogNameField(QQuickWindow* window)
{
    QQuickItem* field = nullptr;
    // Returns null if the field does not appear within three seconds; callers check for that.
    waitFor([&] { return (field = findItem(window, QStringLiteral("fileNameTextField"), true)) != nullptr; }, 3000);
    return field;
}

void typeSaveName(QQuickWindow* window, const QString& name)
{
    QQuickItem* field = saveDialogNameField(window);
    ASSERT_NE(field, nullptr);
    click(field);
    // Ctrl+A selects the existing name so the typed text replaces it.
    QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
    for (const QChar c : name)
        QTest::keyClick(window, c.toLatin1());
    // Checked before Return, so a dropped keystroke fails here rather than showing up later as a
    // wrong file name.
    ASSERT_EQ(field->property("text").toString(), name);
    pressKey(window, Qt::Key_Return);
}

QQuickWindow* windowOf(QObject* object)
{
    if (auto* window = qobject_cast<QQuickWindow*>(object))
        return window;
    if (auto* item = qobject_cast<QQuickItem*>(object))
        return item->window();
    return nullptr;
}

QObject* createView(QQmlApplicationEngine& engine, const QString& qmlFile, const QVariantMap& properties)
{
    // qmlFile is a path relative to the module's resource folder.
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/qt/qml/Pagelark/") + qmlFile));
    if (!component.isReady()) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    QObject* object = component.createWithInitialProperties(properties);
    if (!object) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    // C++ ownership keeps the QML engine's garbage collector from deleting the view; the caller
    // must delete it.
    QQmlEngine::setObjectOwnership(object, QQmlEngine::CppOwnership);
    if (QQuickWindow* window = windowOf(object)) {
        EXPECT_TRUE(showActive(window));
    }
    return object;
}

QQuickWindow* createHostWindow(QQmlApplicationEngine& engine, int width, int height)
{
    QQmlComponent component(&engine);
    // An inline ApplicationWindow whose make function creates a component as a child of its
    // content item and opens it on request. Its colour binding needs a theme object already
    // reachable from the engine.
    component.setData(R"(
        import QtQuick
        import QtQuick.Controls
        ApplicationWindow {
            color: theme.window
            function make(url, properties, openIt) {
                const component = Qt.createComponent(url)
                if (component.status !== Component.Ready) {
                    console.warn(component.errorString())
                    return null
                }
                const object = component.createObject(contentItem, properties)
                if (openIt)
                    object.open()
                return object
            }
        })",
        QUrl(QStringLiteral("qrc:/sheet-host.qml")));
    auto* window = qobject_cast<QQuickWindow*>(component.create());
    if (!window) {
        ADD_FAILURE() << component.errorString().toStdString();
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(window, QQmlEngine::CppOwnership);
    window->resize(width, height);
    EXPECT_TRUE(showActive(window));
    return window;
}

QObject* createInHost(QQuickWindow* host, const QString& qmlFile, const QVariantMap& properties, bool open)
{
    QVariant made;
    // make returns through a QVariant; null there means the component was not ready, and the
    // reason is logged as a warning.
    QMetaObject::invokeMethod(host, "make", Q_RETURN_ARG(QVariant, made),
        Q_ARG(QVariant, QStringLiteral("qrc:/qt/qml/Pagelark/") + qmlFile), Q_ARG(QVariant, properties),
        Q_ARG(QVariant, open));
    QObject* object = made.value<QObject*>();
    EXPECT_NE(object, nullptr) << qmlFile.toStdString();
    // Waits only when asked to open, since opened stays false for an object that is never opened.
    if (object && open)
        waitFor([&] { return object->property("opened").toBool(); }, 3000);
    return object;
}

QObject* openSheet(QQuickWindow* host, const QString& qmlFile, const QVariantMap& properties)
{
    return createInHost(host, qmlFile, properties, true);
}

} // namespace pagelark::test
