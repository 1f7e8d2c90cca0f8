/*
 * Describes each purchase invoice to the list, and computes, paints and names the parts of its
 * row. statusArea() picks one of three states from the invoice and the view model, and layoutFor()
 * turns that state into rectangles. paintRow() draws into those rectangles and buttons() returns
 * them as click areas, so the two stay aligned because they share layoutFor(). rowActions() and
 * deleteActionId() follow the same state and offer nothing while a row is being posted or deleted.
 * The delegate keeps no state per row: it asks the model and the view model again on each call.
 */
#include "Views/Purchases/PurchaseInvoiceList.hpp"

#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QDateTime>

#include <algorithm>
#include <QPainter>

namespace vermix {

using namespace purchasesui;

namespace {

const QString kAssetText = QStringLiteral("Créer l'immobilisation");
const QString kPostText = QStringLiteral("Comptabiliser");
const QString kPostedText = QStringLiteral("Comptabilisée");

void drawSymbolAt(QPainter& painter, const QRect& box, const QString& symbol, const QColor& colour, int side)
{
    const QPointF topLeft(box.center().x() - side / 2.0 + 0.5, box.center().y() - side / 2.0 + 0.5);
    painter.drawPixmap(QRectF(topLeft, QSizeF(side, side)), symbolPixmap(symbol, colour, side, 2.0),
                       QRectF(0, 0, side * 2, side * 2));
}

} // namespace

// ---- Model ----------------------------------------------------------------------------------

PurchaseInvoiceListModel::PurchaseInvoiceListModel(QObject* parent)
    : RecordListModel(parent)
{
}

// Gives the record id and one spoken line per invoice; the visible row is painted by the delegate
// from the invoice itself, not from these roles. An index past the last row yields an empty value.
QVariant PurchaseInvoiceListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const PurchaseInvoiceDto& i = invoice(index.row());
    switch (role) {
    case RowRecordIdRole:
        return rowRecordId(i.id);
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return qstr(i.supplierDisplay()) + QStringLiteral(", ") + purchasetext::invoiceCaption(i) + QStringLiteral(", ")
            + purchasetext::amount(i.amountTtc) + QStringLiteral(" € TTC");
    default: return {};
    }
}

// ---- Delegate -------------------------------------------------------------------------------

PurchaseInvoiceRowDelegate::PurchaseInvoiceRowDelegate(const PurchasesViewModel& vm,
                                                       const PurchaseInvoiceListModel& model, QObject* parent)
    : GlassRowDelegate(62, 14, 8, parent)
    , m_vm(vm)
    , m_model(model)
{
}

// The order of the tests matters: a posted invoice stays in the posted state even if the view
// model reports it as busy. Layout, painting and actions all branch on this result, so a new state
// has to be handled in each of them.
PurchaseInvoiceRowDelegate::StatusArea PurchaseInvoiceRowDelegate::statusArea(const PurchaseInvoiceDto& invoice) const
{
    if (invoice.status == "posted")
        return StatusArea::posted;
    if (m_vm.isPosting(invoice.id) || m_vm.isDeleting(invoice.id))
        return StatusArea::busy;
    return StatusArea::actions;
}

