#pragma once

#include "library/annotation.h"

#include <QList>

#include <cstdint>
#include <optional>
#include <vector>

namespace pagelark {

// Apple Books stores an annotation's position as an EPUB CFI ("epubcfi(/6/24[chap05]!/4/2/16,/1:0,/1:142)"),
// whose text order is not reading order ("/6/100" sorts before "/6/22") and which SQLite's number
// conversion turns into 0. Reading order compares step numbers as integers, ignores bracketed id
// assertions and compares character offsets last; plain numeric locations compare as numbers.
// Annotations without a usable location come after the others, in their existing order.

// The reading positions of a list of annotations, each location parsed once, for sorting. The
// steps of every position share one buffer, so a whole book costs a handful of allocations.
class ReadingPositions {
public:
    void clear();
    void reserve(qsizetype count);
    // `locationText` when present, otherwise `location` (a missing one counts as 0).
    void append(const std::optional<QString>& locationText, std::optional<double> location);
    void append(const Annotation& annotation) { append(annotation.locationText, annotation.location); }
    qsizetype size() const { return qsizetype(m_positions.size()); }

    bool comesBefore(qsizetype a, qsizetype b) const;
    // The indexes 0 … size() − 1 in reading order; positions that compare equal keep their order.
    std::vector<qsizetype> order() const;

private:
    struct Position {
        enum Rank : std::uint8_t { number, cfi, unknown };
        Rank rank = unknown;
        std::uint32_t firstStep = 0;
        std::uint32_t stepCount = 0;
        double value = 0; // a number's value
        std::int64_t offset = 0; // a CFI's character offset
    };

    bool parseCfi(QStringView text, Position& position);
    bool parsePath(QStringView text, qsizetype& i, Position& position);

    std::vector<Position> m_positions;
    std::vector<std::int64_t> m_steps;
};

// True when `a` comes before `b` in reading order (uses `locationText`, falling back to `location`).
bool compareReadingOrder(const Annotation& a, const Annotation& b);

// Stable: annotations at the same position keep their order.
void sortInReadingOrder(QList<Annotation>& annotations);

} // namespace pagelark
