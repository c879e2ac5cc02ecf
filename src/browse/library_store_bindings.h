#pragma once

namespace pagelark {

class AnnotationListModel;
class AppleBooksDatabase;
class LibraryListModel;
class LibraryStatisticsModel;

// Keeps the browse models in step with the library store. The store must outlive the models'
// connections (both live until the process ends in the app).
void connectSidebar(LibraryListModel& sidebar, AppleBooksDatabase& library);
void connectStatistics(LibraryStatisticsModel& statistics, AppleBooksDatabase& library);
// The pane's refresh reads with the store's reader and writes the book back into the store.
void connectRefresh(AnnotationListModel& pane, AppleBooksDatabase& library);

} // namespace pagelark
