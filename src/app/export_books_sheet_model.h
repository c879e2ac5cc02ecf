#pragma once

#include "export/multi_book_export_model.h"

#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// The Export Books sheet's model as QML sees it: the core model plus what the sheet draws
// (the save dialog's filter) and a way to take the sidebar's current list.
class ExportBooksSheetModel : public MultiBookExportModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString nameFilter READ nameFilter NOTIFY formatChanged)
    Q_PROPERTY(QString fileExtension READ fileExtension NOTIFY formatChanged)

public:
    explicit ExportBooksSheetModel(QObject* parent = nullptr);

    QString nameFilter() const; // "Markdown (*.md)": the chosen format is the only type offered
    QString fileExtension() const;

    // The books a LibraryListModel shows right now, in its order.
    Q_INVOKABLE void takeBooksShownBy(QObject* libraryList);
};

} // namespace pagelark
