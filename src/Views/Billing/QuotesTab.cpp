/*
 * Shows the quotes as painted cards and turns clicks on them into calls to the view model.
 * refresh() copies the quotes into the list model, from which the delegate reads them to paint.
 * The cards hold no widgets: the boxes of their actions are computed from the row's rectangle and
 * the fonts, and painting and hit boxes share that computation. A click comes back as a string id,
 * which is turned into an action again and carried out by trigger().
 */
#include "Views/Billing/QuotesTab.hpp"

#include "Models/NumberText.hpp"
#include "Views/Billing/BillingViewSupport.hpp"
#include "Views/Billing/ListTabParts.hpp"
#include "Views/Billing/EmptyStateView.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using namespace billingui;

namespace {

// Pixels used both for the card's height and for placing its parts, so a change here moves the
// painting and the clickable boxes together.
constexpr int kPad = 16;
constexpr int kLineGap = 10;
constexpr int kRowMargin = 6;
constexpr int kActionGap = 14;
constexpr int kTrashSide = 14;

QFont titleFont() { return theme::font(TextStyle::Body, QFont::Bold); }
QFont captionFont() { return theme::font(TextStyle::Caption); }
QFont captionBold() { return theme::font(TextStyle::Caption, QFont::Bold); }

// The headline and the title under it, 2 pixels apart as in paint(), or the status badge if that
// is taller. Only the badge's height counts here, so a sample text does.
int line1Height()
{
    const int texts = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(captionFont()).height();
    return std::max(texts, int(badgeSize(QStringLiteral("Ag"), 10, 4).height()));
}
int line2Height() { return QFontMetrics(captionBold()).height(); }
// At least 20 pixels, the trash symbol's 14 plus 6, even when the action font is smaller.
int line3Height() { return std::max(QFontMetrics(actionFont()).height() + 4, kTrashSide + 6); }

// The margins, padding and gaps add up to 64 (2 × 6 + 2 × 16 + 2 × 10). With lines of 36, 16 and
// 20 pixels, a card's row is 136 high. No part depends on the quote, so the rows all have the same
// height.
int cardHeight() { return 2 * kRowMargin + 2 * kPad + line1Height() + kLineGap + line2Height() + kLineGap + line3Height(); }

// The row without its vertical margins: two neighbouring cards stand 12 pixels apart, 6 from each
// row.
QRect cardRect(const QRect& row)
{
    return row.adjusted(0, kRowMargin, 0, -kRowMargin);
}

QString headline(const QuoteDto& quote)
{
    return qstr(quote.quoteNumber) + QStringLiteral(" — ") + qstr(quote.customerName);
}

QString datesText(const QuoteDto& quote)
{
    QString text = QStringLiteral("Émis le ") + qstr(quote.issueDate);
    if (quote.validityDate)
        text += QStringLiteral(" · valable jusqu'au ") + qstr(*quote.validityDate);
    return text;
}

} // namespace

// ---- Model --------------------------------------------------------------------------------------------

QVariant QuoteListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const QuoteDto& q = quote(index.row());
    switch (role) {
    case RowRecordIdRole:
        return rowRecordId(q.id);
    case Qt::DisplayRole:
        return headline(q);
    case Qt::AccessibleTextRole:
        return headline(q) + QStringLiteral(", ") + qstr(q.statusLabel()) + QStringLiteral(", ") + amountTtc(q.amountTtc)
            + QStringLiteral(". Entrée ou touche Menu pour les actions.");
    default:
        return {};
    }
}

// ---- Delegate ---------------------------------------------------------------------------------------------

QuoteRowDelegate::QuoteRowDelegate(const QuoteListModel& model, QObject* parent)
    : GlassRowDelegate(cardHeight(), 14, 0, parent)
    , m_model(model)
{
}

QString QuoteRowDelegate::actionId(QuoteAction action)
{
    switch (action) {
    case QuoteAction::send:
        return QStringLiteral("send");
    case QuoteAction::pdf:
        return QStringLiteral("pdf");
    case QuoteAction::convert:
        return QStringLiteral("convert");
    case QuoteAction::remove:
        return QStringLiteral("delete");
    }
    return {};
}