// Packs the row from its right edge towards the left: status area, confidence capsule, amounts.
// The supplier texts get what remains between the icon and the amounts, down to a width of zero in
// a narrow row. The calls to take() are therefore in reverse of the reading order, and moving one
// moves everything to its left.
PurchaseInvoiceRowDelegate::Layout PurchaseInvoiceRowDelegate::layoutFor(const QRect& rect,
                                                                          const PurchaseInvoiceDto& invoice) const
{
    Layout l;
    const QRect inner = rect.adjusted(12, 8, -12, -8);
    l.icon = QRect(inner.left(), inner.center().y() - 17, 34, 34);
    int right = inner.right();
    const int height = 24;
    const int top = inner.center().y() - height / 2;
    // Cuts a box off the right end and leaves a gap of 6. With right at 587, take(24) covers 564
    // to 587 and sets right to 557, so the next box ends there; the 1 is needed because
    // QRect::right() is the last pixel inside.
    const auto take = [&](int width) {
        const QRect box(right - width + 1, top, width, height);
        right -= width + 6;
        return box;
    };
    const QFont small = theme::font(TextStyle::Caption, QFont::Bold);
    switch (statusArea(invoice)) {
    case StatusArea::posted: {
        // The extra widths hold what paintRow() draws around the text: 18 before the posted label,
        // and 16 before plus 14 after the payment label. Changing an inset there means changing
        // the width here.
        const QRect posted = take(textWidth(small, kPostedText) + 20);
        const auto look = purchasetext::paymentLook(invoice.paymentStatus);
        const QRect payment = take(textWidth(small, look.label) + 34);
        l.status = QRect(payment.topLeft(), posted.bottomRight());
        // Only the payment part becomes a button; the posted label beside it is inside the status
        // rectangle but does not react to clicks. paintRow() relies on this being the first
        // button.
        l.buttons.push_back({QStringLiteral("payment"), payment, QStringLiteral("Statut de paiement")});
        break;
    }
    case StatusArea::busy:
        l.status = take(24);
        break;
    case StatusArea::actions: {
        const QRect trash = take(24);
        const QRect pencil = take(24);
        const QRect post = take(textWidth(small, kPostText) + 8);
        l.buttons.push_back({QStringLiteral("delete"), trash, QStringLiteral("Supprimer cette facture")});
        l.buttons.push_back({QStringLiteral("edit"), pencil, QStringLiteral("Corriger cette facture")});
        l.buttons.push_back({QStringLiteral("post"), post, QString()});
        // Tracks the leftmost box, so that the status rectangle spans all the actions whether or
        // not the asset button is present.
        QRect left = post;
        // An invoice without this hint is treated as an ordinary expense and gets no asset button.
        if (invoice.isLikelyFixedAsset.value_or(false)) {
            const QRect asset = take(textWidth(small, kAssetText) + 24);
            l.buttons.push_back({QStringLiteral("asset"), asset,
                                 QStringLiteral("Le compte suggéré est une immobilisation (classe 2), pas une charge.")});
            left = asset;
        }
        l.status = QRect(left.topLeft(), trash.bottomRight());
        break;
    }
    }
    const QString capsuleText = purchasetext::confidenceCapsuleText(invoice.confidence);
    // Trimmed by 3 above and below, the capsule is 18 high instead of 24.
    l.capsule = take(textWidth(small, capsuleText) + 14).adjusted(0, 3, 0, -3);
    const QFont amountFont = theme::font(TextStyle::Body, QFont::DemiBold);
    // Both amount lines are right-aligned in one column, so the wider of the two sets its width.
    const int amountWidth = std::max(textWidth(amountFont, purchasetext::amount(invoice.amountTtc) + QStringLiteral(" € TTC")),
                                     textWidth(theme::font(TextStyle::Caption2), purchasetext::invoiceSubAmounts(invoice)));
    // The box grows to the left only. With right at 400 and a width of 90 it covers 307 to 400,
    // and the texts then end at 293.
    l.amounts = QRect(right - amountWidth - 3, inner.top(), amountWidth + 4, inner.height()); // room for rounding of advances
    right -= amountWidth + 16;
    l.texts = QRect(l.icon.right() + 10, inner.top(), std::max(0, right - l.icon.right() - 10), inner.height());
    return l;
}

// An index can outlive a reload that shortened the list, so the row is checked against the model
// before it is read.
std::vector<RowButton> PurchaseInvoiceRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    return layoutFor(rect, m_model.invoice(index.row())).buttons;
}

// Names the row's actions in full sentences with the invoice number and supplier, so that each one
// makes sense away from its row. The ids are those that PurchaseInvoicesTab::trigger() compares,
// and must match them exactly. A posted row lists the three payment statuses directly as well as
// the menu that holds them.
std::vector<RowAction> PurchaseInvoiceRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const PurchaseInvoiceDto& invoice = m_model.invoice(index.row());
    const QString which = QStringLiteral("la facture ") + qstr(invoice.invoiceNumberDisplay()) + QStringLiteral(" — ")
        + qstr(invoice.supplierDisplay());
    const auto action = [](const char* id, const QString& text) { return RowAction {QString::fromLatin1(id), text}; };
    switch (statusArea(invoice)) {
    case StatusArea::posted:
        return {action("payment", QStringLiteral("Statut de paiement de ") + which + QStringLiteral("…")),
                action("unpaid", QStringLiteral("Marquer impayée ") + which),
                action("partial", QStringLiteral("Marquer partiellement payée ") + which),
                action("paid", QStringLiteral("Marquer payée ") + which)};
    case StatusArea::busy:
        return {};
    case StatusArea::actions:
        break;
    }
    std::vector<RowAction> actions;
    if (invoice.isLikelyFixedAsset.value_or(false))
        actions.push_back(action("asset", QStringLiteral("Créer l'immobilisation de ") + which));
    actions.push_back(action("post", QStringLiteral("Comptabiliser ") + which));
    actions.push_back(action("edit", QStringLiteral("Corriger ") + which));
    actions.push_back(action("delete", QStringLiteral("Supprimer ") + which));
    return actions;
}

// An empty id means the row cannot be deleted now: it is posted, or already being posted or
// deleted.
QString PurchaseInvoiceRowDelegate::deleteActionId(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    return statusArea(m_model.invoice(index.row())) == StatusArea::actions ? QStringLiteral("delete") : QString();
}

// Singles out the two acts after which something else lies under the pointer; other ids keep the
// base class's answer.
QString PurchaseInvoiceRowDelegate::spotChangingAct(const QModelIndex& index, const QString& id) const
{
    if (id == QLatin1String("post") || id == QLatin1String("payment"))
        return rowAct(index, id);
    return GlassRowDelegate::spotChangingAct(index, id);
}

