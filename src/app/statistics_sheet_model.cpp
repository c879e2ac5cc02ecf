/*
 * Feeds the base statistics model the whole book list of whichever database is set, and refreshes
 * that list whenever the database reports a change to its books.
 */
#include "app/statistics_sheet_model.h"

#include "app/watched_object.h"
#include "store/apple_books_database.h"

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
    // When replaceWatched reports no replacement, the connect, the refresh and databaseChanged are
    // all skipped.
    if (!replaceWatched(m_database, database, this))
        return;
    if (m_database)
        connect(m_database, &AppleBooksDatabase::booksChanged, this, &StatisticsSheetModel::takeBooks);
    takeBooks();
    emit databaseChanged();
}

void StatisticsSheetModel::takeBooks()
{
    // A cleared or destroyed database yields an empty list, so the figures stop reflecting the
    // previous books.
    setBooks(m_database ? m_database->books() : QList<Book>());
}

} // namespace pagelark
