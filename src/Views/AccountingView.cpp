/*
 * Builds the accounting screen: fiscal years and opening balance on top, then a tab bar that
 * switches between journal entries, trial balance and ledger. AccountingView creates the view
 * model at its first show, puts AccountingContent in the scroll area and starts the first load.
 * From there data flows one way: clicks and edits call the view model, its changed signal
 * schedules one refresh of AccountingContent, and that refresh copies the state into the sections
 * and the selected tab. Rows and cards are costly to rebuild, so their owners keep the last
 * revision shown and rebuild when the view model's number differs. The hand-painted widgets draw
 * through a paint cache, which has to be cleared when something outside its key changes.
 */
#include "Views/AccountingView.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/AppState.hpp"
#include "Views/AccountingLedgerView.hpp"
#include "Views/AccountingViewSupport.hpp"

#include <QFileDialog>
#include <QLineEdit>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace vermix {

using namespace accountingui;

QString accountingAmount(double value)
{
    return qs(numtext::twoDecimals(value));
}

// Goes through fromCents first, so integer cents end up in the same two-decimal format as the
// amounts held as doubles.
QString accountingCents(std::int64_t cents)
{
    return qs(numtext::twoDecimals(fromCents(cents)));
}

// ---------------------------------------------------------------------------------------------
// Holder
// ---------------------------------------------------------------------------------------------

AccountingViewModelBox::AccountingViewModelBox(QObject* parent)
    : QObject(parent)
{
}

AccountingViewModelBox::~AccountingViewModelBox() = default;

// The assignment destroys any previous view model before changed goes out, so a listener has to
// read the new pointer again and must not use one it kept.
void AccountingViewModelBox::setVm(std::unique_ptr<AccountingViewModel> vm)
{
    m_vm = std::move(vm);
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Tab bar
// ---------------------------------------------------------------------------------------------

namespace {

// The tab measures are shared by tabWidth, tabRect and the painting. A click area and its picture
// therefore stay aligned as long as they all use these constants.
constexpr int kTabPadH = 14;
constexpr int kTabPadV = 8;
constexpr int kTabIcon = 12;
constexpr int kTabGap = 6;
constexpr int kTabSpacing = 4;
constexpr int kTrackPad = 4;

QFont tabFont(bool selected)
{
    return theme::systemFont(13, selected ? QFont::DemiBold : QFont::Normal);
}

} // namespace

// The bar has a fixed size policy, so its size comes from sizeHint alone. The pill is placed at
// the end so that the first paint already has a rectangle for the initial selection.
AccountingTabBar::AccountingTabBar(AccountingTab selection, Icons icons, QWidget* parent)
    : QWidget(parent)
    , m_selection(selection)
    , m_icons(std::move(icons))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    // One number from 0 to 1 drives the whole transition: paintEvent reads it as the opacity and
    // scale of the new pill, and as the inverse for the old one.
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pillOpacity = value.toReal();
        update();
    });
    m_pill = tabRect(m_selection);
}

// A tab missing from the icon map still gets a symbol, so adding a tab without an icon leaves no
// hole in the layout.
QString AccountingTabBar::iconFor(AccountingTab tab) const
{
    const auto it = m_icons.find(tab);
    return it == m_icons.end() ? QStringLiteral("circle") : it->second;
}

int AccountingTabBar::tabWidth(AccountingTab tab) const
{
    // Measured in the semibold face so the bar does not shift when the selection moves.
    const int text = QFontMetrics(tabFont(true)).horizontalAdvance(accountingTabTitle(tab));
    // Padding, icon, gap, text, padding: a title 60 wide gives 14 + 12 + 6 + 60 + 14 = 106.
    return kTabPadH + kTabIcon + kTabGap + text + kTabPadH;
}

// Finds a tab by adding up the widths of those before it, starting inside the track's padding. If
// the first tab is 106 wide it starts at x = 4, and the second at 4 + 106 + 4 = 114. A tab absent
// from the list gives an empty rectangle, which contains no point.
QRect AccountingTabBar::tabRect(AccountingTab tab) const
{
    const int height = kTabPadV * 2 + std::max(kTabIcon, QFontMetrics(tabFont(true)).height());
    int x = kTrackPad;
    for (const AccountingTab t : allAccountingTabs()) {
        const int w = tabWidth(t);
        if (t == tab)
            return QRect(x, kTrackPad, w, height);
        x += w + kTabSpacing;
    }
    return {};
}

QSize AccountingTabBar::sizeHint() const
{
    const QRect last = tabRect(allAccountingTabs().back());
    // QRect::right() and bottom() are the last pixel inside the rectangle, hence the + 1. A last
    // tab at x = 224 and 106 wide has right() = 329, so the bar is 329 + 1 + 4 = 334 wide.
    return QSize(last.right() + 1 + kTrackPad, last.bottom() + 1 + kTrackPad);
}

void AccountingTabBar::setSelection(AccountingTab tab)
{
    // AccountingContent::refresh calls this on each pass, so an unchanged tab must leave at once
    // or the fade would start over with each change of the view model.
    if (tab == m_selection)
        return;
    // The old rectangle has to be saved before m_pill is overwritten below, since paintEvent needs
    // both to cross-fade.
    m_previousPill = m_pill;
    m_selection = tab;
    m_pill = tabRect(tab);
    // The cache is keyed on the opacity alone. When the bar is hidden the opacity may go from 1 to
    // 1, and without this the old selection's picture would be painted again.
    m_paintCache.clear();
    // A hidden bar jumps straight to the final state, because nobody would see the fade. Stopping
    // first lets a quick second click restart the fade from 0.
    if (isVisible()) {
        m_animation->stop();
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->start();
    } else {
        m_pillOpacity = 1;
    }
    update();
}