void PurchaseInvoiceRowDelegate::paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const
{
    const PurchaseInvoiceDto& invoice = m_model.invoice(index.row());
    const Layout l = layoutFor(rect, invoice);

    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.15));
    painter.drawEllipse(l.icon);
    drawSymbolAt(painter, l.icon, QStringLiteral("building.2"), theme::accent(), 16);

    // The two text lines meet around the middle: the upper one sits on the bottom of its half, the
    // lower one starts 2 further down. A height of 46 gives 23 above and 21 below.
    const int half = l.texts.height() / 2;
    drawRowText(painter, QRect(l.texts.left(), l.texts.top(), l.texts.width(), half), qstr(invoice.supplierDisplay()),
             theme::font(TextStyle::Body, QFont::DemiBold), theme::black(0.85), Qt::AlignLeft | Qt::AlignBottom);
    drawRowText(painter, QRect(l.texts.left(), l.texts.top() + half + 2, l.texts.width(), half - 2),
             purchasetext::invoiceCaption(invoice), theme::font(TextStyle::Caption), theme::black(0.5), Qt::AlignLeft | Qt::AlignTop);

    drawRowText(painter, QRect(l.amounts.left(), l.amounts.top(), l.amounts.width(), half),
             purchasetext::amount(invoice.amountTtc) + QStringLiteral(" € TTC"), theme::font(TextStyle::Body, QFont::DemiBold),
             theme::black(0.85), Qt::AlignRight | Qt::AlignBottom);
    drawRowText(painter, QRect(l.amounts.left(), l.amounts.top() + half + 2, l.amounts.width(), half - 2),
             purchasetext::invoiceSubAmounts(invoice), theme::font(TextStyle::Caption2), theme::black(0.45),
             Qt::AlignRight | Qt::AlignTop);

    drawCapsule(painter, QRectF(l.capsule), theme::black(0.06));
    drawRowText(painter, l.capsule, purchasetext::confidenceCapsuleText(invoice.confidence),
             theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.55), Qt::AlignCenter);

    const QFont small = theme::font(TextStyle::Caption, QFont::Bold);
    switch (statusArea(invoice)) {
    case StatusArea::posted: {
        const auto look = purchasetext::paymentLook(invoice.paymentStatus);
        const QColor tint = toneColour(look.tone, look.tone == purchasetext::Tone::red ? 0.8 : 1.0);
        // This is the payment box, since layoutFor() took the posted branch for the same invoice.
        const QRect payment = l.buttons.front().rect;
        drawSymbolAt(painter, QRect(payment.left(), payment.top(), 16, payment.height()), look.symbol, tint, 12);
        drawRowText(painter, payment.adjusted(16, 0, -14, 0), look.label, small, tint, Qt::AlignLeft | Qt::AlignVCenter);
        drawSymbolAt(painter, QRect(payment.right() - 12, payment.top(), 12, payment.height()),
                     QStringLiteral("chevron.down"), tint, 8);
        // Rebuilds the posted box, which the layout keeps only as part of the status rectangle.
        // With the payment ending at 481 and the status at 587, it starts at 488, after the gap of
        // 6, and is 100 wide.
        const QRect posted(payment.right() + 7, l.status.top(), l.status.right() - payment.right() - 6, l.status.height());
        const QColor green = toneColour(purchasetext::Tone::green);
        drawSymbolAt(painter, QRect(posted.left(), posted.top(), 16, posted.height()),
                     QStringLiteral("checkmark.circle.fill"), green, 12);
        drawRowText(painter, posted.adjusted(18, 0, 0, 0), kPostedText, small, green, Qt::AlignLeft | Qt::AlignVCenter);
        break;
    }
    // Draws a single frame. The spokes turn only because the tab's timer keeps repainting the
    // viewport while a row is busy.
    case StatusArea::busy: {
        const int step = int(QDateTime::currentMSecsSinceEpoch() / ActivityIndicator::kStepMs) % ActivityIndicator::kSteps;
        const int side = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
        ActivityIndicator::paintSpokes(painter, QRectF(l.status.center().x() - side / 2.0,
                                                       l.status.center().y() - side / 2.0, side, side),
                                       step, theme::black(0.6));
        break;
    }
    case StatusArea::actions:
        // Each id pushed by layoutFor() for this state needs a branch here; without one the button
        // would take clicks but stay invisible.
        for (const RowButton& button : l.buttons) {
            if (button.id == QLatin1String("delete")) {
                drawSymbolAt(painter, button.rect, QStringLiteral("trash"), theme::named(NamedColor::Red, 0.75), 13);
            } else if (button.id == QLatin1String("edit")) {
                drawSymbolAt(painter, button.rect, QStringLiteral("pencil"), theme::black(0.45), 13);
            } else if (button.id == QLatin1String("post")) {
                drawRowText(painter, button.rect, kPostText, small, theme::accent(), Qt::AlignCenter);
            } else if (button.id == QLatin1String("asset")) {
                const QColor purple = theme::named(NamedColor::Purple);
                drawSymbolAt(painter, QRect(button.rect.left(), button.rect.top(), 16, button.rect.height()),
                             QStringLiteral("building.columns"), purple, 12);
                drawRowText(painter, button.rect.adjusted(18, 0, 0, 0), kAssetText, small, purple,
                         Qt::AlignLeft | Qt::AlignVCenter);
            }
        }
        break;
    }
}

} // namespace vermix
