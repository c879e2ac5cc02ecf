#pragma once

#include <QElapsedTimer>
#include <QObject>

class QQuickWindow;

namespace pagelark {

class AppleBooksDatabase;
class LibraryListModel;

// The sidebar row of the book with the most annotations (0 for an empty list).
int largestBookRow(const LibraryListModel& library);

// Measures what a user waits for, for the benchmarks: the first frame that shows the loaded
// library and, optionally, the first frame that shows the largest book after selecting it.
// Prints the times and quits the application.
class FrameProbe : public QObject {
    Q_OBJECT
public:
    FrameProbe(QQuickWindow& window, AppleBooksDatabase& database, QElapsedTimer sinceStart, bool selectLargestBook,
        QObject* parent = nullptr);

private:
    void onFrame();

    QQuickWindow& m_window;
    AppleBooksDatabase& m_database;
    QElapsedTimer m_sinceStart;
    bool m_selectLargestBook;
    bool m_libraryShown = false;
    QElapsedTimer m_sinceSelection;
};

} // namespace pagelark
