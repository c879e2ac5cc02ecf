#include "library/reading_order.h"

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <vector>

namespace pagelark {

namespace {

struct ReadingPosition {
    enum Rank { number, cfi, unknown };
    Rank rank = unknown;
    double value = 0;
    std::vector<std::int64_t> steps;
    std::int64_t offset = 0;
};

// Reads digits at `i`; false when there are none or the number does not fit.
bool readInteger(QStringView text, qsizetype& i, std::int64_t& out)
{
    const qsizetype start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i].isDigit() && text[i].unicode() < 128) {
        if (i - start >= 18)
            return false;
        value = value * 10 + (text[i].unicode() - '0');
        ++i;
    }
    out = value;
    return i > start;
}

// Skips "[...]" where '^' escapes the next character.
bool skipAssertion(QStringView text, qsizetype& i)
{
    ++i;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'^')
            i += 2;
        else if (c == u']')
            return ++i, true;
        else
            ++i;
    }
    return false;
}

// Appends the steps and offset of one CFI path ("/6/24[chap05]!/4/2/16" or "/1:0").
bool parsePath(QStringView path, ReadingPosition& position)
{
    qsizetype i = 0;
    bool any = false;
    while (i < path.size()) {
        const QChar c = path[i];
        if (c == u'/') {
            ++i;
            std::int64_t step = 0;
            if (!readInteger(path, i, step))
                return false;
            position.steps.push_back(step);
            any = true;
        } else if (c == u'[') {
            if (!skipAssertion(path, i))
                return false;
        } else if (c == u'!') {
            ++i;
        } else if (c == u':') {
            ++i;
            if (!readInteger(path, i, position.offset))
                return false;
        } else if (c == u'~' || c == u'@') {
            // Temporal and spatial offsets do not matter for text order.
            break;
        } else {
            return false;
        }
    }
    return any;
}

// Splits at commas that are not inside an id assertion.
std::vector<QStringView> splitRange(QStringView body)
{
    std::vector<QStringView> parts;
    qsizetype start = 0;
    bool inAssertion = false;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body[i];
        if (inAssertion && c == u'^') {
            ++i;
        } else if (c == u'[') {
            inAssertion = true;
        } else if (c == u']') {
            inAssertion = false;
        } else if (c == u',' && !inAssertion) {
            parts.push_back(body.mid(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(body.mid(start));
    return parts;
}

bool parseCfi(QStringView text, ReadingPosition& position)
{
    QStringView body = text.trimmed();
    if (body.startsWith(u"epubcfi(")) {
        if (!body.endsWith(u')'))
            return false;
        body = body.mid(8, body.size() - 9);
    }
    if (!body.startsWith(u'/'))
        return false;
    const std::vector<QStringView> parts = splitRange(body);
    if (parts.size() != 1 && parts.size() != 3)
        return false;
    // A range starts where its parent path followed by its start path points.
    if (!parsePath(parts[0], position))
        return false;
    if (parts.size() == 3) {
        position.offset = 0;
        const QStringView start = parts[1];
        if (start.startsWith(u':')) {
            qsizetype i = 1;
            if (!readInteger(start, i, position.offset))
                return false;
        } else if (!start.isEmpty() && !parsePath(start, position)) {
            return false;
        }
    }
    position.rank = ReadingPosition::cfi;
    return true;
}

ReadingPosition readingPosition(const Annotation& annotation)
{
    ReadingPosition position;
    if (annotation.locationText) {
        const QString& text = *annotation.locationText;
        // Almost every location is a CFI; only try a number when the text could be one.
        const QStringView trimmed = QStringView(text).trimmed();
        const QChar first = trimmed.isEmpty() ? QChar() : trimmed.front();
        bool isNumber = false;
        double value = 0;
        if (first.isDigit() || first == u'-' || first == u'+' || first == u'.')
            value = trimmed.toDouble(&isNumber);
        if (isNumber) {
            position.rank = ReadingPosition::number;
            position.value = value;
        } else if (!parseCfi(text, position)) {
            position = ReadingPosition();
        }
    } else {
        // A missing location counts as 0, as NULL sorts first in the query's own order.
        position.rank = ReadingPosition::number;
        position.value = annotation.location.value_or(0.0);
    }
    return position;
}

bool comesBefore(const ReadingPosition& a, const ReadingPosition& b)
{
    if (a.rank != b.rank)
        return a.rank < b.rank;
    switch (a.rank) {
    case ReadingPosition::number:
        return a.value < b.value;
    case ReadingPosition::cfi:
        if (a.steps != b.steps)
            return std::lexicographical_compare(a.steps.begin(), a.steps.end(), b.steps.begin(), b.steps.end());
        return a.offset < b.offset;
    case ReadingPosition::unknown:
        return false;
    }
    return false;
}

} // namespace

bool compareReadingOrder(const Annotation& a, const Annotation& b)
{
    return comesBefore(readingPosition(a), readingPosition(b));
}

void sortInReadingOrder(QList<Annotation>& annotations)
{
    if (annotations.size() < 2)
        return;
    // Parse each location once, not once per comparison.
    std::vector<ReadingPosition> positions;
    positions.reserve(size_t(annotations.size()));
    bool sorted = true;
    for (const Annotation& a : annotations) {
        positions.push_back(readingPosition(a));
        if (positions.size() > 1 && comesBefore(positions.back(), positions[positions.size() - 2]))
            sorted = false;
    }
    if (sorted)
        return;
    std::vector<qsizetype> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](qsizetype x, qsizetype y) { return comesBefore(positions[size_t(x)], positions[size_t(y)]); });
    QList<Annotation> result;
    result.reserve(annotations.size());
    for (qsizetype index : order)
        result.push_back(std::move(annotations[index]));
    annotations = std::move(result);
}

} // namespace pagelark
