/*
 * Shows the billing payment schedule as two lists, overdue and upcoming, and has no way to change
 * it. refresh() pulls the schedule from the view model, switches between the progress indicator
 * and the content, then hands each section's records to its own ScheduleRowsModel.
 * BillingScheduleRow paints the rows straight from that model, and both use the model's overdue
 * flag to word the day text. The tab keeps a copy of the last schedule it showed, so a refresh
 * that brings nothing new leaves the rows alone.
 */
#include "Views/Billing/ScheduleTab.hpp"

#include "ViewModels/Billing/BillingFigures.hpp"
#include "ViewModels/Billing/BillingViewModel.hpp"
#include "Models/WireWriter.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using namespace billingfigures;
using theme::NamedColor;
using theme::TextStyle;

namespace {

constexpr int kPad = 14;

QFont titleFont() { return theme::font(TextStyle::Body, QFont::Bold); }
QFont dayFont() { return theme::font(TextStyle::Caption); }

// Sums the same parts that paintRow() stacks: padding above and below, a title line, a gap of 2
// and a day line. With a title 17 high and a day 14 high, this gives 28 + 17 + 2 + 14 = 61. Change
// it together with paintRow(), or texts will be cut or sit off centre.
int scheduleRowHeight()
{
    return 2 * kPad + QFontMetrics(titleFont()).height() + 2 + QFontMetrics(dayFont()).height();
}

// Compares the written records, so only a difference that writeRecord() puts out counts as a
// change. Two absent schedules are equal; the has_value() test comes first so that neither
// optional is read while empty.
bool sameSchedule(const std::optional<BillingPaymentScheduleDto>& a, const std::optional<BillingPaymentScheduleDto>& b)
{
    return a.has_value() == b.has_value()
        && (!a || (wire::writeRecord(*a) == wire::writeRecord(*b)));
}

} // namespace

// ---- Model -------------------------------------------------------------------------------------------

ScheduleRowsModel::ScheduleRowsModel(bool isOverdue, QObject* parent)
    : RecordListModel(parent)
    , m_isOverdue(isOverdue)
{
}

QVariant ScheduleRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const auto& i = record(index.row());
    if (role == Qt::DisplayRole)
        return scheduleTitle(i);
    // The spoken text joins what the row paints in separate places: title, day text when there is
    // one, and the remaining amount.
    if (role == Qt::AccessibleTextRole) {
        QString text = scheduleTitle(i);
        if (const auto day = scheduleDay(i, m_isOverdue))
            text += QStringLiteral(", ") + day->text;
        return text + QStringLiteral(", reste dû ") + euros(i.remaining);
    }
    return {};
}

// ---- Row --------------------------------------------------------------------------------------------------

BillingScheduleRow::BillingScheduleRow(const ScheduleRowsModel& model, QObject* parent)
    : GlassRowDelegate(scheduleRowHeight(), 14, 8, parent)
    , m_model(model)
{
}

void BillingScheduleRow::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return;
    const BillingPaymentScheduleItemDto& item = m_model.record(index.row());
    const QRect inner = rect.adjusted(kPad, kPad, -kPad, -kPad);
    const QString amount = euros(item.remaining);
    const QFontMetrics titleMetrics(titleFont());
    const int amountWidth = titleMetrics.horizontalAdvance(amount);
    // The title gets what the amount leaves, less a gap of 16: 300 wide with an amount of 70
    // leaves 214. The floor of 40 keeps the width positive in a very narrow row.
    const int room = std::max(40, inner.width() - amountWidth - 16);

    const auto day = scheduleDay(item, m_model.isOverdue());
    // Without a day text the block is only the title's height, so the title is centred alone
    // instead of sitting above an empty line.
    const int textsHeight = titleMetrics.height() + (day ? 2 + QFontMetrics(dayFont()).height() : 0);
    const int top = inner.top() + (inner.height() - textsHeight) / 2;
    painter.setFont(titleFont());
    painter.setPen(theme::black(0.9));
    painter.drawText(QRect(inner.left(), top, room, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(titleMetrics, scheduleTitle(item), room));
    if (day) {
        painter.setFont(dayFont());
        painter.setPen(day->overdue ? theme::named(NamedColor::Red) : theme::black(0.5));
        painter.drawText(QRect(inner.left(), top + titleMetrics.height() + 2, room, QFontMetrics(dayFont()).height()),
                         Qt::AlignLeft | Qt::AlignVCenter, day->text);
    }
    painter.setFont(titleFont());
    painter.setPen(theme::black(0.9));
    // QRect::right() is left + width - 1, so the + 1 puts the amount's last column exactly on the
    // inner edge.
    painter.drawText(QRect(inner.right() + 1 - amountWidth, inner.top(), amountWidth, inner.height()),
                     Qt::AlignRight | Qt::AlignVCenter, amount);
}

