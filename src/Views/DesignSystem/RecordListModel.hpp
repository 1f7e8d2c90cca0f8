#pragma once

// A list model over a copy of a view model's records, one row per record,
// reset whole when the records change. Subclasses add the roles they show.

#include <QAbstractListModel>

#include <vector>

namespace vermix {

template <class Record>
class RecordListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;

    void setRecords(std::vector<Record> records)
    {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }

    const Record& record(int row) const { return m_records.at(std::size_t(row)); }

    int rowCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_records.size());
    }

private:
    std::vector<Record> m_records;
};

} // namespace vermix
