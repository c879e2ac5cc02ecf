/*
 * Reacts to the window's queued frame swaps. The first frame after loading ends, with books or an
 * error present, prints the startup time. It then either exits or selects the book with the most
 * annotations and prints the time until the next frame.
 */
#include "app/frame_probe.h"

#include "app/content_controller.h"
#include "browse/library_list_model.h"
#include "platform/process_clock.h"
#include "store/apple_books_database.h"

#include <QCoreApplication>
#include <QQuickWindow>
#include <QTextStream>
#include <QTimer>

#include <optional>

namespace pagelark {

int largestBookRow(const LibraryListModel& library)
{
    int largest = 0;
    // Row 0 is the first candidate, and only a strictly larger count replaces it, so ties keep the
    // earliest row.
    for (int row = 1; row < library.rowCount(); ++row) {
        if (library.bookAt(row).annotationCount() > library.bookAt(largest).annotationCount())
            largest = row;
    }
    return largest;
}

FrameProbe::FrameProbe(QQuickWindow& window, AppleBooksDatabase& database, QElapsedTimer sinceStart,
    bool selectLargestBook, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_database(database)
    , m_sinceStart(sinceStart)
    , m_selectLargestBook(selectLargestBook)
{
    connect(&window, &QQuickWindow::frameSwapped, this, &FrameProbe::onFrame, Qt::QueuedConnection);
}

void FrameProbe::onFrame()
{
    QTextStream out(stdout);
    if (!m_libraryShown) {
        // Frames drawn while loading, or with neither books nor an error, are skipped.
        if (m_database.isLoading() || (m_database.books().isEmpty() && m_database.errorMessage().isEmpty()))
            return;
        m_libraryShown = true;
        // The process start time is used when it is available, otherwise the timer passed in.
        out << "first frame with the library: " << millisecondsSinceProcessStart().value_or(m_sinceStart.elapsed())
            << " ms (" << m_database.books().size() << " books)" << Qt::endl;
        auto* controller = m_window.findChild<ContentController*>();
        if (!m_selectLargestBook || !controller || m_database.books().isEmpty()) {
            // Exits with 1 when loading reported an error.
            QCoreApplication::exit(m_database.errorMessage().isEmpty() ? 0 : 1);
            return;
        }
        LibraryListModel* library = controller->library();
        m_sinceSelection.start();
        library->selectRow(largestBookRow(*library));
        // update() requests a new frame, so a swap follows the selection and reaches the timing
        // branch below.
        m_window.update();
        return;
    }
    out << "first frame with the largest book: " << m_sinceSelection.elapsed() << " ms" << Qt::endl;
    QCoreApplication::exit(0);
}

} // namespace pagelark
