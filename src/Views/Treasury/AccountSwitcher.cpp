/*
 * Shows the bank accounts as a horizontal strip of painted chips and hands a clicked or activated
 * one back to the view model as the selected account. refresh() turns the accounts into ready-made
 * texts and passes on the selected id; the model serves both through roles, and the delegate
 * measures and paints from those roles alone. The tint therefore follows the view model, not the
 * click: choose() only assigns the account, and the strip marks it at the next refresh(). Chips
 * are rebuilt when the accounts' revision moves, while the selection is compared on each refresh.
 */
#include "Views/Treasury/AccountSwitcher.hpp"

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <optional>

namespace vermix {

namespace {

using theme::TextStyle;

constexpr int kChipHeight = 40;
constexpr int kBadge = 26;
// The widest a chip's texts get: a longer name ends in "…".
constexpr int kMaxChipText = 220;

// What the delegate reads from the model. The values start above Qt::UserRole so that they stay
// clear of Qt's own roles.
enum Role { LetterRole = Qt::UserRole + 1, NameRole, BalanceRole, SelectedRole };

QFont nameFont()
{
    return theme::font(TextStyle::Caption, QFont::Bold);
}

// One chip: the badge, the name over the balance, on a capsule.
class AccountChipDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Adds up the same pieces that paint() lays out, so the two must change together. A text 100
    // wide gives 10 + 26 + 8 + 100 + 14 = 158; paint() then starts the text at 44 and has 157 - 44
    // - 10 = 103 for it. From a text of 220 on, the chip stays at 278.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const int text = std::max(textWidth(nameFont(), index.data(NameRole).toString()),
                                  textWidth(theme::font(TextStyle::Caption2), index.data(BalanceRole).toString()));
        return {10 + kBadge + 8 + std::min(text, kMaxChipText) + 14, kChipHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect r = option.rect;
        // Inset by half of the 1.2 outline, which keeps that stroke inside the row's rectangle.
        const QRectF box = QRectF(r).adjusted(0.6, 0.6, -0.6, -0.6);
        const bool selected = index.data(SelectedRole).toBool();
        const QPainterPath capsule = continuousRoundedRect(box, box.height() / 2);
        p->fillPath(capsule, selected ? theme::accent(0.14) : theme::white(0.5));
        if (selected) {
            p->setPen(QPen(theme::accent(0.4), 1.2));
            p->drawPath(capsule);
        }
        // Independent of the selection: the keyboard can stand on a chip whose account is not the
        // selected one.
        if (option.state & QStyle::State_HasFocus) {
            p->setPen(QPen(theme::accent(0.7), 2));
            p->drawPath(capsule);
        }
        const QRectF badge(r.left() + 10, r.top() + (r.height() - kBadge) / 2.0, kBadge, kBadge);
        p->setPen(Qt::NoPen);
        p->setBrush(theme::accent(0.18));
        p->drawEllipse(badge);
        p->setFont(theme::font(TextStyle::Caption, QFont::Bold));
        p->setPen(theme::accent());
        p->drawText(badge, Qt::AlignCenter, index.data(LetterRole).toString());
        const int left = r.left() + 10 + kBadge + 8;
        const int width = r.right() - left - 10;
        drawRowText(*p, QRect(left, r.top() + 4, width, r.height() / 2 - 2), index.data(NameRole).toString(), nameFont(),
                    theme::black(0.85), Qt::AlignLeft | Qt::AlignBottom);
        drawRowText(*p, QRect(left, r.top() + r.height() / 2 + 1, width, r.height() / 2 - 4), index.data(BalanceRole).toString(),
                    theme::font(TextStyle::Caption2), theme::black(0.5), Qt::AlignLeft | Qt::AlignTop);
        p->restore();
    }
};

} // namespace

// The accounts as shown: texts made once per reload, the selection by id.
struct AccountChip {
    std::int64_t id = 0;
    QString letter;
    QString name;
    QString balance;
};

class AccountChipsModel : public RecordListModel<AccountChip> {
public:
    using RecordListModel::RecordListModel;

