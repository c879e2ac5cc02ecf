/*
 * Drives the book information popover. It follows the current book of an AnnotationListModel
 * source, resolves that book's metadata through a replaceable resolver while the popover is
 * active, and turns the book and its resolved record into display strings and label/value rows.
 * Each load owns one QFutureWatcher held in m_watcher, and isLoading is simply whether that
 * pointer is set. A watcher whose finished signal arrives after it has been replaced only deletes
 * itself. setActive, setBook and refresh start loads; cancel and letLoadFinishAlone end the
 * current load in two different ways.
 */
#include "app/book_info_model.h"

#include "app/watched_object.h"
#include "browse/annotation_list_model.h"
#include "browse/library_list.h"
#include "metadata/metadata_cache_store.h"
#include "platform/http_client.h"
#include "prefs/settings_manager.h"

#include <QLocale>
#include <QUrl>

#include <cmath>

namespace pagelark {

namespace {

// Builds one row as a map with "label" and "value" keys, the shape the QML views read from
// detailRows and readingRows.
QVariantMap row(const QString& label, const QString& value)
{
    return { { QStringLiteral("label"), label }, { QStringLiteral("value"), value } };
}

// Treats an absent string and an empty string alike, so neither one produces a row.
bool present(const std::optional<QString>& text)
{
    return text && !text->isEmpty();
}

} // namespace

BookInfoModel::BookInfoModel(QObject* parent)
    : QObject(parent)
    , m_resolver([this](const Book& book, bool force) {
        if (!m_client || !m_cache)
            return QFuture<MetadataResolution>(); // finished and cancelled: nothing to show
        // The force flag chooses CacheUse::refresh over CacheUse::answer; the cache and a service
        // built over the client are passed for each call.
        return resolveMetadata(
            book, force ? CacheUse::refresh : CacheUse::answer, *m_cache, BookMetadataService(*m_client));
    })
{ }

BookInfoModel::~BookInfoModel()
{
    // Stops any running resolution before this object goes away, so no late result is applied to
    // it.
    cancel();
}

void BookInfoModel::setResolver(Resolver resolver)
{
    m_resolver = std::move(resolver);
}

void BookInfoModel::setSource(QObject* source)
{
    // When replaceWatched reports no change, nothing is reconnected or emitted again.
    if (!replaceWatched(m_source, source, this))
        return;
    // Only an AnnotationListModel is followed; any other object is stored but never supplies a
    // book.
    if (auto* list = qobject_cast<AnnotationListModel*>(source))
        connect(list, &AnnotationListModel::bookChanged, this, &BookInfoModel::takeBookFromSource);
    // Takes the source's current book at once, so a source that already shows a book fills the
    // panel without waiting for a change.
    takeBookFromSource();
    emit sourceChanged();
}

void BookInfoModel::takeBookFromSource()
{
    auto* list = qobject_cast<AnnotationListModel*>(m_source.data());
    // A source with no book leaves the previously shown book in place.
    if (list && list->hasBook())
        setBook(list->currentBook());
}

void BookInfoModel::setBook(const Book& book)
{
    // Comparing assetId rather than the whole Book means a reread of the same book keeps its
    // metadata and any running load, and only the book's own fields are updated.
    const bool otherBook = !m_hasBook || book.assetId != m_book.assetId;
    m_book = book;
    m_hasBook = true;
    if (otherBook) {
        // Another book: what was resolved for the last one no longer applies.
        cancel();
        m_metadata.reset();
        // Only an open panel loads; a closed one resolves the next time setActive(true) is called.
        if (m_active)
            load(false);
    }
    // Emitted even for the same book, because the title and the reading rows come from m_book,
    // which was just replaced.
    emit contentChanged();
}

QObject* BookInfoModel::settings() const
{
    return m_settings.data();
}

void BookInfoModel::setSettings(QObject* settings)
{
    if (!replaceWatched(m_settings, settings, this))
        return;
    // A change of date format re-renders the reading rows through contentChanged.
    if (m_settings)
        connect(m_settings, &SettingsManager::dateFormatRawChanged, this, &BookInfoModel::contentChanged);
    emit settingsChanged();
    emit contentChanged();
}

HttpClient* BookInfoModel::client() const
{
    return m_client.data();
}

void BookInfoModel::setClient(HttpClient* client)
{
    if (!replaceWatched(m_client, client, this))
        return;
    emit clientChanged();
}

void BookInfoModel::setCache(MetadataCacheStore* cache)
{
    if (!replaceWatched(m_cache, cache, this))
        return;
    emit cacheChanged();
}

void BookInfoModel::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    // Opening before any book is known loads nothing; setBook starts the load once a book arrives.
    if (active && m_hasBook) {
        load(false);
    } else if (!active) {
        // The closed panel keeps nothing: reopening shows the waiting state and resolves again.
        // The lookup the panel started on opening stops; a Refresh the user asked for runs on
        // and stores what it finds for next time.
        if (m_loadIsRefresh)
            letLoadFinishAlone();
        else
            cancel();
        m_metadata.reset();
        emit contentChanged();
    }
    emit activeChanged();
}

void BookInfoModel::refresh()
{
    // Refresh is ignored while any load runs, including the lookup made on opening, and when no
    // book is set.
    if (!isLoading() && m_hasBook)
        load(true);
}