// The gaps between tabs and the padding of the track belong to no tab and give nullopt, so a click
// there does nothing.
std::optional<AccountingTab> AccountingTabBar::tabAt(const QPoint& pos) const
{
    for (const AccountingTab t : allAccountingTabs())
        if (tabRect(t).contains(pos))
            return t;
    return std::nullopt;
}

void AccountingTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // The bar does not select the tab itself. The signal goes to the view model through
    // AccountingContent, and the new selection comes back by setSelection, which keeps the view
    // model the one source of the selected tab.
    if (const auto tab = tabAt(event->position().toPoint()))
        emit tabChosen(*tab);
}

void AccountingTabBar::resizeEvent(QResizeEvent*)
{
    m_pill = tabRect(m_selection);
}

void AccountingTabBar::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    // The pill's fade is the only state the picture does not follow by itself; a new selection
    // clears it.
    m_paintCache.paint(*this, target, m_pillOpacity, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 14), theme::black(0.035));

        // The new pill grows from 0.94 and fades in while the old one shrinks and fades out.
        const qreal t = m_pillOpacity;
        // Scales the pill around its own centre and fades it by the same progress. At 0.5 the
        // scale is 0.94 + 0.03 = 0.97 and the opacity one half. The save and restore pair keeps
        // that opacity away from the titles drawn afterwards.
        const auto drawPill = [&](QRectF pill, qreal progress) {
            if (progress <= 0)
                return;
            const qreal scale = 0.94 + 0.06 * progress;
            pill = QRectF(pill.center().x() - pill.width() * scale / 2, pill.center().y() - pill.height() * scale / 2,
                          pill.width() * scale, pill.height() * scale);
            painter.save();
            painter.setOpacity(progress);
            // Three faint layers, drawn from largest to smallest, stand in for a blur. They reach
            // 4.5, 3 and 1.5 beyond the pill, so they overlap most near its edge and the tint gets
            // stronger there.
            for (int i = 3; i >= 1; --i) {
                // A soft accent shadow, radius 6, 2 points down.
                const QRectF halo = pill.translated(0, 2).adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5);
                painter.fillPath(continuousRoundedRect(halo, 12 + i * 1.5), theme::accent(0.05));
            }
            const QPainterPath shape = continuousRoundedRect(pill, 12);
            painter.fillPath(shape, ultraThinMaterial());
            painter.fillPath(shape, theme::accent(0.12));
            painter.setPen(QPen(theme::white(0.8), 1));
            // The outline is inset by half its width so that a pen of 1 stays inside the filled
            // shape. The radius drops by the same half, from 12 to 11.5, to keep both curves
            // parallel.
            painter.drawPath(continuousRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
            painter.restore();
        };
        // The old pill is drawn first, so the new one lies on top where they overlap. Its
        // rectangle is empty until the first change of selection, and then there is nothing to
        // fade out.
        if (t < 1 && !m_previousPill.isEmpty())
            drawPill(m_previousPill, 1 - t);
        drawPill(m_pill, t);

        for (const AccountingTab tab : allAccountingTabs()) {
            const QRect box = tabRect(tab);
            const bool selected = tab == m_selection;
            const QColor colour = theme::black(selected ? 0.9 : 0.55);
            const QRectF iconBox(box.left() + kTabPadH, box.top(), kTabIcon, box.height());
            drawSymbol(painter, iconBox, iconFor(tab), colour, kTabIcon);
            painter.setFont(tabFont(selected));
            painter.setPen(colour);
            // The width left is that of the semibold title, so a title in the normal face has a
            // little room to spare and starts at the same x in both states.
            const QRect textBox(box.left() + kTabPadH + kTabIcon + kTabGap, box.top(),
                                box.width() - kTabPadH * 2 - kTabIcon - kTabGap, box.height());
            painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, accountingTabTitle(tab));
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Journal entries
// ---------------------------------------------------------------------------------------------

namespace {

// EntryCard::sizeHint and EntryCard::draw both count with these heights. Line heights are fixed
// and not measured from the font, which is why the texts are drawn with TextDontClip.
constexpr int kEntryHeaderHeight = 18;
constexpr int kEntryLineHeight = 14;
constexpr int kEntryLineSpacing = 4;
constexpr int kEntryAmountWidth = 70;
constexpr int kSpacing = 8; // the platform's default spacing

QString amountCell(double value)
{
    // Zero and negative amounts leave the cell blank, so a line shows its amount on one side only:
    // with debit 120 and credit 0, the credit cell is empty.
    return value > 0 ? accountingAmount(value) : QString();
}

} // namespace

EntryCard::EntryCard(AccountingEntryDto entry, QWidget* parent)
    : QWidget(parent)
    , m_entry(std::move(entry))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QString EntryCard::debitCell(const AccountingEntryLineDto& line)
{
    return amountCell(line.debit);
}

QString EntryCard::creditCell(const AccountingEntryLineDto& line)
{
    return amountCell(line.credit);
}

QSize EntryCard::sizeHint() const
{
    // A missing list counts as no lines. That case is handled apart below because lines is
    // unsigned, and lines - 1 would wrap round at zero.
    const std::size_t lines = m_entry.lines ? m_entry.lines->size() : 0;
    // Three lines give 18 + 8 + 3 * 14 + 2 * 4 = 76. draw starts its first line at 26 and moves
    // down by 18, so the third ends at 76 too; a change to one has to be made in the other.
    const int height = lines == 0
        ? kEntryHeaderHeight
        : kEntryHeaderHeight + kSpacing + int(lines) * kEntryLineHeight + int(lines - 1) * kEntryLineSpacing;
    return QSize(600, height);
}

QSize EntryCard::minimumSizeHint() const
{
    // Only the width may shrink. The texts are shortened to fit a narrow card, while a lower
    // height would cut off lines.
    return QSize(240, sizeHint().height());
}

