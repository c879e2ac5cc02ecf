#pragma once

#include "library/book.h"

#include <QJsonArray>
#include <QJsonObject>

namespace pagelark::cli {

// Every field of a book (its annotations only when asked) and of an annotation, plus the
// derived values, for the --json outputs. Dates are ISO 8601 in UTC; absent values are null.
QJsonObject bookJson(const Book& book, bool withAnnotations);
QJsonObject annotationJson(const Annotation& annotation);

} // namespace pagelark::cli
