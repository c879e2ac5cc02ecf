/*
 * Owns one window's library list, annotation list and library search models, and wires them to a
 * store, settings, copied-annotation marks and per-book preferences that are set from outside. A
 * selection in the library list reaches the annotation pane through showSelectedBook. Store
 * reloads reach the library and search models through takeBooks. When a reload follows the store's
 * changes while a book is shown, takeBooks selects that book again by assetId, and showBook keeps
 * the pane's old id so the pane's state survives. The controller also builds export file names and
 * writes exports to disk.
 */
#include "app/content_controller.h"

#include "browse/annotation_list_model.h"
#include "browse/library_list_model.h"
#include "export/book_export.h"
#include "export/export_format.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QFileInfo>
#include <QMetaEnum>
#include <QUrl>
#include <algorithm>

namespace pagelark {

namespace {

// Guards values passed from QML: true only when the scope has a key in the ExportScope meta-enum
// and the format has an option row.
bool isKnown(ExportScope scope, ExportFormat format)
{
    return QMetaEnum::fromType<ExportScope>().valueToKey(int(scope)) && optionRowFor(format);
}

} // namespace

ContentController::ContentController(QObject* parent)
    : QObject(parent)
    , m_library(new LibraryListModel(this))
    , m_annotations(new AnnotationListModel(this))
    , m_search(new LibrarySearchModel(this))
    , m_formatOptions(OptionListModel::of<ExportFormat>(this))
{
    // The annotation and search models point at the same chapter table cache, which lives in this
    // controller.
    m_annotations->setChapterTables(&m_chapterTables);
    m_search->setChapterTables(&m_chapterTables);
    connect(m_library, &LibraryListModel::selectedBookChanged, this, &ContentController::showSelectedBook);
    // The search order follows the sidebar's sort and its hide-missing-data setting, since
    // assetIdsInSortOrder depends on both.
    connect(m_library, &LibraryListModel::sortOptionChanged, this, &ContentController::updateSearchOrder);
    connect(m_library, &LibraryListModel::hideMissingBookDataChanged, this, &ContentController::updateSearchOrder);
}

ContentController::~ContentController() = default;

void ContentController::setLibraryStore(AppleBooksDatabase* store)
{
    if (store == m_store)
        return;
    // The old store is disconnected so its signals stop reaching this controller.
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (store) {
        connect(store, &AppleBooksDatabase::booksChanged, this, &ContentController::takeBooks);
        connect(store, &AppleBooksDatabase::dataSourceChanged, this, [this] {
            m_library->setViewingBackup(m_store->dataSource() == AnnotationDataSource::Backup);
            m_annotations->setViewingBackup(m_store->dataSource() == AnnotationDataSource::Backup);
        });
        m_library->setViewingBackup(store->dataSource() == AnnotationDataSource::Backup);
        m_annotations->setViewingBackup(store->dataSource() == AnnotationDataSource::Backup);
        // The current books are taken at once instead of waiting for the next booksChanged.
        takeBooks();
    }
    // Also called with a null store, so the pane drops the old one.
    m_annotations->setLibraryStore(store);
    emit servicesChanged();
}

void ContentController::setDisplaySettings(SettingsManager* settings)
{
    if (settings == m_settings)
        return;
    if (m_settings)
        m_settings->disconnect(this);
    m_settings = settings;
    if (settings) {
        connect(settings, &SettingsManager::hideMissingBookDataChanged, this,
            [this] { m_library->setHideMissingBookData(m_settings->hideMissingBookData()); });
        m_library->setHideMissingBookData(settings->hideMissingBookData());
        connect(settings, &SettingsManager::searchIgnoresAccentsChanged, this,
            [this] { m_annotations->setSearchIgnoresAccents(m_settings->searchIgnoresAccents()); });
        m_annotations->setSearchIgnoresAccents(settings->searchIgnoresAccents());
    }
    emit servicesChanged();
}

void ContentController::setCopiedMarks(CopiedAnnotationsStore* copied)
{
    if (copied == m_copied)
        return;
    if (m_copied)
        m_copied->disconnect(this);
    m_copied = copied;
    if (copied) {
        connect(copied, &CopiedAnnotationsStore::copiedChanged, this,
            [this] { m_annotations->setCopiedUuids(m_copied->copied()); });
        m_annotations->setCopiedUuids(copied->copied());
    }
    emit servicesChanged();
}

void ContentController::setBookPreferences(BookPreferencesStore* prefs)
{
    if (prefs == m_bookPrefs)
        return;
    m_bookPrefs = prefs;
    if (prefs) {
        // The callbacks can outlive the store; once it is deleted, the getter returns false and
        // the setter does nothing.
        QPointer<BookPreferencesStore> guarded(prefs);
        m_annotations->setHideCopiedPreference(
            [guarded](const QString& assetId) { return guarded && guarded->hideCopied(assetId); },
            [guarded](bool value, const QString& assetId) {
                if (guarded)
                    guarded->setHideCopied(value, assetId);
            });
    }
    emit servicesChanged();
}

int ContentController::storeBookCount() const
{
    return m_store ? int(m_store->books().size()) : 0;
}

void ContentController::takeBooks()
{
    // Changes are followed only when the store reports that this load followed changes and the
    // pane is showing a book.
    const bool following = m_store->lastLoadFollowedChanges() && m_annotations->hasBook();
    if (following)
        emit aboutToFollowChanges();
    m_library->setBooks(m_store->books());
    m_search->setBooks(m_store->books());
    updateSearchOrder();
    emit storeBookCountChanged();
    if (!following)
        return;
    // The reload gave every book a new identity: select the shown book's new self, keeping the
    // pane's filters, selection and scroll position.
    const QString assetId = m_annotations->currentBook().assetId;
    // Scans the new books for the first one with the shown book's assetId; if none matches,
    // nothing is reselected.
    for (const Book& book : m_store->books()) {
        if (book.assetId != assetId)
            continue;
        // Raised only around the reselection, so showBook treats this selection as the same book
        // read again.
        m_followingChanges = true;
        if (m_library->rowOfBook(book.id) >= 0)
            m_library->selectBookWithId(book.id.toString(QUuid::WithoutBraces));
        else
            showBook(book); // hidden by the sidebar's filters: the pane still follows
        m_followingChanges = false;
        break;
    }
    // Emitted even when the shown book is no longer in the store.
    emit followedChanges();
}

void ContentController::updateSearchOrder()
{
    m_search->setBookOrder(m_library->assetIdsInSortOrder());
}

bool ContentController::openSearchResult(int row)
{
    if (row < 0 || row >= m_search->rowCount())
        return false;
    const QString bookId = m_search->bookAt(row).id.toString(QUuid::WithoutBraces);
    const QString assetId = m_search->bookAt(row).assetId;
    const QUuid annotationId = m_search->annotationAt(row).id;
    // If the book's row is hidden by the sidebar's search or genre filter, both filters are
    // cleared so the book can be selected.
    if (m_library->rowOfBook(bookId) < 0) {
        m_library->setSearchText(QString());
        m_library->setSelectedGenre(allGenresEntry);
    }
    m_library->selectBookWithId(bookId);
    // False when the selection did not put this book into the pane.
    if (!m_annotations->hasBook() || m_annotations->currentBook().assetId != assetId)
        return false;
    int paneRow = m_annotations->rowOfAnnotation(annotationId);
    // A card hidden by the pane's filters is looked up again after those filters are cleared.
    if (paneRow < 0) {
        m_annotations->clearFilters();
        paneRow = m_annotations->rowOfAnnotation(annotationId);
    }
    if (paneRow < 0)
        return false;
    emit revealAnnotation(paneRow);
    return true;
}

void ContentController::showSelectedBook()
{
    if (const auto& book = m_library->selectedBook())
        showBook(*book);
}

void ContentController::showBook(const Book& book)
{
    // Same assetId during a followed reload: the old id is kept so the pane treats the book as the
    // one it already shows.
    if (m_followingChanges && m_annotations->hasBook() && m_annotations->currentBook().assetId == book.assetId) {
        // The same book read again: the pane keeps it as the book it shows.
        Book updated = book;
        updated.id = m_annotations->currentBook().id;
        m_annotations->setBook(updated);
        return;
    }
    m_annotations->setBook(book);
}

QString ContentController::suggestedExportName(ExportScope scope, ExportFormat format) const
{
    if (!isKnown(scope, format))
        return QString();
    // The count in the chosen scope, the total, the kind and date filters and the search text all
    // go into the suggested file name.
    const int count = int(m_annotations->annotationsForScope(scope).size());
    // File names carry the filters in English, as the exports' own fields do.
    const std::optional<std::int64_t> kind = m_annotations->kindFilter();
    const DateRange range = m_annotations->dateRange();
    return suggestedFileName(m_annotations->currentBook().title, count, m_annotations->totalCount(),
        kind ? typeName(*kind) : QString(), range == DateRange::AllTime ? QString() : optionEnglishLabel(range),
        m_annotations->searchText(), format);
}

QString ContentController::exportFilter(ExportFormat format) const
{
    return optionRowFor(format) ? fileDialogFilter(format) : QString();
}

QString ContentController::exportExtension(ExportFormat format) const
{
    return optionRowFor(format) ? fileExtension(format) : QString();
}

void ContentController::selectRange(int anchor, int row)
{
    const int count = m_annotations->rowCount();
    // An invalid anchor collapses the range to the row alone; anchor 7 and row 3 select rows 3
    // through 7.
    if (anchor < 0 || anchor >= count)
        anchor = row;
    if (row < 0 || row >= count)
        return;
    for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i) {
        // Only unselected rows are toggled, so rows already selected stay selected.
        if (!m_annotations->data(m_annotations->index(i), AnnotationListModel::IsSelectedRole).toBool())
            m_annotations->toggleSelection(i);
    }
}

QString ContentController::saveExport(ExportScope scope, ExportFormat format, const QString& destination) const
{
    if (!isKnown(scope, format))
        return tr("Unknown export.");
    const QUrl url(destination);
    // A file URL becomes a local path; any other string is used as given.
    const QString path = url.isLocalFile() ? url.toLocalFile() : destination;
    // Never a path relative to wherever the app happens to run.
    if (!QFileInfo(path).isAbsolute())
        return tr("No file name was given.");
    // Without settings, both export options are off.
    const ExportOptions options { .isoDates = m_settings && m_settings->isoDatesInCsv(),
        .chapters = m_settings && m_settings->includeChapterTitlesInExports() };
    const QString text
        = exportText(m_annotations->currentBook(), m_annotations->annotationsForScope(scope), format, options);
    QString error;
    if (!saveBookExport(path, text, &error))
        return error.isEmpty() ? tr("The file could not be written.") : error;
    return QString();
}

} // namespace pagelark
