/*
 * Looks up book metadata from Google Books and Open Library over HTTP and turns their JSON answers
 * into BookMetadata records. Each request builds its URL with serviceURL and sends it through the
 * shared HttpClient. The answer then passes through readAnswer, which separates transport and
 * non-JSON failures from answers it hands to one of the from* readers. Google Books answers are
 * first decoded strictly into GoogleBooksResponse, while Open Library answers are read leniently,
 * member by member. lookupByISBN and lookupByTitleAuthor ask Google Books first and turn to Open
 * Library only when Google produced no record, carrying Google's failure into the final result.
 */
#include "metadata/book_metadata_service.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pagelark {

namespace {

// Only the first ten Open Library subject entries are considered. They are cut before duplicates
// and unnamed entries are dropped, so fewer than ten may remain.
constexpr qsizetype openLibrarySubjects = 10;

// The JSON number is a whole number that fits a 64-bit integer.
std::optional<std::int64_t> integerValue(const QJsonValue& value)
{
    // Anything other than a number gives nothing, as do infinities, fractions and magnitudes above
    // 9e15. The bound stays below 2^53, so toInteger returns exactly the number read. Example: 320
    // gives 320, while 320.5 and "320" give nothing.
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return value.toInteger();
}

bool isMissing(const QJsonValue& value)
{
    // Every optional member here treats an absent key (undefined) and an explicit JSON null the
    // same way.
    return value.isUndefined() || value.isNull();
}

// Typed decoding: false when the member has the wrong type.
bool decodeString(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
    // A missing or null member succeeds and leaves out unset; only a present value of another type
    // fails, and decodeVolumeInfo turns that failure into rejecting the whole volume.
    const QJsonValue value = object.value(QLatin1String(key));
    if (isMissing(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool decodeRequiredString(const QJsonObject& object, const char* key, QString& out)
{
    // Unlike decodeString, an absent or null member fails too, because neither is a string.
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

std::optional<GoogleBooksResponse::VolumeInfo> decodeVolumeInfo(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    GoogleBooksResponse::VolumeInfo info;
    if (!decodeString(object, "publisher", info.publisher) || !decodeString(object, "publishedDate", info.publishedDate)
        || !decodeString(object, "description", info.description) || !decodeString(object, "language", info.language))
        return std::nullopt;

    // A present pageCount that is not a whole number rejects the volume instead of being skipped.
    const QJsonValue pageCount = object.value(QStringLiteral("pageCount"));
    if (!isMissing(pageCount)) {
        info.pageCount = integerValue(pageCount);
        if (!info.pageCount)
            return std::nullopt;
    }

    const QJsonValue categories = object.value(QStringLiteral("categories"));
    if (!isMissing(categories)) {
        if (!categories.isArray())
            return std::nullopt;
        QStringList list;
        // A single non-string category rejects the whole volume, which keeps this typed decoding
        // all-or-nothing.
        for (const QJsonValue& category : categories.toArray()) {
            if (!category.isString())
                return std::nullopt;
            list.append(category.toString());
        }
        info.categories = list;
    }

    const QJsonValue identifiers = object.value(QStringLiteral("industryIdentifiers"));
    if (!isMissing(identifiers)) {
        if (!identifiers.isArray())
            return std::nullopt;
        QList<GoogleBooksResponse::IndustryIdentifier> list;
        for (const QJsonValue& element : identifiers.toArray()) {
            if (!element.isObject())
                return std::nullopt;
            GoogleBooksResponse::IndustryIdentifier identifier;
            // Both type and identifier must be strings; fromGoogleBooks later chooses among
            // identifiers by their type.
            if (!decodeRequiredString(element.toObject(), "type", identifier.type)
                || !decodeRequiredString(element.toObject(), "identifier", identifier.identifier))
                return std::nullopt;
            list.append(identifier);
        }
        info.industryIdentifiers = list;
    }

    const QJsonValue imageLinks = object.value(QStringLiteral("imageLinks"));
    if (!isMissing(imageLinks)) {
        if (!imageLinks.isObject())
            return std::nullopt;
        GoogleBooksResponse::ImageLinks links;
        // Only thumbnail is read, so other image link members are ignored whatever their type.
        if (!decodeString(imageLinks.toObject(), "thumbnail", links.thumbnail))
            return std::nullopt;
        info.imageLinks = links;
    }
    return info;
}

// Untyped reading: a value counts only with exactly the expected JSON type.
std::optional<QString> stringMember(const QJsonObject& object, const char* key)
{
    // Any other type, including a number or null, reads as absent instead of failing, unlike the
    // typed decoding above.
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QList<QJsonObject>> objectArrayMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
    // A single non-object element discards the whole array.
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        objects.append(element.toObject());
    }
    return objects;
}

std::optional<QStringList> stringArrayMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::optional<QJsonDocument> jsonDocument(const QByteArray& json)
{
    QJsonParseError error;
    QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

std::optional<QJsonObject> jsonObject(const std::optional<QJsonDocument>& document)
{
    // A failed parse and a top-level array both give nothing, so callers need only one check.
    if (!document || !document->isObject())
        return std::nullopt;
    return document->object();
}

// Example: the title "Salt & Light" becomes Salt%20%26%20Light; spaces become %20, never '+'.
QByteArray encodeQueryComponent(const QString& text)
{
    // Unreserved characters stay, as do the delimiters that carry no meaning inside a query
    // value; '&', '=', '+' and '#' are encoded so that a title cannot split the query.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral(":/?@!$'()*,;"));
}

std::optional<GoogleBooksResponse> decodeGoogleBooks(const std::optional<QJsonDocument>& document)
{
    const std::optional<QJsonObject> root = jsonObject(document);
    if (!root)
        return std::nullopt;
    GoogleBooksResponse response;
    const QJsonValue items = root->value(QStringLiteral("items"));
    // A missing or null items member means no matches: an empty response with items left unset,
    // rather than a failure.
    if (isMissing(items))
        return response;
    if (!items.isArray())
        return std::nullopt;
    QList<GoogleBooksResponse::Item> list;
    for (const QJsonValue& element : items.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        // An item without volumeInfo hands decodeVolumeInfo an undefined value, which rejects the
        // whole response.
        std::optional<GoogleBooksResponse::VolumeInfo> info
            = decodeVolumeInfo(element.toObject().value(QStringLiteral("volumeInfo")));
        if (!info)
            return std::nullopt;
        list.append(GoogleBooksResponse::Item { std::move(*info) });
    }
    response.items = std::move(list);
    return response;
}

std::optional<BookMetadata> fromGoogleBooks(const std::optional<QJsonDocument>& document)
{
    const std::optional<GoogleBooksResponse> response = decodeGoogleBooks(document);
    // Only the first item is used, which matches the maxResults of 1 that searchGoogleBooks
    // requests.
    if (!response || !response->items || response->items->isEmpty())
        return std::nullopt;
    const GoogleBooksResponse::VolumeInfo& info = response->items->first().volumeInfo;

    BookMetadata m;
    if (info.industryIdentifiers) {
        // ISBN-13 is preferred over ISBN-10 whatever their order, because each wanted type is
        // searched across all identifiers before the next type is tried. Example: [ISBN_10 X,
        // ISBN_13 Y] yields Y.
        for (const char* wanted : { "ISBN_13", "ISBN_10" }) {
            for (const auto& identifier : *info.industryIdentifiers) {
                if (identifier.type == QLatin1String(wanted)) {
                    m.isbn = identifier.identifier;
                    break;
                }
            }
            if (m.isbn)
                break;
        }
    }
    m.publisher = info.publisher;
    m.publishedDate = info.publishedDate;
    m.pageCount = info.pageCount;
    m.language = info.language;
    m.bookDescription = info.description;
    if (info.categories)
        m.subjects = distinctSubjects(*info.categories);
    if (info.imageLinks && info.imageLinks->thumbnail)
        m.coverURL = QString(*info.imageLinks->thumbnail).replace(QLatin1String("http://"), QLatin1String("https://"));
    // A volume with nothing hasContent counts, such as only a language and a thumbnail, is
    // reported as no record, so the caller turns to Open Library.
    if (!m.hasContent())
        return std::nullopt;
    return m;
}

std::optional<BookMetadata> fromOpenLibraryBooks(const std::optional<QJsonDocument>& document, const QString& isbn)
{
    const std::optional<QJsonObject> root = jsonObject(document);
    if (!root)
        return std::nullopt;
    // The answer is keyed by the same bibkey the request sent, so isbn must be exactly the string
    // used in lookupOpenLibraryByISBN.
    const QJsonValue entryValue = root->value(QStringLiteral("ISBN:") + isbn);
    if (!entryValue.isObject())
        return std::nullopt;
    const QJsonObject entry = entryValue.toObject();

    BookMetadata m;
    // Because isbn is always set, hasContent would always be true here, which is why no such check
    // follows.
    m.isbn = isbn;
    const QJsonValue publishers = entry.value(QStringLiteral("publishers"));
    // Only the first publisher is used, and only when it is an object carrying a string name.
    if (publishers.isArray() && !publishers.toArray().isEmpty() && publishers.toArray().first().isObject())
        m.publisher = stringMember(publishers.toArray().first().toObject(), "name");
    m.publishedDate = stringMember(entry, "publish_date");
    m.pageCount = integerValue(entry.value(QStringLiteral("number_of_pages")));
    if (const std::optional<QList<QJsonObject>> subjects = objectArrayMember(entry, "subjects")) {
        QStringList names;
        // mid caps the list at ten entries before unnamed subjects are dropped.
        for (const QJsonObject& subject : subjects->mid(0, openLibrarySubjects)) {
            if (const std::optional<QString> name = stringMember(subject, "name"))
                names.append(*name);
        }
        m.subjects = distinctSubjects(names);
    }
    const QJsonValue cover = entry.value(QStringLiteral("cover"));
    if (cover.isObject())
        m.coverURL = stringMember(cover.toObject(), "medium");
    return m;
}

std::optional<BookMetadata> fromOpenLibrarySearch(const std::optional<QJsonDocument>& document)
{
    const std::optional<QJsonObject> root = jsonObject(document);
    if (!root)
        return std::nullopt;
    const std::optional<QList<QJsonObject>> docs = objectArrayMember(*root, "docs");
    if (!docs || docs->isEmpty())
        return std::nullopt;
    const QJsonObject& doc = docs->first();

    BookMetadata m;
    // The first listed ISBN is the fallback, and the first one of 13 characters replaces it.
    // Example: [0140449132, 9780140449136] yields the second.
    if (const std::optional<QStringList> isbns = stringArrayMember(doc, "isbn"); isbns && !isbns->isEmpty()) {
        m.isbn = isbns->first();
        for (const QString& isbn : *isbns) {
            if (isbn.size() == 13) {
                m.isbn = isbn;
                break;
            }
        }
    }
    // Only a year is known here, so publishedDate becomes a string such as "1869" rather than a
    // full date.
    if (const std::optional<std::int64_t> year = integerValue(doc.value(QStringLiteral("first_publish_year"))))
        m.publishedDate = QString::number(*year);
    if (const std::optional<QStringList> publishers = stringArrayMember(doc, "publisher");
        publishers && !publishers->isEmpty())
        m.publisher = publishers->first();
    // A median across editions is used as the page count; it must still be a whole number to
    // count.
    m.pageCount = integerValue(doc.value(QStringLiteral("number_of_pages_median")));
    if (const std::optional<QStringList> subjects = stringArrayMember(doc, "subject"))
        m.subjects = distinctSubjects(subjects->mid(0, openLibrarySubjects));
    // A match that carries none of the fields hasContent counts is reported as no record.
    if (!m.hasContent())
        return std::nullopt;
    return m;
}

// One service's answer: a failure when there was no HTTP answer, or one that is not JSON at all
// (a captive portal's page, a proxy's error); otherwise whatever `read` makes of it.
template <typename Read> LookupResult readAnswer(const char* service, const HttpResult& http, Read read)
{
    // A failure carries no metadata, and its reason is prefixed with the service name, as in "Open
    // Library: " followed by the reason.
    const auto failure = [service](const QString& reason) {
        return LookupResult { {}, QLatin1String(service) + QStringLiteral(": ") + reason };
    };
    if (http.failed())
        return failure(http.failureReason);
    // A non-OK HTTP status is neither a record nor a failure but an empty result, so a fallback
    // runs without any error being reported.
    if (!http.isOk())
        return {};
    const std::optional<QJsonDocument> document = jsonDocument(http.body);
    if (!document)
        return failure(QCoreApplication::translate("BookMetadataService", "The answer was not JSON."));
    // JSON that read rejects gives no metadata and no failure, which is treated the same as a
    // miss.
    return { read(document), {} };
}

// The second lookup's record, with the first failure of either.
LookupResult afterFallback(const LookupResult& first, LookupResult second)
{
    // Only the failure carries over, while second's metadata or its absence is kept. When both
    // lookups failed, the first failure replaces the second's.
    if (first.failed())
        second.failure = first.failure;
    return second;
}

} // namespace

MetadataServiceEndpoints MetadataServiceEndpoints::fromEnvironment()
{
    MetadataServiceEndpoints endpoints;
    // An unset or empty variable keeps the default endpoint; any other value replaces it as given.
    const QString google = qEnvironmentVariable("PAGELARK_GOOGLE_BOOKS_URL");
    const QString openLibrary = qEnvironmentVariable("PAGELARK_OPEN_LIBRARY_URL");
    if (!google.isEmpty())
        endpoints.googleBooks = QUrl(google);
    if (!openLibrary.isEmpty())
        endpoints.openLibrary = QUrl(openLibrary);
    return endpoints;
}

std::optional<GoogleBooksResponse> GoogleBooksResponse::decode(const QByteArray& json)
{
    return decodeGoogleBooks(jsonDocument(json));
}

std::optional<BookMetadata> metadataFromGoogleBooks(const QByteArray& json)
{
    return fromGoogleBooks(jsonDocument(json));
}

std::optional<BookMetadata> metadataFromOpenLibraryBooks(const QByteArray& json, const QString& isbn)
{
    return fromOpenLibraryBooks(jsonDocument(json), isbn);
}

std::optional<BookMetadata> metadataFromOpenLibrarySearch(const QByteArray& json)
{
    return fromOpenLibrarySearch(jsonDocument(json));
}

QUrl serviceURL(const QUrl& base, const QString& path, const QList<QPair<QString, QString>>& parameters)
{
    QUrl url = base;
    // Trailing slashes are stripped first, so a base path of /api/ joined with /books/v1/volumes
    // gives /api/books/v1/volumes rather than a doubled slash.
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    QByteArray query;
    // Names and values are percent-encoded here; StrictMode then tells QUrl the query is already
    // encoded, so it is set without being re-encoded. The encoded bytes are ASCII, which makes
    // fromLatin1 exact.
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += encodeQueryComponent(name) + '=' + encodeQueryComponent(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

// Only a pointer to client is kept, so the client must outlive this service and every copy the
// lookups make of it.
BookMetadataService::BookMetadataService(HttpClient& client, MetadataServiceEndpoints endpoints)
    : m_endpoints(std::move(endpoints))
    , m_client(&client)
{ }

QFuture<LookupResult> BookMetadataService::searchGoogleBooks(const QString& query, std::stop_token stop) const
{
    // Only one result is requested because fromGoogleBooks reads only the first volume.
    const QUrl url = serviceURL(m_endpoints.googleBooks, QStringLiteral("/books/v1/volumes"),
        { { QStringLiteral("q"), query }, { QStringLiteral("maxResults"), QStringLiteral("1") } });
    return m_client->get(url, std::move(stop)).then([](const HttpResult& http) {
        return readAnswer("Google Books", http, fromGoogleBooks);
    });
}

QFuture<LookupResult> BookMetadataService::lookupOpenLibraryByISBN(const QString& isbn, std::stop_token stop) const
{
    const QUrl url = serviceURL(m_endpoints.openLibrary, QStringLiteral("/api/books"),
        { { QStringLiteral("bibkeys"), QStringLiteral("ISBN:") + isbn },
            { QStringLiteral("format"), QStringLiteral("json") },
            { QStringLiteral("jscmd"), QStringLiteral("data") } });
    // isbn is captured by value because the continuation outlives this call, while the inner
    // lambda can take it by reference since readAnswer calls that lambda before returning.
    return m_client->get(url, std::move(stop)).then([isbn](const HttpResult& http) {
        return readAnswer("Open Library", http,
            [&isbn](const std::optional<QJsonDocument>& document) { return fromOpenLibraryBooks(document, isbn); });
    });
}

QFuture<LookupResult> BookMetadataService::searchOpenLibrary(
    const QString& title, const QString& author, std::stop_token stop) const
{
    QList<QPair<QString, QString>> parameters
        = { { QStringLiteral("title"), title }, { QStringLiteral("limit"), QStringLiteral("1") } };
    // An empty author is left out entirely rather than sent as an empty parameter.
    if (!author.isEmpty())
        parameters.append({ QStringLiteral("author"), author });
    const QUrl url = serviceURL(m_endpoints.openLibrary, QStringLiteral("/search.json"), parameters);
    return m_client->get(url, std::move(stop)).then([](const HttpResult& http) {
        return readAnswer("Open Library", http, fromOpenLibrarySearch);
    });
}

QFuture<LookupResult> BookMetadataService::lookupByISBN(const QString& isbn, std::stop_token stop) const
{
    // Both branches of the continuation return a future, and unwrap flattens the nested future
    // into a single LookupResult.
    return searchGoogleBooks(QStringLiteral("isbn:") + isbn, stop)
        .then([service = *this, isbn, stop](const LookupResult& google) {
            // Open Library is asked only when Google gave no record, whether through a miss, an
            // error status or a failure; a Google record is returned unchanged.
            if (google.metadata)
                return QtFuture::makeReadyFuture(google);
            return service.lookupOpenLibraryByISBN(isbn, stop).then([google](LookupResult openLibrary) {
                return afterFallback(google, std::move(openLibrary));
            });
        })
        .unwrap();
}

QFuture<LookupResult> BookMetadataService::lookupByTitleAuthor(
    const QString& title, const QString& author, std::stop_token stop) const
{
    // Title and author become quoted phrase filters. Example: title Dune and author Frank Herbert
    // give intitle:"Dune" inauthor:"Frank Herbert".
    QString query = QStringLiteral("intitle:\"") + title + QLatin1Char('"');
    if (!author.isEmpty())
        query += QStringLiteral(" inauthor:\"") + author + QLatin1Char('"');
    return searchGoogleBooks(query, stop)
        .then([service = *this, title, author, stop](const LookupResult& google) {
            if (google.metadata)
                return QtFuture::makeReadyFuture(google);
            // Open Library receives the plain title and author, not the Google query string built
            // above.
            return service.searchOpenLibrary(title, author, stop).then([google](LookupResult openLibrary) {
                return afterFallback(google, std::move(openLibrary));
            });
        })
        .unwrap();
}

} // namespace pagelark
