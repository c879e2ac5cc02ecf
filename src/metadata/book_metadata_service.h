#pragma once

#include "metadata/book_metadata.h"
#include "platform/http_client.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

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

// The four requests and the two combined lookups. Every failure is an absent result. Holds no
// shared state, so one value may be used from several threads; each call blocks its thread.
class BookMetadataService {
public:
    using CancelCheck = HttpClient::CancelCheck;

    explicit BookMetadataService(MetadataServiceEndpoints endpoints = MetadataServiceEndpoints::fromEnvironment(),
        HttpClient client = HttpClient());

    const MetadataServiceEndpoints& endpoints() const { return m_endpoints; }

    std::optional<QByteArray> fetchData(const QUrl& url, const CancelCheck& isCancelled = {}) const;
    std::optional<BookMetadata> searchGoogleBooks(const QString& query, const CancelCheck& isCancelled = {}) const;
    std::optional<BookMetadata> lookupOpenLibraryByISBN(const QString& isbn, const CancelCheck& isCancelled = {}) const;
    std::optional<BookMetadata> searchOpenLibrary(
        const QString& title, const QString& author, const CancelCheck& isCancelled = {}) const;

    // Google Books first; Open Library only when Google Books gave nothing usable.
    std::optional<BookMetadata> lookupByISBN(const QString& isbn, const CancelCheck& isCancelled = {}) const;
    std::optional<BookMetadata> lookupByTitleAuthor(
        const QString& title, const QString& author, const CancelCheck& isCancelled = {}) const;

private:
    MetadataServiceEndpoints m_endpoints;
    HttpClient m_client;
};

} // namespace pagelark
