/*
 * Shows the suppliers as painted rows and opens a supplier's record on a click. refresh() copies
 * the view model's list into the row model when its revision has changed, then picks which one of
 * progress indicator, empty text and list is on screen. The delegate refers to the same row model
 * and reads records by row number rather than through data(). The tab connects to no signal of the
 * view model, so refresh() has to be called from outside after a change; showEvent() only asks for
 * a load.
 */
#include "Views/Purchases/SuppliersTab.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QPainter>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

void SupplierListModel::setSuppliers(std::vector<PurchaseSupplierDto> suppliers)
{
    // The swap must sit between begin and end reset, so that views drop their old indexes before
    // the rows change.
    beginResetModel();
    m_suppliers = std::move(suppliers);
    endResetModel();
}

int SupplierListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_suppliers.size());
}

QVariant SupplierListModel::data(const QModelIndex& index, int role) const
{
    // A stale index past the end gets an empty variant here, before supplier() would throw from
    // at().
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == RowRecordIdRole)
        return rowRecordId(supplier(index.row()).id);
    // Painting does not use this text; it serves assistive tools and whatever asks for the display
    // role.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const auto& s = supplier(index.row());
        return (s.name ? qstr(*s.name) : QStringLiteral("—")) + QStringLiteral(", ") + purchasetext::supplierCaption(s);
    }
    return {};
}

SupplierRowDelegate::SupplierRowDelegate(const SupplierListModel& model, QObject* parent)
    : GlassRowDelegate(62, 14, 8, parent)
    , m_model(model)
{
}

std::vector<RowAction> SupplierRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const auto& s = m_model.supplier(index.row());
    return {{QStringLiteral("open"), QStringLiteral("Ouvrir la fiche du fournisseur ") + (s.name ? qstr(*s.name) : QStringLiteral("—"))}};
}

void SupplierRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    // The row must exist in the model, since there is no range check here and at() throws.
    const PurchaseSupplierDto& s = m_model.supplier(index.row());
    const QRect inner = rect.adjusted(14, 10, -14, -10);
    const QRect avatar(inner.left(), inner.center().y() - 17, 34, 34);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.15));
    painter.drawEllipse(avatar);
    painter.setFont(theme::font(TextStyle::Caption, QFont::Bold));
    painter.setPen(theme::accent());
    painter.drawText(avatar, Qt::AlignCenter, purchasetext::supplierInitial(s.name));

    // The row is laid out from both ends: avatar at the left, chevron and amounts at the right,
    // and the name gets what remains.
    const QRect chevron(inner.right() - 10, inner.top(), 10, inner.height());
    painter.drawPixmap(QRect(chevron.left(), chevron.center().y() - 5, 10, 10),
                       symbolPixmap(QStringLiteral("chevron.right"), theme::black(0.3), 10, 2.0));

    const QFont strong = theme::font(TextStyle::Body, QFont::DemiBold);
    const QString spent = purchasetext::amount(s.totalSpent) + QStringLiteral(" € dépensés");
    const auto unpaid = purchasetext::supplierUnpaid(s);
    // The column is as wide as the wider of the two texts, so neither amount is cut.
    const int amountsWidth = std::max(QFontMetrics(strong).horizontalAdvance(spent),
                                      unpaid ? QFontMetrics(theme::font(TextStyle::Caption2)).horizontalAdvance(*unpaid) : 0);
    const QRect amounts(chevron.left() - 12 - amountsWidth, inner.top(), amountsWidth, inner.height());
    // Two-line texts split here. In a rect 62 high, inner is 42 and half is 21: the upper line
    // sits on the bottom of the first 21 pixels, the lower one starts at 23 and has 19.
    const int half = inner.height() / 2;
    painter.setFont(strong);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(amounts.left(), amounts.top(), amounts.width(), unpaid ? half : amounts.height()),
                     (unpaid ? Qt::AlignBottom : Qt::AlignVCenter) | Qt::AlignRight, spent);
    if (unpaid) {
        painter.setFont(theme::font(TextStyle::Caption2));
        painter.setPen(theme::named(NamedColor::Orange));
        painter.drawText(QRect(amounts.left(), amounts.top() + half + 2, amounts.width(), half - 2),
                         Qt::AlignTop | Qt::AlignRight, *unpaid);
    }

    // The 22 is the 10 pixel gap after the avatar plus 12 before the amounts. With avatar.right()
    // at 47 and amounts.left() at 300, the texts start at 57 and are 231 wide. Very wide amounts
    // give 0, not a negative width.
    const QRect texts(avatar.right() + 10, inner.top(), std::max(0, amounts.left() - avatar.right() - 22), inner.height());
    painter.setFont(strong);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(texts.left(), texts.top(), texts.width(), half), Qt::AlignLeft | Qt::AlignBottom,
                     fitText(QFontMetrics(strong), s.name ? qstr(*s.name) : QStringLiteral("—"), texts.width()));
    const QFont caption = theme::font(TextStyle::Caption);
    painter.setFont(caption);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(texts.left(), texts.top() + half + 2, texts.width(), half - 2), Qt::AlignLeft | Qt::AlignTop,
                     fitText(QFontMetrics(caption), purchasetext::supplierCaption(s), texts.width()));
}

SuppliersTab::SuppliersTab(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    m_progress = new QWidget;
    auto* progress = new QHBoxLayout(m_progress);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    layout->addWidget(m_progress);
    m_empty = theme::makeLabel(QStringLiteral("Aucun fournisseur pour l'instant."), theme::font(TextStyle::Caption), theme::black(0.4));
    layout->addWidget(m_empty);
    m_model = new SupplierListModel(this);
    auto* delegate = new SupplierRowDelegate(*m_model);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    m_list->setAccessibleName(QStringLiteral("Fournisseurs"));
    m_list->setCursor(Qt::PointingHandCursor);
    layout->addWidget(m_list);
    layout->addStretch(1);
    // Clicks and the row's button action both end in open(). The action id is ignored because
    // "open" is the only one.
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) { open(index.row()); });
    connect(delegate, &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString&, const QPoint&) { open(index.row()); });
    refresh();
}

// isHidden() reports the state set by refresh() even while the tab itself is off screen, where
// isVisible() would be false.
bool SuppliersTab::showsProgress() const { return !m_progress->isHidden(); }
bool SuppliersTab::showsEmptyText() const { return !m_empty->isHidden(); }

void SuppliersTab::refresh()
{
    // Resetting the model only on a new revision spares the view a needless reset when just the
    // loading flag changed.
    if (m_vm.suppliersRevision() != m_shownRevision) {
        m_shownRevision = m_vm.suppliersRevision();
        m_model->setSuppliers(m_vm.suppliers());
    }
    const bool loading = m_vm.isLoadingSuppliers();
    m_progress->setVisible(loading);
    m_list->setVisible(!loading && !m_vm.suppliers().empty());
    m_empty->setVisible(!loading && m_vm.suppliers().empty());
}

void SuppliersTab::open(int row)
{
    // An invalid index has row -1, which is ignored here.
    if (row >= 0 && row < m_model->rowCount())
        m_vm.openSupplierDetail(m_model->supplier(row).id);
}

void SuppliersTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A filled list is not read again on return to the tab; an empty one is requested at each
    // show.
    if (m_vm.suppliers().empty())
        m_vm.loadSuppliers();
}

} // namespace vermix
