#pragma once

#include "browse/library_statistics.h"

#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

class AppleBooksDatabase;

// The statistics sheet's figures, always those of the library store's whole list.
class StatisticsSheetModel : public LibraryStatisticsModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QObject* database READ database WRITE setDatabase NOTIFY databaseChanged)

public:
    explicit StatisticsSheetModel(QObject* parent = nullptr);

    QObject* database() const;
    void setDatabase(QObject* database);

signals:
    void databaseChanged();

private:
    void takeBooks();

    QPointer<AppleBooksDatabase> m_database;
};

} // namespace pagelark
