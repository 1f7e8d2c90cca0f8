/*
 * Lists expense reports in a panel, either those awaiting approval or the member's own, as chosen
 * by the Source given at construction. refresh() copies the reports into the list model when their
 * revision has changed, then shows one of three things: progress, the empty message or the list.
 * The delegate draws each row and makes its whole surface a button, and a press travels back as a
 * record id to the view model, which opens the detail. The section does not call refresh() itself
 * after construction.
 */
#include "Views/Expenses/ReportsListSection.hpp"

#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"
#include "ViewModels/Expenses/ExpenseTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

// Rows are identified by report id, which the click handler reads back. Display and accessibility
// share one sentence: period, owner, status and total. The owner is part of it even in the list
// that does not draw the name.
QVariant ReportListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const ExpenseReportDto& r = record(index.row());
    if (role == RowRecordIdRole)
        return QVariant::fromValue<qlonglong>(r.id);
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return qstr(r.periodLabel) + QStringLiteral(", ") + qstr(r.userName) + QStringLiteral(", ")
               + qstr(r.statusLabel()) + QStringLiteral(", ") + expensetext::euros(r.totalAmount);
    return {};
}

ReportRowDelegate::ReportRowDelegate(const ReportListModel& model, bool showOwner, QObject* parent)
    : GlassRowDelegate(64, 12, 10, parent)
    , m_model(model)
    , m_showOwner(showOwner)
{
}

std::vector<RowButton> ReportRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    // The whole row answers a press, the empty space included.
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    return {RowButton {kOpen, rect, {}}};
}

// The open press is answered by rowAct() for its row; any other id keeps the base class's answer.
QString ReportRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    return id == kOpen ? rowAct(index, id) : GlassRowDelegate::spotChangingAct(index, id);
}

// Supplies the words for the open action, since the button itself has an empty label. The owner is
// named only where the row also shows it.
std::vector<RowAction> ReportRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const ExpenseReportDto& r = m_model.record(index.row());
    QString text = QStringLiteral("Ouvrir la note de frais ") + qstr(r.periodLabel);
    if (m_showOwner)
        text += QStringLiteral(" de ") + qstr(r.userName);
    return {RowAction {kOpen, text}};
}

// Places the chevron and the total from the right edge, then gives the left part to the period and
// owner above the status badge. The total is never shortened; the period and the owner are.
void ReportRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const ExpenseReportDto& r = m_model.record(index.row());
    const QRect inner = rect.adjusted(14, 10, -14, -10);

    painter.drawPixmap(QRect(inner.right() - 10, inner.center().y() - 5, 10, 10),
                       symbolPixmap(QStringLiteral("chevron.right"), theme::black(0.25), 10, 2.0));
    const QFont totalFont = theme::font(TextStyle::Callout, QFont::Bold);
    const QString total = expensetext::euros(r.totalAmount);
    const int totalWidth = QFontMetrics(totalFont).horizontalAdvance(total);
    // With inner.right() at 500 the chevron starts at 490. A total 60 wide starts at 500 - 22 - 60
    // = 418 and ends at 477, which leaves 12 free pixels before the chevron.
    const QRect totalRect(inner.right() - 22 - totalWidth, inner.top(), totalWidth, inner.height());
    painter.setFont(totalFont);
    painter.setPen(theme::black(0.8));
    painter.drawText(totalRect, Qt::AlignVCenter | Qt::AlignRight, total);

    // For a total starting at 418 and inner.left() at 14, the room is 418 - 14 - 12 = 392. It
    // falls to 0, not below, when the total fills the row.
    const int room = std::max(0, totalRect.left() - inner.left() - 12);
    const int half = inner.height() / 2;
    const QFont periodFont = theme::font(TextStyle::Callout, QFont::Bold);
    const QFontMetrics periodMetrics(periodFont);
    const QString period = fitText(periodMetrics, qstr(r.periodLabel), room);
    painter.setFont(periodFont);
    painter.setPen(theme::black(0.85));
    const QRect periodRect(inner.left(), inner.top(), room, half);
    painter.drawText(periodRect, Qt::AlignLeft | Qt::AlignVCenter, period);
    if (m_showOwner) {
        // Measured on the period as shown, so the owner follows a shortened period closely. A
        // period that takes all the room leaves the owner a width of 0.
        const int used = periodMetrics.horizontalAdvance(period) + 8;
        const QFont ownerFont = theme::font(TextStyle::Caption);
        painter.setFont(ownerFont);
        painter.setPen(theme::black(0.5));
        painter.drawText(QRect(inner.left() + used, inner.top(), std::max(0, room - used), half),
                         Qt::AlignLeft | Qt::AlignVCenter,
                         fitText(QFontMetrics(ownerFont), qstr(r.userName), std::max(0, room - used)));
    }
    // The badge starts 3 pixels below the upper half: an inner height of 44 gives a half of 22 and
    // puts the badge 25 below the top.
    paintBadge(painter, QPoint(inner.left(), inner.top() + half + 3), qstr(r.statusLabel()),
               toneColour(expensetext::statusTone(r.status)));
}