// Finds the action by comparing ids, so the two directions cannot drift apart. A new action has to
// be added to this list, or its clicks are ignored.
std::optional<QuoteAction> QuoteRowDelegate::actionOf(const QString& id)
{
    for (const QuoteAction action : {QuoteAction::send, QuoteAction::pdf, QuoteAction::convert, QuoteAction::remove})
        if (actionId(action) == id)
            return action;
    return std::nullopt;
}

// The clickable boxes are the very ones paint() draws in, as both come from actionRects().
std::vector<RowButton> QuoteRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    std::vector<RowButton> out;
    // Only the remove action passes its label, since it is painted as a symbol without words.
    for (const auto& [action, box] : actionRects(rect, m_model.quote(index.row())))
        out.push_back({actionId(action), box, action == QuoteAction::remove ? actionLabel(action) : QString()});
    return out;
}

// Same actions, order and ids as the painted buttons, but with texts that name the quote, because
// they are read away from its card.
std::vector<RowAction> QuoteRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const QuoteDto& quote = m_model.quote(index.row());
    const QString which = QStringLiteral("le devis ") + qstr(quote.quoteNumber);
    std::vector<RowAction> out;
    for (const QuoteAction action : actionsFor(quote)) {
        switch (action) {
        case QuoteAction::send:
            out.push_back({actionId(action), QStringLiteral("Envoyer ") + which + QStringLiteral(" ou copier son lien")});
            break;
        case QuoteAction::pdf:
            out.push_back({actionId(action), QStringLiteral("Télécharger le PDF du devis ") + qstr(quote.quoteNumber)});
            break;
        case QuoteAction::convert:
            out.push_back({actionId(action), QStringLiteral("Convertir ") + which + QStringLiteral(" en facture")});
            break;
        case QuoteAction::remove:
            out.push_back({actionId(action), QStringLiteral("Supprimer ") + which});
            break;
        }
    }
    return out;
}

QString QuoteRowDelegate::deleteActionId(const QModelIndex&) const
{
    return actionId(QuoteAction::remove);
}

// An accepted quote with no invoice yet gives send, pdf, convert, remove; one already converted,
// or in another status, gives send, pdf, remove. Withholding the conversion once an invoice id is
// set keeps a quote from being offered for it twice.
std::vector<QuoteAction> QuoteRowDelegate::actionsFor(const QuoteDto& quote)
{
    std::vector<QuoteAction> actions {QuoteAction::send, QuoteAction::pdf};
    if (quote.status == "accepted" && !quote.convertedInvoiceId)
        actions.push_back(QuoteAction::convert);
    actions.push_back(QuoteAction::remove);
    return actions;
}

QString QuoteRowDelegate::actionLabel(QuoteAction action)
{
    switch (action) {
    case QuoteAction::send:
        return QStringLiteral("Envoyer / lien");
    case QuoteAction::pdf:
        return QStringLiteral("PDF");
    case QuoteAction::convert:
        return QStringLiteral("Convertir en facture");
    case QuoteAction::remove:
        return QStringLiteral("Supprimer");
    }
    return {};
}

// Places the text actions from the left and the trash at the right edge. In a row 600 wide
// starting at 0, the padded card spans 16 to 583: the first box starts at 12, and if it is 100
// wide the next starts at 12 + 100 + 14 - 8 = 118. The trash box is 20 wide and starts at 583 - 20
// + 1 = 564.
std::vector<std::pair<QuoteAction, QRect>> QuoteRowDelegate::actionRects(const QRect& row, const QuoteDto& quote)
{
    const QRect card = cardRect(row).adjusted(kPad, kPad, -kPad, -kPad);
    const int top = card.top() + line1Height() + kLineGap + line2Height() + kLineGap;
    const int height = line3Height();
    std::vector<std::pair<QuoteAction, QRect>> out;
    int x = card.left() - 4;
    for (const QuoteAction action : actionsFor(quote)) {
        if (action == QuoteAction::remove) {
            out.emplace_back(action, QRect(card.right() - (kTrashSide + 6) + 1, top, kTrashSide + 6, height));
            // The trash stands apart from the run of text actions, so it leaves x where it is.
            continue;
        }
        const int w = actionWidth(actionLabel(action));
        out.emplace_back(action, QRect(x, top, w, height));
        x += w + kActionGap - 8;
    }
    return out;
}

