/*
 * Shows the transactions still to be classified as month cards, in a list of header and
 * transaction rows. The model flattens the view model's month groups into rows that hold pointers
 * into them, and resets itself when the transactions' revision moves. The delegate paints each row
 * as a slice of its card; a click comes back through the tab to activateRow(), which folds a month
 * or starts a classification. refresh() syncs the model first, then shows the progress row, the
 * empty message or the list. The model's total height and the delegate's size hint share
 * rowHeight(), so the list's fixed height matches its rows.
 */
#include "Views/Treasury/ToClassifyTab.hpp"

#include "Views/Support/RowClicks.hpp"

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

// Left blank above each card but the first. It belongs to the header's row, so rowHeight() counts
// it and paint() skips it.
constexpr int kCardGap = 14;
constexpr int kHeaderHeight = 66;
constexpr int kDividerBlock = 13; // the divider and the rows' top inset
// The band that holds a transaction's content. rowHeight() adds the spacing or the card's bottom
// inset under it, and paint() keeps the highlight off that addition.
constexpr int kTxHeight = 50;
constexpr int kTxSpacing = 4;
constexpr int kCardBottomInset = 12;
constexpr int kRowInset = 12;
constexpr int kRowPadding = 8;
// Fixed slots laid from the right edge, so buttons, amounts and dates stay in columns whatever
// their text.
constexpr int kButtonWidth = 84;
constexpr int kAmountWidth = 100;
constexpr int kDateWidth = 74;
constexpr int kRowSpacing = 14;
constexpr qreal kCardRadius = 18;

QColor green(qreal opacity = 1.0)
{
    return theme::named(NamedColor::Green, opacity);
}

QColor red(qreal opacity = 1.0)
{
    return theme::named(NamedColor::Red, opacity);
}

// The card's glass piece behind a row: the rounded card is drawn as if it went on
// past the row's open edges, then cut to the row.
void drawCardPiece(QPainter& painter, const QRect& piece, bool openTop, bool openBottom)
{
    // An open side is pushed out by 36 (twice the radius of 18), so its rounded corners and its
    // border fall outside the clip. Rows stacked on each other then read as one card, with corners
    // only at its two ends.
    QRectF card(piece);
    if (openTop)
        card.setTop(card.top() - 2 * kCardRadius);
    if (openBottom)
        card.setBottom(card.bottom() + 2 * kCardRadius);
    painter.save();
    painter.setClipRect(piece);
    painter.setRenderHint(QPainter::Antialiasing);
    // Half a unit inside the edge, so that the whole width of the border's pen fits in the piece
    // instead of being half cut by the clip.
    const QPainterPath path = continuousRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), kCardRadius);
    painter.fillPath(path, ultraThinMaterial());
    painter.setPen(QPen(theme::white(0.7), 1));
    painter.drawPath(path);
    painter.restore();
}

