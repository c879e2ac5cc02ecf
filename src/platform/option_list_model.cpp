/*
 * Serves a list of options to views through three named roles and lets QML look rows up by value.
 * setOptions replaces the whole list with a model reset. label and symbol go through indexOf, and
 * valueAt checks its bounds, so an option that is not offered gives an empty result.
 */
#include "platform/option_list_model.h"

namespace pagelark {

OptionListModel::OptionListModel(QObject* parent)
    : QAbstractListModel(parent)
{ }

int OptionListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: any valid parent has no children.
    return parent.isValid() ? 0 : count();
}

QVariant OptionListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= count())
        return {};
    const Option& option = m_options[index.row()];
    switch (role) {
    case ValueRole:
        return option.value;
    // Views that ask for plain display text get the label.
    case Qt::DisplayRole:
    case LabelRole:
        return option.label;
    case SymbolRole:
        return option.symbol;
    default:
        return {};
    }
}

QHash<int, QByteArray> OptionListModel::roleNames() const
{
    return { { ValueRole, "value" }, { LabelRole, "label" }, { SymbolRole, "symbol" } };
}

void OptionListModel::setOptions(const QList<Option>& options)
{
    if (options == m_options)
        return;
    beginResetModel();
    m_options = options;
    endResetModel();
    emit optionsChanged();
}

QVariantList OptionListModel::values() const
{
    QVariantList values;
    values.reserve(m_options.size());
    for (const Option& option : m_options)
        values.append(option.value);
    return values;
}

int OptionListModel::indexOf(const QVariant& value) const
{
    for (qsizetype i = 0; i < m_options.size(); ++i) {
        // QML hands enumeration values over as numbers of its own choosing: compare as such.
        const QVariant& own = m_options[i].value;
        bool isNumber = false;
        // For an Int option, any value that converts to an int matches; for example, 3 matches an
        // incoming 3.0 or "3". Any other option needs exact QVariant equality.
        const int number = value.toInt(&isNumber);
        if (own.typeId() == QMetaType::Int ? isNumber && own.toInt() == number : own == value)
            return int(i);
    }
    return -1;
}

QVariant OptionListModel::valueAt(int row) const
{
    // Out-of-range rows, negative ones included, give an invalid QVariant.
    return row >= 0 && row < count() ? m_options[row].value : QVariant();
}

QString OptionListModel::label(const QVariant& value) const
{
    const int row = indexOf(value);
    return row >= 0 ? m_options[row].label : QString();
}

QString OptionListModel::symbol(const QVariant& value) const
{
    const int row = indexOf(value);
    return row >= 0 ? m_options[row].symbol : QString();
}

} // namespace pagelark
