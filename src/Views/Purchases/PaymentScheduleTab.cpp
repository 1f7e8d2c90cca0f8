/*
 * Shows the payment schedule as two lists, overdue and upcoming, each under a heading with its
 * total. refresh() is where the view model's schedule reaches the widgets: it hands the rows to
 * two ScheduleListModels when the revision has changed, then decides which blocks are visible. The
 * row delegate reads its records from the same model the list shows, and a click on its "paid"
 * button goes back to the view model through makeList(). Showing the tab asks for the schedule if
 * none is held yet.
 */
#include "Views/Purchases/PaymentScheduleTab.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

namespace {

const QString kPaidText = QStringLiteral("Payée");

// Returns the whole row and hands its label out through `text`, which must not be null. The label
// starts empty; refresh() writes the total into it later.
QWidget* heading(const QString& symbol, const QColor& colour, QLabel** text)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(makeSymbolLabel(symbol, colour, 14));
    *text = theme::makeLabel(QString(), theme::font(TextStyle::Body, QFont::Bold), colour);
    layout->addWidget(*text, 1);
    return row;
}

} // namespace

void ScheduleListModel::setItems(std::vector<PurchasePaymentScheduleItemDto> items)
{
    // The reset makes attached views drop their old indexes and read the rows anew, so the swap of
    // m_items has to stay between the two calls.
    beginResetModel();
    m_items = std::move(items);
    endResetModel();
}

int ScheduleListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_items.size());
}

QVariant ScheduleListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == RowRecordIdRole)
        return rowRecordId(item(index.row()).id);
    // Both roles give one sentence with supplier, caption and remaining amount, so a reader of the
    // model gets the row's main content without the painting. A missing supplier becomes a dash.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const auto& i = item(index.row());
        return (i.supplierName ? qstr(*i.supplierName) : QStringLiteral("—")) + QStringLiteral(", ")
            + purchasetext::scheduleCaption(i) + QStringLiteral(", ") + purchasetext::euros(i.remaining);
    }
    return {};
}

// The model is held by reference and looked up by row number, so it must outlive the delegate and
// be the one set on the list.
PurchaseScheduleRowDelegate::PurchaseScheduleRowDelegate(const ScheduleListModel& model, QObject* parent)
    : GlassRowDelegate(54, 12, 8, parent)
    , m_model(model)
{
}

std::vector<RowButton> PurchaseScheduleRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    const QRect inner = rect.adjusted(12, 12, -12, -12);
    // Measured in the same font paintRow() uses for the word, plus 12 pixels of room.
    const int width = QFontMetrics(theme::font(TextStyle::Caption, QFont::Bold)).horizontalAdvance(kPaidText) + 12;
    // QRect's right() is the last pixel inside, hence the + 1. In a row 400 wide from x = 0,
    // inner.right() is 387; a button 52 wide starts at 336 and ends exactly on 387.
    return {{QStringLiteral("paid"), QRect(inner.right() - width + 1, inner.center().y() - 12, width, 24),
             QStringLiteral("Marquer cette facture payée")}};
}

std::vector<RowAction> PurchaseScheduleRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const auto& item = m_model.item(index.row());
    // Uses the same "paid" id as buttons(). The text names the invoice and the supplier, so the
    // action can be told apart from those of other rows.
    return {{QStringLiteral("paid"), QStringLiteral("Marquer payée la facture ")
                                         + (item.invoiceNumber ? qstr(*item.invoiceNumber) : QStringLiteral("(sans numéro)"))
                                         + QStringLiteral(" — ")
                                         + (item.supplierName ? qstr(*item.supplierName) : QStringLiteral("—"))}};
}

QString PurchaseScheduleRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    return id == QLatin1String("paid") ? rowAct(index, id) : QString();
}

