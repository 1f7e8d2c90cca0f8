#include "Views/Login/LoginForm.hpp"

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

// =============================================================================================
// Saved accounts
// =============================================================================================

LoginForm::LoginForm(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setMaximumWidth(kMaximumWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_passwordStep = buildPasswordStep();
    m_layout->addWidget(m_passwordStep);

    connect(&m_vm, &LoginViewModel::changed, this, &LoginForm::sync);
    sync();
}

QWidget* LoginForm::buildPasswordStep()
{
    QVBoxLayout* layout = nullptr;
    QWidget* step = vstack(this, 22, &layout);
    step->installEventFilter(this);

    // 1. Headings
    QVBoxLayout* headingLayout = nullptr;
    QWidget* heading = vstack(step, 6, &headingLayout, QMargins(0, 0, 0, 6));
    headingLayout->addWidget(
        theme::makeLabel(QStringLiteral("Connexion"), theme::systemFont(30, QFont::Bold, true), Qt::black, heading));
    headingLayout->addWidget(theme::makeLabel(QStringLiteral("Accédez à votre espace Vermix"),
                                              theme::font(TextStyle::Body), theme::black(0.55), heading));
    layout->addWidget(heading);

    // 2. Saved accounts
    m_savedAccounts = new SavedAccountsRow(m_vm, step);
    layout->addWidget(m_savedAccounts);

    const QFont fieldLabel = theme::font(TextStyle::Callout, QFont::Medium);

    // 3. E-mail
    QVBoxLayout* emailLayout = nullptr;
    QWidget* emailBlock = vstack(step, 8, &emailLayout);
    emailLayout->addWidget(theme::makeLabel(QStringLiteral("Adresse e-mail"), fieldLabel, theme::black(0.75), emailBlock));
    m_emailField = new GlassField(emailBlock);
    m_envelope = symbolLabel(m_emailField);
    m_emailField->addWidget(m_envelope);
    m_email = m_emailField->addLineEdit(QStringLiteral("vous@entreprise.fr"));
    m_email->setInputMethodHints(Qt::ImhEmailCharactersOnly | Qt::ImhNoAutoUppercase);
    m_emailField->followFocusOf(m_email);
    emailLayout->addWidget(m_emailField);
    layout->addWidget(emailBlock);

    // 4. Password
    QVBoxLayout* passwordLayout = nullptr;
    QWidget* passwordBlock = vstack(step, 8, &passwordLayout);
    passwordLayout->addWidget(theme::makeLabel(QStringLiteral("Mot de passe"), fieldLabel, theme::black(0.75), passwordBlock));
    m_passwordField = new GlassField(passwordBlock);
    m_lock = symbolLabel(m_passwordField);
    m_passwordField->addWidget(m_lock);
    m_password = m_passwordField->addLineEdit(QString(8, QChar(0x2022)));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    m_passwordField->followFocusOf(m_password);
    QToolButton* eye = symbolButton(m_passwordField);
    eye->setIconSize(QSize(12, 12));
    m_passwordField->addWidget(eye);
    m_eye = eye;
    passwordLayout->addWidget(m_passwordField);
    layout->addWidget(passwordBlock);

    // 5. Remember me
    m_rememberMe = new QCheckBox(QStringLiteral("Rester connecté"), step);
    m_rememberMe->setFont(theme::font(TextStyle::Callout));
    theme::setTextColor(m_rememberMe, theme::black(0.75));
    layout->addWidget(m_rememberMe);

    // 6. Error line
    m_error = new LoginErrorLine(step);
    layout->addWidget(m_error);

    // 7. Sign-in button
    auto* buttonBox = new QWidget(step);
    auto* buttonLayout = new QVBoxLayout(buttonBox);
    buttonLayout->setContentsMargins(0, 4, 0, 0);
    m_login = new GlassPrimaryButton(QStringLiteral("Se connecter"), buttonBox);
    m_login->setAutoDefault(false);
    m_login->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonLayout->addWidget(m_login);
    layout->addWidget(buttonBox);

    // The fields' frames hand their focus to their line edits (focus proxies),
    // which upsets Qt's own chain: Tab and Maj+Tab follow the form's order here.
    for (QWidget* stop : tabStops())
        stop->installEventFilter(this);
    m_passwordField->installEventFilter(this); // a press on the row around the password
    connect(m_savedAccounts, &SavedAccountsRow::chipsChanged, this, [this] {
        for (QWidget* stop : m_savedAccounts->tabStops())
            stop->installEventFilter(this);
    });
    // The row's next stop in the form's order.
    connect(m_savedAccounts, &SavedAccountsRow::keyboardLeftRow, this, [this] { setFocusedField(Field::email); });

    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setEmail(text); });
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_passwordFilled = false;
        m_vm.setPassword(text);
    });
    connect(m_email, &QLineEdit::returnPressed, this, [this] { setFocusedField(Field::password); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginForm::startLogin);
    connect(eye, &QToolButton::clicked, this, [this] { m_vm.setPasswordVisible(!m_vm.isPasswordVisible()); });
    connect(m_rememberMe, &QCheckBox::toggled, this, [this](bool on) { m_vm.setRememberMe(on); });
    connect(m_login, &QPushButton::clicked, this, &LoginForm::startLogin);
    connect(m_emailField, &GlassField::focusedChanged, this, &LoginForm::syncFieldSymbols);
    connect(m_passwordField, &GlassField::focusedChanged, this, &LoginForm::syncFieldSymbols);
    syncFieldSymbols();
    return step;
}

