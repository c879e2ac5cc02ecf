#include "metadata/book_metadata_service.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace pagelark {

namespace {

constexpr qsizetype maximumSubjects = 10;

// The JSON number is a whole number that fits a 64-bit integer.
std::optional<std::int64_t> integerValue(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (!std::isfinite(number) || number != std::floor(number) || std::abs(number) > 9.0e15)
        return std::nullopt;
    return value.toInteger();
}

bool isMissing(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// Typed decoding: false when the member has the wrong type.
bool decodeString(const QJsonObject& object, const char* key, std::optional<QString>& out)
{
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
        if (!decodeString(imageLinks.toObject(), "thumbnail", links.thumbnail))
            return std::nullopt;
        info.imageLinks = links;
    }
    return info;
}

// Untyped reading: a value counts only with exactly the expected JSON type.
std::optional<QString> stringMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isString() ? std::optional<QString>(value.toString()) : std::nullopt;
}

std::optional<QList<QJsonObject>> objectArrayMember(const QJsonObject& object, const char* key)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (!value.isArray())
        return std::nullopt;
    QList<QJsonObject> objects;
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

std::optional<QJsonObject> jsonObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

QByteArray encodeQueryComponent(const QString& text)
{
    // Unreserved characters stay, as do the delimiters that carry no meaning inside a query
    // value; '&', '=', '+' and '#' are encoded so that a title cannot split the query.
    return QUrl::toPercentEncoding(text, QByteArrayLiteral(":/?@!$'()*,;"));
}

} // namespace

MetadataServiceEndpoints MetadataServiceEndpoints::fromEnvironment()
{
    MetadataServiceEndpoints endpoints;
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
    const std::optional<QJsonObject> root = jsonObject(json);
    if (!root)
        return std::nullopt;
    GoogleBooksResponse response;
    const QJsonValue items = root->value(QStringLiteral("items"));
    if (isMissing(items))
        return response;
    if (!items.isArray())
        return std::nullopt;
    QList<Item> list;
    for (const QJsonValue& element : items.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        std::optional<VolumeInfo> info = decodeVolumeInfo(element.toObject().value(QStringLiteral("volumeInfo")));
        if (!info)
            return std::nullopt;
        list.append(Item { std::move(*info) });
    }
    response.items = std::move(list);
    return response;
}

