/*
 * Converts books and annotations into QJsonObject trees and wraps them in a versioned document.
 * The json overloads turn each optional into its value or null, so absent fields still appear as
 * keys. annotationJson builds one annotation, and bookJson builds one book with a tally and, on
 * request, its annotations. document puts the array of books under "version" and "books".
 * jsonExport and combinedJson both omit record ids.
 */
#include "export/json_export.h"

#include <QJsonDocument>

namespace pagelark {

namespace {

QJsonValue json(const std::optional<QString>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue json(const std::optional<std::int64_t>& value)
{
    // The cast to qint64 selects QJsonValue's integer constructor for the 64-bit value.
    return value ? QJsonValue(qint64(*value)) : QJsonValue(QJsonValue::Null);
}

QJsonValue json(const std::optional<double>& value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QJsonValue json(const std::optional<QDateTime>& value)
{
    // Converted to UTC with milliseconds, giving text like "2025-03-01T09:30:00.000Z".
    return value ? QJsonValue(value->toUTC().toString(Qt::ISODateWithMs)) : QJsonValue(QJsonValue::Null);
}

} // namespace

QJsonObject annotationJson(const Annotation& a, RecordIds ids)
{
    // No highlight colour gives a null "highlightColor" rather than a missing key.
    const std::optional<NamedColor> color = highlightColor(a);
    // creationDate is written twice: raw under "creationDate", and converted through
    // dateFromAppleSeconds under "created". Both are null when it is absent. type appears as its
    // number and as typeName.
    QJsonObject object {
        { QStringLiteral("assetId"), a.assetId },
        { QStringLiteral("selectedText"), json(a.selectedText) },
        { QStringLiteral("note"), json(a.note) },
        { QStringLiteral("type"), qint64(a.type) },
        { QStringLiteral("typeName"), typeName(a) },
        { QStringLiteral("location"), json(a.location) },
        { QStringLiteral("locationText"), json(a.locationText) },
        { QStringLiteral("creationDate"), json(a.creationDate) },
        { QStringLiteral("created"),
            json(a.creationDate ? std::optional<QDateTime>(dateFromAppleSeconds(*a.creationDate)) : std::nullopt) },
        { QStringLiteral("annotationUuid"), json(a.annotationUuid) },
        { QStringLiteral("colorIndex"), json(a.colorIndex) },
        { QStringLiteral("highlightColor"), color ? QJsonValue(colorName(*color)) : QJsonValue(QJsonValue::Null) },
        { QStringLiteral("wordCount"), wordCount(a) },
        { QStringLiteral("chapter"), json(a.chapter) },
    };
    // The id is added only on request, since it changes from load to load.
    if (ids == RecordIds::include)
        object.insert(QStringLiteral("id"), a.id.toString(QUuid::WithoutBraces));
    // Only the backup knows it, and only for what Apple Books no longer has: absent otherwise.
    if (a.removedSince)
        object.insert(QStringLiteral("removedSince"), json(a.removedSince));
    return object;
}

QJsonObject bookJson(const Book& book, bool withAnnotations, RecordIds ids)
{
    // In jsonExport, book.annotations has already been replaced by the exported subset, so the
    // tally counts only those annotations.
    const AnnotationTally counts = tally(book.annotations);
    // title and author are written as stored, without the "Unknown" fallbacks that the text
    // formats use.
    QJsonObject object {
        { QStringLiteral("assetId"), book.assetId },
        { QStringLiteral("title"), book.title },
        { QStringLiteral("author"), book.author },
        { QStringLiteral("genre"), json(book.genre) },
        { QStringLiteral("path"), json(book.path) },
        { QStringLiteral("epubId"), json(book.epubId) },
        { QStringLiteral("language"), json(book.language) },
        { QStringLiteral("fileSize"), json(book.fileSize) },
        { QStringLiteral("pageCount"), json(book.pageCount) },
        { QStringLiteral("dateAdded"), json(book.dateAdded) },
        { QStringLiteral("lastOpened"), json(book.lastOpened) },
        { QStringLiteral("readingProgress"), json(book.readingProgress) },
        { QStringLiteral("isFinished"), book.isFinished },
        { QStringLiteral("dateFinished"), json(book.dateFinished) },
        { QStringLiteral("annotationCount"), book.annotationCount() },
        { QStringLiteral("latestAnnotationDate"), json(latestAnnotationDate(book)) },
        { QStringLiteral("tally"),
            QJsonObject {
                { QStringLiteral("total"), counts.total },
                { QStringLiteral("highlights"), counts.highlights },
                { QStringLiteral("notes"), counts.notes },
                { QStringLiteral("notesWithHighlight"), counts.notesWithHighlight },
                { QStringLiteral("words"), counts.words },
            } },
    };
    if (ids == RecordIds::include)
        object.insert(QStringLiteral("id"), book.id.toString(QUuid::WithoutBraces));
    if (book.removedSince)
        object.insert(QStringLiteral("removedSince"), json(book.removedSince));
    // Without annotations, the "annotations" key is left out rather than written as an empty
    // array.
    if (withAnnotations) {
        QJsonArray annotations;
        for (const Annotation& a : book.annotations)
            annotations.append(annotationJson(a, ids));
        object.insert(QStringLiteral("annotations"), annotations);
    }
    return object;
}

namespace {

QString document(QJsonArray books)
{
    const QJsonObject root {
        { QStringLiteral("version"), jsonExportVersion },
        { QStringLiteral("books"), std::move(books) },
    };
    // toJson yields indented UTF-8 bytes, which are decoded back into a QString for the caller to
    // save.
    return QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
}

} // namespace

QString jsonExport(const Book& book, const QList<Annotation>& annotations)
{
    // A copy, so that swapping in the passed annotations leaves the caller's book untouched while
    // bookJson describes just these annotations.
    Book exported = book;
    exported.annotations = annotations;
    return document(QJsonArray { bookJson(exported, true, RecordIds::omit) });
}

QString combinedJson(const QList<Book>& books)
{
    QJsonArray array;
    // Each book contributes its full annotations list, without ids.
    for (const Book& book : books)
        array.append(bookJson(book, true, RecordIds::omit));
    return document(std::move(array));
}

} // namespace pagelark
