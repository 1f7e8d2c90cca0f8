/*
 * Shows the selected account's balance with its alert, threshold and monthly variation, above the
 * strip of account chips. The constructor builds all the widgets once; refresh() then fills or
 * hides them from the view model, and must be called again whenever that changes, since nothing
 * here listens to it. The static functions make the texts from plain values, apart from any
 * widget. The threshold button opens a popover on the selected account, and a weak pointer tracks
 * it so that a second opening replaces the first.
 */
#include "Views/Treasury/BalanceHero.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Treasury/TreasuryViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/PopoverPlacement.hpp"
#include "Views/Treasury/AccountSwitcher.hpp"
#include "Views/Treasury/ThresholdEditorPopover.hpp"

#include <QPushButton>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

// A capsule filled in one colour behind its content.
class CapsuleBox : public QWidget {
public:
    explicit CapsuleBox(QColor fill) : m_fill(fill) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r(rect());
        // The radius follows the current height, so the ends stay half circles whatever size the
        // layout gives.
        p.fillPath(continuousRoundedRect(r, r.height() / 2), m_fill);
    }

private:
    QColor m_fill;
};

} // namespace

// The negated comparison also rules out a NaN, for which every comparison is false. With a
// threshold of 500, a balance of 499.99 gives the alert and one of exactly 500 gives none.
QString BalanceHero::lowBalanceAlertText(const std::optional<double>& balance, const std::optional<double>& threshold)
{
    if (!balance || !threshold || !(*balance < *threshold))
        return {};
    return QStringLiteral("Solde sous le seuil d'alerte (") + qstr(numtext::twoDecimals(*threshold)) + QStringLiteral(" €)");
}

// Only the plus sign is added here; a negative amount brings its own minus. Zero counts as
// positive and shows a "+". Adding 0.0 turns a negative zero into a plain one, which would
// otherwise risk reading "+-0.00".
QString BalanceHero::variationText(double net)
{
    const bool positive = net >= 0;
    return (positive ? QStringLiteral("+") : QString()) + qstr(numtext::twoDecimals(net + 0.0)) + QStringLiteral(" €");
}

QString BalanceHero::thresholdButtonText(const std::optional<double>& threshold)
{
    if (!threshold)
        return QStringLiteral("Définir un seuil d'alerte");
    return QStringLiteral("Seuil d'alerte : ") + qstr(numtext::noDecimals(*threshold)) + QStringLiteral(" €");
}

// Keeps the cents that the button's rounded text drops: for 1234.56 the button shows 1235, and an
// edit that started from that figure would lose the exact threshold.
QString BalanceHero::thresholdEditorText(const std::optional<double>& threshold)
{
    return threshold ? qstr(numtext::twoDecimals(*threshold)) : QString();
}

BalanceHero::BalanceHero(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(22);

    m_alertBox = new CapsuleBox(theme::named(NamedColor::Orange, 0.12));
    auto* alertRow = new QHBoxLayout(m_alertBox);
    alertRow->setContentsMargins(14, 8, 14, 8);
    alertRow->setSpacing(6);
    alertRow->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.triangle.fill"), theme::named(NamedColor::Orange), 12));
    m_alert = theme::makeLabel(QString(), theme::font(TextStyle::Callout, QFont::Bold), theme::named(NamedColor::Orange));
    alertRow->addWidget(m_alert);
    column->addWidget(m_alertBox, 0, Qt::AlignLeft);

    m_accountBlock = new QWidget;
    auto* row = new QHBoxLayout(m_accountBlock);
    row->setContentsMargins(0, 0, 0, 0);
    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    m_account = theme::makeLabel(QString(), theme::font(TextStyle::Callout), theme::black(0.5));
    left->addWidget(m_account);
    m_balance = theme::makeLabel(QString(), theme::systemFont(40, QFont::Bold, true), theme::black(0.92));
    m_balance->setAccessibleName(QStringLiteral("Solde"));
    left->addWidget(m_balance);
    m_thresholdButton = plainButton(QString(), theme::font(TextStyle::Caption, QFont::Bold), theme::accent(),
                                    QStringLiteral("bell.badge"));
    left->addWidget(m_thresholdButton, 0, Qt::AlignLeft);
    row->addLayout(left);
    row->addStretch(1);
    m_variationBlock = new QWidget;
    auto* right = new QVBoxLayout(m_variationBlock);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(4);
    auto* variationRow = new QHBoxLayout;
    variationRow->setSpacing(4);
    m_variationIcon = new QLabel;
    variationRow->addWidget(m_variationIcon);
    m_variation = theme::makeLabel(QString(), theme::font(TextStyle::Callout, QFont::Bold), theme::black(1));
    variationRow->addWidget(m_variation);
    right->addLayout(variationRow);
    auto* month = theme::makeLabel(QStringLiteral("ce mois-ci"), theme::font(TextStyle::Caption), theme::black(0.4));
    month->setAlignment(Qt::AlignRight);
    right->addWidget(month, 0, Qt::AlignRight);
    row->addWidget(m_variationBlock, 0, Qt::AlignTop);
    column->addWidget(m_accountBlock);
    m_switcher = new AccountSwitcher(vm);
    column->addWidget(m_switcher);
    connect(m_thresholdButton, &QPushButton::clicked, this, &BalanceHero::openThresholdEditor);

    outer->addWidget(glassPanel(content, 22, 0));
    // Comes last because it writes into the labels, the blocks and the switcher created above.
    refresh();
}

