#pragma once

#include "browse/annotation_list_model.h"
#include "browse/library_list_model.h"
#include "browse/library_search_model.h"
#include "export/export_format.h"
#include "metadata/chapter_table_cache.h"
#include "prefs/book_preferences_store.h"
#include "prefs/copied_annotations_store.h"
#include "prefs/settings_manager.h"
#include "store/apple_books_database.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

namespace pagelark {

// One main window's models: the sidebar's list fed from the library store and the settings,
// the detail pane's list fed from the selected book, the copied marks and the per-book
// preferences; and the save step of the pane's exports.
class ContentController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
        pagelark::AppleBooksDatabase* libraryStore READ libraryStore WRITE setLibraryStore NOTIFY servicesChanged)
    Q_PROPERTY(
        pagelark::SettingsManager* displaySettings READ displaySettings WRITE setDisplaySettings NOTIFY servicesChanged)
    Q_PROPERTY(
        pagelark::CopiedAnnotationsStore* copiedMarks READ copiedMarks WRITE setCopiedMarks NOTIFY servicesChanged)
    Q_PROPERTY(pagelark::BookPreferencesStore* bookPreferences READ bookPreferences WRITE setBookPreferences NOTIFY
            servicesChanged)
    Q_PROPERTY(pagelark::LibraryListModel* library READ library CONSTANT)
    Q_PROPERTY(pagelark::AnnotationListModel* annotations READ annotations CONSTANT)
    Q_PROPERTY(pagelark::LibrarySearchModel* librarySearch READ librarySearch CONSTANT)
    Q_PROPERTY(int storeBookCount READ storeBookCount NOTIFY storeBookCountChanged)
    Q_PROPERTY(pagelark::OptionListModel* exportFormatOptions READ exportFormatOptions CONSTANT)

public:
    explicit ContentController(QObject* parent = nullptr);
    ~ContentController() override;

    AppleBooksDatabase* libraryStore() const { return m_store; }
    void setLibraryStore(AppleBooksDatabase* store);
    SettingsManager* displaySettings() const { return m_settings; }
    void setDisplaySettings(SettingsManager* settings);
    CopiedAnnotationsStore* copiedMarks() const { return m_copied; }
    void setCopiedMarks(CopiedAnnotationsStore* copied);
    BookPreferencesStore* bookPreferences() const { return m_bookPrefs; }
    void setBookPreferences(BookPreferencesStore* prefs);

    LibraryListModel* library() const { return m_library; }
    AnnotationListModel* annotations() const { return m_annotations; }
    LibrarySearchModel* librarySearch() const { return m_search; }
    int storeBookCount() const;
    OptionListModel* exportFormatOptions() const { return m_formatOptions; }

    // Values QML passes that name no scope or format give an empty string.
    Q_INVOKABLE QString suggestedExportName(
        pagelark::export_scope_options::ExportScope scope, pagelark::export_format_options::ExportFormat format) const;
    Q_INVOKABLE QString exportFilter(pagelark::export_format_options::ExportFormat format) const;
    Q_INVOKABLE QString exportExtension(pagelark::export_format_options::ExportFormat format) const;
    // Selects every card from `anchor` to `row` (as shown), keeping what else was selected.
    Q_INVOKABLE void selectRange(int anchor, int row);
    // Writes the export to a local path (or file URL); returns why it failed, or an empty string.
    Q_INVOKABLE QString saveExport(pagelark::export_scope_options::ExportScope scope,
        pagelark::export_format_options::ExportFormat format, const QString& destination) const;

    // Opens the book of a library search result and asks the pane to reveal its card, clearing
    // the sidebar's or the pane's filters where they hide it. False when it is gone.
    Q_INVOKABLE bool openSearchResult(int row);

signals:
    void servicesChanged();
    void storeBookCountChanged();
    // The pane should scroll the card at `row` into view and flash it.
    void revealAnnotation(int row);
    // Around a reload that followed Apple Books' changes, so the pane can keep its scroll position.
    void aboutToFollowChanges();
    void followedChanges();

private:
    void takeBooks();
    void showSelectedBook();
    void showBook(const Book& book);
    void updateSearchOrder();

    QPointer<AppleBooksDatabase> m_store;
    QPointer<SettingsManager> m_settings;
    QPointer<CopiedAnnotationsStore> m_copied;
    QPointer<BookPreferencesStore> m_bookPrefs;
    ChapterTableCache m_chapterTables; // before the models that use it
    LibraryListModel* m_library;
    AnnotationListModel* m_annotations;
    LibrarySearchModel* m_search;
    OptionListModel* m_formatOptions;
    bool m_followingChanges = false;
};

} // namespace pagelark
