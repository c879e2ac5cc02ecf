#pragma once

#include "library/annotation.h"

#include <QList>

namespace pagelark {

// Apple Books stores an annotation's position as an EPUB CFI ("epubcfi(/6/24[chap05]!/4/2/16,/1:0,/1:142)"),
// whose text order is not reading order ("/6/100" sorts before "/6/22") and which SQLite's number
// conversion turns into 0. Reading order compares step numbers as integers, ignores bracketed id
// assertions and compares character offsets last; plain numeric locations compare as numbers.
// Annotations without a usable location come after the others, in their existing order.

// True when `a` comes before `b` in reading order (uses `locationText`, falling back to `location`).
bool compareReadingOrder(const Annotation& a, const Annotation& b);

// Stable: annotations at the same position keep their order.
void sortInReadingOrder(QList<Annotation>& annotations);

} // namespace pagelark