// Does nothing without a selected account, as there is then no threshold to edit.
void BalanceHero::openThresholdEditor()
{
    if (!m_vm || !m_vm->selectedAccount())
        return;
    // At most one popover stays open. A closed one deletes itself, and m_editor, being a QPointer,
    // then turns null instead of dangling.
    if (m_editor)
        m_editor->close();
    auto* editor = new ThresholdEditorPopover(*m_vm, thresholdEditorText(m_vm->selectedAccount()->lowBalanceThreshold), this);
    editor->setAttribute(Qt::WA_DeleteOnClose);
    m_editor = editor;
    // The button's rectangle is given in screen coordinates, as the popover is placed on the
    // screen and not inside this widget.
    popover::showAt(*editor, QRect(m_thresholdButton->mapToGlobal(QPoint(0, 0)), m_thresholdButton->size()), 6);
    // Once the popover is up, the field takes the keyboard with its text selected, so typing
    // replaces the old threshold.
    editor->field()->setFocus();
    editor->field()->selectAll();
}

// Asks isHidden() and not isVisible(), so the answer holds even before the window is shown. Both
// blocks count: without an account, refresh() hides the outer one and leaves the inner one as it
// was.
bool BalanceHero::showsVariation() const
{
    return !m_accountBlock->isHidden() && !m_variationBlock->isHidden();
}

void BalanceHero::refresh()
{
    if (!m_vm)
        return;
    const auto& account = m_vm->selectedAccount();
    // The parts that must also react to a missing account come first: the block and the alert are
    // hidden, and the chips are still refreshed so that an account can be chosen. The early return
    // then leaves the old texts in the hidden block.
    m_accountBlock->setVisible(account.has_value());
    const QString alert = account ? lowBalanceAlertText(account->balance, account->lowBalanceThreshold) : QString();
    m_alert->setText(alert);
    m_alertBox->setVisible(!alert.isEmpty());
    m_switcher->setVisible(!m_vm->accounts().empty());
    m_switcher->refresh();
    if (!account)
        return;
    m_thresholdButton->setText(thresholdButtonText(account->lowBalanceThreshold));
    m_thresholdButton->setAccessibleName(m_thresholdButton->text());
    m_account->setText(QStringLiteral("Solde · ") + qstr(account->accountName.value_or("Compte")));
    m_balance->setText(m_vm->currentBalanceLabel());
    const auto& groups = m_vm->monthGroups();
    m_variationBlock->setVisible(!groups.empty());
    // An empty list has no front() to read.
    if (groups.empty())
        return;
    const double net = groups.front().net;
    // The same test as in variationText(), so the sign, the colour and the arrow agree; zero is
    // green and points up.
    const bool positive = net >= 0;
    const QColor colour = theme::named(positive ? NamedColor::Green : NamedColor::Red);
    m_variation->setText(variationText(net));
    theme::setTextColor(m_variation, colour);
    m_variationIcon->setPixmap(symbolPixmap(positive ? QStringLiteral("arrow.up.right") : QStringLiteral("arrow.down.right"),
                                            colour, 12, devicePixelRatioF()));
}

} // namespace vermix
