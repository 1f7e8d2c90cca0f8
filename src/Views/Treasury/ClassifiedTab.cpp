/*
 * Shows booked bank operations as a painted list in which each row can be ticked as reconciled or
 * sent back for reassignment. The view model holds the entries, the marks still pending and the
 * ids being reassigned; the list model exposes the entries as rows, and the delegate reads the
 * rest while painting. Clicks come back from the delegate as action ids, Space comes through an
 * event filter, and both end in toggleRow() or modifyRow(), which call the view model. refresh()
 * then picks the progress, empty or list block and runs the one timer that turns the row spinners.
 */
#include "Views/Treasury/ClassifiedTab.hpp"

#include "Views/Support/RowClicks.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/BookedEntriesViewModel.hpp"
#include "ViewModels/Treasury/BookedEntryRows.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

constexpr int kPadding = 8;
constexpr int kSpacing = 14;
constexpr int kMarkSide = 22;
constexpr int kCircle = 34;
constexpr int kDateWidth = 74;
constexpr int kAmountWidth = 100;
constexpr int kModifyWidth = 90;
// 34 + 2 × 8 = 50 px is the painted part of a row. Whatever the row height has beyond that stays
// blank below it and acts as the gap to the next row.
constexpr int kContentHeight = kCircle + 2 * kPadding;

QColor green(qreal opacity = 1.0)
{
    return theme::named(NamedColor::Green, opacity);
}

// Works from the top of the row and ignores its real height, so the gap stays at the bottom. A 600
// px wide row at (0, 0) gives x 8 to 591 and y 8 to 41, a box 584 × 34.
QRect contentRect(const QRect& rowRect)
{
    return QRect(rowRect.left(), rowRect.top(), rowRect.width(), kContentHeight).adjusted(kPadding, kPadding, -kPadding, -kPadding);
}

// A pending mark wins over the stored one, even when it is false, so a running untick shows at
// once. With nothing pending, an entry without a stored value counts as not reconciled.
bool shownMark(const BookedEntriesViewModel& vm, const AccountingEntryDto& entry)
{
    return vm.pendingMark(entry.id).value_or(entry.isReconciled.value_or(false));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Model
// ---------------------------------------------------------------------------------------------

ClassifiedListModel::ClassifiedListModel(BookedEntriesViewModel& vm, QObject* parent)
    : RevisionListModel(parent)
    , m_vm(&vm)
{
    connect(&vm, &BookedEntriesViewModel::changed, this, &ClassifiedListModel::sync);
    sync();
}

// Does no bounds check, so callers test the row against rowCount() first. The reference points
// into the view model's own list and must not be kept across a change of that list.
const AccountingEntryDto& ClassifiedListModel::entryAt(int row) const
{
    return m_vm->entries()[std::size_t(row)];
}

QVariant ClassifiedListModel::data(const QModelIndex& index, int role) const
{
    if (!m_vm || !index.isValid() || index.row() >= rowCount())
        return {};
    const AccountingEntryDto& entry = entryAt(index.row());
    switch (role) {
    case RowRecordIdRole:
        return rowRecordId(entry.id);
    case Qt::DisplayRole:
        return treasury::entryDescription(entry);
    // A missing date leaves an empty part between two commas; the other parts keep their order.
    case Qt::AccessibleTextRole:
        return treasury::entryDescription(entry) + QStringLiteral(", ") + treasury::assignedLabel(entry) + QStringLiteral(", ")
            + qstr(entry.entryDate.value_or("")) + QStringLiteral(", ") + treasury::bankAmountText(treasury::bankAmount(entry))
            + (entry.isReconciled.value_or(false) ? QStringLiteral(", pointée") : QStringLiteral(", non pointée"));
    case Qt::AccessibleDescriptionRole:
        return QStringLiteral("Espace : pointer ou retirer le pointage ; Entrée : modifier l'affectation");
    default:
        return {};
    }
}

// Runs on the view model's changed signal and again from refresh(), so the row count used by the
// bounds checks follows the entries. Without a view model it returns false and leaves the rows as
// they are.
bool ClassifiedListModel::sync()
{
    // Same length (a mark flipped, a list read again): the rows repaint in place.
    return m_vm && syncRows(m_vm->revision(), int(m_vm->entries().size()));
}

// ---------------------------------------------------------------------------------------------
// Delegate
// ---------------------------------------------------------------------------------------------

ClassifiedRowDelegate::ClassifiedRowDelegate(ClassifiedListModel& model, QObject* parent)
    : GlassRowDelegate(kRowHeight, 0, 0, parent)
    , m_model(model)
{
}

QSize ClassifiedRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {400, kRowHeight};
}

