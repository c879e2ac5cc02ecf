/*
 * Hashes a Book over every field, folds in its annotations, counts removed annotations, finds the
 * newest annotation date, and converts between seconds since the 2001 reference and QDateTime in
 * UTC.
 */
#include "library/book.h"

#include <QHashFunctions>

#include <algorithm>
#include <cmath>

namespace pagelark {

namespace {

template <typename T> size_t hashOptional(size_t seed, const std::optional<T>& value)
{
    // The presence flag goes in first, so an empty optional and one holding a default value hash
    // differently.
    seed = qHashMulti(seed, value.has_value());
    return value ? qHashMulti(seed, *value) : seed;
}

} // namespace

size_t qHash(const Book& b, size_t seed)
{
    seed = qHashMulti(seed, b.id, b.assetId, b.title, b.author);
    seed = hashOptional(seed, b.genre);
    seed = hashOptional(seed, b.path);
    seed = hashOptional(seed, b.epubId);
    seed = hashOptional(seed, b.language);
    seed = hashOptional(seed, b.fileSize);
    seed = hashOptional(seed, b.pageCount);
    seed = hashOptional(seed, b.dateAdded);
    seed = hashOptional(seed, b.lastOpened);
    seed = hashOptional(seed, b.readingProgress);
    seed = qHashMulti(seed, b.isFinished);
    seed = hashOptional(seed, b.dateFinished);
    seed = hashOptional(seed, b.removedSince);
    // Annotations are folded in list order, so the same annotations in another order give another
    // hash.
    for (const Annotation& a : b.annotations)
        seed = qHash(a, seed);
    return seed;
}

int Book::removedAnnotationCount() const
{
    return int(std::count_if(
        annotations.begin(), annotations.end(), [](const Annotation& a) { return a.removedSince.has_value(); }));
}

std::optional<QDateTime> latestAnnotationDate(const Book& book)
{
    std::optional<double> latest;
    for (const Annotation& a : book.annotations) {
        // Annotations with no creation date are skipped; if none has one, the result is nullopt.
        if (a.creationDate && (!latest || *a.creationDate > *latest))
            latest = a.creationDate;
    }
    if (!latest)
        return std::nullopt;
    return dateFromAppleSeconds(*latest);
}

QDateTime dateFromAppleSeconds(double seconds)
{
    // Rounding to whole milliseconds means 1.2346 seconds becomes 1235 ms past the reference
    // epoch.
    const double ms = std::round((double(appleReferenceEpochSeconds) + seconds) * 1000.0);
    return QDateTime::fromMSecsSinceEpoch(qint64(ms), Qt::UTC);
}

double appleSecondsFromDate(const QDateTime& date)
{
    return double(date.toMSecsSinceEpoch()) / 1000.0 - double(appleReferenceEpochSeconds);
}

} // namespace pagelark