// Gathers in one text what paint() spreads over the row, since painted text has no widget of its
// own for a screen reader. The fold state is spoken for headers; a transaction without a date
// leaves an empty place between its commas.
QString accessibleRowText(const PendingListModel& model, const PendingListModel::Row& row)
{
    const auto& month = model.months()[row.month];
    if (row.kind == PendingListModel::Kind::header)
        return treasury::titleCased(qstr(month.group->labelText())) + QStringLiteral(", ")
            + treasury::countLabel(month.pending.size()) + QStringLiteral(", ") + treasury::netText(month.group->net)
            + QStringLiteral(", ") + treasury::endBalanceText(month.group->endBalance)
            + (row.expanded ? QStringLiteral(", ouvert") : QStringLiteral(", fermé"));
    const auto& tx = *row.tx;
    return treasury::transactionDescription(tx) + QStringLiteral(", ") + qstr(tx.transactionDate.value_or(""))
        + QStringLiteral(", ") + qstr(tx.amountLabel());
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model
// ---------------------------------------------------------------------------------------------

PendingListModel::PendingListModel(TreasuryViewModel& vm, QObject* parent)
    : QAbstractListModel(parent)
    , m_vm(&vm)
{
    // Rebuilt at once when the list moves: rows point into the view model's groups.
    connect(&vm, &TreasuryViewModel::changed, this, &PendingListModel::sync);
    // The first fill. m_revision starts at the largest 64-bit value, which a revision counting up
    // from a small number does not equal, so this call builds the rows.
    sync();
}

// A flat list: a valid parent is itself a row, and rows have no children.
int PendingListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

// The one source of row heights. A folded first card takes 66, an unfolded later one 14 + 66 + 13
// = 93; a transaction takes 50 + 4 = 54, or 50 + 12 = 62 when it closes the card. What paint()
// draws must fit these sums.
int PendingListModel::rowHeight(const Row& row)
{
    if (row.kind == Kind::header)
        return (row.firstCard ? 0 : kCardGap) + kHeaderHeight + (row.expanded ? kDividerBlock : 0);
    return kTxHeight + (row.lastInCard ? kCardBottomInset : kTxSpacing);
}

QVariant PendingListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_rows.size()))
        return {};
    const Row& row = m_rows[std::size_t(index.row())];
    const auto& month = m_months[row.month];
    switch (role) {
    case Qt::DisplayRole:
        return row.kind == Kind::header ? treasury::titleCased(qstr(month.group->labelText()))
                                        : treasury::transactionDescription(*row.tx);
    case Qt::AccessibleTextRole:
        return accessibleRowText(*this, row);
    case Qt::ToolTipRole: {
        // Tooltips tell of an anomaly, so headers have none, nor has a transaction missing from
        // the anomaly map.
        if (row.kind != Kind::transaction || !m_vm)
            return {};
        const auto& anomalies = m_vm->anomaliesByTransactionId();
        const auto it = anomalies.find(row.tx->bridgeTransactionId);
        if (it == anomalies.end())
            return {};
        return plainToolTip(it->second.message ? qstr(*it->second.message) : QStringLiteral("Anomalie détectée"));
    }
    // Gives a row an identity that does not depend on its position, which shifts whenever a month
    // above is folded. The prefix marks a month's identity as distinct from a transaction's id.
    case RowRecordIdRole:
        return row.kind == Kind::header ? rowRecordId(QStringLiteral("month:") + qstr(month.group->identity()))
                                        : rowRecordId(row.tx->bridgeTransactionId);
    case KindRole:
        return int(row.kind);
    case MonthIdRole:
        return qstr(month.group->identity());
    default:
        return {};
    }
}

// Cheap to call often: both the changed signal and the tab's refresh() come here, and the first to
// see a new revision does the rebuild while the other returns false. Anything the rows are built
// from, folded months included, shows up only once that revision moves.
bool PendingListModel::sync()
{
    if (!m_vm || m_vm->transactionsRevision() == m_revision)
        return false;
    rebuild();
    return true;
}

void PendingListModel::rebuild()
{
    // The views must not read rows while their pointers are being replaced, so the whole rebuild
    // sits between the two reset calls. The height has to be final before endResetModel(), because
    // the tab reads it in its modelReset handler.
    beginResetModel();
    m_revision = m_vm->transactionsRevision();
    m_months = treasury::pendingMonths(m_vm->monthGroups(), m_vm->classifiedBridgeIds());
    m_rows.clear();
    m_contentHeight = 0;
    const auto& expanded = m_vm->expandedMonths();
    // With two months, the first unfolded with three transactions and the second folded, this
    // gives five rows: header, three transactions, header. Their height is 79 + 54 + 54 + 62 + 80
    // = 329.
    for (std::size_t m = 0; m < m_months.size(); ++m) {
        Row header;
        header.kind = Kind::header;
        header.month = m;
        header.firstCard = m == 0;
        // Copied into the row, so the height, the chevron and the spoken text agree until the next
        // rebuild.
        header.expanded = expanded.contains(m_months[m].group->identity());
        m_rows.push_back(header);
        m_contentHeight += rowHeight(header);
        if (!header.expanded)
            continue;
        const auto& pending = m_months[m].pending;
        for (std::size_t i = 0; i < pending.size(); ++i) {
            Row row;
            row.kind = Kind::transaction;
            row.month = m;
            row.tx = pending[i];
            // Marks the row that closes the card: it gets the larger bottom inset and the rounded
            // bottom corners.
            row.lastInCard = i + 1 == pending.size();
            m_rows.push_back(row);
            m_contentHeight += rowHeight(row);
        }
    }
    endResetModel();
}

// ---------------------------------------------------------------------------------------------
// Delegate
// ---------------------------------------------------------------------------------------------

