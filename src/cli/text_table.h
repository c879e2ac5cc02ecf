#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QTextStream>

namespace pagelark::cli {

// A plain-text table for terminals: left-aligned text columns cut to a maximum width with an
// ellipsis, right-aligned number columns. Widths are display columns (a CJK character takes
// two, a combining mark none), so wide titles do not push the columns out.
class TextTable {
public:
    struct Column {
        QString header;
        int maxWidth = 0; // in display columns; 0: no limit
        bool alignRight = false;
    };

    explicit TextTable(QList<Column> columns);
    void addRow(QStringList cells);
    void print(QTextStream& out) const;

    // A cell's text and its width in display columns.
    struct Cell {
        QString text;
        int width = 0;
    };

private:
    QList<Column> m_columns;
    QList<Cell> m_headers;
    QList<QList<Cell>> m_rows;
};

} // namespace pagelark::cli
