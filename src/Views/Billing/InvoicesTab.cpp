/*
 * Lists the sales invoices as hand-painted cards and turns clicks on them into calls on the
 * BillingViewModel. InvoiceListModel serves the records, and InvoiceRowDelegate paints them and
 * names their actions. Its actionRects() is the one source of button geometry, shared by painting,
 * by the clickable areas and by the place where the payment menu opens. An action leaves the
 * delegate as a string id, which InvoicesTab maps back to an InvoiceAction or to a payment status.
 * refresh() reloads the model when the invoices' revision changes and otherwise just repaints.
 */
#include "Views/Billing/InvoicesTab.hpp"

#include "Models/NumberText.hpp"
#include "Views/Billing/BillingViewSupport.hpp"
#include "Views/Billing/ListTabParts.hpp"
#include "Views/Billing/EmptyStateView.hpp"
#include "Views/Billing/ImportDropZone.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>

namespace vermix {

using namespace billingui;

namespace {

constexpr int kPad = 16;
constexpr int kLineGap = 10;
// Left free above and below the card inside its row, so two neighbouring cards have 12 pixels of
// margin between them.
constexpr int kRowMargin = 6;
constexpr int kActionGap = 14;
constexpr int kTrashSide = 14;

QFont titleFont() { return theme::font(TextStyle::Body, QFont::Bold); }
QFont captionFont() { return theme::font(TextStyle::Caption); }
QFont captionBold() { return theme::font(TextStyle::Caption, QFont::Bold); }

// Height of the title with its badges, 2 pixels, then the posting caption. With a title of 17, a
// badge of 15 and a caption of 14 it gives 17 + 2 + 14 = 33. The sample text "Ag" serves only to
// measure a badge's height. paint() places the caption by the same sum, so the two must change
// together.
int line1Height()
{
    const int texts = std::max(QFontMetrics(titleFont()).height(), int(badgeSize(QStringLiteral("Ag"), 6, 2).height())) + 2
        + QFontMetrics(captionFont()).height();
    return texts;
}
int line2Height() { return QFontMetrics(captionBold()).height(); }
// Never less than 20, the 14 pixel trash icon plus 6 around it, even with a small action font.
int line3Height() { return std::max(QFontMetrics(actionFont()).height() + 4, kTrashSide + 6); }

// The fixed part is 12 of row margin, 32 of padding and 20 of line gaps, 64 in total, and the
// three line heights come on top. It depends on fonts and not on the invoice, so rows share one
// height. A line added in paint() has to be counted here too.
int cardHeight() { return 2 * kRowMargin + 2 * kPad + line1Height() + kLineGap + line2Height() + kLineGap + line3Height(); }

// Takes the margin off the top and bottom only: a row 100 high starting at y 0 gives a card 88
// high starting at y 6.
QRect cardRect(const QRect& row)
{
    return row.adjusted(0, kRowMargin, 0, -kRowMargin);
}

QString headline(const SalesInvoiceDto& invoice)
{
    return qstr(invoice.invoiceNumber) + QStringLiteral(" — ") + qstr(invoice.customerName);
}

// The due date is optional; without one the text ends after the issue date, with no dangling
// separator.
QString datesText(const SalesInvoiceDto& invoice)
{
    QString text = QStringLiteral("Émise le ") + qstr(invoice.issueDate);
    if (invoice.dueDate)
        text += QStringLiteral(" · échéance ") + qstr(*invoice.dueDate);
    return text;
}

// Decides the set of actions: a posted invoice can no longer be edited or deleted from the list,
// but its payment status can be set.
bool isPosted(const SalesInvoiceDto& invoice)
{
    return invoice.status == "posted";
}

// The payment menu's title, in the status colour, with a small chevron.
QString paymentTitle(const SalesInvoiceDto& invoice)
{
    return paymentStatusLabel(invoice.paymentStatus) + QStringLiteral(" ▾");
}

} // namespace

// ---- Model --------------------------------------------------------------------------------------------

QVariant InvoiceListModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end are refused before invoice() is called for them.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SalesInvoiceDto& i = invoice(index.row());
    switch (role) {
    case RowRecordIdRole:
        return rowRecordId(i.id);
    case Qt::DisplayRole:
        return headline(i);
    // The card is painted and has no child widgets to read out, so this sentence gives assistive
    // tools the number, customer, kind, posting state, payment state and amount.
    case Qt::AccessibleTextRole:
        return headline(i) + QStringLiteral(", ") + invoiceKindLabel(i.invoiceType) + QStringLiteral(", ")
            + postingLabel(i.status) + QStringLiteral(", ") + paymentStatusLabel(i.paymentStatus) + QStringLiteral(", ")
            + amountTtc(i.amountTtc) + QStringLiteral(". Entrée ou touche Menu pour les actions.");
    default:
        return {};
    }
}