void EntryCard::paintEvent(QPaintEvent*)
{
    // The entry never changes: its text is laid out once per size.
    QPainter painter(this);
    m_paintCache.paint(*this, painter, 0, [this](QPainter& p) { draw(p); });
}

// Fills the header from both ends: number and badge advance x from the left, the date sits at the
// right edge, and the description gets what remains. The lines below use columns counted from the
// right, so amounts align from card to card of the same width.
void EntryCard::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int width = this->width();

    // Header: number, journal badge, description … date.
    int x = 0;
    const QFont numberFont = styleFont(TextStyle::Caption, QFont::Bold);
    const QString number = QStringLiteral("#") + qs(numtext::integer(m_entry.entryNo));
    painter.setFont(numberFont);
    painter.setPen(theme::accent());
    const int numberWidth = QFontMetrics(numberFont).horizontalAdvance(number);
    painter.drawText(QRect(x, 0, numberWidth, kEntryHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, number);
    x += numberWidth + kSpacing;

    if (m_entry.journalCode) {
        const QFont badgeFont = styleFont(TextStyle::Caption2, QFont::Bold);
        const QString code = qs(*m_entry.journalCode);
        const QFontMetrics fm(badgeFont);
        // The 12 and 4 are the capsule's padding, 6 on each side and 2 above and below. The badge
        // is then centred on the header's height, and x moves on only when there is a journal
        // code, so its absence leaves no gap.
        const int w = fm.horizontalAdvance(code) + 12;
        const int h = fm.height() + 4;
        const QRectF badge(x, (kEntryHeaderHeight - h) / 2.0, w, h);
        drawCapsule(painter, badge, theme::accent(0.12));
        painter.setFont(badgeFont);
        painter.setPen(theme::accent());
        painter.drawText(badge, Qt::AlignCenter, code);
        x += w + kSpacing;
    }

    const QFont dateFont = styleFont(TextStyle::Caption);
    const QString date = qs(m_entry.entryDate.value_or(""));
    // The date is measured before the description is drawn because its width limits the
    // description's room.
    const int dateWidth = QFontMetrics(dateFont).horizontalAdvance(date);
    painter.setFont(dateFont);
    painter.setPen(theme::black(0.45));
    painter.drawText(QRect(width - dateWidth, 0, dateWidth, kEntryHeaderHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, date);

    const QFont descriptionFont = styleFont(TextStyle::Callout, QFont::Bold);
    // For a width of 400, a date of 60 and x at 100, the room is 400 - 60 - 8 - 100 = 232. The
    // floor at 0 keeps a very narrow card from passing a negative width to fitText.
    const int room = std::max(0, width - dateWidth - kSpacing - x);
    painter.setFont(descriptionFont);
    painter.setPen(theme::black(0.85));
    painter.drawText(QRect(x, 0, room, kEntryHeaderHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     fitText(QFontMetrics(descriptionFont), qs(m_entry.description.value_or("")), room));

    // Lines: account, label … debit, credit.
    if (!m_entry.lines)
        return;
    int y = kEntryHeaderHeight + kSpacing;
    const QFont accountFont = styleFont(TextStyle::Caption);
    const QFont labelFont = styleFont(TextStyle::Caption2);
    const QFont amountFont = styleFont(TextStyle::Caption, QFont::Bold);
    for (const auto& line : *m_entry.lines) {
        // Two columns of 70 and a gap of 8 are kept at the right. At a width of 600 the debit runs
        // from 452 to 522 and the credit from 530 to 600.
        const int amountsLeft = width - 2 * kEntryAmountWidth - kSpacing;
        painter.setFont(amountFont);
        painter.setPen(theme::black(0.8));
        painter.drawText(QRect(amountsLeft, y, kEntryAmountWidth, kEntryLineHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         debitCell(line));
        painter.drawText(QRect(width - kEntryAmountWidth, y, kEntryAmountWidth, kEntryLineHeight),
                         Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, creditCell(line));

        const int textRoom = std::max(0, amountsLeft - kSpacing);
        const QString account = qs(line.accountDisplay());
        const QString label = qs(line.labelDisplay());
        const QFontMetrics accountMetrics(accountFont);
        // Without a label the account may use the whole room; with one it stops at two thirds. At
        // a width of 600 the room is 444, so the account gets at most 296 and the label keeps at
        // least 444 - 296 - 8 = 140. A short account gives its unused part to the label.
        const int accountWidth = std::min(accountMetrics.horizontalAdvance(account), label.isEmpty() ? textRoom : textRoom * 2 / 3);
        painter.setFont(accountFont);
        painter.setPen(theme::black(0.7));
        painter.drawText(QRect(0, y, accountWidth, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(accountMetrics, account, accountWidth));
        if (!label.isEmpty()) {
            const int labelLeft = accountWidth + kSpacing;
            const int labelRoom = std::max(0, textRoom - labelLeft);
            painter.setFont(labelFont);
            painter.setPen(theme::black(0.45));
            painter.drawText(QRect(labelLeft, y, labelRoom, kEntryLineHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                             fitText(QFontMetrics(labelFont), label, labelRoom));
        }
        y += kEntryLineHeight + kEntryLineSpacing;
    }
}

// Both the empty panel and the list are created once and then shown or hidden. The closing refresh
// puts them in the view model's current state, so the tab is usable without waiting for a change.
EntriesTab::EntriesTab(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* emptyContent = new QWidget;
    auto* emptyLayout = new QVBoxLayout(emptyContent);
    emptyLayout->setContentsMargins(0, 0, 0, 0);
    emptyLayout->setSpacing(10);
    emptyLayout->addWidget(symbolLabel(QStringLiteral("book.closed"), theme::accent(0.5), 32), 0, Qt::AlignHCenter);
    emptyLayout->addWidget(theme::makeLabel(QStringLiteral("Aucune écriture pour l'instant"), styleFont(TextStyle::Body),
                                            theme::black(0.6)),
                           0, Qt::AlignHCenter);
    auto* hint = theme::makeLabel(
        QStringLiteral("Classez des opérations bancaires depuis la Trésorerie pour générer vos premières écritures."),
        styleFont(TextStyle::Caption), theme::black(0.45));
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    emptyLayout->addWidget(hint);
    m_empty = hideableGlassPanel(emptyContent, 16, 32.0);
    layout->addWidget(m_empty);

    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(10);
    layout->addWidget(m_list);
    refresh();
}

bool EntriesTab::showsEmptyState() const
{
    // isHidden reads the widget's own flag. isVisible would also be false when this tab or a
    // parent is not on screen, and would say nothing about the state chosen by refresh.
    return !m_empty->isHidden();
}

// Visibility is set on each call because it also depends on isBusy, which can change without new
// entries. The cards are rebuilt only when the revision has moved.
void EntriesTab::refresh()
{
    if (!m_vm)
        return;
    const bool empty = m_vm->entries().empty();
    // While the view model is busy an empty list may just not be loaded yet, so the message saying
    // there are no entries is held back.
    m_empty->setVisible(empty && !m_vm->isBusy());
    m_list->setVisible(!empty);
    if (m_shownRevision == m_vm->entriesRevision())
        return;
    m_shownRevision = m_vm->entriesRevision();
    // Deleting the panel takes the card inside it along, and Qt removes the panel from the layout.
    // Deleting the card alone would leave an empty panel in the list.
    for (EntryCard* card : m_cards)
        delete card->parentWidget(); // the glass panel around it
    // The pointers are dangling after the loop and must be dropped before new cards are added.
    m_cards.clear();
    for (const auto& entry : m_vm->entries()) {
        auto* card = new EntryCard(entry);
        m_cards.push_back(card);
        m_listLayout->addWidget(glassPanel(card, 14, 14.0));
    }
}

// ---------------------------------------------------------------------------------------------
// Trial balance
// ---------------------------------------------------------------------------------------------

namespace {

// BalanceTable::sizeHint and BalanceTable::draw both use these measures; the rows fit the widget
// only while the two add them up in the same way.
constexpr int kBalanceColumn = 90;
constexpr int kBalancePadH = 14;
constexpr int kBalanceRowPadV = 8;
constexpr int kBalanceRowSpacing = 4;
constexpr int kBalanceSectionSpacing = 12;

int calloutHeight()
{
    return QFontMetrics(styleFont(TextStyle::Callout)).height();
}

int captionHeight()
{
    return QFontMetrics(styleFont(TextStyle::Caption, QFont::Bold)).height();
}

} // namespace

BalanceTable::BalanceTable(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Three steps are needed: the cache does not know the lines and must be cleared, the height
// depends on the number of rows and so the layout is told, and update covers new amounts in a
// table of unchanged size.
void BalanceTable::setLines(std::vector<AccountingBalanceLineDto> lines, double totalDebit, double totalCredit)
{
    m_lines = std::move(lines);
    m_totalDebit = totalDebit;
    m_totalCredit = totalCredit;
    m_paintCache.clear();
    updateGeometry();
    update();
}

QSize BalanceTable::sizeHint() const
{
    const int rowHeight = calloutHeight() + 2 * kBalanceRowPadV;
    const int rows = int(m_lines.size());
    // Header, gap, rows with spacing between them, gap plus 4, total line. With a caption 15 high
    // and a callout 17 high, a row is 33 and three rows give 15 + 12 + 99 + 8 + 12 + 4 + 17 = 167.
    // The max keeps an empty table from subtracting a spacing.
    const int height = captionHeight() + kBalanceSectionSpacing + rows * rowHeight
        + std::max(0, rows - 1) * kBalanceRowSpacing + kBalanceSectionSpacing + 4 + calloutHeight();
    return QSize(400 + 3 * kBalanceColumn, height);
}

QSize BalanceTable::minimumSizeHint() const
{
    return QSize(200 + 3 * kBalanceColumn, sizeHint().height());
}

void BalanceTable::paintEvent(QPaintEvent*)
{
    // Drawn again when the lines change (setLines clears the picture) or the text colour does.
    QPainter painter(this);
    m_paintCache.paint(*this, painter, palette().color(QPalette::WindowText).rgba(), [this](QPainter& p) { draw(p); });
}

// Moves y down through header, rows and total in the same steps as sizeHint. The total line leaves
// the balance column blank.
void BalanceTable::draw(QPainter& painter) const
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const int width = this->width();
    const int inner = width - 2 * kBalancePadH;
    // The account column takes what the three amounts leave. At a width of 700 it gets 672 - 270 -
    // 24 = 378, the amounts start at 400, 498 and 596, and the last ends at 686, which is 14 from
    // the edge. At the minimum width of 470 it still has 148.
    const int accountWidth = inner - 3 * kBalanceColumn - 3 * kSpacing;
    const auto columnX = [&](int column) { // 0 account, 1..3 amounts
        return column == 0 ? kBalancePadH : kBalancePadH + accountWidth + kSpacing + (column - 1) * (kBalanceColumn + kSpacing);
    };

    int y = 0;
    const int headerHeight = captionHeight();
    painter.setFont(styleFont(TextStyle::Caption, QFont::Bold));
    painter.setPen(theme::black(0.5));
    painter.drawText(QRect(columnX(0), y, accountWidth, headerHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                     QStringLiteral("Compte"));
    const QString titles[] = {QStringLiteral("Débit"), QStringLiteral("Crédit"), QStringLiteral("Solde")};
    for (int c = 1; c <= 3; ++c)
        painter.drawText(QRect(columnX(c), y, kBalanceColumn, headerHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         titles[c - 1]);
    y += headerHeight + kBalanceSectionSpacing;

    const int textHeight = calloutHeight();
    const int rowHeight = textHeight + 2 * kBalanceRowPadV;
    const QFont regular = styleFont(TextStyle::Callout);
    const QFont bold = styleFont(TextStyle::Callout, QFont::Bold);
    const QFontMetrics regularMetrics(regular);
    for (const auto& line : m_lines) {
        painter.fillPath(continuousRoundedRect(QRectF(0, y, width, rowHeight), 10), theme::white(0.4));
        const int ty = y + kBalanceRowPadV;
        painter.setFont(regular);
        painter.setPen(theme::black(0.8));
        painter.drawText(QRect(columnX(0), ty, accountWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(regularMetrics, qs(line.accountDisplay()), accountWidth));
        painter.drawText(QRect(columnX(1), ty, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingAmount(line.debitTotal));
        painter.drawText(QRect(columnX(2), ty, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingAmount(line.creditTotal));
        painter.setFont(bold);
        painter.setPen(signColour(line.balance < 0));
        painter.drawText(QRect(columnX(3), ty, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                         accountingAmount(line.balance));
        y += rowHeight + kBalanceRowSpacing;
    }
    // The loop adds a spacing after the last row as well. It is taken back so that the total lands
    // where sizeHint counted it; with no rows there is nothing to take back.
    if (!m_lines.empty())
        y -= kBalanceRowSpacing;
    y += kBalanceSectionSpacing + 4;

    painter.setFont(bold);
    // This is the one colour taken from the palette, and the reason why paintEvent uses it as the
    // cache key.
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(QRect(columnX(0), y, accountWidth, textHeight), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, QStringLiteral("Total"));
    painter.drawText(QRect(columnX(1), y, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     accountingAmount(m_totalDebit));
    painter.drawText(QRect(columnX(2), y, kBalanceColumn, textHeight), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                     accountingAmount(m_totalCredit));
}

BalanceTab::BalanceTab(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    // Progress row, empty text and table share one glass panel, and refresh shows exactly one of
    // them.
    m_progressRow = new QWidget;
    auto* progressLayout = new QHBoxLayout(m_progressRow);
    progressLayout->setContentsMargins(8, 8, 8, 8);
    m_progress = new ActivityIndicator(ActivityIndicator::Size::Regular);
    progressLayout->addWidget(m_progress, 0, Qt::AlignCenter);
    column->addWidget(m_progressRow);

    m_empty = theme::makeLabel(QStringLiteral("Aucune donnée de balance."), styleFont(TextStyle::Caption), theme::black(0.45));
    m_empty->setContentsMargins(8, 8, 8, 8);
    column->addWidget(m_empty, 0, Qt::AlignLeft);

    m_table = new BalanceTable;
    column->addWidget(m_table);
    layout->addWidget(glassPanel(inner, 16, 16.0));
    refresh();
}

bool BalanceTab::showsProgress() const
{
    return !m_progressRow->isHidden();
}

bool BalanceTab::showsEmptyText() const
{
    return !m_empty->isHidden();
}

void BalanceTab::refresh()
{
    if (!m_vm)
        return;
    // Loading wins over the other two states, so a reload hides the old table. Otherwise the empty
    // text or the table is chosen by whether there are lines.
    const bool loading = m_vm->isLoadingBalance();
    const bool empty = m_vm->balanceLines().empty();
    m_progressRow->setVisible(loading);
    m_empty->setVisible(!loading && empty);
    m_table->setVisible(!loading && !empty);
    // The table receives its lines even while it is hidden, so it is up to date when the loading
    // ends and it appears.
    if (m_shownRevision != m_vm->balanceRevision()) {
        m_shownRevision = m_vm->balanceRevision();
        m_table->setLines(m_vm->balanceLines(), m_vm->balanceTotalDebit(), m_vm->balanceTotalCredit());
    }
}

void BalanceTab::appeared()
{
    // Lines already read are kept when the user comes back to the tab. A balance that has none is
    // asked for again at each appearance.
    if (m_vm && m_vm->balanceLines().empty())
        m_vm->loadBalance();
}

void BalanceTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They are not a change of tab and must not start a read.
    if (!event->spontaneous())
        appeared();
}

// ---------------------------------------------------------------------------------------------
// Fiscal years
// ---------------------------------------------------------------------------------------------

FiscalYearsSection::FiscalYearsSection(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    // Builds the header, the creation form and the list of years once. The signals are connected
    // after the fields exist, and the final refresh fills them from the view model.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(theme::makeLabel(QStringLiteral("Exercices comptables"), styleFont(TextStyle::Headline, QFont::Bold),
                                       theme::black(0.85)));
    header->addStretch(1);
    m_newYear = plainButton(QStringLiteral("Nouvel exercice"), styleFont(TextStyle::Caption, QFont::Bold), theme::accent(),
                            QStringLiteral("plus"));
    header->addWidget(m_newYear);
    column->addLayout(header);

    // The creation form.
    auto* form = new QWidget;
    auto* formLayout = new QVBoxLayout(form);
    formLayout->setContentsMargins(0, 0, 0, 0);
    formLayout->setSpacing(10);
    m_name = makePlainLineEdit(QStringLiteral("Nom (optionnel, ex: Exercice 2026)"));
    formLayout->addWidget(glassFieldStyle(m_name, false));
    auto* dates = new QHBoxLayout;
    dates->setSpacing(10);
    // Takes the member pointer by reference, so the same code creates both m_start and m_end with
    // their labels. It is used only inside this constructor, which makes capturing the local
    // layout by reference sound.
    const auto picker = [&](const QString& title, QDateEdit*& edit) {
        dates->addWidget(theme::makeLabel(title, styleFont(TextStyle::Body), theme::black(0.85)));
        edit = new QDateEdit;
        edit->setCalendarPopup(true);
        edit->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        edit->setLocale(QLocale(QLocale::French, QLocale::France));
        dates->addWidget(edit);
    };
    picker(QStringLiteral("Début"), m_start);
    dates->addSpacing(6);
    picker(QStringLiteral("Fin"), m_end);
    dates->addStretch(1);
    formLayout->addLayout(dates);
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_cancel = plainButton(QStringLiteral("Annuler"), styleFont(TextStyle::Body), theme::black(0.6));
    actions->addWidget(m_cancel);
    m_create = new GlassPrimaryButton(QStringLiteral("Créer"));
    actions->addWidget(m_create);
    formLayout->addLayout(actions);
    m_form = hideableGlassPanel(form, 14, 14.0);
    column->addWidget(m_form);

    m_empty = theme::makeLabel(QStringLiteral("Aucun exercice comptable créé."), styleFont(TextStyle::Caption), theme::black(0.45));
    column->addWidget(m_empty);
    m_rows = new QWidget;
    m_rowsLayout = new QVBoxLayout(m_rows);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(6);
    column->addWidget(m_rows);
    outer->addWidget(glassPanel(inner, 16, 16.0));

    // The same button opens and closes the form. It only flips the view model's flag; the form
    // itself moves at the next refresh.
    connect(m_newYear, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setAddFiscalYearOpen(!m_vm->isAddFiscalYearOpen());
    });
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setAddFiscalYearOpen(false);
    });
    // textEdited fires for typing and not for setText, so the text written by refresh is not sent
    // back to the view model.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_vm)
            m_vm->setNewFiscalYearName(text);
    });
    // dateChanged also fires when the code sets a date, unlike textEdited. refresh therefore
    // blocks the signals of both date fields while it writes to them.
    connect(m_start, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_vm)
            m_vm->setNewFiscalYearStart(date);
    });
    connect(m_end, &QDateEdit::dateChanged, this, [this](QDate date) {
        if (m_vm)
            m_vm->setNewFiscalYearEnd(date);
    });
    connect(m_create, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->createFiscalYear();
    });
    refresh();
}

bool FiscalYearsSection::showsForm() const
{
    return !m_form->isHidden();
}

void FiscalYearsSection::refresh()
{
    if (!m_vm)
        return;
    m_form->setVisible(m_vm->isAddFiscalYearOpen());
    // setText moves the cursor to the end, even for the same text. Comparing first lets the user
    // edit in the middle of the name while refreshes go on.
    if (m_name->text() != m_vm->newFiscalYearName())
        m_name->setText(m_vm->newFiscalYearName());
    // Without the blockers, setDate would call the view model's setter in the middle of a refresh.
    // They last until the end of the function and cover both fields.
    const QSignalBlocker blockStart(m_start);
    const QSignalBlocker blockEnd(m_end);
    if (m_start->date() != m_vm->newFiscalYearStart())
        m_start->setDate(m_vm->newFiscalYearStart());
    if (m_end->date() != m_vm->newFiscalYearEnd())
        m_end->setDate(m_vm->newFiscalYearEnd());
    const bool saving = m_vm->isSavingFiscalYear();
    // The button is disabled while saving, so a second click cannot ask for the same year twice.
    // Its text is emptied because the progress indicator takes its place.
    m_create->setEnabled(!saving);
    m_create->setText(saving ? QString() : QStringLiteral("Créer"));
    m_create->setProgressVisible(saving);
    m_empty->setVisible(m_vm->fiscalYears().empty());
    m_rows->setVisible(!m_vm->fiscalYears().empty());
    if (m_shownRevision != m_vm->fiscalYearsRevision()) {
        m_shownRevision = m_vm->fiscalYearsRevision();
        rebuildRows();
    }
}

// Replaces all the rows and, beside them, m_rowTexts, which holds the same texts in the same order
// as the years.
void FiscalYearsSection::rebuildRows()
{
    // takeAt hands the item over to the caller, and deleting a layout item does not delete its
    // widget, so both are deleted here.
    while (QLayoutItem* item = m_rowsLayout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_rowTexts.clear();
    for (const auto& year : m_vm->fiscalYears()) {
        RowTexts texts;
        // A year without a name gets a general one. A missing date leaves its side of the arrow
        // empty, so the row is shown all the same.
        texts.name = year.name ? qs(*year.name) : QStringLiteral("Exercice");
        texts.period = qs(year.startDate.value_or("")) + QStringLiteral(" → ") + qs(year.endDate.value_or(""));
        texts.status = qs(year.statusLabel());
        // An absent value counts as not done, and the green mark then stays away.
        texts.openingBalanceDone = year.openingBalanceDone.value_or(false);
        m_rowTexts.push_back(texts);

        auto* row = new FilledBox(theme::white(0.4), 10);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->addWidget(theme::makeLabel(texts.name, styleFont(TextStyle::Callout, QFont::Bold), theme::black(0.85)));
        layout->addWidget(theme::makeLabel(texts.period, styleFont(TextStyle::Caption), theme::black(0.5)));
        layout->addStretch(1);
        if (texts.openingBalanceDone) {
            auto* done = new QHBoxLayout;
            done->setSpacing(4);
            done->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), green(), 11));
            done->addWidget(theme::makeLabel(QStringLiteral("Balance reprise"), styleFont(TextStyle::Caption2), green()));
            layout->addLayout(done);
        }
        auto* badge = new FilledBox(theme::accent(0.12), 9);
        auto* badgeLayout = new QHBoxLayout(badge);
        badgeLayout->setContentsMargins(8, 3, 8, 3);
        badgeLayout->addWidget(theme::makeLabel(texts.status, styleFont(TextStyle::Caption2, QFont::Bold), theme::accent()));
        layout->addWidget(badge);
        m_rowsLayout->addWidget(row);
    }
}

