#pragma once

// The fixed-column tables of the trial balance and the general ledger: Qt's
// model/view over the view model's rows, cells formatted when painted, so a
// table of 100 000 lines costs what its visible rows cost. The table is as
// tall as its rows and scrolls with the screen; it never sorts nor selects.

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <optional>
#include <vector>

namespace vermix {

class ReportTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    struct Column {
        QString title;
        int width = 0; // 0: takes the room left
        Qt::Alignment alignment = Qt::AlignLeft;
        QFont font;
        QColor colour;
    };
    // The text of a data cell, asked when it is painted.
    using Cell = std::function<QString(std::size_t row, int column)>;

    explicit ReportTableModel(std::vector<Column> columns, QObject* parent = nullptr);

    const std::vector<Column>& columns() const { return m_columns; }
    // Shows `count` rows read through `cell`, and a last total row when given
    // (its texts in `totalFont`, an empty text centred).
    void setRows(std::size_t count, Cell cell, std::optional<std::vector<QString>> total = std::nullopt,
                 QFont totalFont = {});
    std::size_t dataRowCount() const { return m_count; }
    bool hasTotalRow() const { return m_total.has_value(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<Column> m_columns;
    std::size_t m_count = 0;
    Cell m_cell;
    std::optional<std::vector<QString>> m_total;
    QFont m_totalFont;
};

class ReportTable : public QTableView {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 26;
    static constexpr int kInset = 14;

    ReportTable(ReportTableModel* model, const QString& accessibleName, QWidget* parent = nullptr);

    ReportTableModel* reportModel() const { return m_model; }
    // Height of the header and every row: the screen's column scrolls, not the table.
    void fitHeight();

private:
    ReportTableModel* m_model;
};

} // namespace vermix
