#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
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

// Subjects kept per record, and characters kept per subject. A package or an answer that lists
// thousands of subjects (or a paragraph as one) says nothing more useful, and every copy of the
// record, the cache file and the panel would carry them all.
inline constexpr qsizetype maximumSubjects = 50;
inline constexpr qsizetype maximumSubjectLength = 200;

// Appends `subject`, cut to maximumSubjectLength, unless it is empty, already listed or the list
// is full; `seen` mirrors `subjects`, so a long run of subjects costs linear time.
void addSubject(QStringList& subjects, QSet<QString>& seen, const QString& subject);

// The distinct subjects in order of first appearance, within the limits above.
QStringList distinctSubjects(const QStringList& subjects);

// The cache file's shape: optional fields left out when absent, both lists always written,
// `fetchDate` as an internet date-time in UTC without fractional seconds.
QJsonObject toJson(const BookMetadata& metadata);

// Absent when a member has the wrong type or a required list is missing.
std::optional<BookMetadata> bookMetadataFromJson(const QJsonValue& value);

QString internetDateTime(const QDateTime& date);
std::optional<QDateTime> dateFromInternetDateTime(const QString& text);

} // namespace pagelark
