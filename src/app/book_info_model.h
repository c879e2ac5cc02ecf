#pragma once

#include "library/book.h"
#include "metadata/book_metadata.h"
#include "metadata/metadata_cache_store.h"
#include "metadata/metadata_resolver.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace pagelark {

class HttpClient;
class SettingsManager;

// The Book Info popover: resolves the shown book's metadata while the popover is open and
// turns book and record into the rows it draws. Closing the popover cancels the lookup it made
// on opening, but not a Refresh the user asked for.
class BookInfoModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // An AnnotationListModel: its current book is the one shown, followed when it changes.
    Q_PROPERTY(QObject* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QObject* settings READ settings WRITE setSettings NOTIFY settingsChanged)
    // The online services are asked through it; without it (and without a resolver) nothing loads.
    Q_PROPERTY(pagelark::HttpClient* client READ client WRITE setClient NOTIFY clientChanged)
    // Where answers are kept; without it nothing loads either.
    Q_PROPERTY(pagelark::MetadataCacheStore* cache READ cache WRITE setCache NOTIFY cacheChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool hasMetadata READ hasMetadata NOTIFY contentChanged)
    Q_PROPERTY(QString title READ title NOTIFY contentChanged)
    Q_PROPERTY(QString author READ author NOTIFY contentChanged)
    Q_PROPERTY(QString coverUrl READ coverUrl NOTIFY contentChanged)
    // Each a list of { label, value }.
    Q_PROPERTY(QVariantList detailRows READ detailRows NOTIFY contentChanged)
    Q_PROPERTY(QVariantList readingRows READ readingRows NOTIFY contentChanged)
    Q_PROPERTY(QString bookDescription READ bookDescription NOTIFY contentChanged)
    Q_PROPERTY(QString subjectsText READ subjectsText NOTIFY contentChanged)
    Q_PROPERTY(QString sourcesText READ sourcesText NOTIFY contentChanged)
    Q_PROPERTY(bool showsNothingFound READ showsNothingFound NOTIFY contentChanged)

public:
    using Resolver = std::function<QFuture<MetadataResolution>(const Book&, bool forceRefresh)>;

    explicit BookInfoModel(QObject* parent = nullptr);
    ~BookInfoModel() override;

    // Resolutions go through `resolver` (by default `cache` and the services over `client`).
    void setResolver(Resolver resolver);

    QObject* source() const { return m_source; }
    void setSource(QObject* source);
    void setBook(const Book& book);
    const Book& book() const { return m_book; }
    QObject* settings() const;
    void setSettings(QObject* settings);
    HttpClient* client() const;
    void setClient(HttpClient* client);
    MetadataCacheStore* cache() const { return m_cache; }
    void setCache(MetadataCacheStore* cache);
    bool active() const { return m_active; }
    void setActive(bool active);

    bool isLoading() const { return m_watcher != nullptr; }
    bool hasMetadata() const { return m_metadata.has_value(); }
    const std::optional<BookMetadata>& metadata() const { return m_metadata; }
    QString title() const;
    QString author() const;
    QString coverUrl() const;
    QVariantList detailRows() const;
    QVariantList readingRows() const;
    QString bookDescription() const;
    QString subjectsText() const;
    QString sourcesText() const; // "Sources: …", empty when there are none
    bool showsNothingFound() const;

    // Repeats the whole lookup ignoring the cache; ignored while a load runs.
    Q_INVOKABLE void refresh();

signals:
    void sourceChanged();
    void settingsChanged();
    void clientChanged();
    void cacheChanged();
    void activeChanged();
    void isLoadingChanged();
    void contentChanged();

private:
    void load(bool forceRefresh);
    void cancel();
    void letLoadFinishAlone();
    void takeBookFromSource();
    QString formatDate(const QDateTime& date) const;

    Resolver m_resolver;
    QPointer<QObject> m_source;
    QPointer<SettingsManager> m_settings;
    QPointer<HttpClient> m_client;
    QPointer<MetadataCacheStore> m_cache;
    Book m_book;
    bool m_hasBook = false;
    bool m_active = false;
    std::optional<BookMetadata> m_metadata;
    QFutureWatcher<MetadataResolution>* m_watcher = nullptr;
    // The running load is a Refresh the user asked for (not the lookup made on opening).
    bool m_loadIsRefresh = false;
};

} // namespace pagelark
