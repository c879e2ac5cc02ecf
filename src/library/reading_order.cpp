#include "library/reading_order.h"

#include <algorithm>
#include <compare>
#include <numeric>

namespace pagelark {

namespace {

// Reads digits at `i`; false when there are none or the number does not fit.
bool readInteger(QStringView text, qsizetype& i, std::int64_t& out)
{
    const qsizetype start = i;
    std::int64_t value = 0;
    while (i < text.size() && text[i].unicode() >= u'0' && text[i].unicode() <= u'9') {
        if (i - start >= 18)
            return false;
        value = value * 10 + (text[i].unicode() - u'0');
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

// Moves `i` to the next comma outside an id assertion, or to the end.
void skipToComma(QStringView text, qsizetype& i)
{
    bool inAssertion = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (inAssertion && c == u'^')
            ++i;
        else if (c == u'[')
            inAssertion = true;
        else if (c == u']')
            inAssertion = false;
        else if (c == u',' && !inAssertion)
            return;
    }
    i = text.size(); // past a trailing '^'
}

} // namespace

// Appends the steps and offset of the CFI path at `i` ("/6/24[chap05]!/4/2/16" or "/1:0") and
// leaves `i` at the comma that ends it, or at the end.
bool ReadingPositions::parsePath(QStringView text, qsizetype& i, Position& position)
{
    bool any = false;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'/') {
            ++i;
            std::int64_t step = 0;
            if (!readInteger(text, i, step))
                return false;
            m_steps.push_back(step);
            ++position.stepCount;
            any = true;
        } else if (c == u'[') {
            if (!skipAssertion(text, i))
                return false;
        } else if (c == u'!') {
            ++i;
        } else if (c == u':') {
            ++i;
            if (!readInteger(text, i, position.offset))
                return false;
        } else if (c == u'~' || c == u'@') {
            // Temporal and spatial offsets do not matter for text order.
            skipToComma(text, i);
            break;
        } else if (c == u',') {
            break;
        } else {
            return false;
        }
    }
    return any;
}

// One pass over "epubcfi(parent,start,end)" or a plain path: a range starts where its parent
// path followed by its start path points; its end is only checked for a stray comma.
bool ReadingPositions::parseCfi(QStringView text, Position& position)
{
    QStringView body = text;
    if (body.startsWith(u"epubcfi(")) {
        if (!body.endsWith(u')'))
            return false;
        body = body.mid(8, body.size() - 9);
    }
    if (!body.startsWith(u'/'))
        return false;
    qsizetype i = 0;
    if (!parsePath(body, i, position))
        return false;
    if (i < body.size()) {
        ++i; // the comma after the parent path
        position.offset = 0;
        if (i < body.size() && body[i] == u':') {
            ++i;
            if (!readInteger(body, i, position.offset))
                return false;
            skipToComma(body, i);
        } else if (i < body.size() && body[i] != u',' && !parsePath(body, i, position)) {
            return false;
        }
        if (i == body.size())
            return false; // a range needs both a start and an end
        ++i;
        skipToComma(body, i);
        if (i < body.size())
            return false;
    }
    position.rank = Position::cfi;
    return true;
}

void ReadingPositions::clear()
{
    m_positions.clear();
    m_steps.clear();
}

void ReadingPositions::reserve(qsizetype count)
{
    m_positions.reserve(size_t(count));
    m_steps.reserve(size_t(count) * 8);
}

void ReadingPositions::append(const std::optional<QString>& locationText, std::optional<double> location)
{
    Position position;
    position.firstStep = std::uint32_t(m_steps.size());
    if (locationText) {
        const QStringView trimmed = QStringView(*locationText).trimmed();
        // Almost every location is a CFI; only try a number when the text could be one.
        const QChar first = trimmed.isEmpty() ? QChar() : trimmed.front();
        bool isNumber = false;
        double value = 0;
        if (first.isDigit() || first == u'-' || first == u'+' || first == u'.')
            value = trimmed.toDouble(&isNumber);
        if (isNumber) {
            position.rank = Position::number;
            position.value = value;
        } else if (!parseCfi(trimmed, position)) {
            m_steps.resize(position.firstStep);
            position = Position { .firstStep = position.firstStep };
        }
    } else {
        // A missing location counts as 0, as NULL sorts first in the query's own order.
        position.rank = Position::number;
        position.value = location.value_or(0.0);
    }
    m_positions.push_back(position);
}

bool ReadingPositions::comesBefore(qsizetype x, qsizetype y) const
{
    const Position& a = m_positions[size_t(x)];
    const Position& b = m_positions[size_t(y)];
    if (a.rank != b.rank)
        return a.rank < b.rank;
    switch (a.rank) {
    case Position::number:
        return a.value < b.value;
    case Position::cfi: {
        const std::int64_t* as = m_steps.data() + a.firstStep;
        const std::int64_t* bs = m_steps.data() + b.firstStep;
        const auto steps = std::lexicographical_compare_three_way(as, as + a.stepCount, bs, bs + b.stepCount);
        if (steps != std::strong_ordering::equal)
            return steps == std::strong_ordering::less;
        return a.offset < b.offset;
    }
    case Position::unknown:
        return false;
    }
    return false;
}

std::vector<qsizetype> ReadingPositions::order() const
{
    std::vector<qsizetype> order(m_positions.size());
    std::iota(order.begin(), order.end(), 0);
    bool sorted = true;
    for (qsizetype i = 1; i < size() && sorted; ++i)
        sorted = !comesBefore(i, i - 1);
    if (!sorted)
        std::stable_sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) { return comesBefore(x, y); });
    return order;
}

bool compareReadingOrder(const Annotation& a, const Annotation& b)
{
    ReadingPositions positions;
    positions.append(a);
    positions.append(b);
    return positions.comesBefore(0, 1);
}

void sortInReadingOrder(QList<Annotation>& annotations)
{
    if (annotations.size() < 2)
        return;
    ReadingPositions positions;
    positions.reserve(annotations.size());
    for (const Annotation& a : std::as_const(annotations))
        positions.append(a);
    const std::vector<qsizetype> order = positions.order();
    if (std::is_sorted(order.begin(), order.end()))
        return;
    QList<Annotation> result;
    result.reserve(annotations.size());
    for (qsizetype index : order)
        result.push_back(std::move(annotations[index]));
    annotations = std::move(result);
}

} // namespace pagelark
