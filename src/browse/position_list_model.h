#pragma once

#include <QAbstractListModel>
#include <QList>

#include <vector>

namespace pagelark {

// A list model whose rows are positions into a source list held by the subclass. Moving to a new
// set of rows is announced as removals, one reorder and insertions, so views keep their state
// and persistent indexes follow their items. A change scattered over many runs becomes one
// insertion at the end, one reorder and one removal at the end: never a reset, which would make
// a view destroy and rebuild every delegate on a keystroke.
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
    // `order` is a permutation of the rows.
    void reorderRows(const QList<qsizetype>& order, qsizetype sourceSize);

    QList<qsizetype> m_rows;
    // For views whose delegates are costly to build: a change that adds rows becomes one insertion
    // at the end, one reorder and one removal at the end, so the delegates in view are rebound to
    // their new rows instead of new ones being built for rows inserted above them.
    bool m_addsRowsInPlace = false;

private:
    void applyRowsInBlocks(
        const QList<qsizetype>& target, const std::vector<char>& wanted, const std::vector<char>& shown);
};

} // namespace pagelark
