/*
 * Wires the store's signals to the sidebar, the statistics model and the annotation pane's
 * refresh. Each connect function also pushes the current state once, so the models start in step
 * with the store.
 */
#include "browse/library_store_bindings.h"

#include "browse/annotation_list_model.h"
#include "browse/book_refresher.h"
#include "browse/library_list_model.h"
#include "browse/library_statistics.h"
#include "store/apple_books_database.h"

namespace pagelark {

void connectSidebar(LibraryListModel& sidebar, AppleBooksDatabase& library)
{
    // A books change also refreshes the backup flag. A data-source change alone refreshes only the
    // flag, below.
    const auto update = [&sidebar, &library] {
        sidebar.setViewingBackup(library.dataSource() == AnnotationDataSource::backup);
        sidebar.setBooks(library.books());
    };
    QObject::connect(&library, &AppleBooksDatabase::booksChanged, &sidebar, update);
    QObject::connect(&library, &AppleBooksDatabase::dataSourceChanged, &sidebar,
        [&sidebar, &library] { sidebar.setViewingBackup(library.dataSource() == AnnotationDataSource::backup); });
    update();
}

void connectStatistics(LibraryStatisticsModel& statistics, AppleBooksDatabase& library)
{
    QObject::connect(&library, &AppleBooksDatabase::booksChanged, &statistics,
        [&statistics, &library] { statistics.setBooks(library.books()); });
    statistics.setBooks(library.books());
}

void connectRefresh(AnnotationListModel& pane, AppleBooksDatabase& library)
{
    // The first handler reads annotations through the store's reader. The second hands the
    // refreshed book to replaceBook.
    pane.setRefreshHandlers(
        annotationFetcher(library.reader()), [&library](const Book& refreshed) { library.replaceBook(refreshed); });
}

} // namespace pagelark
