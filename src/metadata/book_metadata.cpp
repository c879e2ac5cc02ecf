/*
 * Merges, trims and serializes book metadata records. fillMissing copies only the fields the
 * receiving record lacks and credits the contributing source once. addSubject and distinctSubjects
 * keep subject lists short, distinct and in first-seen order. toJson writes the cache shape, and
 * bookMetadataFromJson reads it back, rejecting a whole entry when any member has the wrong type.
 * The date helpers convert between QDateTime and a second-precision UTC internet date-time.
 */
#include "metadata/book_metadata.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <cmath>

namespace pagelark {

namespace {

// Reports whether it filled anything, so fillMissing can tell whether the source contributed; a
// field that is already set is never overwritten, even by a different value.
template <typename T> bool fillField(std::optional<T>& field, const std::optional<T>& from)
{
    if (field || !from)
        return false;
    field = from;
    return true;
}

// A present key of the wrong type fails the whole entry; null reads as absent.
bool readString(const QJsonObject& object, const QString& key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool readStringList(const QJsonValue& value, QStringList& out)
{
    if (!value.isArray())
        return false;
    const QJsonArray array = value.toArray();
    out.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isString())
            return false;
        out.append(element.toString());
    }
    return true;
}

} // namespace

void BookMetadata::fillMissing(const BookMetadata& other, const QString& source)
{
    bool filled = false;
    filled |= fillField(isbn, other.isbn);
    filled |= fillField(publisher, other.publisher);
    filled |= fillField(publishedDate, other.publishedDate);
    filled |= fillField(bookDescription, other.bookDescription);
    filled |= fillField(language, other.language);
    filled |= fillField(pageCount, other.pageCount);
    filled |= fillField(coverURL, other.coverURL);
    // Subjects are taken as a whole list: a record that already has any subjects keeps them and
    // gains none from other, and the incoming list is filtered again through the limits.
    if (subjects.isEmpty() && !other.subjects.isEmpty()) {
        subjects = distinctSubjects(other.subjects);
        filled = true;
    }
    // A source is credited only when it supplied at least one field, and only once, so sources
    // keeps the order of first contribution.
    if (filled && !sources.contains(source))
        sources.append(source);
}

bool BookMetadata::hasContent() const
{
    return isbn || publisher || publishedDate || bookDescription || pageCount || !subjects.isEmpty();
}

void addSubject(QStringList& subjects, QSet<QString>& seen, const QString& subject)
{
    // A full list ignores every further subject, even a new one; this check runs before any
    // cutting.
    if (subject.isEmpty() || subjects.size() >= maximumSubjects)
        return;
    QString kept = subject;
    if (kept.size() > maximumSubjectLength) {
        // Keeps maximumSubjectLength − 1 UTF-16 units plus an ellipsis, so the result is exactly
        // the limit. When the last kept unit is a high surrogate, it is dropped too, so no half of
        // a pair remains. Example: a 250-unit subject becomes 199 units plus U+2026, 200 in all;
        // if unit 198 is a high surrogate, the result is 198 units plus the ellipsis.
        qsizetype cut = maximumSubjectLength - 1;
        if (kept.at(cut - 1).isHighSurrogate())
            --cut;
        kept = kept.left(cut) + QChar(0x2026);
    }
    // Duplicates are detected on the cut form, so two long subjects that share their first 199
    // units count as one.
    if (!seen.contains(kept)) {
        seen.insert(kept);
        subjects.append(kept);
    }
}

QStringList distinctSubjects(const QStringList& subjects)
{
    QStringList kept;
    QSet<QString> seen;
    for (const QString& subject : subjects) {
        // Stops early once the list is full, since addSubject would ignore every later subject
        // anyway.
        if (kept.size() == maximumSubjects)
            break;
        addSubject(kept, seen, subject);
    }
    return kept;
}

QString internetDateTime(const QDateTime& date)
{
    // Converting to UTC and appending a literal Z drops both the offset and the milliseconds,
    // producing exactly the shape dateFromInternetDateTime accepts.
    return date.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + QLatin1Char('Z');
}

std::optional<QDateTime> dateFromInternetDateTime(const QString& text)
{
    // Accepts only second precision with Z or a ±hh:mm offset; fractional seconds or a missing
    // zone are refused before Qt's looser ISO parser sees the text.
    static const QRegularExpression form(
        QStringLiteral("^\\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}(Z|[+-]\\d{2}:\\d{2})$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(text, Qt::ISODate);
    // The pattern still lets through impossible values such as month 13, which Qt's parser rejects
    // here.
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

QJsonObject toJson(const BookMetadata& m)
{
    QJsonObject object;
    const auto putString = [&object](const char* key, const std::optional<QString>& value) {
        if (value)
            object.insert(QLatin1String(key), *value);
    };
    putString("isbn", m.isbn);
    putString("publisher", m.publisher);
    putString("publishedDate", m.publishedDate);
    putString("bookDescription", m.bookDescription);
    // Both lists are written even when empty, because bookMetadataFromJson rejects an entry whose
    // list is missing.
    object.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(m.subjects));
    putString("language", m.language);
    if (m.pageCount)
        object.insert(QStringLiteral("pageCount"), qint64(*m.pageCount));
    putString("coverURL", m.coverURL);
    object.insert(QStringLiteral("sources"), QJsonArray::fromStringList(m.sources));
    if (m.fetchDate)
        object.insert(QStringLiteral("fetchDate"), internetDateTime(*m.fetchDate));
    return object;
}

std::optional<BookMetadata> bookMetadataFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    BookMetadata m;
    if (!readString(object, QStringLiteral("isbn"), m.isbn)
        || !readString(object, QStringLiteral("publisher"), m.publisher)
        || !readString(object, QStringLiteral("publishedDate"), m.publishedDate)
        || !readString(object, QStringLiteral("bookDescription"), m.bookDescription)
        || !readString(object, QStringLiteral("language"), m.language)
        || !readString(object, QStringLiteral("coverURL"), m.coverURL))
        return std::nullopt;
    // Unlike the optional strings, both lists are required: a missing list, or any element that is
    // not a string, rejects the whole entry.
    if (!readStringList(object.value(QStringLiteral("subjects")), m.subjects)
        || !readStringList(object.value(QStringLiteral("sources")), m.sources))
        return std::nullopt;

    const QJsonValue pageCount = object.value(QStringLiteral("pageCount"));
    if (!pageCount.isUndefined() && !pageCount.isNull()) {
        if (!pageCount.isDouble())
            return std::nullopt;
        const double number = pageCount.toDouble();
        // Fractions and magnitudes above 9e15 are refused. This keeps the value below 2^53, where
        // a double holds every integer exactly, so toInteger returns the same number. Example:
        // 312.0 passes and 312.5 fails.
        if (number != std::floor(number) || std::abs(number) > 9.0e15)
            return std::nullopt;
        m.pageCount = pageCount.toInteger();
    }

    std::optional<QString> fetchDate;
    if (!readString(object, QStringLiteral("fetchDate"), fetchDate))
        return std::nullopt;
    if (fetchDate) {
        // A fetchDate that is present but malformed rejects the whole entry instead of being
        // dropped.
        m.fetchDate = dateFromInternetDateTime(*fetchDate);
        if (!m.fetchDate)
            return std::nullopt;
    }
    return m;
}

} // namespace pagelark