// Lays the row out from right to left: button, amount, optional delay, and the two texts in what
// remains. With the button at x = 336, the amount takes 90 pixels from 238 and `right` becomes
// 228; a delay 60 wide starts at 168 and moves `right` to 158, which leaves 146 pixels for texts
// starting at 12.
void PurchaseScheduleRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const PurchasePaymentScheduleItemDto& item = m_model.item(index.row());
    const QRect inner = rect.adjusted(12, 8, -12, -8);
    // Taken from buttons() so the painted word and the clickable area coincide. front() relies on
    // a valid index, for which buttons() returns one entry.
    const QRect paid = buttons(rect, index).front().rect;
    painter.setFont(theme::font(TextStyle::Caption, QFont::Bold));
    painter.setPen(theme::accent());
    painter.drawText(paid, Qt::AlignCenter, kPaidText);

    const QFont strong = theme::font(TextStyle::Body, QFont::Bold);
    const QRect remaining(paid.left() - 8 - 90, inner.top(), 90, inner.height());
    painter.setFont(strong);
    painter.setPen(theme::black(0.85));
    painter.drawText(remaining, Qt::AlignRight | Qt::AlignVCenter, purchasetext::euros(item.remaining));

    int right = remaining.left() - 10;
    // Without a delay nothing is drawn and `right` stays put, so the name and caption get that
    // room.
    if (const auto delay = purchasetext::scheduleDelay(item)) {
        const QFont f = delay->overdue ? theme::font(TextStyle::Caption2, QFont::Bold) : theme::font(TextStyle::Caption2);
        const int width = QFontMetrics(f).horizontalAdvance(delay->text);
        painter.setFont(f);
        painter.setPen(delay->overdue ? theme::named(NamedColor::Red) : theme::black(0.4));
        painter.drawText(QRect(right - width, inner.top(), width, inner.height()), Qt::AlignRight | Qt::AlignVCenter,
                         delay->text);
        right -= width + 10;
    }
    // In a very narrow row `right` can fall left of the texts; the clamp gives width 0 instead of
    // a negative one.
    const QRect texts(inner.left(), inner.top(), std::max(0, right - inner.left()), inner.height());
    // The name sits at the bottom of the upper half and the caption at the top of the lower one, 2
    // pixels further down. An inner height of 38 gives 19 for the name and 17 for the caption.
    const int half = texts.height() / 2;
    painter.setFont(strong);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                     fitText(QFontMetrics(strong), item.supplierName ? qstr(*item.supplierName) : QStringLiteral("—"), texts.width()));
    const QFont caption = theme::font(TextStyle::Caption2);
    painter.setFont(caption);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(texts.left(), texts.top() + half + 2, texts.width(), half - 2), Qt::AlignLeft | Qt::AlignTop,
                     fitText(QFontMetrics(caption), purchasetext::scheduleCaption(item), texts.width()));
}

PaymentScheduleTab::PaymentScheduleTab(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_progress = new QWidget;
    auto* progress = new QHBoxLayout(m_progress);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    layout->addWidget(m_progress);

    m_overdue = new QWidget;
    auto* overdue = new QVBoxLayout(m_overdue);
    overdue->setContentsMargins(0, 0, 0, 0);
    overdue->setSpacing(8);
    overdue->addWidget(heading(QStringLiteral("exclamationmark.triangle.fill"), theme::named(NamedColor::Red),
                               &m_overdueHeading));
    m_overdueModel = new ScheduleListModel(this);
    m_overdueList = makeList(m_overdueModel, QStringLiteral("Factures en retard"));
    overdue->addWidget(m_overdueList);
    layout->addWidget(m_overdue);

    m_upcoming = new QWidget;
    auto* upcoming = new QVBoxLayout(m_upcoming);
    upcoming->setContentsMargins(0, 0, 0, 0);
    upcoming->setSpacing(8);
    upcoming->addWidget(heading(QStringLiteral("calendar"), theme::black(0.7), &m_upcomingHeading));
    m_upcomingModel = new ScheduleListModel(this);
    m_upcomingList = makeList(m_upcomingModel, QStringLiteral("Factures à venir"));
    upcoming->addWidget(m_upcomingList);
    layout->addWidget(m_upcoming);

    m_empty = theme::makeLabel(QStringLiteral("Aucune facture en attente de paiement."), theme::font(TextStyle::Caption), theme::black(0.4));
    layout->addWidget(m_empty);
    layout->addStretch(1);
    // Last, because refresh() needs both models, both headings and the empty text to exist.
    refresh();
}

