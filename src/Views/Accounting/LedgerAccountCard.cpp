/*
 * Shows one ledger account as a painted header over a body that is filled only when first needed.
 * The open state and the line selection live in the view model: a header click changes the model
 * alone, and refresh() then compares that state with what was last shown and adjusts the widgets,
 * so it has to run after a model change. The account data is a copy taken at construction, so new
 * figures need a new card.
 */
#include "Views/Accounting/LedgerAccountCard.hpp"

#include "Views/Accounting/LedgerHeaderButton.hpp"
#include "Views/Accounting/LedgerLinesView.hpp"
#include "Views/Accounting/LedgerTab.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"
#include "Views/Accounting/AccountingStyle.hpp"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using namespace accountingui;

namespace {

constexpr int kAccountHeaderHeight = 39;

// `right` is a cursor moving leftwards: with right = 400, a text 60 wide and spacing 12, the text
// fills 340 to 400 and the next call starts from 328.
void drawRightAligned(QPainter& painter, int& right, const QRect& row, const QString& text, const QFont& f,
                      const QColor& colour, int spacing)
{
    const int w = QFontMetrics(f).horizontalAdvance(text);
    painter.setFont(f);
    painter.setPen(colour);
    painter.drawText(QRect(right - w, row.top(), w, row.height()), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, text);
    right -= w + spacing;
}

} // namespace

