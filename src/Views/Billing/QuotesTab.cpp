#include "Views/Billing/QuotesTab.hpp"

#include "Views/Support/RowClicks.hpp"

#include "Models/NumberText.hpp"
#include "Views/Billing/BillingViewSupport.hpp"
#include "Views/Billing/ListTabParts.hpp"
#include "Views/Billing/EmptyStateView.hpp"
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
    const int texts = QFontMetrics(titleFont()).height() + 2 + QFontMetrics(captionFont()).height();
    return std::max(texts, int(badgeSize(QStringLiteral("Ag"), 10, 4).height()));
}
int line2Height() { return QFontMetrics(captionBold()).height(); }
int line3Height() { return std::max(QFontMetrics(actionFont()).height() + 4, kTrashSide + 6); }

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
    case Qt::DisplayRole:
        return headline(q);
    case Qt::AccessibleTextRole:
        return headline(q) + QStringLiteral(", ") + qstr(q.statusLabel()) + QStringLiteral(", ") + amountTtc(q.amountTtc)
            + QStringLiteral(". Touche Menu pour les actions.");
    default:
        return {};
    }
}

// ---- Delegate ---------------------------------------------------------------------------------------------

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
            continue;
        }
        const int w = actionWidth(actionLabel(action));
        out.emplace_back(action, QRect(x, top, w, height));
        x += w + kActionGap - 8;
    }
    return out;
}

QSize QuoteRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int height = 2 * kRowMargin + 2 * kPad + line1Height() + kLineGap + line2Height() + kLineGap + line3Height();
    return QSize(option.rect.width() > 0 ? option.rect.width() : 600, height);
}

void QuoteRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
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
    const int textRoom = inner.width() - int(badgeBox.width()) - 12;
    painter->setFont(titleFont());
    painter->setPen(theme::black(0.9));
    const QFontMetrics titleMetrics(titleFont());
    painter->drawText(QRect(inner.left(), inner.top(), textRoom, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fitText(titleMetrics, headline(quote), textRoom));
    painter->setFont(captionFont());
    painter->setPen(theme::black(0.5));
    const QFontMetrics captionMetrics(captionFont());
    painter->drawText(QRect(inner.left(), inner.top() + titleMetrics.height() + 2, textRoom, captionMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, fitText(captionMetrics, qstr(quote.title.value_or("")), textRoom));
    const QColor colour = quoteStatusColour(quote.status);
    paintBadge(*painter, QPointF(inner.right() + 1 - badgeBox.width(), inner.top() + (line1Height() - badgeBox.height()) / 2),
               badge, colour, 0.15, 10, 4);

    // Line 2: dates and amount.
    const int y2 = inner.top() + line1Height() + kLineGap;
    const QString amount = amountTtc(quote.amountTtc);
    const QFontMetrics boldMetrics(captionBold());
    const int amountWidth = boldMetrics.horizontalAdvance(amount);
    painter->setFont(captionFont());
    painter->setPen(theme::black(0.6));
    painter->drawText(QRect(inner.left(), y2, inner.width() - amountWidth - 12, line2Height()), Qt::AlignLeft | Qt::AlignVCenter,
                      fitText(captionMetrics, datesText(quote), inner.width() - amountWidth - 12));
    painter->setFont(captionBold());
    painter->drawText(QRect(inner.right() + 1 - amountWidth, y2, amountWidth, line2Height()), Qt::AlignRight | Qt::AlignVCenter,
                      amount);

    // Line 3: actions.
    for (const auto& [action, rect] : actionRects(option.rect, quote)) {
        if (action == QuoteAction::remove) {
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

bool QuoteRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                   const QModelIndex& index)
{
    auto* quotes = qobject_cast<QuoteListModel*>(model);
    if (!quotes || event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const std::optional<QPoint> at = leftButtonReleaseAt(event);
    if (!at)
        return false;
    for (const auto& [action, rect] : actionRects(option.rect, quotes->quote(index.row()))) {
        if (rect.contains(*at)) {
            emit actionTriggered(index.row(), action);
            return true;
        }
    }
    return false;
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
    m_list = new QListView;
    m_list->setModel(m_model);
    auto* delegate = new QuoteRowDelegate(m_list);
    m_list->setItemDelegate(delegate);
    setUpRowList(*m_list, QStringLiteral("Liste des devis"));
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setMouseTracking(true);
    column->addWidget(m_list, 1);

    connect(m_new, &QPushButton::clicked, this, [this] {
        if (!m_vm)
            return;
        m_vm->resetForm();
        m_vm->setActiveSheet(BillingSheetKind::quoteForm());
    });
    connect(delegate, &QuoteRowDelegate::actionTriggered, this, &QuotesTab::trigger);
    connect(m_list, &QListView::customContextMenuRequested, this, &QuotesTab::showRowMenu);
    refresh();
}

void QuotesTab::refresh()
{
    if (!m_vm)
        return;
    m_count->setText(qstr(numtext::integer(std::int64_t(m_vm->quotes().size()))) + QStringLiteral(" devis"));
    m_empty->setVisible(m_vm->quotes().empty());
    m_list->setVisible(!m_vm->quotes().empty());
    if (m_shownRevision != m_vm->quotesRevision()) {
        m_shownRevision = m_vm->quotesRevision();
        m_model->setRecords(m_vm->quotes());
    }
}

void QuotesTab::trigger(int row, QuoteAction action)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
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

QRect QuotesTab::actionRect(int row, QuoteAction action) const
{
    const QRect rowRect = m_list->visualRect(m_model->index(row));
    for (const auto& [a, rect] : QuoteRowDelegate::actionRects(rowRect, m_model->quote(row)))
        if (a == action)
            return rect;
    return {};
}

void QuotesTab::showRowMenu(const QPoint& viewportPos)
{
    // The keyboard's way to the row actions: the menu key on the current row.
    QModelIndex index = m_list->indexAt(viewportPos);
    if (!index.isValid())
        index = m_list->currentIndex();
    if (!index.isValid())
        return;
    const int row = index.row();
    QMenu menu(this);
    for (const QuoteAction action : QuoteRowDelegate::actionsFor(m_model->quote(row))) {
        QAction* item = menu.addAction(QuoteRowDelegate::actionLabel(action));
        connect(item, &QAction::triggered, this, [this, row, action] { trigger(row, action); });
    }
    menu.exec(m_list->viewport()->mapToGlobal(viewportPos));
}

} // namespace vermix