// ---- Tab --------------------------------------------------------------------------------------------------

ScheduleTab::ScheduleTab(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_progress = new QWidget;
    auto* progress = new QHBoxLayout(m_progress);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    layout->addWidget(m_progress);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(18);

    m_overdue = new QWidget;
    auto* overdue = new QVBoxLayout(m_overdue);
    overdue->setContentsMargins(0, 0, 0, 0);
    overdue->setSpacing(8);
    m_overdueHeading = theme::makeLabel(QString(), titleFont(), theme::named(NamedColor::Red));
    overdue->addWidget(m_overdueHeading);
    m_overdueModel = new ScheduleRowsModel(true, this);
    m_overdueList = makeList(m_overdueModel, QStringLiteral("Factures en retard"));
    overdue->addWidget(m_overdueList);
    content->addWidget(m_overdue);

    auto* upcoming = new QVBoxLayout;
    upcoming->setSpacing(8);
    m_upcomingHeading = theme::makeLabel(QString(), titleFont(), theme::black(0.9));
    upcoming->addWidget(m_upcomingHeading);
    m_upcomingModel = new ScheduleRowsModel(false, this);
    m_upcomingList = makeList(m_upcomingModel, QStringLiteral("Factures à venir"));
    upcoming->addWidget(m_upcomingList);
    content->addLayout(upcoming);
    layout->addWidget(m_content);
    layout->addStretch(1);
    // Must stay last: refresh() uses the widgets and models created above.
    refresh();
}

// The delegate and the list get the same model, because paintRow() looks records up in its own
// reference by the row number the list passes.
GlassRowList* ScheduleTab::makeList(ScheduleRowsModel* model, const QString& name)
{
    auto* list = new GlassRowList(new BillingScheduleRow(*model));
    list->setModel(model);
    list->setAccessibleName(name);
    return list;
}

// isHidden() reads the widget's own flag, so the answer is right even while the tab itself is not
// on screen.
bool ScheduleTab::showsProgress() const { return !m_progress->isHidden(); }
// Both flags are needed: when the schedule goes away only the content is hidden, and the overdue
// section keeps its earlier state.
bool ScheduleTab::showsOverdue() const { return !m_content->isHidden() && !m_overdue->isHidden(); }

void ScheduleTab::refresh()
{
    if (!m_vm)
        return;
    const auto& schedule = m_vm->paymentSchedule();
    m_progress->setVisible(!schedule);
    m_content->setVisible(schedule.has_value());
    // Rows are rebuilt only when the schedule itself changed.
    if (m_everShown && sameSchedule(schedule, m_shown))
        return;
    m_everShown = true;
    // Stored before the return below, so an absent schedule is remembered too; if the former one
    // then comes back, it differs from the stored state and the rows are filled again.
    m_shown = schedule;
    if (!schedule)
        return;
    // A missing list counts as an empty one: the overdue section disappears, while the upcoming
    // heading stays above an empty list.
    const auto overdue = schedule->overdue.value_or(std::vector<BillingPaymentScheduleItemDto> {});
    m_overdue->setVisible(!overdue.empty());
    m_overdueHeading->setText(billingfigures::overdueHeading(*schedule));
    m_overdueModel->setRecords(overdue);
    m_upcomingHeading->setText(billingfigures::upcomingHeading(*schedule));
    m_upcomingModel->setRecords(schedule->upcoming.value_or(std::vector<BillingPaymentScheduleItemDto> {}));
}

} // namespace vermix