ReportsListSection::ReportsListSection(ExpenseReportsViewModel& vm, Source source, QString emptyText, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_source(source)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new GlassPanel(GlassPanelModifier {18, 0});
    outer->addWidget(panel);
    auto* layout = new QVBoxLayout;
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(10);
    panel->contentLayout()->addLayout(layout);

    m_progress = makeActivityRow(QMargins(0, 30, 0, 30));
    layout->addWidget(m_progress);

    m_empty = new QWidget;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 40, 0, 40);
    empty->setSpacing(8);
    empty->addWidget(theme::makeSymbolLabel(QStringLiteral("eurosign.circle"), theme::accent(0.4), 28), 0, Qt::AlignHCenter);
    m_emptyText = theme::makeLabel(emptyText, theme::font(TextStyle::Callout), theme::black(0.45));
    m_emptyText->setAlignment(Qt::AlignHCenter);
    m_emptyText->setWordWrap(true);
    empty->addWidget(m_emptyText);
    layout->addWidget(m_empty);

    m_model = new ReportListModel(this);
    // The owner's name is drawn only in the pending list; the other one holds the member's own
    // reports.
    auto* delegate = new ReportRowDelegate(*m_model, source == Source::pending);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(source == Source::pending ? QStringLiteral("Notes de frais à valider")
                                                        : QStringLiteral("Mes notes de frais"));
    m_list->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_list);
    // The id of the button is ignored because a row has just one. An index that no longer matches
    // a row gives an invalid record id, and nothing is opened.
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString&, const QPoint&) {
        const QVariant id = index.data(RowRecordIdRole);
        if (id.isValid())
            m_vm.openReportDetail(id.toLongLong());
    });
    refresh();
}

const std::vector<ExpenseReportDto>& ReportsListSection::reports() const
{
    return m_source == Source::pending ? m_vm.pendingReports() : m_vm.myReports();
}

// Must choose its source as reports() does, otherwise refresh() would compare the revision of one
// list and show the other.
std::uint64_t ReportsListSection::revision() const
{
    return m_source == Source::pending ? m_vm.pendingReportsRevision() : m_vm.myReportsRevision();
}

// Both answers read the widget's own hidden flag, so they are right even while the section's
// parent is not on screen.
bool ReportsListSection::showsProgress() const { return !m_progress->isHidden(); }
bool ReportsListSection::showsEmptyText() const { return !m_empty->isHidden(); }

void ReportsListSection::refresh()
{
    // The rows are refilled only when the revision differs from the one last shown, so a refresh
    // for a mere loading change leaves the model as it is.
    if (revision() != m_shownRevision) {
        m_shownRevision = revision();
        m_model->setRecords(reports());
    }
    const bool loading = m_vm.isLoadingReports();
    m_progress->setVisible(loading);
    // The empty message waits for loading to end, so it does not appear while reports may still
    // arrive. Loading also hides a list that already has rows.
    m_empty->setVisible(!loading && reports().empty());
    m_list->setVisible(!loading && !reports().empty());
}

} // namespace vermix
