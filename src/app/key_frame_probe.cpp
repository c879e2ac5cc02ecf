/*
 * Types a scripted series of keys into the running window and times each one, then prints the
 * figures and quits. The constructor polls until the library has loaded, then start builds the
 * steps with plan and focuses the target field. For each step, runStep and sendKey deliver the key
 * and wait until the model shows it, and markReady publishes the step. The render thread's
 * onSynchronizing and onSwapped pass the step number along the atomics from m_ready to m_synced to
 * m_swapped. recordSwap, queued back on the GUI thread, stores the times and moves to the next
 * step. finish exits with 0 and fail with 1.
 */
#include "app/key_frame_probe.h"

#include "app/content_controller.h"
#include "app/frame_probe.h"
#include "browse/annotation_list_model.h"
#include "browse/library_list_model.h"
#include "store/apple_books_database.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <ctime>

namespace pagelark {

namespace {

// Between keystrokes: a brisk typist's rhythm, long enough for the frame of the last one to finish.
constexpr int pauseMs = 120;
// How long a menu gets to open before its entry is chosen.
constexpr int menuOpenMs = 300;
// The limit both for a keystroke to reach the model and for a frame to follow it.
constexpr int timeoutMs = 5000;

// Delegates and menu entries are only reachable through the visual tree.
QQuickItem* findShown(QQuickItem* item, const QString& objectName)
{
    // A hidden item's whole subtree is skipped, so a hidden element with the same name is never
    // returned; the search is depth first and stops at the first match.
    if (!item || !item->isVisible())
        return nullptr;
    if (item->objectName() == objectName)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findShown(child, objectName))
            return found;
    }
    return nullptr;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    // The lower middle for an even count: {1, 2, 3, 4} gives index 1, so 2. An empty list gives 0.
    return values.isEmpty() ? 0 : values[(values.size() - 1) / 2];
}

// Every thread of the process, render thread included.
qint64 processCpuNs()
{
#ifdef Q_OS_UNIX
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    // Seconds and nanoseconds are joined into one count: 2 s and 500 ns give 2000000500.
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
#else
    // Elsewhere every CPU figure comes out as 0.
    return 0;
#endif
}

QString figures(const QList<double>& values)
{
    return QStringLiteral("median %1 ms, worst %2 ms")
        .arg(median(values), 0, 'f', 1)
        .arg(values.isEmpty() ? 0 : *std::max_element(values.begin(), values.end()), 0, 'f', 1);
}

QString taskTitle(KeyFrameProbe::Task task)
{
    switch (task) {
    case KeyFrameProbe::Task::paneSearch:
        return QStringLiteral("pane search keystroke");
    case KeyFrameProbe::Task::paneSort:
        return QStringLiteral("pane sort change");
    case KeyFrameProbe::Task::sidebarSearch:
        return QStringLiteral("sidebar search keystroke");
    }
    return {};
}

} // namespace

std::optional<KeyFrameProbe::Task> KeyFrameProbe::taskNamed(const QString& name)
{
    if (name == QStringLiteral("pane-search"))
        return Task::paneSearch;
    if (name == QStringLiteral("pane-sort"))
        return Task::paneSort;
    if (name == QStringLiteral("sidebar-search"))
        return Task::sidebarSearch;
    // For an unknown name, main prints it and exits with 2.
    return std::nullopt;
}

