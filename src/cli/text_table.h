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

private:
    QList<Column> m_columns;
    QList<QStringList> m_rows;
};

} // namespace pagelark::cli