LedgerAccountCard::LedgerAccountCard(AccountingViewModel& vm, LedgerTab& tab, const LedgerAccountGroup& account,
                                     QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_tab(tab)
    , m_account(account)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(14, 0, 14, 0);
    header->setSpacing(10);
    // The lambda runs at each paint and asks isOpen() again, so m_header->update() is enough to
    // turn the chevron.
    m_header = new LedgerHeaderButton(kAccountHeaderHeight, [this](QPainter& painter, const QRect& box) {
        const bool open = isOpen();
        int x = box.left();
        drawSymbol(painter, QRectF(x, box.top(), 10, box.height()),
                   open ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"), theme::black(0.4), 9);
        x += 10 + 8;
        const QStringList totals = totalTexts();
        int right = box.right();
        // Drawn from right to left, hence the balance first; on screen the order reads debit,
        // credit, balance.
        drawRightAligned(painter, right, box, totals[2], styleFont(TextStyle::Caption, QFont::Bold),
                         signColour(m_account.endingCents < 0), 12);
        drawRightAligned(painter, right, box, totals[1], styleFont(TextStyle::Caption), theme::black(0.5), 12);
        drawRightAligned(painter, right, box, totals[0], styleFont(TextStyle::Caption), theme::black(0.5), 8);
        const QFont nameFont = styleFont(TextStyle::Callout, QFont::Bold);
        painter.setFont(nameFont);
        painter.setPen(theme::black(0.85));
        // The name gets what the totals leave over; the clamp keeps a narrow card from producing a
        // negative width.
        const int room = std::max(0, right - x);
        painter.drawText(QRect(x, box.top(), room, box.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                         fitText(QFontMetrics(nameFont), qstr(m_account.displayName()), room));
    });
    m_header->setAccessibleName(QStringLiteral("Compte ") + qstr(m_account.displayName()));
    header->addWidget(m_header, 1);
    m_eraser = symbolButton(QStringLiteral("eraser"), orange(), 13,
                            QStringLiteral("Délettrer tout le compte (annule tous les rapprochements de ce compte)"));
    m_eraser->setVisible(m_account.hasLetteredLine());
    header->addWidget(m_eraser);
    m_merge = symbolButton(QStringLiteral("arrow.triangle.merge"), theme::accent(), 13,
                           QStringLiteral("Fusionner ce compte avec un autre (doublon)"));
    header->addWidget(m_merge);
    column->addLayout(header);

    m_body = new QWidget;
    m_bodyLayout = new QVBoxLayout(m_body);
    // The top margin of 1 keeps the lines off the pixel row where paintEvent() draws the
    // separator.
    m_bodyLayout->setContentsMargins(0, 1, 0, 10);
    m_bodyLayout->setSpacing(2);
    column->addWidget(m_body);
    // Starts hidden to agree with m_shownOpen = false, so that refresh() sees an already expanded
    // account as a change and reveals it.
    m_body->setVisible(false);

    connect(m_header, &QAbstractButton::clicked, this, [this] {
        if (m_vm)
            m_vm->toggleAccount(m_account.accountNumber);
    });
    connect(m_eraser, &QToolButton::clicked, this, &LedgerAccountCard::confirmUnletterAccount);
    connect(m_merge, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->openMergeSheet(m_account);
    });
    refresh();
}

bool LedgerAccountCard::isRevealing() const
{
    return isCardBodyRevealing(m_body);
}

bool LedgerAccountCard::isOpen() const
{
    return m_vm && m_vm->expandedAccounts().count(m_account.accountNumber) > 0;
}

bool LedgerAccountCard::isSelectionOnThisAccount() const
{
    return m_vm && m_vm->selectionAccountNumber() == m_account.accountNumber && !m_vm->selectedLineIds().empty();
}

QStringList LedgerAccountCard::totalTexts() const
{
    return {QStringLiteral("D ") + accountingCents(m_account.debitCents), QStringLiteral("C ") + accountingCents(m_account.creditCents),
            QStringLiteral("Solde ") + accountingCents(m_account.endingCents)};
}

void LedgerAccountCard::refresh()
{
    if (!m_vm)
        return;
    const bool open = isOpen();
    // The lines are built on the first opening and kept after closing. They go in before the
    // reveal because revealCardBody() takes its target height from the body's size hint.
    if (open && !m_lines) {
        m_lines = new LedgerLinesView(*m_vm, m_tab, m_account);
        m_bodyLayout->addWidget(m_lines);
    }
    if (open != m_shownOpen) {
        // The first refresh(), made by the constructor, sets the state without animation; so does
        // one made while the card is not on screen.
        revealCardBody(m_body, open, m_shownOnce && isVisible());
        m_shownOpen = open;
    }
    m_shownOnce = true;
    const bool toolbar = open && isSelectionOnThisAccount();
    if (toolbar && !m_toolbar) {
        m_toolbar = new SelectionToolbar(*m_vm, m_account);
        auto* inset = new QWidget;
        auto* insetLayout = new QHBoxLayout(inset);
        insetLayout->setContentsMargins(14, 6, 14, 0);
        insetLayout->addWidget(m_toolbar);
        m_bodyLayout->addWidget(inset);
    }
    if (m_toolbar) {
        // The parent is the inset widget, since its layout reparented the toolbar. Hiding it
        // rather than the toolbar also removes the 6-pixel margin above.
        m_toolbar->parentWidget()->setVisible(toolbar);
        if (toolbar)
            m_toolbar->refresh();
    }
    if (m_lines)
        m_lines->update();
    m_header->update();
}

void LedgerAccountCard::confirmUnletterAccount()
{
    // The QPointer empties itself when the box is deleted on closing, so one confirmation at a
    // time can be open and a later click can ask again.
    if (m_confirmation)
        return;
    auto* box = new QMessageBox(window());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setIcon(QMessageBox::Warning);
    box->setTextFormat(Qt::PlainText);
    box->setWindowTitle(QStringLiteral("Délettrer tout le compte"));
    box->setText(QStringLiteral("Délettrer tout le compte ") + qstr(m_account.accountNumber) + QStringLiteral(" ?"));
    box->setInformativeText(QStringLiteral("Toutes les lignes lettrées de ce compte seront délettrées et les factures "
                                           "correspondantes repassées en \"Impayée\"."));
    QPushButton* confirm = box->addButton(QStringLiteral("Délettrer tout le compte"), QMessageBox::DestructiveRole);
    box->addButton(QStringLiteral("Annuler"), QMessageBox::RejectRole);
    theme::setTextColor(confirm, red());
    // The box belongs to the window and may outlive this card, so the handler captures the number
    // and a guarded model pointer instead of `this`.
    const QPointer<AccountingViewModel> vm = m_vm;
    const std::string number = m_account.accountNumber;
    connect(box, &QMessageBox::buttonClicked, box, [vm, number, confirm](QAbstractButton* clicked) {
        if (clicked == confirm && vm)
            vm->unletterAccount(number);
    });
    m_confirmation = box;
    // open() returns at once; the answer arrives through buttonClicked, and a button other than
    // `confirm` changes nothing.
    box->open();
}

void LedgerAccountCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(continuousRoundedRect(QRectF(rect()), 12), theme::white(0.55));
    // An animated closing hides the body only at its end, so the separator stays until then. The
    // 0.5 centres the one-pixel pen on a pixel row: a top of 39 gives y = 39.5.
    if (!m_body->isHidden()) {
        painter.setPen(QPen(theme::black(0.08), 1));
        const qreal y = m_body->geometry().top() + 0.5;
        painter.drawLine(QPointF(14, y), QPointF(width() - 14, y));
    }
}

} // namespace vermix