std::optional<BookMetadata> metadataFromGoogleBooks(const QByteArray& json)
{
    const std::optional<GoogleBooksResponse> response = GoogleBooksResponse::decode(json);
    if (!response || !response->items || response->items->isEmpty())
        return std::nullopt;
    const GoogleBooksResponse::VolumeInfo& info = response->items->first().volumeInfo;

    BookMetadata m;
    if (info.industryIdentifiers) {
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
    m.subjects = info.categories.value_or(QStringList());
    if (info.imageLinks && info.imageLinks->thumbnail)
        m.coverURL = QString(*info.imageLinks->thumbnail).replace(QLatin1String("http://"), QLatin1String("https://"));
    if (!m.hasContent())
        return std::nullopt;
    return m;
}

std::optional<BookMetadata> metadataFromOpenLibraryBooks(const QByteArray& json, const QString& isbn)
{
    const std::optional<QJsonObject> root = jsonObject(json);
    if (!root)
        return std::nullopt;
    const QJsonValue entryValue = root->value(QStringLiteral("ISBN:") + isbn);
    if (!entryValue.isObject())
        return std::nullopt;
    const QJsonObject entry = entryValue.toObject();

    BookMetadata m;
    m.isbn = isbn;
    const QJsonValue publishers = entry.value(QStringLiteral("publishers"));
    if (publishers.isArray() && !publishers.toArray().isEmpty() && publishers.toArray().first().isObject())
        m.publisher = stringMember(publishers.toArray().first().toObject(), "name");
    m.publishedDate = stringMember(entry, "publish_date");
    m.pageCount = integerValue(entry.value(QStringLiteral("number_of_pages")));
    if (const std::optional<QList<QJsonObject>> subjects = objectArrayMember(entry, "subjects")) {
        for (const QJsonObject& subject : subjects->mid(0, maximumSubjects)) {
            if (const std::optional<QString> name = stringMember(subject, "name"))
                m.subjects.append(*name);
        }
    }
    const QJsonValue cover = entry.value(QStringLiteral("cover"));
    if (cover.isObject())
        m.coverURL = stringMember(cover.toObject(), "medium");
    return m;
}

std::optional<BookMetadata> metadataFromOpenLibrarySearch(const QByteArray& json)
{
    const std::optional<QJsonObject> root = jsonObject(json);
    if (!root)
        return std::nullopt;
    const std::optional<QList<QJsonObject>> docs = objectArrayMember(*root, "docs");
    if (!docs || docs->isEmpty())
        return std::nullopt;
    const QJsonObject& doc = docs->first();

    BookMetadata m;
    if (const std::optional<QStringList> isbns = stringArrayMember(doc, "isbn"); isbns && !isbns->isEmpty()) {
        m.isbn = isbns->first();
        for (const QString& isbn : *isbns) {
            if (isbn.size() == 13) {
                m.isbn = isbn;
                break;
            }
        }
    }
    if (const std::optional<std::int64_t> year = integerValue(doc.value(QStringLiteral("first_publish_year"))))
        m.publishedDate = QString::number(*year);
    if (const std::optional<QStringList> publishers = stringArrayMember(doc, "publisher");
        publishers && !publishers->isEmpty())
        m.publisher = publishers->first();
    m.pageCount = integerValue(doc.value(QStringLiteral("number_of_pages_median")));
    if (const std::optional<QStringList> subjects = stringArrayMember(doc, "subject"))
        m.subjects = subjects->mid(0, maximumSubjects);
    if (!m.hasContent())
        return std::nullopt;
    return m;
}

QUrl serviceURL(const QUrl& base, const QString& path, const QList<QPair<QString, QString>>& parameters)
{
    QUrl url = base;
    QString basePath = base.path();
    while (basePath.endsWith(QLatin1Char('/')))
        basePath.chop(1);
    url.setPath(basePath + path);
    QByteArray query;
    for (const auto& [name, value] : parameters) {
        if (!query.isEmpty())
            query += '&';
        query += encodeQueryComponent(name) + '=' + encodeQueryComponent(value);
    }
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

BookMetadataService::BookMetadataService(MetadataServiceEndpoints endpoints, HttpClient client)
    : m_endpoints(std::move(endpoints))
    , m_client(client)
{ }

std::optional<QByteArray> BookMetadataService::fetchData(const QUrl& url, const CancelCheck& isCancelled) const
{
    return m_client.get(url, isCancelled);
}

std::optional<BookMetadata> BookMetadataService::searchGoogleBooks(
    const QString& query, const CancelCheck& isCancelled) const
{
    const QUrl url = serviceURL(m_endpoints.googleBooks, QStringLiteral("/books/v1/volumes"),
        { { QStringLiteral("q"), query }, { QStringLiteral("maxResults"), QStringLiteral("1") } });
    const std::optional<QByteArray> body = fetchData(url, isCancelled);
    return body ? metadataFromGoogleBooks(*body) : std::nullopt;
}

std::optional<BookMetadata> BookMetadataService::lookupOpenLibraryByISBN(
    const QString& isbn, const CancelCheck& isCancelled) const
{
    const QUrl url = serviceURL(m_endpoints.openLibrary, QStringLiteral("/api/books"),
        { { QStringLiteral("bibkeys"), QStringLiteral("ISBN:") + isbn },
            { QStringLiteral("format"), QStringLiteral("json") },
            { QStringLiteral("jscmd"), QStringLiteral("data") } });
    const std::optional<QByteArray> body = fetchData(url, isCancelled);
    return body ? metadataFromOpenLibraryBooks(*body, isbn) : std::nullopt;
}

std::optional<BookMetadata> BookMetadataService::searchOpenLibrary(
    const QString& title, const QString& author, const CancelCheck& isCancelled) const
{
    QList<QPair<QString, QString>> parameters
        = { { QStringLiteral("title"), title }, { QStringLiteral("limit"), QStringLiteral("1") } };
    if (!author.isEmpty())
        parameters.append({ QStringLiteral("author"), author });
    const std::optional<QByteArray> body
        = fetchData(serviceURL(m_endpoints.openLibrary, QStringLiteral("/search.json"), parameters), isCancelled);
    return body ? metadataFromOpenLibrarySearch(*body) : std::nullopt;
}

std::optional<BookMetadata> BookMetadataService::lookupByISBN(const QString& isbn, const CancelCheck& isCancelled) const
{
    if (std::optional<BookMetadata> found = searchGoogleBooks(QStringLiteral("isbn:") + isbn, isCancelled))
        return found;
    return lookupOpenLibraryByISBN(isbn, isCancelled);
}

std::optional<BookMetadata> BookMetadataService::lookupByTitleAuthor(
    const QString& title, const QString& author, const CancelCheck& isCancelled) const
{
    QString query = QStringLiteral("intitle:\"") + title + QLatin1Char('"');
    if (!author.isEmpty())
        query += QStringLiteral(" inauthor:\"") + author + QLatin1Char('"');
    if (std::optional<BookMetadata> found = searchGoogleBooks(query, isCancelled))
        return found;
    return searchOpenLibrary(title, author, isCancelled);
}

} // namespace pagelark
