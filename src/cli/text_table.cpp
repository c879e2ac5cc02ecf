#include "cli/text_table.h"

#include <algorithm>

namespace pagelark::cli {

namespace {

QString fitted(QString text, int maxWidth)
{
    text.replace(u'\n', u' ');
    if (maxWidth > 0 && text.size() > maxWidth)
        return text.left(maxWidth - 1) + QChar(0x2026);
    return text;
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
    QList<qsizetype> widths;
    for (const Column& column : m_columns)
        widths.push_back(column.header.size());
    for (const QStringList& row : m_rows) {
        for (qsizetype i = 0; i < row.size() && i < widths.size(); ++i)
            widths[i] = std::max(widths[i], row[i].size());
    }
    const auto printRow = [&](const QStringList& cells) {
        QString line;
        for (qsizetype i = 0; i < m_columns.size(); ++i) {
            const QString cell = i < cells.size() ? cells[i] : QString();
            if (i > 0)
                line += QStringLiteral("  ");
            const bool last = i == m_columns.size() - 1;
            if (m_columns[i].alignRight)
                line += cell.rightJustified(widths[i]);
            else
                line += last ? cell : cell.leftJustified(widths[i]);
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