    // Keeps an id and not a row, so the mark stays with its account when the chips are replaced.
    // The same id again returns without a repaint. A new one reports the whole range, which covers
    // the chip that loses the mark and the one that gains it without looking up either row.
    void setSelectedId(std::optional<std::int64_t> id)
    {
        if (id == m_selectedId)
            return;
        m_selectedId = id;
        if (rowCount() > 0)
            emit dataChanged(index(0), index(rowCount() - 1), {SelectedRole});
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const AccountChip& chip = record(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case NameRole: return chip.name;
        case LetterRole: return chip.letter;
        case BalanceRole: return chip.balance;
        // Without a selected id the optional is empty and equals no chip's id, so no chip is
        // tinted.
        case SelectedRole: return m_selectedId == chip.id;
        case Qt::AccessibleTextRole: return chip.name + QStringLiteral(", ") + chip.balance;
        case RowRecordIdRole: return QVariant::fromValue<qlonglong>(chip.id);
        default: return {};
        }
    }

private:
    std::optional<std::int64_t> m_selectedId;
};

// The fallback "Banque" gives the "B", and it serves only an absent name: one that is present but
// empty goes through as it is.
QString AccountSwitcher::badgeLetter(const BridgeAccountDto& account)
{
    return firstGrapheme(visibleText(qstr(account.bankName.value_or("Banque"))));
}

AccountSwitcher::AccountSwitcher(TreasuryViewModel& vm, QWidget* parent)
    : QListView(parent)
    , m_vm(&vm)
    , m_model(new AccountChipsModel(this))
{
    setModel(m_model);
    setItemDelegate(new AccountChipDelegate(this));
    setFlow(QListView::LeftToRight);
    setWrapping(false);
    setSpacing(5); // 10 points between chips
    // Lays out 500 chips at a time and lets events through between batches, so a very long list
    // does not block the window.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    // The tint comes from SelectedRole; Qt's own selection is off so that it cannot mark a second
    // chip.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The spacing lies on each side of a chip, so one full row takes 40 + 2 * 5 = 50.
    setFixedHeight(kChipHeight + 2 * 5);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setCursor(Qt::PointingHandCursor);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleName(QStringLiteral("Comptes bancaires"));
    connect(this, &QListView::clicked, this, &AccountSwitcher::choose);
    // Brings in the keyboard. Where the platform also activates on a click, choose() runs twice
    // for the same account, with the same result.
    connect(this, &QListView::activated, this, &AccountSwitcher::choose);
    refresh();
}

void AccountSwitcher::choose(const QModelIndex& index)
{
    if (!m_vm || !index.isValid())
        return;
    // A click on any chip, the selected one too, assigns its account, found by id.
    const std::int64_t id = index.data(RowRecordIdRole).toLongLong();
    for (const auto& held : m_vm->accounts())
        if (held.id == id) {
            m_vm->setSelectedAccount(held);
            break;
        }
}

void AccountSwitcher::refresh()
{
    if (!m_vm)
        return;
    // The stored revision starts at the largest 64-bit value, so the first call builds the chips;
    // later calls with an unchanged revision skip all the text work.
    if (m_shownRevision != m_vm->accountsRevision()) {
        m_shownRevision = m_vm->accountsRevision();
        const auto& accounts = m_vm->accounts();
        std::vector<AccountChip> chips;
        chips.reserve(accounts.size());
        for (const BridgeAccountDto& account : accounts)
            chips.push_back({account.id, badgeLetter(account), qstr(account.accountName.value_or("Compte")),
                             qstr(account.balanceLabel())});
        m_model->setRecords(std::move(chips));
    }
    // Outside the revision check, so a change of selection alone is followed without rebuilding
    // the chips.
    const auto& selected = m_vm->selectedAccount();
    m_model->setSelectedId(selected ? std::optional<std::int64_t>(selected->id) : std::nullopt);
}

int AccountSwitcher::chipCount() const
{
    return m_model->rowCount();
}

bool AccountSwitcher::isChipSelected(int row) const
{
    return m_model->index(row).data(SelectedRole).toBool();
}

QString AccountSwitcher::chipAccessibleName(int row) const
{
    return m_model->index(row).data(Qt::AccessibleTextRole).toString();
}

QRect AccountSwitcher::chipRect(int row)
{
    // The rectangle depends on the scroll position, so the scrolling must come before it is read.
    const QModelIndex index = m_model->index(row);
    scrollTo(index);
    return visualRect(index);
}

} // namespace vermix
