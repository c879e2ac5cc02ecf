#pragma once

#include "platform/option_table.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>
#include <QVariant>

namespace pagelark {

// The choices a picker offers: each row a value (an enumeration's, or a data value such as a
// genre), the label shown and an optional symbol. Pickers choose by value, never by label or row.
class OptionListModel : public QAbstractListModel {
    Q_OBJECT
    Q_PROPERTY(int count READ count NOTIFY optionsChanged)
    Q_PROPERTY(QVariantList values READ values NOTIFY optionsChanged)

public:
    enum Role { ValueRole = Qt::UserRole + 1, LabelRole, SymbolRole };
    Q_ENUM(Role)

    struct Option {
        QVariant value;
        QString label; // already in the user's language
        QString symbol;

        bool operator==(const Option&) const = default;
    };

    explicit OptionListModel(QObject* parent = nullptr);

    // Every row of an enumeration's table, labelled in the user's language.
    template <typename E> static QList<Option> optionsOf()
    {
        QList<Option> options;
        for (const OptionRow<E>& row : optionRowsOf<E>())
            options.append({ QVariant::fromValue(int(row.value)), QCoreApplication::translate("Labels", row.label),
                QString::fromUtf8(row.symbol) });
        return options;
    }
    template <typename E> static OptionListModel* of(QObject* parent)
    {
        auto* model = new OptionListModel(parent);
        model->setOptions(optionsOf<E>());
        return model;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Resets only when the options differ, so an open menu is not rebuilt for nothing.
    void setOptions(const QList<Option>& options);
    const QList<Option>& options() const { return m_options; }
    int count() const { return int(m_options.size()); }
    QVariantList values() const;

    // The row of `value`, or -1.
    Q_INVOKABLE int indexOf(const QVariant& value) const;
    Q_INVOKABLE QVariant valueAt(int row) const;
    // Empty for a value the model does not offer.
    Q_INVOKABLE QString label(const QVariant& value) const;
    Q_INVOKABLE QString symbol(const QVariant& value) const;

signals:
    void optionsChanged();

private:
    QList<Option> m_options;
};

} // namespace pagelark