KeyFrameProbe::KeyFrameProbe(QQuickWindow& window, AppleBooksDatabase& database, Task task, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_database(database)
    , m_task(task)
{
    // One clock serves both the ten-minute load limit and every keystroke timestamp.
    m_clock.start();
    // Direct: with the threaded render loop both come from the render thread, the first while the
    // GUI thread is blocked in the synchronisation.
    connect(&window, &QQuickWindow::beforeSynchronizing, this, &KeyFrameProbe::onSynchronizing, Qt::DirectConnection);
    connect(&window, &QQuickWindow::frameSwapped, this, &KeyFrameProbe::onSwapped, Qt::DirectConnection);
    // This runs once the event loop starts, after main has shown the window.
    QTimer::singleShot(0, this, &KeyFrameProbe::waitForLibrary);
}

QQuickItem* KeyFrameProbe::item(const QString& objectName) const
{
    return findShown(m_window.contentItem(), objectName);
}

void KeyFrameProbe::waitForLibrary()
{
    // The controller is looked up on every poll because QML may not have created it yet.
    m_controller = m_window.findChild<ContentController*>();
    if (!m_database.errorMessage().isEmpty())
        return fail(m_database.errorMessage());
    // Polls every 20 ms until the load is done, the controller exists and there is at least one
    // row. It gives up after 10 × 60 × 1000 = 600000 ms.
    if (m_database.isLoading() || !m_controller || m_controller->library()->rowCount() == 0) {
        if (m_clock.elapsed() > 10 * 60 * 1000)
            return fail(QStringLiteral("the library did not load"));
        QTimer::singleShot(20, this, &KeyFrameProbe::waitForLibrary);
        return;
    }
    if (m_task != Task::sidebarSearch) {
        LibraryListModel* library = m_controller->library();
        // The pane tasks need a selected book whose annotations they search or sort.
        library->selectRow(largestBookRow(*library));
    }
    // The book's first cards are built before the first key.
    QTimer::singleShot(1000, this, &KeyFrameProbe::start);
}

void KeyFrameProbe::start()
{
    // The backup written after the load would compete with the keystrokes.
    m_database.waitForBackgroundWork();
    // The steps must exist before runStep reads m_steps.
    plan();
    const QString field = m_task == Task::paneSearch ? QStringLiteral("annotationSearchInput")
        : m_task == Task::paneSort                   ? QStringLiteral("annotationSortPopup")
                                                     : QStringLiteral("librarySearchInput");
    QQuickItem* target = item(field);
    if (!target)
        return fail(QStringLiteral("no %1 in the window").arg(field));
    m_window.requestActivate();
    // Key events go to the window, and the window hands them to the item that has active focus.
    target->forceActiveFocus(Qt::TabFocusReason);
    QTimer::singleShot(pauseMs, this, &KeyFrameProbe::runStep);
}

// Each word is typed letter by letter and then erased with Backspace: narrowing and widening.
void KeyFrameProbe::plan()
{
    AnnotationListModel* pane = m_controller->annotations();
    LibraryListModel* library = m_controller->library();
    if (m_task == Task::paneSort) {
        // If the button is not found, the open lambda only sends Key_Down and sets no menu index.
        QObject* button = item(QStringLiteral("annotationSortPopup"));
        // Three rounds through every order, each chosen from the menu with the keyboard.
        const OptionListModel* sorts = pane->sortOptions();
        const int start = sorts->indexOf(int(pane->annotationSort()));
        for (int i = 1; i <= 3 * sorts->count(); ++i) {
            // This starts with the order after the current one, so every step changes the sort.
            // With 4 orders and the current one at row 2, the rows run 3, 0, 1, 2, 3, … for 12
            // steps.
            const int row = (start + i) % sorts->count();
            const int sort = sorts->valueAt(row).toInt();
            auto open = [this, button, row] {
                auto* focusItem = qobject_cast<QQuickItem*>(button);
                if (focusItem)
                    focusItem->forceActiveFocus(Qt::TabFocusReason);
                QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
                QCoreApplication::sendEvent(&m_window, &down);
                // Entry 0 is the menu's title.
                if (auto* menu = button ? button->property("menu").value<QObject*>() : nullptr)
                    menu->setProperty("currentIndex", row + 1);
            };
            // Return picks the highlighted entry; the step counts as reached once the pane's sort
            // equals the chosen value.
            m_steps.append(
                { open, Qt::Key_Return, QString(), [pane, sort] { return int(pane->annotationSort()) == sort; } });
        }
        return;
    }
    const QStringList words = m_task == Task::paneSearch
        ? QStringList { QStringLiteral("river"), QStringLiteral("quiet"), QStringLiteral("the lan"),
              QStringLiteral("whisper") }
        : QStringList { QStringLiteral("silent"), QStringLiteral("nakamura"), QStringLiteral("the g"),
              QStringLiteral("ada") };
    auto shows = [this, pane, library](const QString& text) {
        return [this, pane, library, text] {
            return (m_task == Task::paneSearch ? pane->searchText() : library->searchText()) == text;
        };
    };
    for (const QString& word : words) {
        for (qsizetype n = 1; n <= word.size(); ++n) {
            const QChar c = word[n - 1];
            // Keys are mapped by their offset from Key_A, which covers only lowercase a to z and
            // space, as these words use.
            const int key = c == u' ' ? Qt::Key_Space : Qt::Key_A + (c.unicode() - u'a');
            // The check holds once the search text equals the prefix typed so far.
            m_steps.append({ {}, key, QString(c), shows(word.left(n)) });
        }
        // Erasing "ada" expects "ad", "a" and "": three Backspaces, so the word takes six steps in
        // all.
        for (qsizetype n = word.size() - 1; n >= 0; --n)
            m_steps.append({ {}, Qt::Key_Backspace, QString(), shows(word.left(n)) });
    }
}

void KeyFrameProbe::runStep()
{
    // Every step has been timed.
    if (m_next == m_steps.size())
        return finish();
    const Step& step = m_steps[m_next];
    if (step.prepare) {
        step.prepare();
        // The preparation is not timed: the key is sent only after the menu has had menuOpenMs to
        // open.
        QTimer::singleShot(menuOpenMs, this, &KeyFrameProbe::sendKey);
    } else {
        sendKey();
    }
}

void KeyFrameProbe::sendKey()
{
    const Step& step = m_steps[m_next];
    // The render thread pairs m_keystroke with m_ready, which is set only in markReady, so frames
    // synchronised before the change reached the model do not count.
    m_keystroke.store(int(m_next));
    QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier, step.text);
    QKeyEvent release(QEvent::KeyRelease, step.key, Qt::NoModifier, step.text);
    // Both starts are taken just before delivery, so the event handling is inside the measured
    // time.
    m_sentCpuNs = processCpuNs();
    m_sentNs = m_clock.nsecsElapsed();
    QCoreApplication::sendEvent(&m_window, &press);
    QCoreApplication::sendEvent(&m_window, &release);
    // sendEvent is synchronous, so this covers the key's handling and the bindings it set off.
    m_handledNs = m_clock.nsecsElapsed();
    if (step.reached())
        return markReady();
    // The change arrives later than the key (a deferred update): the frame that counts is the
    // one after it.
    auto* poll = new QTimer(this);
    poll->setInterval(1);
    connect(poll, &QTimer::timeout, this, [this, poll] {
        if (m_steps[m_next].reached()) {
            poll->deleteLater();
            m_handledNs = m_clock.nsecsElapsed();
            markReady();
        } else if ((m_clock.nsecsElapsed() - m_sentNs) / 1000000 > timeoutMs) {
            poll->deleteLater();
            fail(QStringLiteral("keystroke %1 never reached the model").arg(m_next + 1));
        }
    });
    poll->start();
}