// The tick box sits at the left edge, centred on the content and not on the full row. For a row at
// (0, 0) the centre is y 24, so the box starts at 24 - 11 = 13 and covers x 8 to 29.
QRect ClassifiedRowDelegate::markRect(const QRect& rowRect)
{
    const QRect content = contentRect(rowRect);
    return QRect(content.left(), content.center().y() - kMarkSide / 2, kMarkSide, kMarkSide);
}

QRect ClassifiedRowDelegate::modifyRect(const QRect& rowRect)
{
    const QRect content = contentRect(rowRect);
    // QRect::right() is the last pixel inside the rectangle, hence the + 1: with content ending at
    // 591 the box starts at 502 and ends at 591 too.
    return QRect(content.right() - kModifyWidth + 1, content.top(), kModifyWidth, content.height());
}

void ClassifiedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const BookedEntriesViewModel& vm = m_model.viewModel();
    const AccountingEntryDto& entry = m_model.entryAt(index.row());
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The highlight covers only the 50 px content height, so the gap between rows stays clear.
    // Focus takes precedence over hover when a row has both.
    const QRect row(option.rect.left(), option.rect.top(), option.rect.width(), kContentHeight);
    const bool focused = option.state.testFlag(QStyle::State_HasFocus);
    if (focused || option.state.testFlag(QStyle::State_MouseOver)) {
        p.setPen(Qt::NoPen);
        p.setBrush(focused ? theme::accent(0.10) : theme::black(0.03));
        p.drawRoundedRect(QRectF(row), 10, 10);
    }
    const QRect content = contentRect(option.rect);

    // The mark: the state a running flip will leave, dimmed until the server agrees.
    const bool marked = shownMark(vm, entry);
    // Pending changes only the opacity: a tick drops from 1.0 to 0.5, while an empty circle goes
    // from 0.2 to 0.4, which keeps it distinct from an untouched one.
    const bool pending = vm.pendingMark(entry.id).has_value();
    const QRect mark = markRect(option.rect);
    drawSymbol(p, QRectF(mark).adjusted(2, 2, -2, -2), marked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
               marked ? green(pending ? 0.5 : 1.0) : theme::black(pending ? 0.4 : 0.2), 18);

    const double amount = treasury::bankAmount(entry);
    // A zero amount counts as incoming and gets the green arrow and green text.
    const bool incoming = amount >= 0;
    // The left edge follows the tick box: 29 + 1 + 14 = 44 for a row at x 0. The 0.5 makes up for
    // the integer centre of an even height, which is rounded down.
    const QRectF circle(mark.right() + 1 + kSpacing, content.center().y() - kCircle / 2.0 + 0.5, kCircle, kCircle);
    p.setPen(Qt::NoPen);
    p.setBrush(incoming ? green(0.08) : theme::black(0.08));
    p.drawEllipse(circle);
    drawSymbol(p, circle, incoming ? QStringLiteral("arrow.down.left") : QStringLiteral("arrow.up.right"),
               incoming ? green() : theme::black(0.55), 11);

    // The columns are laid out from the right: button, amount, date. The text takes what remains.
    // In a 600 px row they start at 502, 388 and 300, the text starts at 92 and is 300 - 14 - 92 =
    // 194 px wide. At 400 px that sum is -6, so it is clamped to 0.
    const QRect modify = modifyRect(option.rect);
    const QRect amountBox(modify.left() - kSpacing - kAmountWidth, content.top(), kAmountWidth, content.height());
    const QRect dateBox(amountBox.left() - kSpacing - kDateWidth, content.top(), kDateWidth, content.height());
    const int textLeft = int(circle.right()) + kSpacing;
    const QRect text(textLeft, content.top(), std::max(0, dateBox.left() - kSpacing - textLeft), content.height());
    // The 34 px height splits into a 19 px box for the description and a 14 px box for the
    // assignment, with one pixel between. Aligning one to the bottom and the other to the top
    // keeps the two lines close together.
    const int half = text.height() / 2;
    drawRowText(p, QRect(text.left(), text.top(), text.width(), half + 2), treasury::entryDescription(entry),
                theme::font(TextStyle::Callout), theme::black(0.82), Qt::AlignLeft | Qt::AlignBottom);
    drawRowText(p, QRect(text.left(), text.top() + half + 3, text.width(), half - 3), treasury::assignedLabel(entry),
                theme::font(TextStyle::Caption2), theme::accent(), Qt::AlignLeft | Qt::AlignTop);
    drawRowText(p, dateBox, qstr(entry.entryDate.value_or("")), theme::font(TextStyle::Caption), theme::black(0.40),
                Qt::AlignRight | Qt::AlignVCenter);
    drawRowText(p, amountBox, treasury::bankAmountText(amount), theme::font(TextStyle::Callout, QFont::Bold),
                incoming ? green() : theme::black(0.85), Qt::AlignRight | Qt::AlignVCenter);

    // While the entry is being reassigned, the spinner takes the button's place. buttons(),
    // rowActions() and modifyRow() test the same set, so the action is unavailable by each of
    // those routes as well.
    if (vm.reclassifyingIds().contains(entry.id)) {
        const int side = ActivityIndicator::sideFor(ActivityIndicator::Size::Small);
        ActivityIndicator::paintSpokes(p, QRectF(modify.center().x() - side / 2.0, modify.center().y() - side / 2.0, side, side),
                                       m_spinnerStep, theme::black(0.6));
    } else {
        const QFont bold = theme::font(TextStyle::Caption, QFont::Bold);
        const QString label = QStringLiteral("Modifier");
        // Symbol 12, gap 4, measured label, then 6 px of slack so that the bold text is not cut.
        // The result is set against the right edge; the clickable area is still the whole of
        // modifyRect().
        const int w = 12 + 4 + QFontMetrics(bold).horizontalAdvance(label) + 6;
        const QRect box(modify.right() - w + 1, modify.top(), w, modify.height());
        drawSymbol(p, QRectF(box.left(), box.center().y() - 6, 12, 12), QStringLiteral("pencil"), theme::accent(), 12);
        drawRowText(p, box.adjusted(16, 0, 0, 0), label, bold, theme::accent());
    }
    p.restore();
}