PendingRowDelegate::PendingRowDelegate(PendingListModel& model, QObject* parent)
    : GlassRowDelegate(kTxHeight, kCardRadius, 0, parent)
    , m_model(model)
{
}

// Tells the base delegate where a row reacts to a click. For a header that is the full rectangle,
// including the gap above a later card.
std::vector<RowButton> PendingRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    if (m_model.rowAt(index.row()).kind == PendingListModel::Kind::header)
        return {{QStringLiteral("toggle"), rect, QString()}};
    // Offered whatever the transaction's state, even where paint() shows "Classée" or the spinner;
    // activateRow() ignores those clicks.
    return {{QStringLiteral("classify"), classifyButtonRect(rect), QString()}};
}

// The named actions of a row, worded with the month or the transaction so that they make sense
// away from the row.
std::vector<RowAction> PendingRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const auto& row = m_model.rowAt(index.row());
    if (row.kind == PendingListModel::Kind::header) {
        const QString month = treasury::titleCased(qstr(m_model.months()[row.month].group->labelText()));
        return {{QStringLiteral("toggle"), (row.expanded ? QStringLiteral("Replier le mois ") : QStringLiteral("Déplier le mois "))
                                               + month}};
    }
    const TreasuryViewModel& vm = m_model.viewModel();
    const std::int64_t id = row.tx->bridgeTransactionId;
    // No action for a transaction already classified or under way, the same test as in
    // activateRow().
    if (vm.classifiedBridgeIds().contains(id) || vm.classifyingIds().contains(id))
        return {};
    return {{QStringLiteral("classify"), QStringLiteral("Classer l'opération ") + treasury::transactionDescription(*row.tx)
                                             + QStringLiteral(" du ") + qstr(row.tx->transactionDate.value_or(""))}};
}

QSize PendingRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return GlassRowDelegate::sizeHint(option, index);
    // The height must come from rowHeight(), as the model's total does, or the fixed-height list
    // would cut its last rows or leave a blank. The width is only a nominal value.
    return {200, PendingListModel::rowHeight(m_model.rowAt(index.row()))};
}

// Shared by paint() and buttons(), so the drawn button and its click area cannot drift apart. The
// + 1 is there because QRect::right() is the last column inside: a row of 600 from 0 has right()
// 599, so the button covers 496 to 579. Its height comes from kTxHeight, 50 - 16 = 34, not from
// the row, which is taller by its spacing.
QRect PendingRowDelegate::classifyButtonRect(const QRect& rowRect)
{
    const int right = rowRect.right() - kRowInset - kRowPadding;
    return QRect(right - kButtonWidth + 1, rowRect.top() + kRowPadding, kButtonWidth, kTxHeight - 2 * kRowPadding);
}

