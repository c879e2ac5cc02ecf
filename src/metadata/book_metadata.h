#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace pagelark {

// Publication details of one book, assembled from several places. `sources` names the places
// that contributed, in the order they did.
struct BookMetadata {
    std::optional<QString> isbn;
    std::optional<QString> publisher;
    std::optional<QString> publishedDate;
    std::optional<QString> bookDescription;
    QStringList subjects;
    std::optional<QString> language;
    std::optional<std::int64_t> pageCount;
    std::optional<QString> coverURL;
    QStringList sources;
    std::optional<QDateTime> fetchDate;

    bool operator==(const BookMetadata&) const = default;

    // Fills only fields that are still empty; `source` is noted when anything was filled.
    void fillMissing(const BookMetadata& other, const QString& source);

    // Language, cover, sources and fetch date alone do not make a record worth showing.
    bool hasContent() const;
};

// The cache file's shape: optional fields left out when absent, both lists always written,
// `fetchDate` as an internet date-time in UTC without fractional seconds.
QJsonObject toJson(const BookMetadata& metadata);

// Absent when a member has the wrong type or a required list is missing.
std::optional<BookMetadata> bookMetadataFromJson(const QJsonValue& value);

QString internetDateTime(const QDateTime& date);
std::optional<QDateTime> dateFromInternetDateTime(const QString& text);

} // namespace pagelark
