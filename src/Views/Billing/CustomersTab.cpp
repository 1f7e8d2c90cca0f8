/*
 * Shows the customers as painted cards and turns clicks, row actions and drags on them into view
 * model calls. The model exposes the records and packs a dragged row into a CustomerDragData; the
 * delegate measures and paints each card and tells where its two buttons are. The tab owns the
 * surrounding widgets, and its refresh() copies the view model's state into them. The static text
 * and rectangle helpers are shared by painting, hit testing and accessibility, so a card reads,
 * looks and reacts the same way.
 */
#include "Views/Billing/CustomersTab.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "Views/Billing/BillingViewSupport.hpp"
#include "Views/Billing/ListTabParts.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Billing/BusinessLineFilterBar.hpp"
#include "Views/Billing/CustomerDragData.hpp"
#include "Views/Billing/EmptyStateView.hpp"
#include "Views/DesignSystem/ConfirmationBox.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using namespace billingui;

namespace {

// Pixel sizes used for measuring, painting and hit testing alike. kRowMargin lies outside the
// card, kPad inside it.
constexpr int kPad = 16;
constexpr int kLineGap = 6;
constexpr int kRowMargin = 6;
constexpr int kIconSide = 18;
constexpr int kIconBox = 24;
constexpr int kChipPadH = 6;
constexpr int kChipPadV = 2;
constexpr int kDetailGap = 12;

// Text is measured and drawn with these same fonts; using another font in just one of the two
// places would misplace the buttons and cut texts.
QFont nameFont() { return theme::font(TextStyle::Body, QFont::Bold); }
QFont detailFont() { return theme::font(TextStyle::Caption); }

// The tallest of the name text, the icon box and a chip. It is at least kIconBox, so centring an
// icon in the line never gives a negative offset.
int line1Height()
{
    return std::max({QFontMetrics(nameFont()).height(), kIconBox,
                     int(std::ceil(badgeSize(QStringLiteral("Ag"), kChipPadH, kChipPadV).height()))});
}
int line2Height() { return QFontMetrics(detailFont()).height(); }
// With a first line of 24 and a second of 14, the row is 12 + 32 + 24 + 6 + 14 = 88 pixels high.
int cardHeight() { return 2 * kRowMargin + 2 * kPad + line1Height() + kLineGap + line2Height(); }

// The margin is cut from both ends, so two neighbouring cards are 12 pixels apart.
QRect cardRect(const QRect& row)
{
    return row.adjusted(0, kRowMargin, 0, -kRowMargin);
}

// The area for content: in a row that starts at y 0 it begins at 6 + 16 = 22.
QRect innerRect(const QRect& row)
{
    return cardRect(row).adjusted(kPad, kPad, -kPad, -kPad);
}

QString countText(std::size_t count)
{
    return qstr(numtext::integer(std::int64_t(count))) + QStringLiteral(" client(s)");
}

} // namespace

// ---- Model ----------------------------------------------------------------------------------------------

QVariant CustomerListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const BillingCustomerDto& c = customer(index.row());
    switch (role) {
    case RowRecordIdRole:
        return rowRecordId(c.id);
    case Qt::DisplayRole:
        return CustomerRowDelegate::nameText(c);
    // Speaks the full texts, including chips and details that painting shortens or drops when the
    // row is narrow.
    case Qt::AccessibleTextRole: {
        QStringList parts {CustomerRowDelegate::nameText(c)};
        parts << CustomerRowDelegate::chipTexts(c) << CustomerRowDelegate::totalText(c)
              << CustomerRowDelegate::detailTexts(c);
        if (const QString last = CustomerRowDelegate::lastInvoiceText(c); !last.isEmpty())
            parts << last;
        return parts.join(QStringLiteral(", ")) + QStringLiteral(". Entrée ou touche Menu pour les actions.");
    }
    default:
        return {};
    }
}

// The view starts a drag only from items that carry this flag.
Qt::ItemFlags CustomerListModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractListModel::flags(index);
    if (index.isValid())
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList CustomerListModel::mimeTypes() const
{
    return {CustomerDragData::mimeType()};
}