// ---------------------------------------------------------------------------------------------
// Opening balance
// ---------------------------------------------------------------------------------------------

OpeningBalanceSection::OpeningBalanceSection(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    // The result row is created with empty labels and stays hidden until the view model holds an
    // import result.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    column->addWidget(theme::makeLabel(QStringLiteral("Reprise de balance"), styleFont(TextStyle::Headline, QFont::Bold),
                                       theme::black(0.85)));
    auto* explanation = theme::makeLabel(
        QStringLiteral("Importez la balance de l'exercice précédent (fichier FEC ou export CSV avec colonnes "
                       "CompteNum/CompteLib/Debit/Credit) pour reprendre tous les soldes — y compris les comptes clients "
                       "et fournisseurs — sur l'exercice ouvert."),
        styleFont(TextStyle::Caption), theme::black(0.5));
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    m_resultRow = new QWidget;
    auto* result = new QHBoxLayout(m_resultRow);
    result->setContentsMargins(0, 0, 0, 0);
    result->setSpacing(4);
    result->addWidget(symbolLabel(QStringLiteral("checkmark.circle.fill"), green(), 12));
    m_result = theme::makeLabel(QString(), styleFont(TextStyle::Caption), green());
    result->addWidget(m_result);
    result->addStretch(1);
    m_difference = theme::makeLabel(QString(), styleFont(TextStyle::Caption), orange());
    result->addWidget(m_difference);
    column->addWidget(m_resultRow);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    m_import = new GlassPrimaryButton(QStringLiteral("Importer un fichier de balance"));
    m_import->setIcon(icon(QStringLiteral("square.and.arrow.down"), Qt::white, 14));
    m_import->setIconSize(QSize(14, 14));
    actions->addWidget(m_import);
    column->addLayout(actions);
    outer->addWidget(glassPanel(inner, 16, 16.0));

    connect(m_import, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->pickAndImportOpeningBalance();
    });
    refresh();
}

