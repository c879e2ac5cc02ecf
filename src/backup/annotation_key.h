#pragma once

#include "library/annotation.h"

#include <QString>

#include <optional>

namespace pagelark {

// The member name of an annotation inside its backup book: Apple Books' UUID when it has one,
// otherwise "assetId|location|selectedText|note", where the location is its text (an EPUB CFI)
// unless that is a plain number.
QString annotationKey(const AnnotationRecord& annotation);

// The composite key earlier versions gave an annotation without a UUID: its location as a number,
// which is 0 for every CFI. Empty when that is the key it has today.
QString legacyAnnotationKey(const AnnotationRecord& annotation);

// A location as it appears in a composite key: the shortest decimal that reads back as the same
// double, always with a fractional part for whole numbers (-1.0 when absent, 1234.0, 5.25).
QString locationKeyText(std::optional<double> location);

} // namespace pagelark