std::vector<RowButton> ClassifiedRowDelegate::buttons(const QRect& rect, const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    // The hit area is 4 px larger than the mark on each side, 30 × 30 instead of 22 × 22.
    // helpEvent() uses the same margin, so change both together. The mark stays clickable during a
    // reassignment.
    std::vector<RowButton> out {{QStringLiteral("mark"), markRect(rect).adjusted(-4, -4, 4, 4), QString()}};
    if (!m_model.viewModel().reclassifyingIds().contains(m_model.entryAt(index.row()).id))
        out.push_back({QStringLiteral("modify"), modifyRect(rect), QString()});
    return out;
}

std::vector<RowAction> ClassifiedRowDelegate::rowActions(const QModelIndex& index) const
{
    if (!index.isValid() || index.row() >= m_model.rowCount())
        return {};
    const AccountingEntryDto& entry = m_model.entryAt(index.row());
    const QString operation = QStringLiteral("l'opération ") + treasury::entryDescription(entry) + QStringLiteral(" du ")
        + qstr(entry.entryDate.value_or(""));
    std::vector<RowAction> out;
    if (!m_model.viewModel().reclassifyingIds().contains(entry.id))
        out.push_back({QStringLiteral("modify"), QStringLiteral("Modifier l'affectation de ") + operation});
    // The wording follows the displayed state, pending flip included, so the action offers the
    // opposite of what the row shows.
    out.push_back({QStringLiteral("mark"), shownMark(m_model.viewModel(), entry)
                                               ? QStringLiteral("Retirer le pointage de ") + operation
                                               : QStringLiteral("Pointer ") + operation});
    return out;
}

bool ClassifiedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() == QEvent::ToolTip && index.isValid()) {
        if (markRect(option.rect).adjusted(-4, -4, 4, 4).contains(event->pos())) {
            const bool marked = shownMark(m_model.viewModel(), m_model.entryAt(index.row()));
            QToolTip::showText(event->globalPos(), ClassifiedTab::markToolTip(marked), view);
            return true;
        }
        // Away from the mark, a tooltip left from it is hidden and the event counts as handled, so
        // the base class shows none of its own.
        QToolTip::hideText();
        return true;
    }
    return QStyledItemDelegate::helpEvent(event, view, option, index);
}

// ---------------------------------------------------------------------------------------------
// Tab
// ---------------------------------------------------------------------------------------------

QString ClassifiedTab::summaryText(std::size_t reconciled, std::size_t total)
{
    return QStringLiteral("Rapprochement bancaire : ") + qstr(numtext::integer(std::int64_t(reconciled))) + QLatin1Char('/')
        + qstr(numtext::integer(std::int64_t(total))) + QStringLiteral(" opérations pointées");
}

QString ClassifiedTab::markToolTip(bool reconciled)
{
    return reconciled ? QStringLiteral("Pointée — cliquer pour retirer le pointage")
                      : QStringLiteral("Marquer comme pointée (rapprochement bancaire)");
}