QString OpeningBalanceSection::resultText() const
{
    // The label keeps its last text when the row is hidden, so visibility is checked first and a
    // hidden result reads as empty.
    return m_resultRow->isHidden() ? QString() : m_result->text();
}

QString OpeningBalanceSection::differenceText() const
{
    // The gap has its own visibility inside the row. Both are tested, because refresh leaves an
    // old text in the label when the new import has no gap to show.
    return m_resultRow->isHidden() || m_difference->isHidden() ? QString() : m_difference->text();
}

void OpeningBalanceSection::refresh()
{
    if (!m_vm)
        return;
    const auto& last = m_vm->lastImportResult();
    m_resultRow->setVisible(last.has_value());
    if (last) {
        // A count or entry number missing from the result is shown as 0.
        m_result->setText(qs(numtext::integer(last->importedAccounts.value_or(0)))
                          + QStringLiteral(" compte(s) importé(s) — écriture #") + qs(numtext::integer(last->entryNo.value_or(0))));
        // A gap under one cent is treated as rounding of the doubles: 0.004 stays hidden, while
        // -0.02 is shown with its sign, since only the test uses the absolute value.
        const bool showGap = last->difference && std::fabs(*last->difference) >= 0.01;
        m_difference->setVisible(showGap);
        if (showGap)
            m_difference->setText(QStringLiteral("Écart : ") + accountingAmount(*last->difference));
    }
    const bool importing = m_vm->isImportingBalance();
    m_import->setEnabled(!importing);
    m_import->setProgressVisible(importing);
    m_import->setText(importing ? QString() : QStringLiteral("Importer un fichier de balance"));
    // The icon goes away together with the text, so the progress indicator is alone on the button
    // during the import. Both come back afterwards.
    m_import->setIcon(importing ? QIcon() : icon(QStringLiteral("square.and.arrow.down"), Qt::white, 14));
}