// Falls back to a width of 600 when the option carries no rectangle yet; the height never depends
// on the width.
QSize QuoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, cardHeight());
}

void QuoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The quote is read from the index's own model; an index of another kind of model paints
    // nothing.
    const auto* model = qobject_cast<const QuoteListModel*>(index.model());
    if (!model)
        return;
    const QuoteDto& quote = model->quote(index.row());
    const QRect card = cardRect(option.rect);
    paintRowCard(*painter, card, option.state & QStyle::State_HasFocus);
    const QRect inner = card.adjusted(kPad, kPad, -kPad, -kPad);

    painter->save();
    // Line 1: number — customer, title, status badge.
    const QString badge = qstr(quote.statusLabel());
    const QSizeF badgeBox = badgeSize(badge, 10, 4);
    // Keeps 12 pixels between the texts and the badge; longer texts are cut to this room by
    // fitText().
    const int textRoom = inner.width() - int(badgeBox.width()) - 12;
    painter->setFont(titleFont());
    painter->setPen(theme::black(0.9));
    const QFontMetrics titleMetrics(titleFont());
    painter->drawText(QRect(inner.left(), inner.top(), textRoom, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fitText(titleMetrics, headline(quote), textRoom));
    painter->setFont(captionFont());
    painter->setPen(theme::black(0.5));
    const QFontMetrics captionMetrics(captionFont());
    // A quote without a title draws an empty text and its space stays, so the lines below do not
    // move.
    painter->drawText(QRect(inner.left(), inner.top() + titleMetrics.height() + 2, textRoom, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, fitText(captionMetrics, qstr(quote.title.value_or("")), textRoom));
    // The colour is chosen from the raw status, while the badge shows its label.
    const QColor colour = quoteStatusColour(quote.status);
    // QRect::right() is the last pixel inside, hence the + 1: with a right of 583, a badge 60 wide
    // starts at 524 and ends flush with the padding.
    paintBadge(*painter, QPointF(inner.right() + 1 - badgeBox.width(), inner.top() + (line1Height() - badgeBox.height()) / 2),
               badge, colour, 0.15, 10, 4);

    // Line 2: dates and amount.
    const int y2 = inner.top() + line1Height() + kLineGap;
    const QString amount = amountTtc(quote.amountTtc);
    const QFontMetrics boldMetrics(captionBold());
    // The amount is measured first and never cut; the dates get what is left, less 12 pixels.
    const int amountWidth = boldMetrics.horizontalAdvance(amount);
    painter->setFont(captionFont());
    painter->setPen(theme::black(0.6));
    painter->drawText(QRect(inner.left(), y2, inner.width() - amountWidth - 12, line2Height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fitText(captionMetrics, datesText(quote), inner.width() - amountWidth - 12));
    // Only the font changes: the amount keeps the pen set for the dates.
    painter->setFont(captionBold());
    painter->drawText(QRect(inner.right() + 1 - amountWidth, y2, amountWidth, line2Height()), Qt::AlignRight | Qt::AlignVCenter,
                      amount);

    // Line 3: actions.
    for (const auto& [action, rect] : actionRects(option.rect, quote)) {
        if (action == QuoteAction::remove) {
            // The symbol is asked for at the device's pixel ratio, then its whole pixel area is
            // drawn into a box of 14 logical pixels, so its size on screen does not depend on the
            // ratio.
            const QPixmap trash = symbolPixmap(QStringLiteral("trash"), theme::named(NamedColor::Red), kTrashSide,
                                               painter->device() ? painter->device()->devicePixelRatioF() : 1.0);
            painter->drawPixmap(QRectF(rect.center().x() - kTrashSide / 2.0, rect.center().y() - kTrashSide / 2.0, kTrashSide,
                                       kTrashSide),
                                trash, QRectF(trash.rect()));
        } else {
            paintAction(*painter, rect, actionLabel(action), true, theme::accent());
        }
    }
    painter->restore();
}

// ---- Tab ----------------------------------------------------------------------------------------------------

QuotesTab::QuotesTab(BillingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* header = new QHBoxLayout;
    m_count = theme::makeLabel(QString(), theme::font(TextStyle::Body), theme::black(0.5));
    header->addWidget(m_count);
    header->addStretch(1);
    m_new = newItemButton(QStringLiteral("Nouveau devis"), QStringLiteral("doc.badge.plus"));
    header->addWidget(m_new);
    column->addLayout(header);

    m_empty = new EmptyStateView(QStringLiteral("doc.text"), QStringLiteral("Aucun devis pour l'instant."));
    column->addWidget(m_empty);

    m_model = new QuoteListModel(this);
    // The delegate keeps a reference to the model, so the model is created first and must outlive
    // it.
    auto* delegate = new QuoteRowDelegate(*m_model);
    m_list = new GlassRowList(delegate);
    m_list->setModel(m_model);
    setUpRowList(*m_list, QStringLiteral("Liste des devis"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    column->addWidget(m_list, 1);

    connect(m_new, &QPushButton::clicked, this, [this] {
        if (!m_vm)
            return;
        // Reset before opening, because the sheet fills its fields from this form.
        m_vm->resetForm();
        m_vm->setActiveSheet(BillingSheetKind::quoteForm());
    });
    // An id that names no action is dropped here; trigger() then checks the row.
    connect(delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        if (const auto action = QuoteRowDelegate::actionOf(id))
            trigger(index.row(), *action);
    });
    refresh();
}

// The count and the empty state are updated at each call, but the records are replaced only when
// the quotes' revision has moved. The empty state and the list are never shown together.
void QuotesTab::refresh()
{
    if (!m_vm)
        return;
    // "devis" is written the same in the singular and the plural, so one text serves every count.
    m_count->setText(qstr(numtext::integer(std::int64_t(m_vm->quotes().size()))) + QStringLiteral(" devis"));
    m_empty->setVisible(m_vm->quotes().empty());
    m_list->setVisible(!m_vm->quotes().empty());
    if (m_shownRevision != m_vm->quotesRevision()) {
        m_shownRevision = m_vm->quotesRevision();
        m_model->setRecords(m_vm->quotes());
    }
}

// Does nothing for a row out of range or once the view model is gone. It does not check that the
// quote's state offers the action: that is settled by actionsFor() when the card is drawn.
void QuotesTab::trigger(int row, QuoteAction action)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    // Held by value, so the quote stays valid through the call even if the model's records are
    // replaced meanwhile.
    const QuoteDto quote = m_model->quote(row);
    switch (action) {
    case QuoteAction::send:
        m_vm->sendQuote(quote);
        break;
    case QuoteAction::pdf:
        m_vm->downloadQuotePdf(quote);
        break;
    case QuoteAction::convert:
        m_vm->openConvertSheet(quote);
        break;
    case QuoteAction::remove:
        m_vm->deleteQuote(quote);
        break;
    }
}

// Gives the box in the coordinates of the list's viewport, for a row that must exist in the model.
// The result is a null rectangle when the quote does not offer the action, such as the conversion
// of a quote not yet accepted.
QRect QuotesTab::actionRect(int row, QuoteAction action) const
{
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    for (const auto& [a, rect] : QuoteRowDelegate::actionRects(rowRect, m_model->quote(row)))
        if (a == action)
            return rect;
    return {};
}

} // namespace vermix
