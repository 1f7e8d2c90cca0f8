#include "Views/Billing/InvoicesTab.hpp"

#include "Views/Support/RowClicks.hpp"

#include "Models/NumberText.hpp"
#include "Views/Billing/BillingViewSupport.hpp"
#include "Views/Billing/ListTabParts.hpp"
#include "Views/Billing/EmptyStateView.hpp"
#include "Views/Billing/ImportDropZone.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace vermix {

using namespace billingui;

namespace {

constexpr int kPad = 16;
constexpr int kLineGap = 10;
constexpr int kRowMargin = 6;
constexpr int kActionGap = 14;
constexpr int kTrashSide = 14;

QFont titleFont() { return theme::font(TextStyle::Body, QFont::Bold); }
QFont captionFont() { return theme::font(TextStyle::Caption); }
QFont captionBold() { return theme::font(TextStyle::Caption, QFont::Bold); }

int line1Height()
{
    const int texts = std::max(QFontMetrics(titleFont()).height(), int(badgeSize(QStringLiteral("Ag"), 6, 2).height())) + 2
        + QFontMetrics(captionFont()).height();
    return texts;
}
int line2Height() { return QFontMetrics(captionBold()).height(); }
int line3Height() { return std::max(QFontMetrics(actionFont()).height() + 4, kTrashSide + 6); }

QRect cardRect(const QRect& row)
{
    return row.adjusted(0, kRowMargin, 0, -kRowMargin);
}

QString headline(const SalesInvoiceDto& invoice)
{
    return qstr(invoice.invoiceNumber) + QStringLiteral(" — ") + qstr(invoice.customerName);
}

QString datesText(const SalesInvoiceDto& invoice)
{
    QString text = QStringLiteral("Émise le ") + qstr(invoice.issueDate);
    if (invoice.dueDate)
        text += QStringLiteral(" · échéance ") + qstr(*invoice.dueDate);
    return text;
}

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
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const SalesInvoiceDto& i = invoice(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return headline(i);
    case Qt::AccessibleTextRole:
        return headline(i) + QStringLiteral(", ") + invoiceKindLabel(i.invoiceType) + QStringLiteral(", ")
            + postingLabel(i.status) + QStringLiteral(", ") + paymentStatusLabel(i.paymentStatus) + QStringLiteral(", ")
            + amountTtc(i.amountTtc) + QStringLiteral(". Touche Menu pour les actions.");
    default:
        return {};
    }
}

// ---- Delegate ---------------------------------------------------------------------------------------------

InvoiceRowDelegate::InvoiceRowDelegate(BillingViewModel& vm, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_vm(&vm)
{
}

std::vector<InvoiceAction> InvoiceRowDelegate::actionsFor(const SalesInvoiceDto& invoice)
{
    if (isPosted(invoice))
        return {InvoiceAction::paymentMenu, InvoiceAction::pdf};
    return {InvoiceAction::post, InvoiceAction::edit, InvoiceAction::pdf, InvoiceAction::remove};
}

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

std::vector<std::pair<InvoiceAction, QRect>> InvoiceRowDelegate::actionRects(const QRect& row, const SalesInvoiceDto& invoice,
                                                                            bool posting)
{
    const QRect card = cardRect(row).adjusted(kPad, kPad, -kPad, -kPad);
    const int top = card.top() + line1Height() + kLineGap + line2Height() + kLineGap;
    const int height = line3Height();
    std::vector<std::pair<InvoiceAction, QRect>> out;
    int x = card.left() - 4;
    for (const InvoiceAction action : actionsFor(invoice)) {
        switch (action) {
        case InvoiceAction::paymentMenu: {
            const int w = actionWidth(paymentTitle(invoice));
            out.emplace_back(action, QRect(card.right() + 1 - w, card.top(), w, QFontMetrics(actionFont()).height() + 6));
            break;
        }
        case InvoiceAction::remove:
            out.emplace_back(action, QRect(card.right() - (kTrashSide + 6) + 1, top, kTrashSide + 6, height));
            break;
        default: {
            const int w = actionWidth(action == InvoiceAction::post ? QStringLiteral("Comptabiliser")
                                                                    : actionLabel(action, invoice, posting));
            out.emplace_back(action, QRect(x, top, w, height));
            x += w + kActionGap - 8;
        }
        }
    }
    return out;
}

QSize InvoiceRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int height = 2 * kRowMargin + 2 * kPad + line1Height() + kLineGap + line2Height() + kLineGap + line3Height();
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, height);
}

void InvoiceRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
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
    for (const auto& [action, rect] : rects)
        if (action == InvoiceAction::paymentMenu)
            menuWidth = rect.width() + 12;
    const QString kind = invoiceKindLabel(invoice.invoiceType);
    const bool imported = invoice.isImported.value_or(false);
    const qreal badges = badgeSize(kind, 6, 2).width() + 6
        + (imported ? badgeSize(QStringLiteral("Importée"), 6, 2).width() + 6 : 0);
    const QFontMetrics titleMetrics(titleFont());
    const int titleRoom = std::max(40, inner.width() - menuWidth - int(badges) - 8);
    const QString title = fitText(titleMetrics, headline(invoice), titleRoom);
    const int titleHeight = std::max(titleMetrics.height(), int(badgeSize(kind, 6, 2).height()));
    painter->setFont(titleFont());
    painter->setPen(theme::black(0.9));
    painter->drawText(QRect(inner.left(), inner.top(), titleRoom, titleHeight), Qt::AlignLeft | Qt::AlignVCenter, title);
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
            painter->drawPixmap(QRectF(rect.center().x() - kTrashSide / 2.0, rect.center().y() - kTrashSide / 2.0, kTrashSide,
                                       kTrashSide),
                                trash, QRectF(trash.rect()));
            break;
        }
        case InvoiceAction::post:
            paintAction(*painter, rect, actionLabel(action, invoice, posting), !posting, theme::accent());
            break;
        case InvoiceAction::edit:
        case InvoiceAction::pdf:
            paintAction(*painter, rect, actionLabel(action, invoice, posting), true, theme::accent());
            break;
        }
    }
    painter->restore();
}

bool InvoiceRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                     const QModelIndex& index)
{
    auto* invoices = qobject_cast<InvoiceListModel*>(model);
    if (!invoices || event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const std::optional<QPoint> at = leftButtonReleaseAt(event);
    if (!at)
        return false;
    const SalesInvoiceDto& invoice = invoices->invoice(index.row());
    const bool posting = isPosting(invoice.id);
    for (const auto& [action, rect] : actionRects(option.rect, invoice, posting)) {
        if (!rect.contains(*at))
            continue;
        // "…" while posting: the button does not react.
        if (!(action == InvoiceAction::post && posting))
            emit actionTriggered(index.row(), action, rect);
        return true;
    }
    return false;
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

    m_model = new InvoiceListModel(this);
    m_list = new QListView;
    m_list->setModel(m_model);
    auto* delegate = new InvoiceRowDelegate(vm, m_list);
    m_list->setItemDelegate(delegate);
    setUpRowList(*m_list, QStringLiteral("Liste des factures"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    column->addWidget(m_list, 1);

    connect(m_new, &QPushButton::clicked, this, [this] {
        if (!m_vm)
            return;
        m_vm->resetForm();
        m_vm->setFormInvoiceType(invoicekind::standard);
        m_vm->setActiveSheet(BillingSheetKind::invoiceForm());
    });
    connect(delegate, &InvoiceRowDelegate::actionTriggered, this, &InvoicesTab::trigger);
    connect(m_list, &QListView::customContextMenuRequested, this, &InvoicesTab::showRowMenu);
    refresh();
}

void InvoicesTab::refresh()
{
    if (!m_vm)
        return;
    m_count->setText(qstr(numtext::integer(std::int64_t(m_vm->invoices().size()))) + QStringLiteral(" facture(s)"));
    m_empty->setVisible(m_vm->invoices().empty());
    m_list->setVisible(!m_vm->invoices().empty());
    if (m_shownRevision != m_vm->invoicesRevision()) {
        m_shownRevision = m_vm->invoicesRevision();
        m_model->setRecords(m_vm->invoices());
    } else {
        m_list->viewport()->update(); // postings in flight
    }
}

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

void InvoicesTab::trigger(int row, InvoiceAction action, QRect where)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    const SalesInvoiceDto invoice = m_model->invoice(row);
    switch (action) {
    case InvoiceAction::paymentMenu: {
        QMenu* menu = paymentMenu(row);
        const QRect anchor = where.isNull() ? actionRect(row, action) : where;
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

QRect InvoicesTab::actionRect(int row, InvoiceAction action) const
{
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    const SalesInvoiceDto& invoice = m_model->invoice(row);
    for (const auto& [a, rect] : InvoiceRowDelegate::actionRects(rowRect, invoice, m_vm && m_vm->isPosting(invoice.id)))
        if (a == action)
            return rect;
    return {};
}

void InvoicesTab::showRowMenu(const QPoint& viewportPos)
{
    QModelIndex index = m_list->indexAt(viewportPos);
    if (!index.isValid())
        index = m_list->currentIndex();
    if (!index.isValid() || !m_vm)
        return;
    const int row = index.row();
    const SalesInvoiceDto& invoice = m_model->invoice(row);
    const bool posting = m_vm->isPosting(invoice.id);
    QMenu menu(this);
    for (const InvoiceAction action : InvoiceRowDelegate::actionsFor(invoice)) {
        if (action == InvoiceAction::paymentMenu) {
            QMenu* payment = paymentMenu(row);
            payment->setTitle(QStringLiteral("Statut de paiement : ") + billingui::paymentStatusLabel(invoice.paymentStatus));
            payment->setAttribute(Qt::WA_DeleteOnClose, false);
            payment->setParent(&menu, Qt::Popup);
            menu.addMenu(payment);
            continue;
        }
        QAction* item = menu.addAction(InvoiceRowDelegate::actionLabel(action, invoice, posting));
        item->setEnabled(!(action == InvoiceAction::post && posting));
        connect(item, &QAction::triggered, this, [this, row, action] { trigger(row, action); });
    }
    menu.exec(m_list->viewport()->mapToGlobal(viewportPos));
}

} // namespace vermix
