#include "app/statistics_sheet_model.h"

#include "library/apple_books_database.h"

namespace pagelark {

StatisticsSheetModel::StatisticsSheetModel(QObject* parent)
    : LibraryStatisticsModel(parent)
{ }

QObject* StatisticsSheetModel::database() const
{
    return m_database.data();
}

void StatisticsSheetModel::setDatabase(QObject* database)
{
    auto* store = qobject_cast<AppleBooksDatabase*>(database);
    if (store == m_database)
        return;
    if (m_database)
        disconnect(m_database, nullptr, this, nullptr);
    m_database = store;
    if (store)
        connect(store, &AppleBooksDatabase::booksChanged, this, &StatisticsSheetModel::takeBooks);
    takeBooks();
    emit databaseChanged();
}

void StatisticsSheetModel::takeBooks()
{
    setBooks(m_database ? m_database->books() : QList<Book>());
}

} // namespace pagelark
