#include "cli/text_table.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace pagelark::cli {

namespace {

// Terminal columns of one character: East Asian wide and full-width characters take two,
// combining marks and invisible format characters none.
int columns(char32_t c)
{
    if (c < 0x300) // Latin, before the first combining marks
        return 1;
    switch (u_charType(UChar32(c))) {
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_FORMAT_CHAR:
        return 0;
    default:
        break;
    }
    const int width = u_getIntPropertyValue(UChar32(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_WIDE || width == U_EA_FULLWIDTH ? 2 : 1;
}

// On one line, cut to `maxWidth` columns (0: no limit) with an ellipsis; a wide character that
// would straddle the limit goes too, the marks on the last kept character stay.
TextTable::Cell fitted(const QString& text, int maxWidth)
{
    const bool plain = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u' ' && c < u'\x7f'; });
    if (plain && (maxWidth == 0 || text.size() <= maxWidth))
        return { text, int(text.size()) };
    QList<uint> characters = text.toUcs4();
    int width = 0;
    for (uint& c : characters) {
        if (c < 0x20 || c == 0x7f)
            c = u' ';
        width += columns(c);
    }
    if (maxWidth > 0 && width > maxWidth) {
        width = 0;
        qsizetype end = 0;
        while (end < characters.size() && width + columns(characters[end]) <= maxWidth - 1)
            width += columns(characters[end++]);
        characters.resize(end);
        characters.push_back(0x2026);
        ++width;
    }
    return { QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size()), width };
}

QString padding(int count)
{
    return QString(std::max(count, 0), u' ');
}

} // namespace

TextTable::TextTable(QList<Column> columns)
    : m_columns(std::move(columns))
{
    for (const Column& column : m_columns)
        m_headers.push_back(fitted(column.header, 0));
}

void TextTable::addRow(QStringList cells)
{
    QList<Cell> row;
    for (qsizetype i = 0; i < cells.size() && i < m_columns.size(); ++i)
        row.push_back(fitted(cells[i], m_columns[i].maxWidth));
    m_rows.push_back(std::move(row));
}

void TextTable::print(QTextStream& out) const
{
    QList<int> widths;
    for (const Cell& header : m_headers)
        widths.push_back(header.width);
    for (const QList<Cell>& row : m_rows) {
        for (qsizetype i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], row[i].width);
    }
    const auto printRow = [&](const QList<Cell>& cells) {
        QString line;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const Cell cell = i < cells.size() ? cells[i] : Cell();
            if (i > 0)
                line += QStringLiteral("  ");
            const int fill = widths[i] - cell.width;
            const bool last = i == m_columns.size() - 1;
            if (m_columns[i].alignRight)
                line += padding(fill) + cell.text;
            else
                line += last ? cell.text : cell.text + padding(fill);
        }
        out << line << '\n';
    };
    printRow(m_headers);
    for (const QList<Cell>& row : m_rows)
        printRow(row);
}

} // namespace pagelark::cli
