#pragma once

// A list model whose rows stand for a view model's list, caught up by its
// revision: the same length repaints the rows in place (the keyboard keeps its
// place), another length rebuilds them.

#include <QAbstractListModel>

#include <cstdint>

namespace vermix {

class RevisionListModel : public QAbstractListModel {
    Q_OBJECT

public:
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;

protected:
    // Catches up with a list of `rows` rows at `revision`; answers whether it moved.
    bool syncRows(std::uint64_t revision, int rows);

private:
    std::uint64_t m_revision = std::uint64_t(-1);
    int m_rows = 0;
};

} // namespace vermix
