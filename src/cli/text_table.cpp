#include "cli/text_table.h"

#include <unicode/uchar.h>

#include <algorithm>

namespace pagelark::cli {

namespace {

// Terminal columns of one character: East Asian wide and full-width characters take two,
// combining marks and invisible format characters none.
int columns(char32_t c)
{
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

int displayWidth(const QString& text)
{
    int width = 0;
    for (const char32_t c : text.toUcs4())
        width += columns(c);
    return width;
}

// One line, cut to `maxWidth` columns with an ellipsis; a wide character that would straddle
// the limit goes too, the marks on the last kept character stay.
QString fitted(const QString& text, int maxWidth)
{
    QList<uint> characters = text.toUcs4();
    int width = 0;
    for (uint& c : characters) {
        if (c < 0x20 || c == 0x7f)
            c = u' ';
        width += columns(c);
    }
    if (maxWidth > 0 && width > maxWidth) {
        int kept = 0;
        qsizetype end = 0;
        while (end < characters.size() && kept + columns(characters[end]) <= maxWidth - 1)
            kept += columns(characters[end++]);
        characters.resize(end);
        characters.push_back(0x2026);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size());
}

QString padding(int count)
{
    return QString(std::max(count, 0), u' ');
}

} // namespace

TextTable::TextTable(QList<Column> columns)
    : m_columns(std::move(columns))
{ }

void TextTable::addRow(QStringList cells)
{
    for (qsizetype i = 0; i < cells.size() && i < m_columns.size(); ++i)
        cells[i] = fitted(cells[i], m_columns[i].maxWidth);
    m_rows.push_back(std::move(cells));
}

void TextTable::print(QTextStream& out) const
{
    QList<int> widths;
    for (const Column& column : m_columns)
        widths.push_back(displayWidth(column.header));
    for (const QStringList& row : m_rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], displayWidth(row[i]));
    }
    const auto printRow = [&](const QStringList& cells) {
        QString line;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const QString cell = i < cells.size() ? cells[i] : QString();
            if (i > 0)
                line += QStringLiteral("  ");
            const int fill = widths[i] - displayWidth(cell);
            const bool last = i == m_columns.size() - 1;
            if (m_columns[i].alignRight)
                line += padding(fill) + cell;
            else
                line += last ? cell : cell + padding(fill);
        }
        out << line << '\n';
    };
    QStringList headers;
    for (const Column& column : m_columns)
        headers << column.header;
    printRow(headers);
    for (const QStringList& row : m_rows)
        printRow(row);
}

} // namespace pagelark::cli