// The caller owns the returned object. With no usable row the result is null, and the view then
// starts no drag.
QMimeData* CustomerListModel::mimeData(const QModelIndexList& indexes) const
{
    // One customer per drag: the first row dragged.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.row() < rowCount())
            return new CustomerDragData(customer(index.row()).id);
    return nullptr;
}

Qt::DropActions CustomerListModel::supportedDragActions() const
{
    // After a move the view would remove the dragged row from the model; a copy leaves the list
    // alone until the view model changes.
    return Qt::CopyAction;
}

// ---- Delegate ------------------------------------------------------------------------------------------

QString CustomerRowDelegate::nameText(const BillingCustomerDto& customer)
{
    return customer.name ? qstr(*customer.name) : QStringLiteral("—");
}

QString CustomerRowDelegate::totalText(const BillingCustomerDto& customer)
{
    return qstr(numtext::twoDecimals(customer.totalInvoiced)) + QStringLiteral(" € facturés");
}

QString CustomerRowDelegate::regimeText(const BillingCustomerDto& customer)
{
    // Any value other than "encaissements", a missing one included, reads as the debits regime.
    return customer.vatRegime == std::optional<std::string>("encaissements") ? QStringLiteral("TVA sur encaissements")
                                                                            : QStringLiteral("TVA sur débits");
}

QStringList CustomerRowDelegate::chipTexts(const BillingCustomerDto& customer)
{
    QStringList chips;
    // An unknown kind gets no chip. When present, this chip must stay first, since paint()
    // recognises it by position 0.
    if (customer.isCompany == std::optional<bool>(false))
        chips << QStringLiteral("Particulier");
    if (customer.businessLineName)
        chips << qstr(*customer.businessLineName);
    return chips;
}

QStringList CustomerRowDelegate::detailTexts(const BillingCustomerDto& customer)
{
    QStringList texts {qstr(numtext::integer(customer.invoiceCount)) + QStringLiteral(" facture(s)"), regimeText(customer)};
    if (customer.siren && !customer.siren->empty())
        texts << QStringLiteral("SIREN ") + qstr(*customer.siren);
    // The unpaid amount must stay the last entry: paint() colours the last detail red when there
    // is such an amount.
    if (customer.unpaidAmount > 0)
        texts << qstr(numtext::twoDecimals(customer.unpaidAmount)) + QStringLiteral(" € impayés");
    return texts;
}

QString CustomerRowDelegate::lastInvoiceText(const BillingCustomerDto& customer)
{
    // An empty string stands for "no invoice yet"; callers test for it and leave the text out.
    return customer.lastInvoiceDate ? QStringLiteral("Dernière : ") + qstr(*customer.lastInvoiceDate) : QString();
}

// Both icons sit left of the total, so their place changes with its width. The + 1 is there
// because QRect::right() is left + width - 1. In a row 600 wide starting at x 0, inner.right() is
// 583; a total 100 wide puts the bin at 583 + 1 - 100 - 8 - 24 = 452 and the pencil at 452 - 2 -
// 24 = 426.
QRect CustomerRowDelegate::actionRect(const QRect& row, const BillingCustomerDto& customer, CustomerAction action)
{
    const QRect inner = innerRect(row);
    const int totalWidth = QFontMetrics(nameFont()).horizontalAdvance(totalText(customer));
    const int top = inner.top() + (line1Height() - kIconBox) / 2;
    const int binLeft = inner.right() + 1 - totalWidth - 8 - kIconBox;
    if (action == CustomerAction::remove)
        return QRect(binLeft, top, kIconBox, kIconBox);
    return QRect(binLeft - 2 - kIconBox, top, kIconBox, kIconBox);
}

// The height does not depend on the record. The width falls back to 600 when the option has none
// yet.
QSize CustomerRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, cardHeight());
}

// The delegate refers to the model without owning it, so the model must outlive its use here.
CustomerRowDelegate::CustomerRowDelegate(const CustomerListModel& model, QObject* parent)
    : GlassRowDelegate(cardHeight(), 14, 0, parent)
    , m_model(model)
{
}