std::optional<LoginForm::Field> LoginForm::focusedField() const
{
    if (m_email->hasFocus())
        return Field::email;
    if (m_password->hasFocus())
        return Field::password;
    return std::nullopt;
}

void LoginForm::setFocusedField(std::optional<Field> field)
{
    if (!field) {
        if (QWidget* focused = focusWidget(); focused == m_email || focused == m_password)
            focused->clearFocus();
        return;
    }
    (*field == Field::email ? m_email : m_password)->setFocus(Qt::OtherFocusReason);
}

std::vector<QWidget*> LoginForm::tabStops() const
{
    std::vector<QWidget*> stops = m_savedAccounts->tabStops();
    stops.insert(stops.end(), {m_email, m_password, m_rememberMe, m_login});
    return stops;
}

bool LoginForm::eventFilter(QObject* watched, QEvent* event)
{
    if (selectFilledPassword(watched, event))
        return true;
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool forward = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier));
        const bool backward = key->key() == Qt::Key_Backtab
            || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)));
        const std::vector<QWidget*> stops = tabStops();
        const auto at = std::find(stops.begin(), stops.end(), watched);
        if ((forward || backward) && at != stops.end()) {
            // The next stop that can take the focus; past the last, the first again, and back.
            const auto count = std::ptrdiff_t(stops.size());
            for (std::ptrdiff_t step = 1; step < count; ++step) {
                const std::ptrdiff_t i = ((at - stops.begin()) + (forward ? step : -step) + count) % count;
                QWidget* next = stops[std::size_t(i)];
                if (next->isVisible() && next->isEnabled()) {
                    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
                    return true;
                }
            }
        }
    }
    // Return reaches the sign-in button as the default action, unless one of the fields took it.
    if (watched == m_passwordStep && event->type() == QEvent::KeyPress && isReturnKey(static_cast<QKeyEvent*>(event))) {
        const QWidget* focused = focusWidget();
        if (focused != m_email && focused != m_password && m_login->isEnabled())
            startLogin();
        event->accept();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool LoginForm::selectFilledPassword(QObject* watched, QEvent* event)
{
    // Typing again a saved password after the caret would send it twice: however
    // the keyboard lands on a filled password, it is selected and typing replaces it.
    // Coming back to the window (or from a menu) leaves it as it was.
    if (watched == m_password && event->type() == QEvent::FocusIn && m_passwordFilled) {
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            m_password->selectAll();
        m_passwordFocusByPress = reason == Qt::MouseFocusReason;
        return false;
    }
    if ((watched == m_password || watched == m_passwordField) && event->type() == QEvent::MouseButtonPress) {
        // Qt gives the focus before the press arrives, which would then put the caret
        // under the pointer: the press that brought the keyboard only selects.
        // A later click in the field places the caret as usual.
        const bool select = watched == m_password && m_passwordFocusByPress;
        m_passwordFocusByPress = false;
        return select;
    }
    return false;
}

void LoginForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_placedFocus)
        return;
    // Typing goes somewhere from the start: the e-mail, or the password of an address already there.
    m_placedFocus = true;
    setFocusedField(m_vm.email().isEmpty() ? Field::email : Field::password);
}

void LoginForm::startLogin()
{
    // login() checks canLogin and marks itself busy before it first waits, so a
    // second start while one runs does nothing.
    m_vm.login();
}

void LoginForm::syncFieldSymbols()
{
    setSymbol(m_envelope, QStringLiteral("envelope.fill"), rowSymbolColour(m_emailField->isFocused()), kRowSymbolSize);
    setSymbol(m_lock, QStringLiteral("lock.fill"), rowSymbolColour(m_passwordField->isFocused()), kRowSymbolSize);
}

void LoginForm::sync()
{
    if (m_vm.requiresTwoFactor()) {
        if (!m_twoFactor) {
            m_passwordStep->hide();
            m_twoFactor = new TwoFactorLoginStep(m_vm, this);
            m_layout->addWidget(m_twoFactor);
            m_twoFactor->show();
        }
    } else if (m_twoFactor) {
        // Its "Retour" button may be the sender of this change: delete it later.
        TwoFactorLoginStep* step = m_twoFactor;
        m_twoFactor = nullptr;
        m_layout->removeWidget(step);
        step->hide();
        step->deleteLater();
        m_passwordStep->show();
    }

    if (m_email->text() != m_vm.email()) {
        m_email->setText(m_vm.email());
        // Not typed here: a saved account was chosen, whose password is what comes next.
        if (!m_vm.email().isEmpty() && isVisible())
            setFocusedField(Field::password);
    }
    if (m_password->text() != m_vm.password()) {
        m_password->setText(m_vm.password());
        // Not typed here (a saved account's): typing replaces it, also where the keyboard already is.
        m_passwordFilled = !m_vm.password().isEmpty();
        if (m_passwordFilled && m_password->hasFocus())
            m_password->selectAll();
    }
    const bool visible = m_vm.isPasswordVisible();
    m_password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    m_eye->setIcon(icon(visible ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill"), theme::black(0.4), 12));
    m_eye->setAccessibleName(visible ? QStringLiteral("Masquer le mot de passe") : QStringLiteral("Afficher le mot de passe"));
    {
        const QSignalBlocker blocker(m_rememberMe);
        m_rememberMe->setChecked(m_vm.rememberMe());
    }
    m_error->setMessage(m_vm.errorMessage());
    m_login->setEnabled(m_vm.canLogin());
    m_login->setText(m_vm.isBusy() ? QString() : QStringLiteral("Se connecter"));
    m_login->setProgressVisible(m_vm.isBusy());
}

// =============================================================================================
// Brand panel
// =============================================================================================

} // namespace vermix