void KeyFrameProbe::markReady()
{
    // From now on, the next beforeSynchronizing for this keystroke marks it synchronised.
    m_ready.store(int(m_next));
    const int keystroke = int(m_next);
    // A watchdog: if no swap for this keystroke has been recorded within timeoutMs, the run fails.
    QTimer::singleShot(timeoutMs, this, [this, keystroke] {
        if (m_swapped.load() < keystroke)
            fail(QStringLiteral("no frame followed keystroke %1").arg(keystroke + 1));
    });
    // This asks for a frame even if the change scheduled none itself, so a swap always follows.
    m_window.update();
}

void KeyFrameProbe::onSynchronizing()
{
    const int keystroke = m_keystroke.load();
    // Only a synchronisation that begins after markReady qualifies.
    if (m_ready.load() == keystroke)
        m_synced.store(keystroke);
}

void KeyFrameProbe::onSwapped()
{
    const int keystroke = m_synced.load();
    // Negative means nothing has been synchronised yet; after the first swap for a keystroke,
    // later swaps are ignored.
    if (keystroke < 0 || m_swapped.load() == keystroke)
        return;
    m_swapNs.store(m_clock.nsecsElapsed());
    m_swapCpuNs.store(processCpuNs());
    m_swapped.store(keystroke);
    // Recording touches lists and timers, so it goes back to the GUI thread.
    QMetaObject::invokeMethod(this, &KeyFrameProbe::recordSwap, Qt::QueuedConnection);
}

void KeyFrameProbe::recordSwap()
{
    // A swap for any keystroke other than the current one is dropped.
    if (m_swapped.load() != int(m_next))
        return;
    // All three figures are in ms, measured from the moment the key was sent.
    m_handledMs.append(double(m_handledNs - m_sentNs) / 1e6);
    m_frameMs.append(double(m_swapNs.load() - m_sentNs) / 1e6);
    m_frameCpuMs.append(double(m_swapCpuNs.load() - m_sentCpuNs) / 1e6);
    ++m_next;
    QTimer::singleShot(pauseMs, this, &KeyFrameProbe::runStep);
}

void KeyFrameProbe::finish()
{
    QTextStream out(stdout);
    // The size of what was searched or sorted, for the report line.
    const QString rows = m_task == Task::sidebarSearch
        ? QStringLiteral("%1 books").arg(m_controller->library()->books().size())
        : QStringLiteral("%1 annotations").arg(m_controller->annotations()->totalCount());
    out << "key to frame, " << taskTitle(m_task) << " (" << rows << ", " << m_frameMs.size() << " keys): CPU "
        << figures(m_frameCpuMs) << "; wall " << figures(m_frameMs) << Qt::endl;
    out << "  key handled (model and bindings), wall: " << figures(m_handledMs) << Qt::endl;
    QStringList each;
    for (const double ms : std::as_const(m_frameCpuMs))
        each << QString::number(ms, 'f', 1);
    out << "  each, CPU: " << each.join(u' ') << Qt::endl;
    // This ends app.exec in main.
    QCoreApplication::exit(0);
}

void KeyFrameProbe::fail(const QString& message)
{
    QTextStream(stderr) << "key to frame: " << message << Qt::endl;
    QCoreApplication::exit(1);
}

} // namespace pagelark
