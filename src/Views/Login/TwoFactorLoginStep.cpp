/*
 * Builds and drives the step that asks for the second-factor code during sign-in. The model holds
 * the state: typing, Return and the two buttons only call it, and its changed signal leads back to
 * sync(), which redraws the code, the error line and the button. Nothing here closes the step:
 * Retour only tells the model to cancel.
 */
#include "Views/Login/TwoFactorLoginStep.hpp"

#include "ViewModels/LoginViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Login/LoginSupport.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStackedLayout>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using namespace loginui;

TwoFactorLoginStep::TwoFactorLoginStep(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    QVBoxLayout* headingLayout = nullptr;
    QWidget* heading = vstack(this, 6, &headingLayout);
    headingLayout->addWidget(theme::makeLabel(QStringLiteral("Double authentification"),
                                              theme::systemFont(26, QFont::Bold, true), Qt::black, heading));
    headingLayout->addWidget(wrappingLabel(
        QStringLiteral(
            "Entrez le code à 6 chiffres de votre application d'authentification (ou un code de secours)."),
        theme::font(TextStyle::Body), theme::black(0.55), heading));
    layout->addWidget(heading);

    QVBoxLayout* codeLayout = nullptr;
    QWidget* codeBlock = vstack(this, 8, &codeLayout);
    codeLayout->addWidget(theme::makeLabel(QStringLiteral("Code"), theme::font(TextStyle::Callout, QFont::Medium),
                                           theme::black(0.75), codeBlock));
    m_field = new GlassField(codeBlock);
    m_symbol = symbolLabel(m_field);
    m_field->addWidget(m_symbol);
    m_code = m_field->addLineEdit(QStringLiteral("123456"));
    m_field->followFocusOf(m_code);
    codeLayout->addWidget(m_field);
    layout->addWidget(codeBlock);

    m_error = new LoginErrorLine(this);
    layout->addWidget(m_error);

    m_verify = new GlassPrimaryButton(QStringLiteral("Vérifier"), this);
    // Return is handled by keyPressEvent() and the code field's own signal, so the button does not
    // also claim it as a dialog's automatic default.
    m_verify->setAutoDefault(false);
    m_verify->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(m_verify);

    auto* back = new QToolButton(this);
    back->setText(QStringLiteral("Retour"));
    back->setAutoRaise(true);
    back->setToolButtonStyle(Qt::ToolButtonTextOnly);
    back->setCursor(Qt::PointingHandCursor);
    back->setFont(theme::font(TextStyle::Callout));
    theme::setTextColor(back, theme::black(0.5));
    layout->addWidget(back, 0, Qt::AlignLeft);
    m_back = back;

    // textEdited fires for the user's edits but not for setText(), so the text sync() writes into
    // the field is not sent back to the model as new input.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setTwoFactorCode(text); });
    connect(m_code, &QLineEdit::returnPressed, this, &TwoFactorLoginStep::startVerification);
    connect(m_verify, &QPushButton::clicked, this, &TwoFactorLoginStep::startVerification);
    connect(back, &QToolButton::clicked, this, [this] { m_vm.cancelTwoFactor(); });
    connect(m_field, &GlassField::focusedChanged, this,
            [this](bool focused) { setSymbol(m_symbol, QStringLiteral("lock.shield.fill"), rowSymbolColour(focused), kRowSymbolSize); });
    // The signal above reports only changes of focus, so the first symbol is drawn by hand, in the
    // unfocused colour.
    setSymbol(m_symbol, QStringLiteral("lock.shield.fill"), rowSymbolColour(false), kRowSymbolSize);

    connect(&m_vm, &LoginViewModel::changed, this, &TwoFactorLoginStep::sync);
    // Last, since sync() uses the field, the error line and the button built above; it also picks
    // up what the model already holds, such as an earlier error.
    sync();
}

bool TwoFactorLoginStep::isCodeFocused() const
{
    return m_code->hasFocus();
}

void TwoFactorLoginStep::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The caret lands in the code field each time the step appears.
    m_code->setFocus(Qt::OtherFocusReason);
}

void TwoFactorLoginStep::keyPressEvent(QKeyEvent* event)
{
    // Return reaches the verify button as the default action, unless the code field took it.
    if (isReturnKey(event) && focusWidget() != m_code) {
        if (m_verify->isEnabled())
            startVerification();
        // Taken even while the button is disabled, so that Return does nothing here instead of
        // travelling on to the parent widget.
        event->accept();
        return;
    }
    // With the code field focused, Return also comes up to here, because QLineEdit emits
    // returnPressed and leaves the key unaccepted. Going past the branch above keeps one press
    // from starting the verification twice.
    QWidget::keyPressEvent(event);
}

void TwoFactorLoginStep::startVerification()
{
    m_vm.verifyTwoFactorCode();
}

void TwoFactorLoginStep::sync()
{
    // Written only when it differs: setText() moves the caret to the end and clears the undo
    // history, so rewriting equal text would disturb someone correcting a digit in the middle of
    // 123456.
    if (m_code->text() != m_vm.twoFactorCode())
        m_code->setText(m_vm.twoFactorCode());
    m_error->setMessage(m_vm.errorMessage());
    m_verify->setEnabled(m_vm.canVerifyTwoFactor());
    // While the model is busy the label gives way to the progress display; both follow isBusy(),
    // so the next change after the work ends brings the label back.
    m_verify->setText(m_vm.isBusy() ? QString() : QStringLiteral("Vérifier"));
    m_verify->setProgressVisible(m_vm.isBusy());
}

// =============================================================================================
// Sign-in form
// =============================================================================================

} // namespace vermix