void BookInfoModel::load(bool forceRefresh)
{
    // Cancelling first keeps only one watcher current, so at most one result can be applied.
    cancel();
    auto* watcher = new QFutureWatcher<MetadataResolution>(this);
    m_watcher = watcher;
    m_loadIsRefresh = forceRefresh;
    // The handler captures its own watcher so it can compare it with m_watcher, because a
    // cancelled future still emits finished.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        // A watcher replaced by cancel or a newer load only deletes itself here.
        if (watcher != m_watcher)
            return;
        m_watcher = nullptr;
        // A cancelled or empty future, such as the default resolver returns without a client or
        // cache, leaves m_metadata untouched, so the panel keeps whatever it showed before.
        if (!watcher->isCanceled() && watcher->future().resultCount() > 0)
            m_metadata = watcher->result().metadata;
        emit isLoadingChanged();
        emit contentChanged();
    });
    // The future is set after connecting, so a future that has already finished still reaches the
    // handler.
    watcher->setFuture(m_resolver(m_book, forceRefresh));
    emit isLoadingChanged();
    emit contentChanged();
}

void BookInfoModel::letLoadFinishAlone()
{
    if (!m_watcher)
        return;
    // Without its watcher the resolution goes on and stores what it finds; only its answer to us
    // is dropped.
    m_watcher->disconnect(this);
    m_watcher->deleteLater();
    m_watcher = nullptr;
    emit isLoadingChanged();
}

void BookInfoModel::cancel()
{
    if (!m_watcher)
        return;
    // m_watcher is cleared before cancelling; the watcher itself stays alive until its finished
    // handler deletes it.
    QFutureWatcher<MetadataResolution>* watcher = m_watcher;
    m_watcher = nullptr;
    // The resolution stops and stores nothing; its late result is ignored.
    watcher->future().cancel();
    emit isLoadingChanged();
    emit contentChanged();
}

QString BookInfoModel::formatDate(const QDateTime& date) const
{
    // Without settings, dates use the abbreviated format.
    return m_settings ? m_settings->formatDate(date) : pagelark::formatDate(date, DateFormatOption::abbreviated);
}

QString BookInfoModel::title() const
{
    return displayTitle(m_book);
}

QString BookInfoModel::author() const
{
    return displayAuthor(m_book);
}

QString BookInfoModel::coverUrl() const
{
    if (!m_metadata || !m_metadata->coverURL)
        return {};
    // The URL is parsed in strict mode, and only a valid absolute URL reaches the view; relative
    // or malformed values give an empty string.
    const QUrl url(*m_metadata->coverURL, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() ? url.toString() : QString();
}

QVariantList BookInfoModel::detailRows() const
{
    QVariantList rows;
    // A default-constructed record lets the rows that come from the book alone still appear when
    // there is no metadata.
    const BookMetadata none;
    const BookMetadata& m = m_metadata ? *m_metadata : none;
    if (present(m.isbn))
        rows << row(tr("ISBN"), *m.isbn);
    if (present(m.publisher))
        rows << row(tr("Publisher"), *m.publisher);
    if (present(m.publishedDate))
        rows << row(tr("Published"), *m.publishedDate);
    // The metadata's page count wins; the book's own count is used only when it is at least 1.
    if (m.pageCount)
        rows << row(tr("Pages"), QString::number(*m.pageCount));
    else if (m_book.pageCount && *m_book.pageCount >= 1)
        rows << row(tr("Pages"), QString::number(*m_book.pageCount));
    // The metadata's language is taken whenever it holds a value, otherwise the book's language is
    // used.
    const std::optional<QString> language = m.language ? m.language : m_book.language;
    if (present(language))
        rows << row(tr("Language"), *language);
    if (present(m_book.genre))
        rows << row(tr("Genre"), *m_book.genre);
    if (m_book.fileSize && *m_book.fileSize >= 1)
        rows << row(tr("File Size"), QLocale().formattedDataSize(*m_book.fileSize, 1, QLocale::DataSizeSIFormat));
    return rows;
}

QVariantList BookInfoModel::readingRows() const
{
    QVariantList rows;
    if (m_book.dateAdded)
        rows << row(tr("Added"), formatDate(*m_book.dateAdded));
    if (m_book.lastOpened)
        rows << row(tr("Last Opened"), formatDate(*m_book.lastOpened));
    // The percentage is truncated, not rounded: 0.456 becomes 45.6, then 45, shown as "45%". A
    // progress of 0 shows no row.
    if (m_book.readingProgress && *m_book.readingProgress > 0)
        rows << row(
            tr("Progress"), QString::number(static_cast<long long>(std::trunc(*m_book.readingProgress * 100))) + u'%');
    if (m_book.isFinished)
        rows << row(tr("Finished"), m_book.dateFinished ? formatDate(*m_book.dateFinished) : tr("Yes"));
    return rows;
}

QString BookInfoModel::bookDescription() const
{
    return m_metadata && m_metadata->bookDescription ? *m_metadata->bookDescription : QString();
}

QString BookInfoModel::subjectsText() const
{
    // Subjects are joined with a middle dot; an empty list gives an empty string.
    return m_metadata ? m_metadata->subjects.join(QStringLiteral(" \u00b7 ")) : QString();
}

QString BookInfoModel::sourcesText() const
{
    if (!m_metadata || m_metadata->sources.isEmpty())
        return {};
    return tr("Sources: %1").arg(m_metadata->sources.join(QStringLiteral(", ")));
}

bool BookInfoModel::showsNothingFound() const
{
    // True only for a resolved record that names no sources; false while loading or before any
    // record exists.
    return m_metadata && m_metadata->sources.isEmpty() && !isLoading();
}

} // namespace pagelark