// ---------------------------------------------------------------------------------------------
// Content
// ---------------------------------------------------------------------------------------------

AccountingContent::AccountingContent(AccountingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    // Lays out the whole page from top to bottom. The trailing stretch keeps the sections at the
    // top when they are shorter than the viewport.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = theme::makeLabel(QStringLiteral("Comptabilité"), theme::systemFont(24, QFont::Bold, true), theme::black(0.9));
    titles->addWidget(m_title);
    m_count = theme::makeLabel(QString(), styleFont(TextStyle::Subheadline), theme::black(0.5));
    titles->addWidget(m_count);
    header->addLayout(titles);
    header->addStretch(1);
    m_reload = symbolButton(QStringLiteral("arrow.clockwise"), theme::black(0.6), 16, QString());
    m_reload->setObjectName(QStringLiteral("reloadButton"));
    header->addWidget(m_reload, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_busyRow = new QWidget;
    auto* busyLayout = new QHBoxLayout(m_busyRow);
    busyLayout->setContentsMargins(0, 0, 0, 0);
    m_busy = new ActivityIndicator(ActivityIndicator::Size::Regular);
    busyLayout->addWidget(m_busy, 0, Qt::AlignCenter);
    column->addWidget(m_busyRow);

    m_banner = new QWidget;
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(6);
    banner->addWidget(symbolLabel(QStringLiteral("exclamationmark.triangle"), red(), 14), 0, Qt::AlignTop);
    m_bannerText = theme::makeLabel(QString(), styleFont(TextStyle::Body), red());
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    m_fiscalYears = new FiscalYearsSection(vm);
    column->addWidget(m_fiscalYears);
    m_opening = new OpeningBalanceSection(vm);
    column->addWidget(m_opening);

    // The icons are given by tab and not by position, so the order of the tabs can change without
    // touching this map.
    m_tabBar = new AccountingTabBar(vm.selectedTab(),
                                    {{AccountingTab::entries, QStringLiteral("list.bullet.rectangle")},
                                     {AccountingTab::balance, QStringLiteral("chart.bar.doc.horizontal")},
                                     {AccountingTab::ledger, QStringLiteral("book.pages")}});
    column->addWidget(m_tabBar, 0, Qt::AlignLeft);

    m_entries = new EntriesTab(vm);
    m_balance = new BalanceTab(vm);
    m_ledger = new LedgerTab(vm);
    m_entries->setVisible(vm.selectedTab() == AccountingTab::entries);
    m_balance->setVisible(vm.selectedTab() == AccountingTab::balance);
    m_ledger->setVisible(vm.selectedTab() == AccountingTab::ledger);
    column->addWidget(m_entries);
    column->addWidget(m_balance);
    column->addWidget(m_ledger);
    column->addStretch(1);

    connect(m_reload, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->load();
    });
    connect(m_tabBar, &AccountingTabBar::tabChosen, this, [this](AccountingTab tab) {
        if (m_vm)
            m_vm->setSelectedTab(tab);
    });
    // The content listens to the view model on behalf of its sections and tabs created here. They
    // are brought up to date by refresh below, which is called directly once so that the page is
    // filled before the event loop runs.
    connect(&vm, &AccountingViewModel::changed, this, &AccountingContent::scheduleRefresh);
    refresh();
}

