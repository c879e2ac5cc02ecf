#pragma once

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringView>

#include <optional>
#include <span>

namespace pagelark {

// One choice of an enumeration the user picks from (an order, a filter, a format, a source).
// Each enumeration has one table of these, in menu order, found through `optionRows(E)` (declared
// next to the enumeration, so that argument-dependent lookup finds it).
template <typename E> struct OptionRow {
    E value;
    // The string form files keep and the command line takes; never changes once shipped.
    const char* name;
    // In English, the form earlier versions kept; shown through the "Labels" translation context.
    const char* label;
    const char* symbol = "";
};

template <typename E> std::span<const OptionRow<E>> optionRowsOf()
{
    return optionRows(E {});
}

template <typename E> const OptionRow<E>* optionRowFor(E value)
{
    for (const OptionRow<E>& row : optionRowsOf<E>()) {
        if (row.value == value)
            return &row;
    }
    return nullptr;
}

template <typename E> QList<E> optionValues()
{
    QList<E> values;
    for (const OptionRow<E>& row : optionRowsOf<E>())
        values.append(row.value);
    return values;
}

template <typename E> QString optionName(E value)
{
    const OptionRow<E>* row = optionRowFor(value);
    return row ? QString::fromUtf8(row->name) : QString();
}

// The English label: what exports and file names carry.
template <typename E> QString optionEnglishLabel(E value)
{
    const OptionRow<E>* row = optionRowFor(value);
    return row ? QString::fromUtf8(row->label) : QString();
}

// The label in the user's language.
template <typename E> QString optionLabel(E value)
{
    const OptionRow<E>* row = optionRowFor(value);
    return row ? QCoreApplication::translate("Labels", row->label) : QString();
}

template <typename E> QString optionSymbol(E value)
{
    const OptionRow<E>* row = optionRowFor(value);
    return row ? QString::fromUtf8(row->symbol) : QString();
}

// The value whose name is `text`; none for anything else.
template <typename E> std::optional<E> optionNamed(QStringView text, Qt::CaseSensitivity cs = Qt::CaseSensitive)
{
    for (const OptionRow<E>& row : optionRowsOf<E>()) {
        if (text.compare(QString::fromUtf8(row.name), cs) == 0)
            return row.value;
    }
    return std::nullopt;
}

// The value a stored string names: its name, or the English label earlier versions kept.
template <typename E> std::optional<E> optionFromStored(QStringView text)
{
    for (const OptionRow<E>& row : optionRowsOf<E>()) {
        if (text == QString::fromUtf8(row.name) || text == QString::fromUtf8(row.label))
            return row.value;
    }
    return std::nullopt;
}

} // namespace pagelark
