/*
 * Holds the state of a multi-book export sheet as a Qt list model. setBooks resets the rows and
 * ticks every book, views read rows through the roles and change ticks through setData or
 * setIncluded, and the counts, summary, canExport and the export all read one shared set of ticked
 * asset IDs. Ticks are keyed by asset ID rather than by row, so rows that share an ID are ticked
 * together. Every change to that set ends with selectionChanged so the derived properties refresh.
 * exportTo builds the combined text from the ticks at the moment of the call and saves it.
 */
#include "export/multi_book_export_model.h"

#include "export/book_export.h"
#include "export/multi_book_export.h"
#include "platform/standard_output.h"

#include <QCoreApplication>
#include <QUrl>

namespace pagelark {

MultiBookExportModel::MultiBookExportModel(QObject* parent)
    : QAbstractListModel(parent)
    , m_formatOptions(OptionListModel::of<ExportFormat>(this))
{ }

void MultiBookExportModel::setBooks(QList<Book> books)
{
    // The reset must begin before m_books is swapped, so views drop their old indexes before the
    // rows they point at change.
    beginResetModel();
    m_books = std::move(books);
    m_included.clear();
    for (const Book& book : m_books)
        m_included.insert(book.assetId);
    endResetModel();
    // A model reset does not cover the derived properties, which all NOTIFY on selectionChanged,
    // so it is emitted after the reset.
    emit selectionChanged();
}

int MultiBookExportModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so any valid parent has no child rows.
    return parent.isValid() ? 0 : int(m_books.size());
}

QVariant MultiBookExportModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Book& book = m_books[index.row()];
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole:
        // Qt::DisplayRole shares the title fallback, so a plain view shows the same text as the
        // title role.
        return book.title.isEmpty() ? exporting::unknownTitle : book.title;
    case AuthorRole:
        return book.author.isEmpty() ? exporting::unknownAuthor : book.author;
    case AnnotationCountRole:
        return book.annotationCount();
    case AnnotationCountHelpRole:
        return QString::number(book.annotationCount()) + QStringLiteral(" annotations");
    case IncludedRole:
        return m_included.contains(book.assetId);
    case AssetIdRole:
        return book.assetId;
    default:
        return {};
    }
}

bool MultiBookExportModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // Only the tick can be edited; every other role is refused with false and nothing changes.
    if (role != IncludedRole || !checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return false;
    setIncluded(index.row(), value.toBool());
    return true;
}

Qt::ItemFlags MultiBookExportModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren;
}

QHash<int, QByteArray> MultiBookExportModel::roleNames() const
{
    return {
        { TitleRole, "title" },
        { AuthorRole, "author" },
        { AnnotationCountRole, "annotationCount" },
        { AnnotationCountHelpRole, "annotationCountHelp" },
        { IncludedRole, "included" },
        { AssetIdRole, "assetId" },
    };
}

void MultiBookExportModel::setFormat(ExportFormat format)
{
    // Unchanged values and values for which optionRowFor finds no row both return early, so
    // formatChanged fires only on a real change to a known format.
    if (format == m_format || !optionRowFor(format))
        return;
    m_format = format;
    emit formatChanged();
}

int MultiBookExportModel::selectedBookCount() const
{
    int count = 0;
    for (const Book& book : m_books)
        count += m_included.contains(book.assetId) ? 1 : 0;
    return count;
}

int MultiBookExportModel::selectedAnnotationCount() const
{
    int count = 0;
    for (const Book& book : m_books) {
        if (m_included.contains(book.assetId))
            count += book.annotationCount();
    }
    return count;
}

QString MultiBookExportModel::summary() const
{
    // The plural argument bookCount fills %n, then the two arg calls fill %1 and %2; with 5 books
    // of which 2 are ticked and hold 31 annotations, this gives "2 of 5 books · 31 annotations".
    return QCoreApplication::translate("MultiBookExportModel", "%1 of %n books · %2 annotations", nullptr, bookCount())
        .arg(selectedBookCount())
        .arg(selectedAnnotationCount());
}

QString MultiBookExportModel::suggestedFileName() const
{
    return combinedFileName(m_format);
}

QList<Book> MultiBookExportModel::selectedBooks() const
{
    QList<Book> selected;
    for (const Book& book : m_books) {
        if (m_included.contains(book.assetId))
            selected << book;
    }
    return selected;
}

QString MultiBookExportModel::combinedText() const
{
    QList<Book> books = selectedBooks();
    // Chapters are resolved on the local copies, through the mutable cache that this const method
    // may fill, so m_books itself is left unchanged.
    if (m_options.chapters)
        resolveChapters(books, m_chapterTables);
    return pagelark::combinedText(books, m_format, m_options);
}

void MultiBookExportModel::setIncludeChapters(bool include)
{
    if (include == m_options.chapters)
        return;
    m_options.chapters = include;
    emit includeChaptersChanged();
}

void MultiBookExportModel::setIsoDates(bool iso)
{
    if (m_options.isoDates == iso)
        return;
    m_options.isoDates = iso;
    emit isoDatesChanged();
}

void MultiBookExportModel::announceAllRows()
{
    // An empty list has no rows, and index(-1) would be invalid, so only selectionChanged is
    // emitted then.
    if (!m_books.isEmpty())
        emit dataChanged(index(0), index(int(m_books.size()) - 1), { IncludedRole });
    emit selectionChanged();
}

void MultiBookExportModel::selectAll()
{
    for (const Book& book : m_books)
        m_included.insert(book.assetId);
    announceAllRows();
}

void MultiBookExportModel::deselectAll()
{
    m_included.clear();
    announceAllRows();
}

void MultiBookExportModel::setIncluded(int row, bool included)
{
    // Rows out of range are ignored without any signal.
    if (row < 0 || row >= m_books.size())
        return;
    const QString& assetId = m_books[row].assetId;
    // Setting a tick to its current state emits nothing.
    if (m_included.contains(assetId) == included)
        return;
    if (included)
        m_included.insert(assetId);
    else
        m_included.remove(assetId);
    // Books sharing an asset ID share one tick.
    for (int i = 0; i < m_books.size(); ++i) {
        if (m_books[i].assetId == assetId)
            emit dataChanged(index(i), index(i), { IncludedRole });
    }
    emit selectionChanged();
}

QString MultiBookExportModel::exportTo(const QString& pathOrUrl)
{
    const QUrl url(pathOrUrl);
    const QString path = url.isLocalFile() ? url.toLocalFile() : pathOrUrl;
    const QString text = combinedText(); // from the selection at this moment
    QString error;
    // An empty return string means success; the error text is both printed and returned.
    if (saveText(path, text, &error))
        return {};
    printLine(QCoreApplication::translate("MultiBookExportModel", "Failed to export books: %1").arg(error));
    return error;
}

} // namespace pagelark