// Draws the card's slice first, then the content over it. The index must be a current row of the
// model: unlike buttons() and sizeHint(), it is not checked here.
void PendingRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const auto& row = m_model.rowAt(index.row());
    const auto& month = m_model.months()[row.month];
    const TreasuryViewModel& vm = m_model.viewModel();
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);

    if (row.kind == PendingListModel::Kind::header) {
        QRect piece = option.rect;
        // The gap stays unpainted: moving the top down leaves the bottom where it was.
        piece.setTop(piece.top() + (row.firstCard ? 0 : kCardGap));
        // A header always has the card's top corners; its bottom is open only when transactions
        // follow.
        drawCardPiece(p, piece, false, row.expanded);
        const QRect head(piece.left(), piece.top(), piece.width(), kHeaderHeight);
        const QRect content = head.adjusted(18, 18, -18, -18);
        const QRectF circle(content.left(), content.center().y() - 15 + 0.5, 30, 30);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::black(0.05));
        p.drawEllipse(circle);
        drawSymbol(p, circle, row.expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                   theme::black(0.45), 11);
        const QString net = treasury::netText(month.group->net);
        const QFont bold = theme::font(TextStyle::Callout, QFont::Bold);
        const QFont caption = theme::font(TextStyle::Caption);
        // The right column is as wide as the longer of its two lines, and the left column gets
        // what remains, so long amounts narrow the month's name rather than overlap it.
        const int netWidth = std::max(QFontMetrics(bold).horizontalAdvance(net),
                                      QFontMetrics(caption).horizontalAdvance(treasury::endBalanceText(month.group->endBalance)));
        const QRect right(content.right() - netWidth + 1, content.top(), netWidth, content.height());
        const int textLeft = int(circle.right()) + 14;
        const QRect left(textLeft, content.top(), right.left() - 14 - textLeft, content.height());
        const int half = content.height() / 2;
        drawRowText(p, QRect(left.left(), left.top() - 2, left.width(), half), treasury::titleCased(qstr(month.group->labelText())),
                    bold, theme::black(0.85));
        drawRowText(p, QRect(left.left(), left.top() + half + 1, left.width(), half), treasury::countLabel(month.pending.size()),
                    caption, theme::black(0.45));
        drawRowText(p, QRect(right.left(), right.top() - 2, right.width(), half), net, bold,
                    month.group->net >= 0 ? green() : red(), Qt::AlignRight | Qt::AlignVCenter);
        drawRowText(p, QRect(right.left(), right.top() + half + 1, right.width(), half),
                    treasury::endBalanceText(month.group->endBalance), caption, theme::black(0.45),
                    Qt::AlignRight | Qt::AlignVCenter);
        // The divider runs just under the header's 66, in the 13 that rowHeight() adds for an
        // unfolded month.
        if (row.expanded) {
            p.setPen(QPen(theme::black(0.08), 1));
            p.drawLine(QPointF(piece.left() + 18, head.bottom() + 0.5), QPointF(piece.right() - 18, head.bottom() + 0.5));
        }
        // The focus ring follows the header's band alone, without the gap above or the divider's
        // space below.
        if (focused) {
            p.setPen(QPen(theme::accent(0.6), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(QRectF(head).adjusted(3, 3, -3, -3), 14, 14);
        }
        p.restore();
        return;
    }

    // A transaction never starts a card, so its top is always open; only the last one closes the
    // bottom.
    drawCardPiece(p, option.rect, true, !row.lastInCard);
    const auto& tx = *row.tx;
    // Zero counts as incoming, like the header's net, which is green from zero up.
    const bool incoming = tx.amount >= 0;
    const QRect rowRect(option.rect.left() + kRowInset, option.rect.top(), option.rect.width() - 2 * kRowInset, kTxHeight);
    const QRect content = rowRect.adjusted(kRowPadding, kRowPadding, -kRowPadding, -kRowPadding);
    // One highlight for two states: focus has the stronger tint and wins when the pointer is over
    // the row too.
    if (focused || option.state.testFlag(QStyle::State_MouseOver)) {
        p.setPen(Qt::NoPen);
        p.setBrush(focused ? theme::accent(0.10) : theme::black(0.03));
        p.drawRoundedRect(QRectF(rowRect), 10, 10);
    }
    const QRectF circle(content.left(), content.center().y() - 17 + 0.5, 34, 34);
    p.setPen(Qt::NoPen);
    p.setBrush(incoming ? green(0.08) : theme::black(0.08));
    p.drawEllipse(circle);
    drawSymbol(p, circle, incoming ? QStringLiteral("arrow.down.left") : QStringLiteral("arrow.up.right"),
               incoming ? green() : theme::black(0.55), 11);

    // Laid from right to left, and the description takes the rest. In a row of 600 from 0, the
    // button starts at 496, the amount at 382 and the date at 294; the text runs from 68 for 212.
    // In a narrow list it shrinks to zero rather than going negative.
    const QRect button = classifyButtonRect(option.rect);
    const QRect amount(button.left() - kRowSpacing - kAmountWidth, content.top(), kAmountWidth, content.height());
    const QRect date(amount.left() - kRowSpacing - kDateWidth, content.top(), kDateWidth, content.height());
    const int textLeft = int(circle.right()) + kRowSpacing;
    const QRect text(textLeft, content.top(), std::max(0, date.left() - kRowSpacing - textLeft), content.height());

    const QFont callout = theme::font(TextStyle::Callout);
    const QFont caption2 = theme::font(TextStyle::Caption2);
    const bool hasCategory = tx.categoryName.has_value();
    // With a category, the 34 of height splits into 19 for the description and 15 for the
    // category; without one, the description is centred in the whole height.
    const QRect firstLine = hasCategory ? QRect(text.left(), text.top(), text.width(), text.height() / 2 + 2) : text;
    const auto& anomalies = vm.anomaliesByTransactionId();
    const auto anomaly = anomalies.find(tx.bridgeTransactionId);
    // The badge's width and the space before it, taken from the description's room in advance. The
    // badge then sits right after a short description and is still visible after a long one.
    const int badge = anomaly != anomalies.end() ? 12 + 6 : 0;
    const QString description = treasury::transactionDescription(tx);
    const QFontMetrics calloutMetrics(callout);
    const int descriptionWidth = std::min(calloutMetrics.horizontalAdvance(description), std::max(0, firstLine.width() - badge));
    drawRowText(p, QRect(firstLine.left(), firstLine.top(), descriptionWidth, firstLine.height()), description, callout,
                theme::black(0.82));
    if (anomaly != anomalies.end()) {
        // An anomaly of any other type, or with none, takes the triangle.
        const bool duplicate = anomaly->second.type == std::optional<std::string>("duplicate");
        drawSymbol(p, QRectF(firstLine.left() + descriptionWidth + 6, firstLine.center().y() - 6, 12, 12),
                   duplicate ? QStringLiteral("doc.on.doc.fill") : QStringLiteral("exclamationmark.triangle.fill"),
                   theme::named(NamedColor::Orange), 11);
    }
    if (hasCategory)
        drawRowText(p, QRect(text.left(), firstLine.bottom() + 1, text.width(), text.height() - firstLine.height()),
                    qstr(*tx.categoryName), caption2, theme::black(0.42));
    drawRowText(p, date, qstr(tx.transactionDate.value_or("")), theme::font(TextStyle::Caption), theme::black(0.40),
                Qt::AlignRight | Qt::AlignVCenter);
    drawRowText(p, amount, qstr(tx.amountLabel()), theme::font(TextStyle::Callout, QFont::Bold),
                incoming ? green() : theme::black(0.85), Qt::AlignRight | Qt::AlignVCenter);

    // The classify button's three forms.
    const QFont buttonFont = theme::font(TextStyle::Caption, QFont::Bold);
    const QFontMetrics buttonMetrics(buttonFont);
    // Tested before the running state, so an id found in both sets shows as done. The three forms
    // have different widths but share their right edge; clicks are taken over the full slot in
    // each case.
    if (vm.classifiedBridgeIds().contains(tx.bridgeTransactionId)) {
        const QString label = QStringLiteral("Classée");
        const int w = 12 + 4 + buttonMetrics.horizontalAdvance(label);
        const QRect box(button.right() - w + 1, button.top(), w, button.height());
        drawSymbol(p, QRectF(box.left(), box.center().y() - 6, 12, 12), QStringLiteral("checkmark.circle.fill"), green(), 12);
        drawRowText(p, box.adjusted(16, 0, 0, 0), label, buttonFont, green());
    } else if (vm.classifyingIds().contains(tx.bridgeTransactionId)) {
        // The step comes from the tab's timer through setSpinnerStep(), so the spinners in the
        // list turn together.
        const int side = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
        ActivityIndicator::paintSpokes(p, QRectF(button.right() - side + 1, button.center().y() - side / 2.0, side, side),
                                       m_spinnerStep, theme::black(0.6));
    } else {
        const QString label = QStringLiteral("Classer");
        // The symbol's 12, a gap of 4, the label, and 8 of padding on both sides. The label
        // therefore starts at 8 + 12 + 4 = 24.
        const int w = 12 + 4 + buttonMetrics.horizontalAdvance(label) + 16;
        const QRect box(button.right() - w + 1, button.top() + 4, w, button.height() - 8);
        drawCapsule(p, QRectF(box), theme::accent(0.10));
        drawSymbol(p, QRectF(box.left() + 8, box.center().y() - 6, 12, 12), QStringLiteral("sparkles"), theme::accent(), 12);
        drawRowText(p, box.adjusted(24, 0, -8, 0), label, buttonFont, theme::accent());
    }
    p.restore();
}

