/*
 * Builds a fetcher that captures the reader by reference and returns the book's annotations on
 * success, or the error's description text on failure.
 */
#include "browse/book_refresher.h"

#include "library/apple_books_reader.h"

namespace pagelark {

AnnotationListModel::AnnotationFetcher annotationFetcher(const AppleBooksReader& reader)
{
    return [&reader](const QString& assetId) -> Result<QList<Annotation>, QString> {
        Result<QList<Annotation>, DatabaseError> result = reader.fetchAnnotations(assetId);
        if (!result)
            return description(result.error());
        return std::move(result).value();
    };
}

} // namespace pagelark