ClassifiedTab::ClassifiedTab(BookedEntriesViewModel& vm, QWidget* parent)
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
    empty->addWidget(theme::makeSymbolLabel(QStringLiteral("tray"), theme::black(0.25), 30), 0, Qt::AlignHCenter);
    empty->addWidget(theme::makeLabel(QStringLiteral("Aucune opération classée pour l'instant."), theme::font(TextStyle::Body),
                                      theme::black(0.5)),
                     0, Qt::AlignHCenter);
    layout->addWidget(m_empty);

    m_listBlock = new QWidget;
    auto* block = new QVBoxLayout(m_listBlock);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(12);
    auto* summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(6);
    summaryRow->addWidget(theme::makeSymbolLabel(QStringLiteral("checkmark.seal"), theme::black(0.55), 12));
    m_summary = theme::makeLabel(QString(), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.55));
    summaryRow->addWidget(m_summary);
    summaryRow->addStretch(1);
    block->addLayout(summaryRow);

    m_model = new ClassifiedListModel(vm, this);
    m_delegate = new ClassifiedRowDelegate(*m_model);
    m_list = new GlassRowList(m_delegate);
    m_list->setAccessibleName(QStringLiteral("Opérations classées"));
    m_list->setModel(m_model);
    m_list->installEventFilter(this);
    auto* card = new QWidget;
    auto* cardLayout = new QVBoxLayout(card);
    // The last row also ends with the blank gap, so the bottom margin is reduced by it and the
    // visible space is 16 px on all sides.
    cardLayout->setContentsMargins(16, 16, 16, 16 - (ClassifiedRowDelegate::kRowHeight - kContentHeight));
    cardLayout->addWidget(m_list);
    block->addWidget(glassPanel(card, 18, 0));
    layout->addWidget(m_listBlock);

    // Any id other than "mark" leads to modifyRow(), so a further button in the delegate needs its
    // own branch here.
    connect(m_delegate, &GlassRowDelegate::buttonClicked, this, [this](const QModelIndex& index, const QString& id, const QPoint&) {
        if (id == QLatin1String("mark"))
            toggleRow(index.row());
        else
            modifyRow(index.row());
    });
    // The list is made as tall as all its rows together, with at least 1 px when there are none.
    // The height is recomputed only on modelReset, so a change in the number of rows has to arrive
    // as a reset.
    const auto fit = [this] { m_list->setFixedHeight(std::max(1, m_model->rowCount() * ClassifiedRowDelegate::kRowHeight)); };
    connect(m_model, &QAbstractItemModel::modelReset, this, fit);
    fit();

    m_spinner.setInterval(ActivityIndicator::kStepMs);
    // One step counter serves all the spinning rows, so they turn in unison. It wraps at kSteps,
    // and the viewport must be repainted because the delegate draws the spokes itself.
    connect(&m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerStep = (m_spinnerStep + 1) % ActivityIndicator::kSteps;
        m_delegate->setSpinnerStep(m_spinnerStep);
        m_list->viewport()->update();
    });
    // Comes last because refresh() uses the widgets, the model and the timer set up above.
    refresh();
}

void ClassifiedTab::toggleRow(int row)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    m_vm->toggleReconciled(m_model->entryAt(row));
}

void ClassifiedTab::modifyRow(int row)
{
    if (!m_vm || row < 0 || row >= m_model->rowCount())
        return;
    // Takes a copy, since a reference into the view model's list would dangle if starting the
    // reassignment replaced that list.
    const AccountingEntryDto entry = m_model->entryAt(row);
    if (m_vm->reclassifyingIds().contains(entry.id))
        return;
    m_vm->startReclassify(entry);
}

bool ClassifiedTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_list && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // Space is consumed here, so the list does not also handle it. Without a current row it
        // passes through, as do the other keys.
        if (key->key() == Qt::Key_Space && m_list->currentIndex().isValid()) {
            toggleRow(m_list->currentIndex().row());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Reads the explicit hidden flag and not isVisible(), so the answer holds even while the tab
// itself is not on screen. showsEmptyState() does the same.
bool ClassifiedTab::showsProgress() const
{
    return !m_progress->isHidden();
}

bool ClassifiedTab::showsEmptyState() const
{
    return !m_empty->isHidden();
}

void ClassifiedTab::refresh()
{
    if (!m_vm)
        return;
    m_model->sync();
    // Exactly one of the three blocks is shown. Loading wins even if entries are already there;
    // after it, zero entries show the empty message and one or more show the list.
    const bool loading = m_vm->isLoading();
    const bool empty = !loading && m_vm->entries().empty();
    m_progress->setVisible(loading);
    m_empty->setVisible(empty);
    m_listBlock->setVisible(!loading && !empty);
    // The count receives the entries alone, not the pending marks that the rows display.
    m_summary->setText(summaryText(treasury::reconciledCount(m_vm->entries()), m_vm->entries().size()));
    const bool spinning = !m_vm->reclassifyingIds().empty();
    // Starting a QTimer that already runs restarts its interval, so frequent refreshes would hold
    // the spinner still without the isActive() test.
    if (spinning && !m_spinner.isActive())
        m_spinner.start();
    else if (!spinning)
        m_spinner.stop();
    // Pending marks and reassignments can change without any change in the number of rows, so the
    // visible rows are repainted each time.
    m_list->viewport()->update();
}

} // namespace vermix
