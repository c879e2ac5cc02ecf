#pragma once

#include <QAbstractListModel>
#include <QList>

namespace pagelark {

// A list model whose rows are positions into a source list held by the subclass. Moving to a new
// set of rows is announced as removals, one reorder and insertions, so views keep their state
// and persistent indexes follow their items; a reset is used only when that would be noisier.
class PositionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;

protected:
    // `target` holds distinct positions below `sourceSize`. Returns whether any row changed.
    bool applyRows(const QList<qsizetype>& target, qsizetype sourceSize);
    // Replaces the rows with a reset (the source list itself was replaced).
    void resetRows(const QList<qsizetype>& target);

    QList<qsizetype> m_rows;
};

} // namespace pagelark
