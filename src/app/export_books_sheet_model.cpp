/*
 * Adds to the multi-book export model the save-dialog filter and extension for the chosen format,
 * plus a way to load the books a library list currently shows.
 */
#include "app/export_books_sheet_model.h"

#include "browse/library_list_model.h"
#include "export/export_format.h"

namespace pagelark {

ExportBooksSheetModel::ExportBooksSheetModel(QObject* parent)
    : MultiBookExportModel(parent)
{ }

QString ExportBooksSheetModel::nameFilter() const
{
    return fileDialogFilter(format());
}

QString ExportBooksSheetModel::fileExtension() const
{
    return pagelark::fileExtension(format());
}

void ExportBooksSheetModel::takeBooksShownBy(QObject* libraryList)
{
    // Anything that is not a LibraryListModel, null included, leaves the current books unchanged.
    if (auto* list = qobject_cast<LibraryListModel*>(libraryList))
        setBooks(list->filteredBooks());
}

} // namespace pagelark