AccountingContent::~AccountingContent() = default;

// Gathers a burst of changes into one refresh: the first sets the flag and starts a timer of 0,
// and further ones return until it fires. Three signals in one call of the view model therefore
// cost a single pass, which sees the final state.
void AccountingContent::scheduleRefresh()
{
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    // Passing this as the timer's context drops the call if the content is destroyed before it
    // fires.
    QTimer::singleShot(0, this, [this] {
        // The flag is cleared before the refresh. A change raised during it, such as one caused by
        // a tab that starts loading when shown, then schedules another pass and is not lost.
        m_refreshPending = false;
        refresh();
    });
}

// Updates the header and the upper sections on each pass, but only the selected tab. The others
// catch up when they are chosen, as their stored revision tells them what they have missed.
void AccountingContent::refresh()
{
    if (!m_vm)
        return;
    m_count->setText(qs(numtext::integer(std::int64_t(m_vm->entries().size()))) + QStringLiteral(" écriture(s)"));
    m_reload->setEnabled(!m_vm->isBusy());
    m_busyRow->setVisible(m_vm->isBusy());
    m_banner->setVisible(m_vm->errorMessage().has_value());
    m_bannerText->setText(m_vm->errorMessage().value_or(QString()));
    m_fiscalYears->refresh();
    m_opening->refresh();
    m_tabBar->setSelection(m_vm->selectedTab());
    const AccountingTab tab = m_vm->selectedTab();
    // Hide before showing, so that the newly shown tab's appearance runs once.
    if (tab != AccountingTab::entries)
        m_entries->setVisible(false);
    if (tab != AccountingTab::balance)
        m_balance->setVisible(false);
    if (tab != AccountingTab::ledger)
        m_ledger->setVisible(false);
    // Each tab is refreshed before it is shown, so its first paint has current data. Showing a tab
    // that is already visible sends no show event, so repeated passes do not trigger its
    // appearance again.
    switch (tab) {
    case AccountingTab::entries:
        m_entries->refresh();
        m_entries->setVisible(true);
        break;
    case AccountingTab::balance:
        m_balance->refresh();
        m_balance->setVisible(true);
        break;
    case AccountingTab::ledger:
        m_ledger->refresh();
        m_ledger->setVisible(true);
        break;
    }
}

