#pragma once

#include "metadata/book_metadata.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>
#include <stop_token>

namespace pagelark {

// The two public book services. Production talks to their HTTPS hosts; the environment
// variables PAGELARK_GOOGLE_BOOKS_URL and PAGELARK_OPEN_LIBRARY_URL point elsewhere (tests
// use a server on 127.0.0.1).
struct MetadataServiceEndpoints {
    QUrl googleBooks = QUrl(QStringLiteral("https://www.googleapis.com"));
    QUrl openLibrary = QUrl(QStringLiteral("https://openlibrary.org"));

    static MetadataServiceEndpoints fromEnvironment();
};

// The typed shape of a Google Books volumes answer. A required member that is missing, or any
// member of the wrong JSON type, makes the whole answer undecodable.
struct GoogleBooksResponse {
    struct IndustryIdentifier {
        QString type;
        QString identifier;
    };
    struct ImageLinks {
        std::optional<QString> thumbnail;
    };
    struct VolumeInfo {
        std::optional<QString> publisher;
        std::optional<QString> publishedDate;
        std::optional<QString> description;
        std::optional<std::int64_t> pageCount;
        std::optional<QStringList> categories;
        std::optional<QString> language;
        std::optional<QList<IndustryIdentifier>> industryIdentifiers;
        std::optional<ImageLinks> imageLinks;
    };
    struct Item {
        VolumeInfo volumeInfo;
    };
    std::optional<QList<Item>> items;

    static std::optional<GoogleBooksResponse> decode(const QByteArray& json);
};

// Turning answers into records; absent when the answer gives nothing usable.
std::optional<BookMetadata> metadataFromGoogleBooks(const QByteArray& json);
std::optional<BookMetadata> metadataFromOpenLibraryBooks(const QByteArray& json, const QString& isbn);
std::optional<BookMetadata> metadataFromOpenLibrarySearch(const QByteArray& json);

// Query parameters in the given order, each name and value percent-encoded as a query component
// (space %20, double quote %22; the colon stays).
QUrl serviceURL(const QUrl& base, const QString& path, const QList<QPair<QString, QString>>& parameters);

// What a lookup came to: the record found, or nothing, and whether a service gave no usable
// answer. A service that answers "no such book" (404, or 200 without a match) has answered; a
// failure (no connection, time-out, 429, 5xx, an answer that is not JSON) says nothing about
// the book, so callers must not remember it as "nothing found".
struct LookupResult {
    std::optional<BookMetadata> metadata;
    QString failure; // the first service that failed and why; empty when every service answered

    bool failed() const { return !failure.isEmpty(); }
};

// The four requests and the two combined lookups, asynchronous over a shared HttpClient. Holds
// no state of its own, so one value may be used from several threads. Stopping `stop` aborts
// the request in flight and starts no other; the lookup then ends as failed.
class BookMetadataService {
public:
    explicit BookMetadataService(
        HttpClient& client, MetadataServiceEndpoints endpoints = MetadataServiceEndpoints::fromEnvironment());

    const MetadataServiceEndpoints& endpoints() const { return m_endpoints; }
    HttpClient& client() const { return *m_client; }

    QFuture<LookupResult> searchGoogleBooks(const QString& query, std::stop_token stop = {}) const;
    QFuture<LookupResult> lookupOpenLibraryByISBN(const QString& isbn, std::stop_token stop = {}) const;
    QFuture<LookupResult> searchOpenLibrary(
        const QString& title, const QString& author, std::stop_token stop = {}) const;

    // Google Books first; Open Library only when Google Books gave nothing usable.
    QFuture<LookupResult> lookupByISBN(const QString& isbn, std::stop_token stop = {}) const;
    QFuture<LookupResult> lookupByTitleAuthor(
        const QString& title, const QString& author, std::stop_token stop = {}) const;

private:
    MetadataServiceEndpoints m_endpoints;
    HttpClient* m_client;
};

} // namespace pagelark
