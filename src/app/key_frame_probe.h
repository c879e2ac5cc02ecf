#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <optional>

class QQuickItem;
class QQuickWindow;

namespace pagelark {

class AppleBooksDatabase;
class ContentController;

// Measures key to frame, for the benchmarks: types into the focused control of the running app
// and times each keystroke from delivering its key event to the swap of the first frame that was
// synchronised after the change reached the model, in wall time and in the process's CPU time
// (which is what the other programs on a busy machine leave alone). Prints the median and the worst
// of both, then quits.
class KeyFrameProbe : public QObject {
    Q_OBJECT
public:
    enum class Task { paneSearch, paneSort, sidebarSearch };
    static std::optional<Task> taskNamed(const QString& name);

    KeyFrameProbe(QQuickWindow& window, AppleBooksDatabase& database, Task task, QObject* parent = nullptr);

private:
    struct Step {
        // Untimed preparation (opening a menu); the key follows once the frames have settled.
        std::function<void()> prepare;
        int key = 0;
        QString text;
        // Whether the model shows the keystroke's result.
        std::function<bool()> reached;
    };

    void waitForLibrary();
    void start();
    void plan();
    void runStep();
    void sendKey();
    void markReady();
    void onSynchronizing();
    void onSwapped();
    void recordSwap();
    void finish();
    void fail(const QString& message);
    QQuickItem* item(const QString& objectName) const;

    QQuickWindow& m_window;
    AppleBooksDatabase& m_database;
    Task m_task;
    ContentController* m_controller = nullptr;
    QList<Step> m_steps;
    qsizetype m_next = 0;
    QElapsedTimer m_clock;
    qint64 m_sentNs = 0;
    qint64 m_handledNs = 0;
    qint64 m_sentCpuNs = 0;
    // Numbers the keystroke being timed; the render thread reads them while the GUI thread waits.
    std::atomic<int> m_keystroke { 0 };
    std::atomic<int> m_ready { -1 };
    std::atomic<int> m_synced { -1 };
    std::atomic<int> m_swapped { -1 };
    std::atomic<qint64> m_swapNs { 0 };
    std::atomic<qint64> m_swapCpuNs { 0 };
    QList<double> m_handledMs, m_frameMs, m_frameCpuMs;
};

} // namespace pagelark