// The rectangles come from actionRect(), as in paint(), so a click lands on the icon that is
// drawn. The ids come back through buttonClicked, where the tab tests for "delete".
std::vector<RowButton> CustomerRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const BillingCustomerDto& customer = m_model.customer(index.row());
    return {{QStringLiteral("edit"), actionRect(rect, customer, CustomerAction::edit), QStringLiteral("Modifier")},
            {QStringLiteral("delete"), actionRect(rect, customer, CustomerAction::remove), QStringLiteral("Supprimer")}};
}

// The same two ids as buttons(), with labels that name the customer, since these actions are read
// away from the row.
std::vector<RowAction> CustomerRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const QString name = nameText(m_model.customer(index.row()));
    return {{QStringLiteral("edit"), QStringLiteral("Modifier le client ") + name},
            {QStringLiteral("delete"), QStringLiteral("Supprimer le client ") + name}};
}

// Must be the id that buttons() and rowActions() give to the deletion.
QString CustomerRowDelegate::deleteActionId(const QModelIndex&) const
{
    return QStringLiteral("delete");
}

void CustomerRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Reads the record from the index's own model; any other model type, such as a proxy, paints
    // nothing.
    const auto* model = qobject_cast<const CustomerListModel*>(index.model());
    if (!model)
        return;
    const BillingCustomerDto& customer = model->customer(index.row());
    paintRowCard(*painter, cardRect(option.rect), option.state & QStyle::State_HasFocus);
    const QRect inner = innerRect(option.rect);

    // Paired with the restore() at the end, so this row's font and pen do not leak into the next
    // one.
    painter->save();
    // Line 1: name, chips, pencil, bin, total.
    const QString total = totalText(customer);
    const QFontMetrics nameMetrics(nameFont());
    const int totalWidth = nameMetrics.horizontalAdvance(total);
    painter->setFont(nameFont());
    painter->setPen(theme::black(0.9));
    painter->drawText(QRect(inner.right() + 1 - totalWidth, inner.top(), totalWidth, line1Height()),
                      Qt::AlignRight | Qt::AlignVCenter, total);
    const QRect pencil = actionRect(option.rect, customer, CustomerAction::edit);
    const QRect bin = actionRect(option.rect, customer, CustomerAction::remove);
    drawSymbol(*painter, pencil, QStringLiteral("pencil.circle"), theme::accent(), kIconSide);
    drawSymbol(*painter, bin, QStringLiteral("trash.circle"), theme::named(NamedColor::Red, 0.7), kIconSide);

    // What the name and chips may share, ending 8 pixels before the pencil. With the pencil at 426
    // and the content starting at 16, room is 402.
    const int room = pencil.left() - 8 - inner.left();
    const QStringList chips = chipTexts(customer);
    int chipsWidth = 0;
    for (const QString& chip : chips)
        chipsWidth += int(std::ceil(badgeSize(chip, kChipPadH, kChipPadV).width())) + 8;
    // The name gets what the chips leave, but at least 40 pixels. With room 402, chips of 150
    // leave it 252; chips of 380 would leave 22, so it gets 40 and the loop below drops the chips
    // that no longer fit.
    const QString name = fitText(nameMetrics, nameText(customer), std::max(40, room - chipsWidth));
    painter->setFont(nameFont());
    painter->setPen(theme::black(0.9));
    painter->drawText(QRect(inner.left(), inner.top(), room, line1Height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    qreal x = inner.left() + nameMetrics.horizontalAdvance(name) + 8;
    for (int i = 0; i < chips.size(); ++i) {
        const QSizeF size = badgeSize(chips[i], kChipPadH, kChipPadV);
        // Stops at the first chip that does not fit; a narrower one after it is not tried.
        if (x + size.width() > inner.left() + room)
            break;
        // Relies on chipTexts() putting "Particulier" first. Testing the customer too keeps a
        // business line in that place in the accent colour.
        const bool privatePerson = i == 0 && customer.isCompany == std::optional<bool>(false);
        const QColor colour = privatePerson ? theme::black(0.5) : theme::accent();
        const qreal fill = privatePerson ? 0.06 : 0.12;
        x += paintBadge(*painter, QPointF(x, inner.top() + (line1Height() - size.height()) / 2), chips[i], colour, fill,
                        kChipPadH, kChipPadV)
            + 8;
    }

    // Line 2: counts and regime on the left, the last invoice on the right.
    const int y2 = inner.top() + line1Height() + kLineGap;
    const QFontMetrics detailMetrics(detailFont());
    painter->setFont(detailFont());
    const QString last = lastInvoiceText(customer);
    // The last invoice is given its full width first; the details share what remains.
    const int lastWidth = last.isEmpty() ? 0 : detailMetrics.horizontalAdvance(last);
    if (!last.isEmpty()) {
        painter->setPen(theme::black(0.55));
        painter->drawText(QRect(inner.right() + 1 - lastWidth, y2, lastWidth, line2Height()), Qt::AlignRight | Qt::AlignVCenter,
                          last);
    }
    const int detailsEnd = inner.right() + 1 - lastWidth - kDetailGap;
    int dx = inner.left();
    const QStringList details = detailTexts(customer);
    // Details are placed from left to right until the space runs out, so the later ones go first
    // when the row is narrow.
    for (int i = 0; i < details.size() && dx < detailsEnd; ++i) {
        // Matches the order kept by detailTexts(), where an unpaid amount comes last.
        const bool unpaid = customer.unpaidAmount > 0 && i == details.size() - 1;
        painter->setPen(unpaid ? theme::named(NamedColor::Red) : theme::black(0.55));
        const QString shown = fitText(detailMetrics, details[i], detailsEnd - dx);
        painter->drawText(QRect(dx, y2, detailsEnd - dx, line2Height()), Qt::AlignLeft | Qt::AlignVCenter, shown);
        dx += detailMetrics.horizontalAdvance(shown) + kDetailGap;
    }
    painter->restore();
}

// ---- Tab -------------------------------------------------------------------------------------------------

CustomersTab::CustomersTab(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto* header = new QHBoxLayout;
    m_count = theme::makeLabel(QString(), theme::font(TextStyle::Body), theme::black(0.5));
    header->addWidget(m_count);
    header->addStretch(1);
    m_repair = new QToolButton;
    m_repair->setText(QStringLiteral("Réparer les comptes"));
    m_repair->setIcon(icon(QStringLiteral("wrench.and.screwdriver"), theme::accent(), 14));
    m_repair->setIconSize(QSize(14, 14));
    m_repair->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_repair->setAutoRaise(true);
    m_repair->setFont(theme::font(TextStyle::Caption, QFont::Bold));
    theme::setTextColor(m_repair, theme::accent());
    m_repair->setCursor(Qt::PointingHandCursor);
    m_repair->setFocusPolicy(Qt::StrongFocus);
    m_repair->setAccessibleName(QStringLiteral("Réparer les comptes"));
    m_repair->setToolTip(plainToolTip(QStringLiteral(
        "Fait rentrer tous les comptes clients dans la bonne tranche 411 selon leur activité, sans perdre l'historique.")));
    header->addWidget(m_repair);
    m_repairProgress = new ActivityIndicator(ActivityIndicator::Size::Small);
    m_repairProgress->setAccessibleName(QStringLiteral("Réparation des comptes en cours"));
    keepRoomWhenHidden(*m_repairProgress);
    m_repairProgress->setVisible(false);
    header->addWidget(m_repairProgress);
    header->addSpacing(8);
    m_new = newItemButton(QStringLiteral("Nouveau client"), QStringLiteral("person.badge.plus"));
    header->addWidget(m_new);
    column->addLayout(header);

    m_bar = new BusinessLineFilterBar(vm);
    column->addWidget(m_bar);

    m_tip = theme::makeLabel(QStringLiteral("Astuce : glissez un client sur une activité ci-dessus pour le reclasser — son "
                                            "compte 411 est réattribué automatiquement."),
                             theme::font(TextStyle::Caption2), theme::black(0.4));
    m_tip->setWordWrap(true);
    column->addWidget(m_tip);

    m_empty = new EmptyStateView(QStringLiteral("person.2"),
                                 QStringLiteral("Aucun client pour l'instant — créez-en un, ou créez un devis/une facture."));
    column->addWidget(m_empty);

    // Created before the delegate, which takes a reference to it.
    m_model = new CustomerListModel(this);
    auto* delegate = new CustomerRowDelegate(*m_model);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    setUpRowList(*m_list, QStringLiteral("Liste des clients"));
    // A row must be current to be dragged; the delegate draws no selection.
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setDragEnabled(true);
    // The list gives out drags but accepts no drop; the chips of the bar above are the targets.
    m_list->setDragDropMode(QAbstractItemView::DragOnly);
    m_list->setDefaultDropAction(Qt::CopyAction);
    m_list->setMouseTracking(true);
    column->addWidget(m_list, 1);

    // nullopt asks for an empty form; trigger() passes a record to edit instead.
    connect(m_new, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().openCustomerForm(std::nullopt);
    });
    connect(m_repair, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->customersVm().repairCustomerAccounts();
    });
    // Every id other than "delete" opens the form, so an unexpected one cannot lead to a deletion.
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        trigger(index.row(), id == QLatin1String("delete") ? CustomerAction::remove : CustomerAction::edit);
    });
    refresh();
}