// ---- Delegate ---------------------------------------------------------------------------------------------

InvoiceRowDelegate::InvoiceRowDelegate(BillingViewModel& vm, const InvoiceListModel& model, QObject* parent)
    : GlassRowDelegate(cardHeight(), 14, 0, parent)
    , m_vm(&vm)
    , m_model(model)
{
}

// These ids travel through the buttonClicked signal and must stay distinct from "unpaid",
// "partial" and "paid", which InvoicesTab handles as payment statuses.
QString InvoiceRowDelegate::actionId(InvoiceAction action)
{
    switch (action) {
    case InvoiceAction::paymentMenu:
        return QStringLiteral("payment");
    case InvoiceAction::post:
        return QStringLiteral("post");
    case InvoiceAction::edit:
        return QStringLiteral("edit");
    case InvoiceAction::pdf:
        return QStringLiteral("pdf");
    case InvoiceAction::remove:
        return QStringLiteral("delete");
    }
    return {};
}

// Reverses actionId() by trying the listed actions, so the two cannot drift apart, but a new
// InvoiceAction must be added to this list to be recognised. Payment status ids give nullopt, and
// InvoicesTab relies on that to tell them apart.
std::optional<InvoiceAction> InvoiceRowDelegate::actionOf(const QString& id)
{
    for (const InvoiceAction action :
         {InvoiceAction::paymentMenu, InvoiceAction::post, InvoiceAction::edit, InvoiceAction::pdf, InvoiceAction::remove})
        if (actionId(action) == id)
            return action;
    return std::nullopt;
}

// Uses the rectangles that paint() draws into, so the clickable areas match the picture. The trash
// icon and the payment menu get a text of their own; the other actions pass an empty one.
std::vector<RowButton> InvoiceRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const SalesInvoiceDto& invoice = m_model.invoice(index.row());
    const bool posting = isPosting(invoice.id);
    std::vector<RowButton> out;
    for (const auto& [action, box] : actionRects(rect, invoice, posting)) {
        if (action == InvoiceAction::post && posting)
            continue; // "…" while posting: the button does not react
        out.push_back({actionId(action), box,
                       action == InvoiceAction::remove        ? actionLabel(action, invoice, posting)
                           : action == InvoiceAction::paymentMenu ? QStringLiteral("Statut de paiement")
                                                                  : QString()});
    }
    return out;
}