GlassRowList* PaymentScheduleTab::makeList(ScheduleListModel* model, const QString& name)
{
    auto* delegate = new PurchaseScheduleRowDelegate(*model);
    auto* list = new GlassRowList(delegate);
    list->setModel(model);
    list->setAccessibleName(name);
    const auto pay = [this, model](const QModelIndex& index) {
        // The index is checked against the model's present rows before the record is read, as
        // item() is given a bare row number. The list itself is not changed here: the row stays
        // until refresh() brings a new revision.
        if (index.isValid() && index.row() < model->rowCount())
            m_vm.updatePaymentStatus(model->item(index.row()).id, QStringLiteral("paid"), std::nullopt);
    };
    connect(delegate, &GlassRowDelegate::buttonClicked, this,
            [pay](const QModelIndex& index, const QString&, const QPoint&) { pay(index); });
    return list;
}

// These four read each block's own hidden flag, so they answer for the tab's state even while the
// tab is not on screen.
bool PaymentScheduleTab::showsProgress() const { return !m_progress->isHidden(); }
bool PaymentScheduleTab::showsEmptyText() const { return !m_empty->isHidden(); }
bool PaymentScheduleTab::showsOverdue() const { return !m_overdue->isHidden(); }
bool PaymentScheduleTab::showsUpcoming() const { return !m_upcoming->isHidden(); }

void PaymentScheduleTab::refresh()
{
    const auto& schedule = m_vm.paymentSchedule();
    // refresh() may run for changes that do not concern the schedule; comparing revisions spares
    // the lists a needless model reset.
    if (m_vm.scheduleRevision() != m_shownRevision) {
        m_shownRevision = m_vm.scheduleRevision();
        // A missing schedule or a missing list becomes an empty one, so rows of an earlier
        // schedule do not linger.
        m_overdueModel->setItems(schedule ? schedule->overdue.value_or(std::vector<PurchasePaymentScheduleItemDto> {})
                                          : std::vector<PurchasePaymentScheduleItemDto> {});
        m_upcomingModel->setItems(schedule ? schedule->upcoming.value_or(std::vector<PurchasePaymentScheduleItemDto> {})
                                           : std::vector<PurchasePaymentScheduleItemDto> {});
        // The totals come with the schedule and are not summed from the rows; an absent one shows
        // as 0. With no schedule the old headings stay, but both blocks are hidden below.
        if (schedule) {
            m_overdueHeading->setText(QStringLiteral("En retard · ") + purchasetext::euros(schedule->overdueTotal.value_or(0)));
            m_upcomingHeading->setText(QStringLiteral("À venir · ") + purchasetext::euros(schedule->upcomingTotal.value_or(0)));
        }
    }
    // Loading hides everything but the progress. Otherwise the lists with rows show, or the empty
    // text when there is a schedule without rows. With no schedule and no loading nothing shows,
    // as it is not yet known that no invoice is waiting.
    const bool loading = m_vm.isLoadingSchedule();
    const bool overdue = !loading && schedule && m_overdueModel->rowCount() > 0;
    const bool upcoming = !loading && schedule && m_upcomingModel->rowCount() > 0;
    m_progress->setVisible(loading);
    m_overdue->setVisible(overdue);
    m_upcoming->setVisible(upcoming);
    m_empty->setVisible(!loading && schedule && !overdue && !upcoming);
}

void PaymentScheduleTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading waits until the tab is shown. A schedule already held is kept, while each later show
    // asks again as long as there is none.
    if (!m_vm.paymentSchedule())
        m_vm.loadPaymentSchedule();
}

} // namespace vermix