// ---------------------------------------------------------------------------------------------
// Entry view
// ---------------------------------------------------------------------------------------------

AccountingView::AccountingView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_box(new AccountingViewModelBox(this))
{
    // Only the waiting indicator is built here. The view model and the content are left to the
    // first show, so a screen that is never opened reads nothing.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea;
    setUpClearScrollArea(m_scroll);
    m_waiting = new QWidget;
    m_waiting->setAutoFillBackground(false);
    auto* centre = new QVBoxLayout(m_waiting);
    centre->setContentsMargins(40, 40, 40, 40);
    centre->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    centre->addStretch(1);
    m_scroll->setWidget(m_waiting);
    layout->addWidget(m_scroll);
}

// m_box is a child of this widget and owns the view model. Leaving both children to the base
// destructor would not ensure that the content goes first, so the scroll area is deleted by hand.
AccountingView::~AccountingView()
{
    // The content goes before the view model it observes.
    delete m_scroll;
    m_scroll = nullptr;
}

// Wraps the file dialog as a function the view model can call without knowing any widget. A
// cancelled dialog gives an empty path, which is turned into nullopt.
AccountingViewModel::OpenPanel AccountingView::openPanelFor(QWidget* parent)
{
    // The function may be kept longer than the widget lives. The QPointer then becomes null and
    // the dialog opens without a parent, where a plain pointer would dangle.
    QPointer<QWidget> owner(parent);
    return [owner](const QString& title) -> std::optional<QString> {
        const QString path = QFileDialog::getOpenFileName(owner, title);
        if (path.isEmpty())
            return std::nullopt;
        return path;
    };
}

void AccountingView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The view model lives as long as this view, so later shows stop here and keep the loaded
    // data, the selected tab and the open form.
    if (m_box->vm())
        return;
    m_box->setVm(std::make_unique<AccountingViewModel>(m_state.api(), m_state.toast()));
    AccountingViewModel* vm = m_box->vm();
    // The file chooser is set before any content exists, so the import button cannot be clicked
    // without it.
    vm->setOpenPanel(openPanelFor(this));
    m_content = new AccountingContent(*vm);
    m_content->setAutoFillBackground(false);
    m_scroll->setWidget(m_content); // deletes the progress indicator
    // setWidget has just deleted the old widget, so the pointer would dangle.
    m_waiting = nullptr;
    // Loading comes last: the content is already connected to changed, so it sees the busy state
    // and the results of this first read.
    vm->load();
}

} // namespace vermix