// Same actions as the painted buttons, but as full sentences naming the invoice. The payment menu
// becomes four entries: the menu itself and one direct entry per status. A posted invoice thus
// lists five entries, an unposted one four, or three while it is being posted.
std::vector<RowAction> InvoiceRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const SalesInvoiceDto& invoice = m_model.invoice(index.row());
    const QString which = QStringLiteral("la facture ") + qstr(invoice.invoiceNumber);
    std::vector<RowAction> out;
    for (const InvoiceAction action : actionsFor(invoice)) {
        switch (action) {
        case InvoiceAction::paymentMenu:
            out.push_back({actionId(action), QStringLiteral("Statut de paiement de ") + which + QStringLiteral("…")});
            out.push_back({QStringLiteral("unpaid"), QStringLiteral("Marquer impayée ") + which});
            out.push_back({QStringLiteral("partial"), QStringLiteral("Marquer partiellement payée ") + which});
            out.push_back({QStringLiteral("paid"), QStringLiteral("Marquer payée ") + which});
            break;
        case InvoiceAction::post:
            // Left out while posting is under way, as in buttons(), so that this path cannot start
            // a second posting.
            if (!isPosting(invoice.id))
                out.push_back({actionId(action), QStringLiteral("Comptabiliser ") + which});
            break;
        case InvoiceAction::edit:
            out.push_back({actionId(action), QStringLiteral("Modifier ") + which});
            break;
        case InvoiceAction::pdf:
            out.push_back({actionId(action), QStringLiteral("Télécharger le PDF de ") + which});
            break;
        case InvoiceAction::remove:
            out.push_back({actionId(action), QStringLiteral("Supprimer ") + which});
            break;
        }
    }
    return out;
}

// An empty id means the row cannot be deleted. This agrees with actionsFor(), which offers no
// remove action for a posted invoice.
QString InvoiceRowDelegate::deleteActionId(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount() || isPosted(m_model.invoice(index.row())))
        return {};
    return actionId(InvoiceAction::remove);
}

// Posting rearranges the row: afterwards PDF is the first left-aligned action and starts where
// "Comptabiliser" stood. The post id therefore answers with the row's own act, while other ids
// keep the base class's answer.
QString InvoiceRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    if (id == actionId(InvoiceAction::post))
        return rowAct(index, id);
    return GlassRowDelegate::spotChangingAct(index, id);
}

// The order counts: actionRects() places the left-aligned actions in this order, and rowActions()
// lists them in it.
std::vector<InvoiceAction> InvoiceRowDelegate::actionsFor(const SalesInvoiceDto& invoice)
{
    if (isPosted(invoice))
        return {InvoiceAction::paymentMenu, InvoiceAction::pdf};
    return {InvoiceAction::post, InvoiceAction::edit, InvoiceAction::pdf, InvoiceAction::remove};
}

// Gives the payment status without the chevron; paymentTitle() adds that for the painted text and
// for measuring its width.
QString InvoiceRowDelegate::actionLabel(InvoiceAction action, const SalesInvoiceDto& invoice, bool posting)
{
    switch (action) {
    case InvoiceAction::paymentMenu:
        return paymentStatusLabel(invoice.paymentStatus);
    case InvoiceAction::post:
        return posting ? QStringLiteral("…") : QStringLiteral("Comptabiliser");
    case InvoiceAction::edit:
        return QStringLiteral("Modifier");
    case InvoiceAction::pdf:
        return QStringLiteral("PDF");
    case InvoiceAction::remove:
        return QStringLiteral("Supprimer");
    }
    return {};
}

// Computes the action boxes in the coordinates of the given row. The payment menu sits at the
// right of the first line, the trash icon at the right of the third, and the others run from the
// left along the third.
std::vector<std::pair<InvoiceAction, QRect>> InvoiceRowDelegate::actionRects(const QRect& row, const SalesInvoiceDto& invoice,
                                                                            bool posting)
{
    const QRect card = cardRect(row).adjusted(kPad, kPad, -kPad, -kPad);
    // Must match the vertical steps in paint(): first line, gap, second line, gap.
    const int top = card.top() + line1Height() + kLineGap + line2Height() + kLineGap;
    const int height = line3Height();
    std::vector<std::pair<InvoiceAction, QRect>> out;
    int x = card.left() - 4;
    for (const InvoiceAction action : actionsFor(invoice)) {
        switch (action) {
        case InvoiceAction::paymentMenu: {
            const int w = actionWidth(paymentTitle(invoice));
            // QRect::right() is the last pixel inside, hence the + 1: with right at 499 and a
            // width of 80 the box starts at 420 and covers 420 to 499.
            out.emplace_back(action, QRect(card.right() + 1 - w, card.top(), w, QFontMetrics(actionFont()).height() + 6));
            break;
        }
        case InvoiceAction::remove:
            out.emplace_back(action, QRect(card.right() - (kTrashSide + 6) + 1, top, kTrashSide + 6, height));
            break;
        default: {
            // The post button is measured with its full word even while it shows "…", so the
            // buttons after it do not shift when posting starts or ends.
            const int w = actionWidth(action == InvoiceAction::post ? QStringLiteral("Comptabiliser")
                                                                    : actionLabel(action, invoice, posting));
            out.emplace_back(action, QRect(x, top, w, height));
            // The step leaves 14 - 8 = 6 pixels between boxes: a button at x 12 that is 90 wide
            // puts the next one at 108.
            x += w + kActionGap - 8;
        }
        }
    }
    return out;
}