// ---------------------------------------------------------------------------------------------
// Tab
// ---------------------------------------------------------------------------------------------

ToClassifyTab::ToClassifyTab(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_progress = makeActivityRow(QMargins(0, 40, 0, 40));
    layout->addWidget(m_progress);

    m_empty = new QWidget;
    auto* empty = new QVBoxLayout(m_empty);
    empty->setContentsMargins(0, 40, 0, 40);
    empty->setSpacing(10);
    empty->addWidget(theme::makeSymbolLabel(QStringLiteral("checkmark.circle"), green(0.5), 30), 0, Qt::AlignHCenter);
    // The sparkles are drawn as the other symbols are: no font of the system may have them.
    auto* emptyLine = new QHBoxLayout;
    emptyLine->setSpacing(4);
    const QFont emptyFont = theme::font(TextStyle::Body);
    auto* emptyText = theme::makeLabel(QStringLiteral("Tout est classé pour cette période"), emptyFont, theme::black(0.5));
    emptyLine->addWidget(emptyText);
    // Sized to the font's ascent, so the symbol stands as tall as the text beside it.
    emptyLine->addWidget(theme::makeSymbolLabel(QStringLiteral("sparkles"), theme::black(0.5), QFontMetrics(emptyFont).ascent()));
    empty->addLayout(emptyLine);
    empty->setAlignment(emptyLine, Qt::AlignHCenter);
    layout->addWidget(m_empty);

    // The model comes first: the delegate keeps a reference to it and reads its rows at every
    // paint.
    m_model = new PendingListModel(vm, this);
    m_delegate = new PendingRowDelegate(*m_model);
    m_list = new GlassRowList(m_delegate);
    m_list->setAccessibleName(QStringLiteral("Opérations à classer"));
    m_list->setModel(m_model);
    // Row heights differ by kind and position, so Qt must not apply the first row's height to the
    // others.
    m_list->setUniformItemSizes(false);
    m_list->setAutoFillBackground(false);
    layout->addWidget(m_list);

    // The action's id is not needed: activateRow() tells "toggle" from "classify" by the row's
    // kind.
    connect(m_delegate, &GlassRowDelegate::buttonClicked, this,
            [this](const QModelIndex& index, const QString&, const QPoint&) { activateRow(index.row()); });
    // The list is as tall as its rows and must follow each rebuild. At least 1, as an empty model
    // has a height of 0.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_list->setFixedHeight(std::max(1, m_model->contentHeight())); });

    m_spinner.setInterval(ActivityIndicator::kStepMs);
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % ActivityIndicator::kSteps;
        m_delegate->setSpinnerStep(m_spinnerStep);
        m_list->viewport()->update();
    });
    // The model was filled in its own constructor, before the modelReset connection above existed,
    // so the first height is set by hand.
    m_list->setFixedHeight(std::max(1, m_model->contentHeight()));
    refresh();
}

