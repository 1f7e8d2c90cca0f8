#include "Views/Treasury/AccountSwitcher.hpp"

#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QHBoxLayout>
#include <algorithm>
#include <QPainter>
#include <QPushButton>
#include <QTextBoundaryFinder>

namespace vermix {

namespace {

using theme::TextStyle;

// One chip: the badge, the name over the balance, on a capsule.
class AccountChip : public QPushButton {
public:
    AccountChip(QString letter, QString name, QString balance)
        : m_letter(std::move(letter))
        , m_name(std::move(name))
        , m_balance(std::move(balance))
    {
        setCheckable(true);
        setAutoDefault(false);
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(m_name + QStringLiteral(", ") + m_balance);
        const int text = std::max(QFontMetrics(nameFont()).horizontalAdvance(m_name),
                                  QFontMetrics(theme::font(TextStyle::Caption2)).horizontalAdvance(m_balance));
        setFixedSize(10 + 26 + 8 + text + 14, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF box = QRectF(rect()).adjusted(0.6, 0.6, -0.6, -0.6);
        const bool selected = isChecked();
        const QPainterPath capsule = continuousRoundedRect(box, box.height() / 2);
        p.fillPath(capsule, selected ? theme::accent(0.14) : theme::white(0.5));
        if (selected) {
            p.setPen(QPen(theme::accent(0.4), 1.2));
            p.drawPath(capsule);
        }
        if (hasFocus()) {
            p.setPen(QPen(theme::accent(0.7), 2));
            p.drawPath(capsule);
        }
        const QRectF badge(10, (height() - 26) / 2.0, 26, 26);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent(0.18));
        p.drawEllipse(badge);
        p.setFont(theme::font(TextStyle::Caption, QFont::Bold));
        p.setPen(theme::accent());
        p.drawText(badge, Qt::AlignCenter, m_letter);
        const int left = 10 + 26 + 8;
        p.setFont(nameFont());
        p.setPen(theme::black(0.85));
        p.drawText(QRect(left, 4, width() - left - 10, height() / 2 - 2), Qt::AlignLeft | Qt::AlignBottom, m_name);
        p.setFont(theme::font(TextStyle::Caption2));
        p.setPen(theme::black(0.5));
        p.drawText(QRect(left, height() / 2 + 1, width() - left - 10, height() / 2 - 4), Qt::AlignLeft | Qt::AlignTop, m_balance);
    }

private:
    static QFont nameFont() { return theme::font(TextStyle::Caption, QFont::Bold); }

    QString m_letter;
    QString m_name;
    QString m_balance;
};

} // namespace

QString AccountSwitcher::badgeLetter(const BridgeAccountDto& account)
{
    const QString bank = qstr(account.bankName.value_or("Banque"));
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, bank);
    const qsizetype end = finder.toNextBoundary();
    return end <= 0 ? QString() : bank.left(end);
}

AccountSwitcher::AccountSwitcher(TreasuryViewModel& vm, QWidget* parent)
    : QScrollArea(parent)
    , m_vm(&vm)
{
    setUpClearScrollArea(this);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(true);
    setFixedHeight(44);
    setFrameShape(QFrame::NoFrame);
    setAccessibleName(QStringLiteral("Comptes bancaires"));
    m_row = new QWidget;
    m_row->setObjectName(QStringLiteral("accountChips"));
    m_row->setAttribute(Qt::WA_NoSystemBackground);
    m_row->setStyleSheet(QStringLiteral("#accountChips { background: transparent; }"));
    m_layout = new QHBoxLayout(m_row);
    m_layout->setContentsMargins(0, 2, 0, 2);
    m_layout->setSpacing(10);
    m_layout->addStretch(1);
    setWidget(m_row);
    viewport()->setAutoFillBackground(false);
    refresh();
}

void AccountSwitcher::refresh()
{
    if (!m_vm)
        return;
    if (m_shownRevision != m_vm->accountsRevision()) {
        m_shownRevision = m_vm->accountsRevision();
        // A chip may be the sender of the click that got here: it goes later.
        for (QPushButton* chip : m_chips) {
            m_layout->removeWidget(chip);
            chip->hide();
            chip->deleteLater();
        }
        m_chips.clear();
        const auto& accounts = m_vm->accounts();
        for (std::size_t i = 0; i < accounts.size(); ++i) {
            const BridgeAccountDto& account = accounts[i];
            auto* chip = new AccountChip(badgeLetter(account), qstr(account.accountName.value_or("Compte")),
                                         qstr(account.balanceLabel()));
            m_layout->insertWidget(int(i), chip);
            m_chips.push_back(chip);
            const std::int64_t id = account.id;
            connect(chip, &QPushButton::clicked, this, [this, id] {
                if (!m_vm)
                    return;
                // A click on any chip, the selected one too, assigns its account.
                for (const auto& held : m_vm->accounts())
                    if (held.id == id) {
                        m_vm->setSelectedAccount(held);
                        break;
                    }
            });
        }
    }
    const auto& selected = m_vm->selectedAccount();
    for (std::size_t i = 0; i < m_chips.size() && i < m_vm->accounts().size(); ++i)
        m_chips[i]->setChecked(selected && m_vm->accounts()[i].id == selected->id);
}

} // namespace vermix