// The height is fixed; 600 is a stand-by width for when the view has not given the row one.
QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, cardHeight());
}

void InvoiceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The record comes from the index's own model, and with a model of another type nothing is
    // painted.
    const auto* model = qobject_cast<const InvoiceListModel*>(index.model());
    if (!model)
        return;
    const SalesInvoiceDto& invoice = model->invoice(index.row());
    const bool posting = isPosting(invoice.id);
    const QRect card = cardRect(option.rect);
    paintRowCard(*painter, card, option.state & QStyle::State_HasFocus);
    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);
    const auto rects = actionRects(option.rect, invoice, posting);

    painter->save();
    // Line 1: number — customer, kind badge, imported badge; posting label; payment menu title.
    int menuWidth = 0;
    // Stays 0 when there is no payment menu, so the title of an unposted invoice may use that
    // space as well.
    for (const auto& [action, rect] : rects)
        if (action == InvoiceAction::paymentMenu)
            menuWidth = rect.width() + 12;
    const QString kind = invoiceKindLabel(invoice.invoiceType);
    const bool imported = invoice.isImported.value_or(false);
    // Counts 6 pixels after each badge, and the second badge only for an imported invoice. A
    // missing isImported counts as not imported.
    const qreal badges = badgeSize(kind, 6, 2).width() + 6
        + (imported ? badgeSize(QStringLiteral("Importée"), 6, 2).width() + 6 : 0);
    const QFontMetrics titleMetrics(titleFont());
    // What the menu and badges leave for the title: 500 - 92 - 120 - 8 gives 280. The floor of 40
    // keeps some of the title on a very narrow row.
    const int titleRoom = std::max(40, inner.width() - menuWidth - int(badges) - 8);
    const QString title = fitText(titleMetrics, headline(invoice), titleRoom);
    const int titleHeight = std::max(titleMetrics.height(), int(badgeSize(kind, 6, 2).height()));
    painter->setFont(titleFont());
    painter->setPen(theme::black(0.9));
    painter->drawText(QRect(inner.left(), inner.top(), titleRoom, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
    // Starts from the width of the fitted title and not from titleRoom, so the badges follow
    // directly after a short title.
    qreal x = inner.left() + titleMetrics.horizontalAdvance(title) + 8;
    const qreal badgeTop = inner.top() + (titleHeight - badgeSize(kind, 6, 2).height()) / 2;
    x += paintBadge(*painter, QPointF(x, badgeTop), kind, theme::accent(), 0.12, 6, 2) + 6;
    if (imported)
        paintBadge(*painter, QPointF(x, badgeTop), QStringLiteral("Importée"), theme::named(NamedColor::Purple), 0.12, 6, 2);
    painter->setFont(captionFont());
    painter->setPen(theme::black(0.5));
    const QFontMetrics captionMetrics(captionFont());
    painter->drawText(QRect(inner.left(), inner.top() + titleHeight + 2, titleRoom, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, postingLabel(invoice.status));

    // Line 2: dates and amount.
    const int y2 = inner.top() + line1Height() + kLineGap;
    const QString amount = amountTtc(invoice.amountTtc);
    // The amount is measured first and keeps its full width; the dates are cut to what remains,
    // less 12 pixels.
    const int amountWidth = QFontMetrics(captionBold()).horizontalAdvance(amount);
    painter->setFont(captionFont());
    painter->setPen(theme::black(0.6));
    painter->drawText(QRect(inner.left(), y2, inner.width() - amountWidth - 12, line2Height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fitText(captionMetrics, datesText(invoice), inner.width() - amountWidth - 12));
    painter->setFont(captionBold());
    painter->drawText(QRect(inner.right() + 1 - amountWidth, y2, amountWidth, line2Height()), Qt::AlignRight | Qt::AlignVCenter,
                      amount);

    // Actions.
    for (const auto& [action, rect] : rects) {
        switch (action) {
        case InvoiceAction::paymentMenu:
            paintAction(*painter, rect, paymentTitle(invoice), true, paymentStatusColour(invoice.paymentStatus));
            break;
        case InvoiceAction::remove: {
            const QPixmap trash = symbolPixmap(QStringLiteral("trash"), theme::named(NamedColor::Red), kTrashSide,
                                               painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
            // The source is the pixmap's whole area in its own pixels, drawn into a 14 by 14
            // logical square, so the icon keeps its size on high-density screens.
            painter->drawPixmap(QRectF(rect.center().x() - kTrashSide / 2.0, rect.center().y() - kTrashSide / 2.0, kTrashSide,
                                       kTrashSide),
                                trash, QRectF(trash.rect()));
            break;
        }
        case InvoiceAction::post:
            // Passes false while posting, the same state in which buttons() leaves this action
            // out.
            paintAction(*painter, rect, actionLabel(action, invoice, posting), !posting, theme::accent());
            break;
        case InvoiceAction::edit:
        case InvoiceAction::pdf:
            paintAction(*painter, rect, actionLabel(action, invoice, posting), true, theme::accent());
            break;
        }
    }
    // Pairs with save() above, so this row's font and pen do not carry over to whatever the
    // painter draws next.
    painter->restore();
}

// ---- Tab ----------------------------------------------------------------------------------------------------

InvoicesTab::InvoicesTab(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_dropZone = new ImportDropZone(vm.pastInvoiceImport());
    column->addWidget(m_dropZone);

    auto* header = new QHBoxLayout;
    m_count = theme::makeLabel(QString(), theme::font(TextStyle::Body), theme::black(0.5));
    header->addWidget(m_count);
    header->addStretch(1);
    m_new = newItemButton(QStringLiteral("Nouvelle facture"), QStringLiteral("doc.badge.plus"));
    header->addWidget(m_new);
    column->addLayout(header);

    m_empty = new EmptyStateView(QStringLiteral("eurosign.circle"), QStringLiteral("Aucune facture pour l'instant."));
    column->addWidget(m_empty);

    // The delegate keeps a reference to the model, so the model is made first and has to live as
    // long as the delegate is used.
    m_model = new InvoiceListModel(this);
    auto* delegate = new InvoiceRowDelegate(vm, *m_model);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    setUpRowList(*m_list, QStringLiteral("Liste des factures"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(m_list, 1);

    connect(m_new, &QPushButton::clicked, this, [this] {
        if (!m_vm)
            return;
        // The reset comes first so that it cannot undo the type set after it, and the sheet is
        // opened last, on a form that is ready.
        m_vm->resetForm();
        m_vm->setFormInvoiceType(invoicekind::standard);
        m_vm->setActiveSheet(BillingSheetKind::invoiceForm());
    });
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        const int row = index.row();
        // The fixed actions are tried first. What is left can only matter if it is one of the
        // three payment statuses; other ids are ignored.
        if (const auto action = InvoiceRowDelegate::actionOf(id)) {
            trigger(row, *action);
            return;
        }
        // A payment status chosen in the row's menu.
        const bool status = id == QLatin1String("unpaid") || id == QLatin1String("partial") || id == QLatin1String("paid");
        // An invalid index has row -1, so both bounds are tested before the record is read.
        if (status && m_vm && row >= 0 && row < m_model->rowCount())
            m_vm->updatePaymentStatus(m_model->invoice(row), id);
    });
    refresh();
}

void InvoicesTab::refresh()
{
    if (!m_vm)
        return;
    m_count->setText(qstr(numtext::integer(std::int64_t(m_vm->invoices().size()))) + QStringLiteral(" facture(s)"));
    m_empty->setVisible(m_vm->invoices().empty());
    m_list->setVisible(!m_vm->invoices().empty());
    // The records are handed over again only when their revision has moved. With the same revision
    // a repaint is enough, because the delegate asks isPosting() as it paints and so switches
    // between "Comptabiliser" and "…".
    if (m_shownRevision != m_vm->invoicesRevision()) {
        m_shownRevision = m_vm->invoicesRevision();
        m_model->setRecords(m_vm->invoices());
    } else {
        m_list->viewport()->update(); // postings in flight
    }
}

// Makes a new menu at each call. It deletes itself when closed, so callers must not keep the
// pointer beyond that; one that is never shown goes with the tab, its parent.
QMenu* InvoicesTab::paymentMenu(int row)
{
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("Statut de paiement"));
    const std::vector<std::pair<QString, QString>> choices {
        {QStringLiteral("Impayée"), QStringLiteral("unpaid")},
        {QStringLiteral("Partiellement payée"), QStringLiteral("partial")},
        {QStringLiteral("Payée"), QStringLiteral("paid")},
    };
    // A copy, which the handlers copy again: an item is triggered later, when the model may
    // already hold other records.
    const SalesInvoiceDto invoice = m_model->invoice(row);
    for (const auto& [label, status] : choices) {
        QAction* item = menu->addAction(label);
        connect(item, &QAction::triggered, this, [this, invoice, status = status] {
            if (m_vm)
                m_vm->updatePaymentStatus(invoice, status);
        });
    }
    return menu;
}

// The single way from an action to the view model. A row that is out of range, or a view model
// that is gone, makes it do nothing.
void InvoicesTab::trigger(int row, InvoiceAction action, QRect where)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    // Copied because the calls below may lead to new records in the model, which would leave a
    // reference into it dangling.
    const SalesInvoiceDto invoice = m_model->invoice(row);
    switch (action) {
    case InvoiceAction::paymentMenu: {
        QMenu* menu = paymentMenu(row);
        // With no rectangle given, as from the buttonClicked handler, the menu opens under the
        // painted payment title.
        const QRect anchor = where.isNull() ? actionRect(row, action) : where;
        // The rectangles are in viewport coordinates, so the viewport does the mapping. popup()
        // returns at once, which is why the menu lives on the heap.
        menu->popup(m_list->viewport()->mapToGlobal(anchor.bottomLeft()));
        break;
    }
    case InvoiceAction::post:
        m_vm->postInvoice(invoice);
        break;
    case InvoiceAction::edit:
        m_vm->invoiceCorrection().openEditInvoiceForm(invoice);
        break;
    case InvoiceAction::pdf:
        m_vm->downloadInvoicePdf(invoice);
        break;
    case InvoiceAction::remove:
        m_vm->deleteInvoice(invoice);
        break;
    }
}

// Recomputes the box from the row's current place in the view. The result is a null rectangle if
// the invoice does not offer the action, such as post on a posted one. The row is not checked
// here, so callers must pass one that exists, as trigger() does.
QRect InvoicesTab::actionRect(int row, InvoiceAction action) const
{
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    const SalesInvoiceDto& invoice = m_model->invoice(row);
    for (const auto& [a, rect] : InvoiceRowDelegate::actionRects(rowRect, invoice, m_vm && m_vm->isPosting(invoice.id)))
        if (a == action)
            return rect;
    return {};
}

} // namespace vermix
