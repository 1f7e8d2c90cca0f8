/*
 * Holds both steps of the setup in one column and lets refresh() show exactly one of them: the
 * code step until the view model has backup codes, the codes step from then on. User input leaves
 * through setConfirmCode(), confirmSetup(), cancelSetup() and finishSetup(); results come back
 * with the changed signal, which schedules a coalesced refresh(). The dialog neither advances nor
 * closes itself, so the view model's state alone decides what is on screen.
 */
#include "Views/Settings/TwoFactorSetupSheet.hpp"

#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/QRCodeView.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// Hands back the label it was given, so that wrapping can be added inside an addWidget() call.
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

QLabel* errorLabel()
{
    auto* label = wrapped(theme::makeLabel(QString(), theme::font(TextStyle::Caption), theme::named(NamedColor::Red)));
    reserveErrorLine(*label);
    return label;
}

// Without a message only the visibility changes; the previous text stays in the hidden label until
// the next error replaces it.
void showError(QLabel* label, const std::optional<QString>& message)
{
    label->setVisible(message.has_value());
    if (message)
        label->setText(QStringLiteral("⚠ ") + *message);
}

} // namespace

TwoFactorSetupSheet::TwoFactorSetupSheet(SecurityViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
    , m_coalesced(std::make_unique<CoalescedRefresh>(this, [this] { refresh(); }))
{
    sheetframe::dress(*this, QStringLiteral("Activer la double authentification"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    // Lets the dialog refit its height when refresh() swaps the steps. Both steps are 380 wide, so
    // with the margins the width stays at 428.
    column->setSizeConstraint(QLayout::SetFixedSize);

    // The code step.
    m_codeStep = new QWidget;
    m_codeStep->setFixedWidth(380);
    auto* code = new QVBoxLayout(m_codeStep);
    code->setContentsMargins(0, 0, 0, 0);
    code->setSpacing(16);
    code->addWidget(theme::makeLabel(QStringLiteral("Activer la double authentification"),
                                     theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.9)));
    code->addWidget(wrapped(theme::makeLabel(
        QStringLiteral("Scannez ce QR code avec Google Authenticator, 1Password ou toute application compatible TOTP."),
        theme::font(TextStyle::Caption), theme::black(0.5))));
    m_qr = new QRCodeView;
    m_qr->setFixedSize(180, 180);
    m_qr->setAccessibleName(QStringLiteral("QR code à scanner avec l'application d'authentification"));
    code->addWidget(m_qr, 0, Qt::AlignHCenter);
    m_secret = wrapped(theme::makeLabel(QString(), theme::font(TextStyle::Caption2), theme::black(0.4)));
    // Selectable, so that the secret can be copied into an authenticator on the same machine.
    m_secret->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    code->addWidget(m_secret);
    m_code = makePlainLineEdit(QStringLiteral("Code à 6 chiffres"));
    m_code->setAccessibleName(QStringLiteral("Code à 6 chiffres"));
    code->addWidget(glassFieldStyle(m_code, false));
    m_error = errorLabel();
    code->addWidget(m_error);
    auto* buttons = new QHBoxLayout;
    m_cancel = plainButton(QStringLiteral("Annuler"), theme::font(TextStyle::Body), theme::black(0.5));
    buttons->addWidget(m_cancel);
    buttons->addStretch(1);
    m_confirm = new GlassPrimaryButton(QStringLiteral("Confirmer"));
    m_confirm->setAccessibleName(QStringLiteral("Confirmer le code"));
    m_confirm->setMinimumWidth(90);
    buttons->addWidget(m_confirm);
    code->addLayout(buttons);
    column->addWidget(m_codeStep);

    // The backup-codes step.
    m_codesStep = new QWidget;
    m_codesStep->setFixedWidth(380);
    auto* codes = new QVBoxLayout(m_codesStep);
    codes->setContentsMargins(0, 0, 0, 0);
    codes->setSpacing(16);
    codes->addWidget(theme::makeLabel(QStringLiteral("Codes de secours"), theme::font(TextStyle::Title3, QFont::Bold),
                                      theme::black(0.9)));
    codes->addWidget(wrapped(theme::makeLabel(
        QStringLiteral("Notez ces codes dans un endroit sûr — chacun ne peut être utilisé qu'une seule fois pour vous "
                       "connecter si vous perdez l'accès à votre application d'authentification. Ils ne seront plus "
                       "jamais affichés."),
        theme::font(TextStyle::Caption), theme::black(0.5))));
    auto* box = new FilledBox(theme::black(0.03), 10);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(14, 14, 14, 14);
    QFont mono = theme::font(TextStyle::Body);
    // The families are tried in order; the style hint steers the fallback to another fixed-width
    // font if neither is installed.
    mono.setFamilies({QStringLiteral("DejaVu Sans Mono"), QStringLiteral("monospace")});
    mono.setStyleHint(QFont::Monospace);
    m_codes = theme::makeLabel(QString(), mono, theme::black(0.86));
    // Unlike the secret above, the backup codes cannot be selected with the mouse or the keyboard.
    m_codes->setTextInteractionFlags(Qt::NoTextInteraction);
    m_codes->setAccessibleName(QStringLiteral("Codes de secours"));
    boxLayout->addWidget(m_codes);
    // The alignment keeps the box as wide as its codes instead of stretching it across the 380
    // pixels.
    codes->addWidget(box, 0, Qt::AlignLeft);
    m_finish = new GlassPrimaryButton(QStringLiteral("J'ai noté mes codes, terminer"));
    codes->addWidget(m_finish);
    column->addWidget(m_codesStep);

    // Only typing reaches the view model this way; the setText() in refresh() does not emit
    // textEdited.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setConfirmCode(text); });
    connect(m_confirm, &QPushButton::clicked, this, [this] { m_vm.confirmSetup(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_vm.cancelSetup(); });
    connect(m_finish, &QPushButton::clicked, this, [this] { m_vm.finishSetup(); });
    connect(&vm, &SecurityViewModel::changed, this, [this] { m_coalesced->schedule(); });
    // The first fill is made directly, once every widget exists, so the sheet is right before any
    // changed signal arrives.
    refresh();
}

// The complete CoalescedRefresh type, needed to destroy the unique_ptr, is known here and not in
// the header.
TwoFactorSetupSheet::~TwoFactorSetupSheet() = default;

// Tests the explicit hidden flag set by refresh(). isVisible() would also be false while the
// dialog itself is not yet shown.
bool TwoFactorSetupSheet::showsBackupCodes() const
{
    return !m_codesStep->isHidden();
}

// Out of line because converting to QPushButton* needs the full GlassPrimaryButton type, which the
// header only forward-declares.
QPushButton* TwoFactorSetupSheet::confirmButton() const
{
    return m_confirm;
}

void TwoFactorSetupSheet::reject()
{
    // Escape or the window's close button cancel the setup like "Annuler".
    m_vm.cancelSetup();
}

void TwoFactorSetupSheet::refresh()
{
    const bool codesStep = m_vm.backupCodes().has_value();
    m_codeStep->setVisible(!codesStep);
    m_codesStep->setVisible(codesStep);
    if (codesStep) {
        // One code per line: the list {"a1", "b2"} becomes "a1", a line break, then "b2".
        m_codes->setText(m_vm.backupCodes()->join(QLatin1Char('\n')));
        // The code field that may have had the keyboard is now hidden, so the focus goes to the
        // one button of this step.
        m_finish->setFocus();
        return;
    }
    m_qr->setVisible(m_vm.setupProvisioningUri().has_value());
    m_qr->setText(m_vm.setupProvisioningUri().value_or(QString()));
    m_secret->setVisible(m_vm.setupSecret().has_value());
    m_secret->setText(QStringLiteral("Ou entrez ce code manuellement : ") + m_vm.setupSecret().value_or(QString()));
    // Skipping equal text keeps the cursor where it is while the user types, as setText() would
    // send it to the end.
    if (m_code->text() != m_vm.confirmCode())
        m_code->setText(m_vm.confirmCode());
    showError(m_error, m_vm.setupError());
    const bool busy = m_vm.isConfirming();
    if (busy)
        focus::leaveButton(*m_confirm);
    m_confirm->setText(busy ? QString() : QStringLiteral("Confirmer"));
    m_confirm->setProgressVisible(busy);
}

} // namespace vermix