void CustomersTab::refresh()
{
    if (!m_vm)
        return;
    const auto& customers = m_vm->customers();
    m_count->setText(countText(customers.size()));
    const bool repairing = m_vm->customersVm().isRepairingAccounts();
    // During a repair the button is disabled and gives way to the indicator, so a second repair
    // cannot be started from here.
    m_repair->setEnabled(!repairing);
    m_repair->setVisible(!repairing);
    m_repairProgress->setVisible(repairing);
    m_bar->refresh();
    // The tip speaks of dropping a customer on a line, which needs at least one line.
    m_tip->setVisible(!m_vm->businessLines().empty());
    m_empty->setVisible(customers.empty());
    m_list->setVisible(!customers.empty());
    // The records are handed over only when their revision has moved, so a refresh caused by
    // something else leaves the rows untouched.
    if (m_shownRevision != m_vm->customersRevision()) {
        m_shownRevision = m_vm->customersRevision();
        m_model->setRecords(customers);
    }
}

void CustomersTab::trigger(int row, CustomerAction action)
{
    // The row may come from an index older than the current records, so it is checked against the
    // model first.
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    // A copy, so it stays valid if the model's records are replaced during the calls below.
    const BillingCustomerDto customer = m_model->customer(row);
    if (action == CustomerAction::edit)
        m_vm->customersVm().openCustomerForm(customer);
    else
        confirmDelete(customer);
}

void CustomersTab::confirmDelete(const BillingCustomerDto& customer)
{
    // One confirmation at a time: an open one is closed before the next, so it cannot be answered
    // for the previous customer.
    if (m_confirm)
        m_confirm->close();
    const ConfirmationText text {QStringLiteral("Supprimer le client"), QStringLiteral("Supprimer "),
        customer.name ? qstr(*customer.name) : QStringLiteral("ce client"), QStringLiteral(" ?"),
        QStringLiteral("Ses factures/devis/écritures déjà passés seront conservés mais déclassés (plus rattachés à aucun client)."),
        QStringLiteral("Supprimer")};
    // The record itself goes to the deletion, not the name as shown.
    m_confirm = openConfirmation(this, text, [vm = m_vm, customer] {
        // The callback holds copies of the view model pointer and the record and does not use the
        // tab, so new rows arriving meanwhile do not change who is deleted.
        if (vm)
            vm->customersVm().deleteCustomer(customer);
    });
}

// The result is in the list's viewport coordinates, because visualRect() is. The row must exist in
// the model.
QRect CustomersTab::actionRect(int row, CustomerAction action) const
{
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    return CustomerRowDelegate::actionRect(rowRect, m_model->customer(row), action);
}

} // namespace vermix