// The single entry for a click or a key. The row is checked against the current model, since a
// rebuild may have shortened the list.
void ToClassifyTab::activateRow(int row)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    const auto& r = m_model->rowAt(row);
    if (r.kind == PendingListModel::Kind::header) {
        // Toggling can make the view model report a change, and the rebuild that follows replaces
        // the rows; r must not be read after this call.
        m_vm->toggleMonth(m_model->months()[r.month].group->identity());
        return;
    }
    const std::int64_t id = r.tx->bridgeTransactionId;
    // Keeps a second click from starting the same classification again.
    if (m_vm->classifiedBridgeIds().contains(id) || m_vm->classifyingIds().contains(id))
        return;
    m_vm->startClassify(*r.tx);
}

// isHidden() reads the widget's own flag, whereas isVisible() would also be false whenever a
// parent is off screen.
bool ToClassifyTab::showsProgress() const
{
    return !m_progress->isHidden();
}

bool ToClassifyTab::showsEmptyState() const
{
    return !m_empty->isHidden();
}

// Safe to repeat: it sets each part from the view model's present state. The model is synced first
// because the empty state is judged from its months.
void ToClassifyTab::refresh()
{
    if (!m_vm)
        return;
    m_model->sync();
    const bool loading = m_vm->isLoadingTransactions();
    // No months while loading does not mean everything is classified, so the message waits for the
    // load to end. One of progress, message and list shows at a time.
    const bool empty = !loading && m_model->months().empty();
    m_progress->setVisible(loading);
    m_empty->setVisible(empty);
    m_list->setVisible(!loading && !empty);
    const bool spinning = !m_vm->classifyingIds().empty();
    // Started only when idle: start() on a running timer restarts its interval, and frequent
    // refreshes would hold the spinner still.
    if (spinning && !m_spinner.isActive())
        m_spinner.start();
    else if (!spinning)
        m_spinner.stop();
    // paint() reads the classified and running ids and the anomalies straight from the view model,
    // so the buttons can change without a model reset.
    m_list->viewport()->update();
}

} // namespace vermix
