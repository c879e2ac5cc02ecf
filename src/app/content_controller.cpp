#include "app/content_controller.h"

#include "browse/annotation_list_model.h"
#include "browse/library_list_model.h"
#include "export/book_export.h"
#include "export/export_format.h"
#include "library/apple_books_reader.h"
#include "library/database_error.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QFileInfo>
#include <QKeySequence>
#include <QUrl>
#include <algorithm>

namespace pagelark {

namespace {

std::optional<ExportFormat> formatAt(int index)
{
    const QList<ExportFormat> formats = allExportFormats();
    if (index < 0 || index >= formats.size())
        return std::nullopt;
    return formats[index];
}

std::optional<ExportScope> scopeAt(int index)
{
    switch (index) {
    case 0:
        return ExportScope::all;
    case 1:
        return ExportScope::filtered;
    case 2:
        return ExportScope::selected;
    default:
        return std::nullopt;
    }
}

} // namespace

ContentController::ContentController(QObject* parent)
    : QObject(parent)
    , m_library(new LibraryListModel(this))
    , m_annotations(new AnnotationListModel(this))
{
    connect(m_library, &LibraryListModel::selectedBookChanged, this, &ContentController::showSelectedBook);
}

ContentController::~ContentController() = default;

void ContentController::setLibraryStore(AppleBooksDatabase* store)
{
    if (store == m_store)
        return;
    if (m_store)
        m_store->disconnect(this);
    m_store = store;
    if (store) {
        connect(store, &AppleBooksDatabase::booksChanged, this, &ContentController::takeBooks);
        connect(store, &AppleBooksDatabase::dataSourceChanged, this,
            [this] { m_library->setViewingBackup(m_store->dataSource() == AnnotationDataSource::backup); });
        m_library->setViewingBackup(store->dataSource() == AnnotationDataSource::backup);
        // The fetch runs on a worker: it gets the reader, never the store.
        AppleBooksReader* reader = &store->reader();
        m_annotations->setRefreshHandlers(
            [reader](const QString& assetId) -> Result<QList<Annotation>, QString> {
                auto result = reader->fetchAnnotations(assetId);
                if (!result)
                    return description(result.error());
                return std::move(result).value();
            },
            [this](const Book& refreshed) {
                if (m_store)
                    m_store->replaceBook(refreshed);
            });
        takeBooks();
    }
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
    m_library->setBooks(m_store->books());
    emit storeBookCountChanged();
}

void ContentController::showSelectedBook()
{
    if (const auto& book = m_library->selectedBook())
        m_annotations->setBook(*book);
}

QString ContentController::refreshShortcutText() const
{
    return QKeySequence(Qt::CTRL | Qt::Key_R).toString(QKeySequence::NativeText);
}

QStringList ContentController::exportFormatNames() const
{
    QStringList names;
    for (const ExportFormat format : allExportFormats())
        names << displayName(format);
    return names;
}

QStringList ContentController::exportFormatSymbols() const
{
    QStringList symbols;
    for (const ExportFormat format : allExportFormats())
        symbols << symbolName(format);
    return symbols;
}

QString ContentController::suggestedExportName(int scope, int format) const
{
    const auto exportScope = scopeAt(scope);
    const auto exportFormat = formatAt(format);
    if (!exportScope || !exportFormat)
        return QString();
    const int count = int(m_annotations->annotationsForScope(*exportScope).size());
    return suggestedFileName(m_annotations->currentBook().title, count, m_annotations->totalCount(),
        m_annotations->selectedAnnotationType(), m_annotations->selectedDateRange(), m_annotations->searchText(),
        *exportFormat);
}

QString ContentController::exportFilter(int format) const
{
    const auto exportFormat = formatAt(format);
    if (!exportFormat)
        return QString();
    return displayName(*exportFormat) + QStringLiteral(" (*.") + fileExtension(*exportFormat) + u')';
}

QString ContentController::exportExtension(int format) const
{
    const auto exportFormat = formatAt(format);
    return exportFormat ? fileExtension(*exportFormat) : QString();
}

void ContentController::selectRange(int anchor, int row)
{
    const int count = m_annotations->rowCount();
    if (anchor < 0 || anchor >= count)
        anchor = row;
    if (row < 0 || row >= count)
        return;
    for (int i = std::min(anchor, row); i <= std::max(anchor, row); ++i) {
        if (!m_annotations->data(m_annotations->index(i), AnnotationListModel::IsSelectedRole).toBool())
            m_annotations->toggleSelection(i);
    }
}

QString ContentController::saveExport(int scope, int format, const QString& destination) const
{
    const auto exportScope = scopeAt(scope);
    const auto exportFormat = formatAt(format);
    if (!exportScope || !exportFormat)
        return QStringLiteral("Unknown export.");
    const QUrl url(destination);
    const QString path = url.isLocalFile() ? url.toLocalFile() : destination;
    // Never a path relative to wherever the app happens to run.
    if (!QFileInfo(path).isAbsolute())
        return QStringLiteral("No file name was given.");
    const QString text = exportText(m_annotations->currentBook(), m_annotations->annotationsForScope(*exportScope),
        *exportFormat, { .isoDates = m_settings && m_settings->isoDatesInCsv() });
    QString error;
    if (!saveBookExport(path, text, &error))
        return error.isEmpty() ? QStringLiteral("The file could not be written.") : error;
    return QString();
}

} // namespace pagelark
