/*
 * Ignores a revision it already holds; otherwise signals changed rows when the count is the same,
 * or resets the model.
 */
#include "Views/DesignSystem/RevisionListModel.hpp"

namespace vermix {

int RevisionListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

bool RevisionListModel::syncRows(std::uint64_t revision, int rows)
{
    if (revision == m_revision)
        return false;
    m_revision = revision;
    if (rows == m_rows) {
        // An empty list has no first or last index to signal.
        if (rows > 0)
            emit dataChanged(index(0), index(rows - 1));
        return true;
    }
    beginResetModel();
    m_rows = rows;
    endResetModel();
    return true;
}

} // namespace vermix
