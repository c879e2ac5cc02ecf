#pragma once

#include "library/annotation.h"

#include <QString>

#include <optional>

namespace pagelark {

// The member name of an annotation inside its backup book: Apple Books' UUID when it has one,
// otherwise "assetId|location|selectedText|note".
QString annotationKey(const Annotation& annotation);

// A location as it appears in a composite key: the shortest decimal that reads back as the same
// double, always with a fractional part for whole numbers (-1.0 when absent, 1234.0, 5.25).
QString locationKeyText(std::optional<double> location);

} // namespace pagelark
