/*
 * Provides the read-only table used by reports: a model that produces cell texts on demand, a
 * delegate that paints them, and a view sized to show all its rows. A report calls setRows(), the
 * model resets, and the reset makes the view recompute its height. When the view paints, the
 * delegate asks the model for text, font, colour and alignment. Column widths are set once in the
 * view's constructor, so the columns must be known by then.
 */
#include "Views/Reporting/ReportTable.hpp"

#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QHeaderView>
#include <QPainter>

namespace vermix {

namespace {

// Paints a cell's text inside the table's side insets, elided on one line; no
// selection, no focus frame, no background.
class ReportCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The outer inset applies only to the left of the first column and the right of the last; each
    // cell then loses 4 px on both sides. The constructor of ReportTable adds the same amounts to
    // the column widths, so the two must change together.
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const QString text = index.data(Qt::DisplayRole).toString();
        if (text.isEmpty())
            return;
        QRect box = option.rect;
        if (index.column() == 0)
            box.setLeft(box.left() + ReportTable::kInset);
        if (index.column() == index.model()->columnCount() - 1)
            box.setRight(box.right() - ReportTable::kInset);
        box.adjust(4, 0, -4, 0);
        const QFont font = qvariant_cast<QFont>(index.data(Qt::FontRole));
        const QColor colour = qvariant_cast<QColor>(index.data(Qt::ForegroundRole));
        const auto alignment = Qt::Alignment(index.data(Qt::TextAlignmentRole).toInt());
        painter->save();
        // The model supplies only the horizontal alignment; vertical centring is added here.
        drawRowText(*painter, box, text, font, colour, alignment | Qt::AlignVCenter);
        painter->restore();
    }
};

} // namespace

ReportTableModel::ReportTableModel(std::vector<Column> columns, QObject* parent)
    : QAbstractTableModel(parent)
    , m_columns(std::move(columns))
{
}

// The cell function is stored and called later, each time a text is needed, so whatever it refers
// to must live until the next setRows(). All fields change between the begin and end of the reset,
// so that views never see a new count with an old function.
void ReportTableModel::setRows(std::size_t count, Cell cell, std::optional<std::vector<QString>> total, QFont totalFont)
{
    beginResetModel();
    m_count = count;
    m_cell = std::move(cell);
    m_total = std::move(total);
    m_totalFont = totalFont;
    endResetModel();
}

int ReportTableModel::rowCount(const QModelIndex& parent) const
{
    // The optional total is one extra row at the end: 12 lines with a total give 13 rows, and row
    // 12 is the total. A valid parent has no children, as the table is flat.
    return parent.isValid() ? 0 : int(m_count) + (m_total ? 1 : 0);
}

int ReportTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

QVariant ReportTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || std::size_t(index.column()) >= m_columns.size())
        return {};
    const Column& column = m_columns[std::size_t(index.column())];
    // Rows from m_count on are the total row, which must not reach m_cell because its index lies
    // past the lines.
    const bool total = std::size_t(index.row()) >= m_count;
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        // A total list shorter than the columns leaves the remaining cells blank.
        if (total)
            return m_total && std::size_t(index.column()) < m_total->size() ? (*m_total)[std::size_t(index.column())]
                                                                            : QString();
        return m_cell ? m_cell(std::size_t(index.row()), index.column()) : QString();
    case Qt::FontRole:
        return total ? m_totalFont : column.font;
    case Qt::ForegroundRole:
        return total ? theme::black(0.88) : column.colour;
    case Qt::TextAlignmentRole:
        return int(column.alignment);
    default:
        return {};
    }
}

QVariant ReportTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || std::size_t(section) >= m_columns.size())
        return {};
    const Column& column = m_columns[std::size_t(section)];
    if (role == Qt::DisplayRole)
        return column.title;
    if (role == Qt::TextAlignmentRole)
        return int(column.alignment | Qt::AlignVCenter);
    return {};
}

ReportTable::ReportTable(ReportTableModel* model, const QString& accessibleName, QWidget* parent)
    : QTableView(parent)
    , m_model(model)
{
    // The table takes ownership of the model, so callers can create it with new and forget it.
    model->setParent(this);
    // Must come before the column loop: the header has no sections to size until a model is set.
    setModel(model);
    setAccessibleName(accessibleName);
    setItemDelegate(new ReportCellDelegate(this));
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    // Scroll bars are not needed vertically, since fitHeight() makes the table as tall as its
    // rows.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QTableView { background: transparent; border: none; }"));

    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setMinimumSectionSize(kRowHeight);

    QHeaderView* header = horizontalHeader();
    header->setFont(theme::font(theme::TextStyle::Caption, QFont::Bold));
    header->setHighlightSections(false);
    header->setSectionsClickable(false);
    header->setFixedHeight(kRowHeight + 8);
    header->setStyleSheet(QStringLiteral("QHeaderView { background: transparent; }"
                                         "QHeaderView::section { background: transparent; border: none;"
                                         " border-bottom: 1px solid rgba(0,0,0,26); color: rgba(0,0,0,128);"
                                         " padding: 0px 4px; }"
                                         "QHeaderView::section:first { padding-left: 18px; }"
                                         "QHeaderView::section:last { padding-right: 18px; }"));
    header->setMinimumSectionSize(20);
    int fixedWidth = 0;
    bool stretches = false;
    const auto& columns = model->columns();
    for (int i = 0; i < int(columns.size()); ++i) {
        const int width = columns[std::size_t(i)].width;
        if (width == 0) {
            header->setSectionResizeMode(i, QHeaderView::Stretch);
            stretches = true;
        } else {
            // The side insets of the first and last columns come on top of their width.
            const int extra = (i == 0 || i == int(columns.size()) - 1) ? kInset : 0;
            header->setSectionResizeMode(i, QHeaderView::Fixed);
            // The extra 8 makes up for the 4 px the delegate removes on each side, so a column
            // declared as 80 keeps 80 px for its text.
            header->resizeSection(i, width + extra + 8);
            fixedWidth += width + extra + 8;
        }
    }
    // A stretching column is guaranteed 160 px on top of the fixed ones. For widths 80, 160, 0,
    // 90, 90 and 100, the fixed part is 520 + 5 × 8 = 560 plus two insets, so the minimum is 720
    // plus two insets. Without such a column the table has one exact width.
    if (stretches)
        setMinimumWidth(fixedWidth + 160);
    else
        setFixedWidth(fixedWidth);
    connect(model, &QAbstractItemModel::modelReset, this, &ReportTable::fitHeight);
    // No reset may have happened yet, so the first height is set by hand.
    fitHeight();
}

// Relies on each row being exactly kRowHeight tall, which the fixed vertical header ensures. The
// total row is included through rowCount(), and an empty table keeps just its header and the 2 px
// margin.
void ReportTable::fitHeight()
{
    const int rows = m_model->rowCount();
    setFixedHeight(horizontalHeader()->height() + rows * kRowHeight + 2);
}

} // namespace vermix
