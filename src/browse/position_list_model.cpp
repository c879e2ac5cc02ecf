/*
 * Keeps a list of source positions and moves it to a new target without resetting views. applyRows
 * marks which positions are wanted and which are shown, then counts the separate runs to add and
 * remove. With few runs it removes unwanted runs from the back, reorders the survivors into target
 * order, and inserts new runs where they belong. Otherwise applyRowsInBlocks appends all new rows,
 * reorders so the target comes first, and trims the tail. reorderRows emits a layout change and
 * moves every persistent index to the row now holding its position.
 */
#include "browse/position_list_model.h"

#include <algorithm>
#include <vector>

namespace pagelark {

namespace {

// Past this many separate insertions and removals, replaying them one by one costs the views more
// than taking the change in three blocks.
constexpr int maxIncrementalRuns = 256;

// QList's own comparison hands memcmp a null pointer for an empty list, which sanitizers reject.
bool sameRows(const QList<qsizetype>& a, const QList<qsizetype>& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

} // namespace

int PositionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

void PositionListModel::resetRows(const QList<qsizetype>& target)
{
    beginResetModel();
    m_rows = target;
    endResetModel();
}

void PositionListModel::reorderRows(const QList<qsizetype>& order, qsizetype sourceSize)
{
    if (sameRows(order, m_rows))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Maps each source position to its new row. Positions absent from order stay -1, and order
    // must be a permutation of m_rows.
    std::vector<int> newRow(size_t(sourceSize), -1);
    for (qsizetype row = 0; row < order.size(); ++row)
        newRow[size_t(order[row])] = int(row);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& old : from)
        to.append(index(newRow[size_t(m_rows[old.row()])], old.column()));
    m_rows = order;
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void PositionListModel::applyRowsInBlocks(
    const QList<qsizetype>& target, const std::vector<char>& wanted, const std::vector<char>& shown)
{
    QList<qsizetype> added;
    for (const qsizetype p : target) {
        if (!shown[size_t(p)])
            added.append(p);
    }
    if (!added.isEmpty()) {
        beginInsertRows({}, int(m_rows.size()), int(m_rows.size() + added.size() - 1));
        m_rows.append(added);
        endInsertRows();
    }
    // After the append, every target position is shown, so target plus the unwanted leftovers is a
    // permutation of m_rows. Rows [1,2] and target [3,1] become [1,2,3], then order [3,1,2].
    QList<qsizetype> order = target;
    for (const qsizetype p : std::as_const(m_rows)) {
        if (!wanted[size_t(p)])
            order.append(p);
    }
    reorderRows(order, qsizetype(wanted.size()));
    // The leftovers now sit after the target's rows and are cut off in one removal.
    if (m_rows.size() > target.size()) {
        beginRemoveRows({}, int(target.size()), int(m_rows.size() - 1));
        m_rows.resize(target.size());
        endRemoveRows();
    }
}

bool PositionListModel::applyRows(const QList<qsizetype>& target, qsizetype sourceSize)
{
    if (sameRows(target, m_rows))
        return false;
    const size_t n = size_t(sourceSize);
    std::vector<char> wanted(n, 0);
    std::vector<char> shown(n, 0);
    for (const qsizetype p : target)
        wanted[size_t(p)] = 1;
    for (const qsizetype p : std::as_const(m_rows))
        shown[size_t(p)] = 1;

    int runs = 0;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        runs += (!wanted[size_t(m_rows[i])] && (i == 0 || wanted[size_t(m_rows[i - 1])])) ? 1 : 0;
    int addedRuns = 0;
    for (qsizetype i = 0; i < target.size(); ++i)
        addedRuns += (!shown[size_t(target[i])] && (i == 0 || shown[size_t(target[i - 1])])) ? 1 : 0;
    // An empty list always takes the in-place path, so its rows arrive as one plain insertion.
    if (runs + addedRuns > maxIncrementalRuns || (m_addsRowsInPlace && addedRuns > 0 && !m_rows.isEmpty())) {
        applyRowsInBlocks(target, wanted, shown);
        return true;
    }

    // Walking backwards keeps lower row numbers valid, and each run goes in one removal.
    for (qsizetype i = m_rows.size() - 1; i >= 0;) {
        if (wanted[size_t(m_rows[i])]) {
            --i;
            continue;
        }
        qsizetype first = i;
        while (first > 0 && !wanted[size_t(m_rows[first - 1])])
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    QList<qsizetype> order;
    order.reserve(m_rows.size());
    for (const qsizetype p : target) {
        if (shown[size_t(p)])
            order.append(p);
    }
    // Survivors follow target order, so each later target index i is the row at which its position
    // belongs.
    reorderRows(order, sourceSize);

    // m_rows is now the part of `target` that was already shown; fill in the rest in place.
    for (qsizetype i = 0; i < target.size();) {
        if (shown[size_t(target[i])]) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < target.size() && !shown[size_t(target[end])])
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        m_rows.insert(i, end - i, 0);
        // Placeholders are overwritten before endInsertRows, so views never read the zeros.
        std::copy(target.begin() + i, target.begin() + end, m_rows.begin() + i);
        endInsertRows();
        i = end;
    }
    return true;
}

} // namespace pagelark
