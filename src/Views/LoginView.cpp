/*
 * Builds the sign-in screen: a brand panel on one side and a glass panel with the form on the
 * other, over a drawn backdrop. Form state lives in one LoginViewModel; user edits go to it
 * through setters, and its changed signal returns to the sync() methods, which rewrite the widgets
 * from it. LoginForm swaps the password step for a second-factor step, and back, as
 * requiresTwoFactor() changes. The constructors that connect to changed create their children
 * first and then call sync() once, because sync() dereferences those children. Success leaves
 * through a callback that LoginView turns into signedIn.
 */
#include "Views/LoginView.hpp"

#include "Services/UpdateService.hpp"
#include "ViewModels/LoginViewModel.hpp"
#include "Views/AppLogo.hpp"
#include "Views/DesignSystem.hpp"
#include "Views/Icons.hpp"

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

namespace {

using theme::TextStyle;

// The symbol is drawn at 13 inside a label fixed at 16, so symbols of different widths still leave
// the text beside them starting at the same place.
constexpr int kRowSymbolSize = 13;
constexpr int kRowSymbolFrame = 16;

// Returns the label without a pixmap. The caller fills it with setSymbol() once the focus state,
// and so the colour, is known.
QLabel* symbolLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(kRowSymbolFrame);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// Renders the pixmap afresh at the label's present pixel ratio, so a call after a move to a denser
// screen also brings a sharp symbol.
void setSymbol(QLabel* label, const QString& symbol, const QColor& colour, int size)
{
    label->setPixmap(symbolPixmap(symbol, colour, size, label->devicePixelRatioF()));
}

// A row symbol: accent while its field has the focus, black at 35 % otherwise.
QColor rowSymbolColour(bool focused)
{
    return focused ? theme::accent() : theme::black(0.35);
}

// Returns the box and hands its layout back through layoutOut, which must not be null. The box
// owns the layout; the caller still has to place the box in a layout of its own.
QWidget* vstack(QWidget* parent, int spacing, QVBoxLayout** layoutOut, QMargins margins = {})
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    *layoutOut = layout;
    return box;
}

QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* label = theme::makeLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

// Qt reports the main key as Key_Return and the one on the numeric keypad as Key_Enter, so both
// are tested.
bool isReturnKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A small plain button drawing only its symbol.
QToolButton* symbolButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    // Without this, a click on the button would take the caret out of the field the user is typing
    // in.
    button->setFocusPolicy(Qt::NoFocus);
    // A child widget inherits its parent's cursor; setting the arrow here keeps the pointing hand
    // of a chip off its forget button.
    button->setCursor(Qt::ArrowCursor);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    QPalette p = button->palette();
    p.setColor(QPalette::Button, Qt::transparent);
    button->setPalette(p);
    return button;
}

// The strip of chips: no scroll bars; the wheel scrolls it sideways.
class ChipStrip : public QScrollArea {
public:
    using QScrollArea::QScrollArea;

protected:
    // Uses the sideways delta if there is one, else the vertical one, so a plain mouse wheel works
    // too. A usual wheel notch of 120 moves the strip by 60 pixels, and the scroll bar clamps the
    // value at both ends although it is hidden. Accepting the event keeps the scroll area around
    // the form from moving at the same time.
    void wheelEvent(QWheelEvent* event) override
    {
        const QPoint delta = event->angleDelta();
        const int step = delta.x() != 0 ? delta.x() : delta.y();
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() - step / 2);
        event->accept();
    }
};

// The 18-point disc with the account's initial.
class InitialDisc : public QWidget {
public:
    InitialDisc(QString initial, QWidget* parent)
        : QWidget(parent)
        , m_initial(std::move(initial))
    {
        setFixedSize(18, 18);
        // Mouse events pass through to the chip, which treats its surface as one click target.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme::accent(0.25));
        painter.drawEllipse(QRectF(rect()));
        painter.setFont(theme::systemFont(9, QFont::Bold));
        painter.setPen(theme::black(0.7));
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
    }

private:
    QString m_initial;
};

// The 38-point tile of a feature row with its symbol in the accent colour.
class FeatureTile : public QWidget {
public:
    FeatureTile(QString symbol, QWidget* parent)
        : QWidget(parent)
        , m_symbol(std::move(symbol))
    {
        setFixedSize(38, 38);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        m_cache.paint(*this, painter, 0, [this](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(Qt::NoPen);
            p.setBrush(theme::white(0.6));
            p.drawPath(continuousRoundedRect(QRectF(rect()), 10));
            constexpr int side = 17; // the default symbol size next to headline text
            const QPixmap pixmap = symbolPixmap(m_symbol, theme::accent(), side, devicePixelRatioF());
            // Integer division gives (38 - 17) / 2 = 10, so a 17-point symbol has 10 points to its
            // left and top and 11 to its right and bottom.
            p.drawPixmap(QPoint((width() - side) / 2, (height() - side) / 2), pixmap);
        });
    }

private:
    QString m_symbol;
    PaintCache m_cache;
};

} // namespace

// =============================================================================================
// Error line
// =============================================================================================

LoginErrorLine::LoginErrorLine(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    const QColor red = theme::named(theme::NamedColor::Red);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(symbolPixmap(QStringLiteral("exclamationmark.triangle.fill"), red, 12, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Lowers the symbol by 2 points to sit beside the first line of text; it stays at the top when
    // the message wraps.
    symbol->setContentsMargins(0, 2, 0, 0);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    m_text = wrappingLabel(QString(), theme::font(TextStyle::Callout), red, this);
    layout->addWidget(m_text, 1);
    // Hidden until setMessage() brings a message, so an unused line takes no room in the layout
    // around it.
    hide();
}

// Visibility follows the presence of a message, not its length: nullopt clears and hides the line,
// while a present but empty string still shows the symbol.
void LoginErrorLine::setMessage(const std::optional<QString>& message)
{
    m_text->setText(message.value_or(QString()));
    setVisible(message.has_value());
}

QString LoginErrorLine::text() const
{
    return m_text->text();
}

// =============================================================================================
// Saved accounts
// =============================================================================================

SavedAccountChip::SavedAccountChip(QString email, std::function<void()> onSelect, std::function<void()> onForget,
                                   QWidget* parent)
    : QWidget(parent)
    , m_email(std::move(email))
    , m_onSelect(std::move(onSelect))
    , m_onForget(std::move(onForget))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 6, 10, 6);
    layout->setSpacing(6);

    // Reads m_email, not the email parameter, which the initialiser list has already moved from.
    // The same holds for the rest of this constructor.
    layout->addWidget(new InitialDisc(initialOf(m_email), this), 0, Qt::AlignVCenter);

    const QFont caption = theme::font(TextStyle::Caption);
    constexpr int kLongestAddress = 260; // points; a longer address is cut at the end
    // Only the label is shortened. m_email keeps the full address for the initial and the
    // accessible name.
    const QString shown = QFontMetrics(caption).elidedText(m_email, Qt::ElideRight, kLongestAddress);
    QLabel* address = theme::makeLabel(shown, caption, theme::black(0.75), this);
    // Lets a click on the address reach the chip's own mouseReleaseEvent().
    address->setAttribute(Qt::WA_TransparentForMouseEvents);
    layout->addWidget(address, 0, Qt::AlignVCenter);

    QToolButton* forget = symbolButton(this);
    forget->setIcon(icon(QStringLiteral("xmark.circle.fill"), theme::black(0.35), 11));
    forget->setIconSize(QSize(11, 11));
    // The button shows nothing but a symbol, so a screen reader needs this text, with the address
    // to tell one chip from the next.
    forget->setAccessibleName(QStringLiteral("Oublier ") + m_email);
    // A left click here is consumed by the button, so the chip's mouseReleaseEvent() does not run
    // and forgetting an account does not select it as well.
    connect(forget, &QToolButton::clicked, this, [this] {
        if (m_onForget)
            m_onForget();
    });
    layout->addWidget(forget, 0, Qt::AlignVCenter);
    m_forget = forget;
}

// Takes the first grapheme, not the first QChar, so a surrogate pair or a letter with a combining
// mark stays whole: "e" followed by U+0301 has its boundary at 2 and both units are kept.
// "marie@..." gives "M". An empty address gives an empty string, and 1 is the fallback when no
// boundary is found.
QString SavedAccountChip::initialOf(const QString& email)
{
    if (email.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, email);
    const qsizetype end = finder.toNextBoundary();
    return email.left(end > 0 ? end : 1).toUpper();
}

void SavedAccountChip::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.94, 0.94, 0.94));
    const QRectF shape(rect());
    // A radius of half the height turns the two ends into half circles, whatever height the font
    // gives the chip.
    painter.drawPath(continuousRoundedRect(shape, shape.height() / 2.0));
}

// Selects on release and only inside the chip, so dragging off before letting go cancels the
// click. The callback comes last, with the event already accepted, because it can lead to
// SavedAccountsRow::sync() retiring this very chip; nothing here touches the chip after it.
void SavedAccountChip::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onSelect) {
        event->accept();
        m_onSelect();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

// Shown by sync() when there are no saved accounts and no keychain notice either.
QString SavedAccountsRow::emptyText()
{
    return QStringLiteral(
        "Vos identifiants seront proposés ici automatiquement après votre première connexion (trousseau du système).");
}

SavedAccountsRow::SavedAccountsRow(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 4);
    layout->setSpacing(8);

    auto* heading = new QWidget(this);
    auto* headingLayout = new QHBoxLayout(heading);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    headingLayout->setSpacing(5);
    const QColor headingColour = theme::black(0.6);
    auto* key = new QLabel(heading);
    key->setPixmap(symbolPixmap(QStringLiteral("key.fill"), headingColour, 10, devicePixelRatioF()));
    headingLayout->addWidget(key);
    headingLayout->addWidget(
        theme::makeLabel(QStringLiteral("Identifiants enregistrés"), theme::font(TextStyle::Caption, QFont::Bold),
                         headingColour, heading));
    headingLayout->addStretch(1);
    layout->addWidget(heading);

    m_empty = wrappingLabel(emptyText(), theme::font(TextStyle::Caption), theme::black(0.4), this);
    layout->addWidget(m_empty);

    auto* strip = new ChipStrip(this);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFocusPolicy(Qt::NoFocus); // choosing an account leaves the keyboard focus where it was
    strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    strip->viewport()->setAutoFillBackground(false);
    strip->setAutoFillBackground(false);
    strip->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_chipBox = new QWidget(strip);
    m_chipBox->setAutoFillBackground(false);
    m_chipLayout = new QHBoxLayout(m_chipBox);
    m_chipLayout->setContentsMargins(0, 0, 0, 0);
    m_chipLayout->setSpacing(8);
    // This stretch keeps the chips to the left and must stay the last item: sync() inserts chips
    // before it and clears the row down to a count of one, which is this item.
    m_chipLayout->addStretch(1);
    strip->setWidget(m_chipBox);
    m_chipBox->setAutoFillBackground(false); // setWidget() turned it on
    m_strip = strip;
    layout->addWidget(m_strip);

    m_notice = wrappingLabel(QString(), theme::font(TextStyle::Caption), theme::named(theme::NamedColor::Orange), this);
    layout->addWidget(m_notice);

    connect(&m_vm, &LoginViewModel::changed, this, &SavedAccountsRow::sync);
    m_shown.append(QStringLiteral("\n")); // differs from every list: the first sync builds the row
    sync();
}

// Collects the chips in display order. The trailing stretch has no widget, so its cast gives null
// and it is skipped. Chips retired by sync() have already left the layout and do not appear, even
// while their deletion is pending.
std::vector<SavedAccountChip*> SavedAccountsRow::chips() const
{
    std::vector<SavedAccountChip*> out;
    for (int i = 0; i < m_chipLayout->count(); ++i) {
        if (auto* chip = qobject_cast<SavedAccountChip*>(m_chipLayout->itemAt(i)->widget()))
            out.push_back(chip);
    }
    return out;
}

// isHidden() tells whether the label itself was hidden, whereas isVisible() would also be false as
// long as the window around it is not shown.
bool SavedAccountsRow::showsEmptyText() const
{
    return !m_empty->isHidden();
}

// Runs on every change of the view model. Notice and visibility are refreshed each time, but the
// chips are rebuilt only when the list differs from m_shown, so other changes leave the strip and
// its scroll position alone.
void SavedAccountsRow::sync()
{
    m_notice->setText(m_vm.keychainNotice().value_or(QString()));
    m_notice->setVisible(m_vm.keychainNotice().has_value());

    const QStringList& accounts = m_vm.savedAccounts();
    const bool empty = accounts.isEmpty();
    // A keychain that failed says so in place of the promise of the empty text.
    m_empty->setVisible(empty && !m_vm.keychainNotice());
    m_strip->setVisible(!empty);
    if (accounts == m_shown)
        return;
    m_shown = accounts;

    // Chips go later: one of them may be the sender of what led here.
    while (m_chipLayout->count() > 1) {
        // takeAt() hands the item over to the caller, and deleting an item does not delete its
        // widget, so the two are disposed of separately. With three chips the count goes from 4 to
        // 1 and the stretch remains.
        QLayoutItem* item = m_chipLayout->takeAt(0);
        if (QWidget* chip = item->widget()) {
            // Deletion waits for the event loop; hiding the chip now keeps it from being drawn
            // over its replacements until then.
            chip->hide();
            chip->deleteLater();
        }
        delete item;
    }
    int position = 0;
    for (const QString& email : accounts) {
        // The callbacks hold a guarded pointer that turns null if the view model is destroyed
        // before the chip. They copy the address, since the loop variable refers into a list that
        // the call itself may change.
        QPointer<LoginViewModel> vm(&m_vm);
        auto* chip = new SavedAccountChip(
            email,
            [vm, email] {
                if (vm)
                    vm->selectSavedAccount(email);
            },
            [vm, email] {
                if (vm)
                    vm->forgetSavedAccount(email);
            },
            m_chipBox);
        // Counting positions up from 0 keeps the list's order and puts each chip ahead of the
        // stretch; addWidget() would place it behind.
        m_chipLayout->insertWidget(position++, chip);
    }

    // The strip's vertical policy is Fixed and its scroll bars are off, so its height has to be
    // taken from the content, once the chips are in. An empty strip is hidden and needs none.
    if (!empty)
        m_strip->setFixedHeight(m_chipBox->sizeHint().height());
}

// =============================================================================================
// Second-factor step
// =============================================================================================

TwoFactorLoginStep::TwoFactorLoginStep(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(22);

    // Receives the layout from vstack(); the returned box is what goes into the outer layout.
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
    // Makes the field follow the line edit's focus; the focusedChanged signal connected below then
    // recolours the symbol.
    m_field->followFocusOf(m_code);
    codeLayout->addWidget(m_field);
    layout->addWidget(codeBlock);

    m_error = new LoginErrorLine(this);
    layout->addWidget(m_error);

    m_verify = new GlassPrimaryButton(QStringLiteral("Vérifier"), this);
    // With auto-default on, a focused QPushButton would take Return as a click. Off, the key
    // travels up to keyPressEvent(), which handles it for the whole step.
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

    // textEdited fires for the user's typing but not for setText(), so the text written by sync()
    // is not sent back to the view model.
    connect(m_code, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setTwoFactorCode(text); });
    connect(m_code, &QLineEdit::returnPressed, this, &TwoFactorLoginStep::startVerification);
    connect(m_verify, &QPushButton::clicked, this, &TwoFactorLoginStep::startVerification);
    connect(back, &QToolButton::clicked, this, [this] { m_vm.cancelTwoFactor(); });
    connect(m_field, &GlassField::focusedChanged, this,
            [this](bool focused) { setSymbol(m_symbol, QStringLiteral("lock.shield.fill"), rowSymbolColour(focused), kRowSymbolSize); });
    // No focus change has been signalled yet, so the first symbol is drawn here in its unfocused
    // colour.
    setSymbol(m_symbol, QStringLiteral("lock.shield.fill"), rowSymbolColour(false), kRowSymbolSize);

    connect(&m_vm, &LoginViewModel::changed, this, &TwoFactorLoginStep::sync);
    // The view model may already hold a code, an error or a busy state when the step is created,
    // and changed will not be repeated for it.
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
        // Return is consumed even when the button is disabled, so it does not go on to the widgets
        // around this step.
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Shared by the button, Return in the code field and keyPressEvent(). Return in the field does not
// look at the button's state, so the view model can also be called while the button is disabled.
void TwoFactorLoginStep::startVerification()
{
    m_vm.verifyTwoFactorCode();
}

void TwoFactorLoginStep::sync()
{
    // setText() moves the caret to the end and drops the undo history. Skipping it when the text
    // already matches lets the user edit in the middle of the code.
    if (m_code->text() != m_vm.twoFactorCode())
        m_code->setText(m_vm.twoFactorCode());
    m_error->setMessage(m_vm.errorMessage());
    const bool canVerify = m_vm.canVerifyTwoFactor();
    m_verify->setEnabled(canVerify);
    m_verify->setButtonStyle(GlassPrimaryButtonStyle {canVerify});
    // While busy, the label gives way to the progress indicator; the text returns with the first
    // change after the work ends.
    m_verify->setText(m_vm.isBusy() ? QString() : QStringLiteral("Vérifier"));
    m_verify->setProgressVisible(m_vm.isBusy());
}

// =============================================================================================
// Sign-in form
// =============================================================================================

LoginForm::LoginForm(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setMaximumWidth(kMaximumWidth);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    // No gap is needed, because sync() keeps just one of the two steps visible at a time.
    m_layout->setSpacing(0);
    // Has to come before the first sync(), which writes to the fields and buttons created in here.
    m_passwordStep = buildPasswordStep();
    m_layout->addWidget(m_passwordStep);

    connect(&m_vm, &LoginViewModel::changed, this, &LoginForm::sync);
    sync();
}

// Creates the step and sets the member pointers the other methods use. The step is a child of the
// form but not yet in its layout; the constructor adds it.
QWidget* LoginForm::buildPasswordStep()
{
    QVBoxLayout* layout = nullptr;
    QWidget* step = vstack(this, 22, &layout);
    // The step is a plain QWidget with no key handler of its own, so the form listens to its key
    // events through eventFilter().
    step->installEventFilter(this);

    // 1. Headings
    QVBoxLayout* headingLayout = nullptr;
    // The bottom margin of 6 adds to the step's spacing of 22, leaving 28 points under the
    // headings.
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
    // Hints for on-screen keyboards and input methods; they do not check what is typed.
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
    // Has no icon yet: sync() sets the icon and the accessible name, since both depend on whether
    // the password is shown.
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
    // As in the second-factor step, Return on the focused button is left for the step to handle,
    // here in eventFilter().
    m_login->setAutoDefault(false);
    m_login->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    buttonLayout->addWidget(m_login);
    layout->addWidget(buttonBox);

    connect(m_email, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setEmail(text); });
    connect(m_password, &QLineEdit::textEdited, this, [this](const QString& text) { m_vm.setPassword(text); });
    // Return in the e-mail field moves on to the password instead of signing in.
    connect(m_email, &QLineEdit::returnPressed, this, [this] { setFocusedField(Field::password); });
    connect(m_password, &QLineEdit::returnPressed, this, &LoginForm::startLogin);
    // Changes only the view model; the echo mode and the icon follow in sync().
    connect(eye, &QToolButton::clicked, this, [this] { m_vm.setPasswordVisible(!m_vm.isPasswordVisible()); });
    // toggled also fires when code changes the box, which is why sync() blocks its signals while
    // setting it.
    connect(m_rememberMe, &QCheckBox::toggled, this, [this](bool on) { m_vm.setRememberMe(on); });
    connect(m_login, &QPushButton::clicked, this, &LoginForm::startLogin);
    connect(m_emailField, &GlassField::focusedChanged, this, &LoginForm::syncFieldSymbols);
    connect(m_passwordField, &GlassField::focusedChanged, this, &LoginForm::syncFieldSymbols);
    syncFieldSymbols();
    return step;
}

// hasFocus() is about the real keyboard focus, so the result is also nullopt when another widget
// has it or the application is inactive.
std::optional<LoginForm::Field> LoginForm::focusedField() const
{
    if (m_email->hasFocus())
        return Field::email;
    if (m_password->hasFocus())
        return Field::password;
    return std::nullopt;
}

// With nullopt, the focus is cleared only if it is on one of the two fields; a focus on any other
// widget stays where it is.
void LoginForm::setFocusedField(std::optional<Field> field)
{
    if (!field) {
        if (QWidget* focused = focusWidget(); focused == m_email || focused == m_password)
            focused->clearFocus();
        return;
    }
    (*field == Field::email ? m_email : m_password)->setFocus(Qt::OtherFocusReason);
}

bool LoginForm::eventFilter(QObject* watched, QEvent* event)
{
    // Return reaches the sign-in button as the default action, unless one of the fields took it.
    if (watched == m_passwordStep && event->type() == QEvent::KeyPress && isReturnKey(static_cast<QKeyEvent*>(event))) {
        const QWidget* focused = focusWidget();
        // A Return typed in a field still arrives here after the field has acted on it. The two
        // focus tests keep the password field from starting the sign-in twice and the e-mail field
        // from starting it at all.
        if (focused != m_email && focused != m_password && m_login->isEnabled())
            startLogin();
        event->accept();
        // Stops the key here, even if nothing was started because the button is disabled.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void LoginForm::startLogin()
{
    // login() checks canLogin and marks itself busy before it first waits, so a
    // second start while one runs does nothing.
    m_vm.login();
}

// Redraws both symbols on a change in either field, as moving from one to the other changes the
// two colours.
void LoginForm::syncFieldSymbols()
{
    setSymbol(m_envelope, QStringLiteral("envelope.fill"), rowSymbolColour(m_emailField->isFocused()), kRowSymbolSize);
    setSymbol(m_lock, QStringLiteral("lock.fill"), rowSymbolColour(m_passwordField->isFocused()), kRowSymbolSize);
}

// Brings the whole form in line with the view model. m_twoFactor doubles as the record of which
// step is up: a step is built only when it is null and removed only when it is set, so repeated
// changes in the same phase swap nothing.
void LoginForm::sync()
{
    if (m_vm.requiresTwoFactor()) {
        if (!m_twoFactor) {
            m_passwordStep->hide();
            m_twoFactor = new TwoFactorLoginStep(m_vm, this);
            m_layout->addWidget(m_twoFactor);
            // A child created under a visible parent stays hidden until it is shown. Showing it
            // also runs its showEvent(), which puts the caret in the code field.
            m_twoFactor->show();
        }
    } else if (m_twoFactor) {
        // Its "Retour" button may be the sender of this change: delete it later.
        TwoFactorLoginStep* step = m_twoFactor;
        // Cleared before the teardown, so from here on the form counts as having no second-factor
        // step, and a later request builds a fresh one.
        m_twoFactor = nullptr;
        m_layout->removeWidget(step);
        step->hide();
        step->deleteLater();
        m_passwordStep->show();
    }

    // Written only when different, for the same reason as the code field: setText() would throw
    // the caret to the end during typing.
    if (m_email->text() != m_vm.email())
        m_email->setText(m_vm.email());
    if (m_password->text() != m_vm.password())
        m_password->setText(m_vm.password());
    const bool visible = m_vm.isPasswordVisible();
    m_password->setEchoMode(visible ? QLineEdit::Normal : QLineEdit::Password);
    // The icon stands for what a click will do, not for the present state: a slashed eye while the
    // password is visible.
    m_eye->setIcon(icon(visible ? QStringLiteral("eye.slash.fill") : QStringLiteral("eye.fill"), theme::black(0.4), 12));
    m_eye->setAccessibleName(visible ? QStringLiteral("Masquer le mot de passe") : QStringLiteral("Afficher le mot de passe"));
    {
        // Keeps setChecked() from emitting toggled and so calling setRememberMe() from within a
        // sync. The braces end the block right after, so real clicks are reported again.
        const QSignalBlocker blocker(m_rememberMe);
        m_rememberMe->setChecked(m_vm.rememberMe());
    }
    // Both steps get the same message from the view model; the user sees the one in the visible
    // step.
    m_error->setMessage(m_vm.errorMessage());
    const bool canLogin = m_vm.canLogin();
    m_login->setEnabled(canLogin);
    m_login->setButtonStyle(GlassPrimaryButtonStyle {canLogin});
    m_login->setText(m_vm.isBusy() ? QString() : QStringLiteral("Se connecter"));
    m_login->setProgressVisible(m_vm.isBusy());
}

// =============================================================================================
// Brand panel
// =============================================================================================

const std::vector<BrandPanel::Feature>& BrandPanel::defaultFeatures()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Feature> features {
        {QStringLiteral("banknote.fill"), QStringLiteral("Trésorerie"),
         QStringLiteral("Suivez vos comptes et flux en temps réel")},
        {QStringLiteral("book.closed.fill"), QStringLiteral("Comptabilité"),
         QStringLiteral("Écritures, exercices et rapprochements")},
        {QStringLiteral("cart.fill"), QStringLiteral("Achats & Facturation"), QStringLiteral("De la commande au paiement")},
        {QStringLiteral("person.3.fill"), QStringLiteral("Équipe"), QStringLiteral("Gérez les accès de votre entreprise")},
    };
    return features;
}

QString BrandPanel::tagline()
{
    // The line breaks are part of the text; the label also wraps, so a narrow panel can break the
    // lines further.
    return QStringLiteral("La gestion d'entreprise tout-en-un :\ntrésorerie, comptabilité, achats et équipe\n"
                          "réunis dans une seule app.");
}

QString BrandPanel::versionLine()
{
    return QStringLiteral("Vermix Desktop ") + UpdateService::currentVersion();
}

BrandPanel::BrandPanel(QWidget* parent)
    : QWidget(parent)
    , m_features(defaultFeatures())
{
    // At the full 560, the margins of 56 on either side leave 448 points for the content.
    setMaximumWidth(560);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(56, 56, 56, 56);
    layout->setSpacing(36);
    // Pairs with the stretch after the feature list: the two share the spare height equally, which
    // centres logo and features together and pushes the version line to the bottom.
    layout->addStretch(1);

    QVBoxLayout* identityLayout = nullptr;
    QWidget* identity = vstack(this, 14, &identityLayout);
    auto* logo = new AppLogo(identity);
    logo->setFixedSize(64, 64);
    identityLayout->addWidget(logo);
    identityLayout->addWidget(
        theme::makeLabel(QStringLiteral("Vermix"), theme::systemFont(40, QFont::Bold, true), theme::black(0.85), identity));
    identityLayout->addWidget(wrappingLabel(tagline(), theme::font(TextStyle::Title3), theme::black(0.6), identity));
    layout->addWidget(identity);

    QVBoxLayout* featureLayout = nullptr;
    QWidget* featureList = vstack(this, 20, &featureLayout);
    for (const Feature& feature : m_features) {
        auto* row = new QWidget(featureList);
        auto* rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(14);
        rowLayout->addWidget(new FeatureTile(feature.icon, row), 0, Qt::AlignTop);
        QVBoxLayout* textLayout = nullptr;
        QWidget* texts = vstack(row, 2, &textLayout);
        textLayout->addWidget(theme::makeLabel(feature.title, theme::font(TextStyle::Headline), theme::black(0.85), texts));
        textLayout->addWidget(
            wrappingLabel(feature.subtitle, theme::font(TextStyle::Subheadline), theme::black(0.55), texts));
        // The texts take what the tile leaves. In a row of 448 that is 448 - 38 - 14 = 396 points.
        rowLayout->addWidget(texts, 1, Qt::AlignTop);
        featureLayout->addWidget(row);
    }
    layout->addWidget(featureList);
    layout->addStretch(1);
    layout->addWidget(theme::makeLabel(versionLine(), theme::font(TextStyle::Caption), theme::black(0.4), this));
}

// =============================================================================================
// Window adjustment
// =============================================================================================

WindowMaximizer::WindowMaximizer(QWidget* parent)
    : QWidget(parent)
{
    // This widget draws nothing and takes no room or clicks. It exists to receive the show event
    // of the screen it is a child of.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(0, 0);
}

void WindowMaximizer::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // m_enabled is tested before m_adjusted is set, so a show while disabled does not use up the
    // single adjustment; a later show while enabled still makes it.
    if (!m_enabled || m_adjusted)
        return;
    m_adjusted = true;
    // After the screen has been placed in its window; once per screen, never again.
    QTimer::singleShot(0, this, [this] {
        // The window is looked up inside the delayed call, because the screen may have been put
        // into another window since the show event. Without a parent, window() returns this widget
        // itself, which must not be maximized.
        QWidget* top = window();
        if (top && top != this && top->screen())
            top->showMaximized();
    });
}

// =============================================================================================
// Screen
// =============================================================================================

LoginView::LoginView(LoginViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    // The screen is drawn light whatever the system's appearance.
    setPalette(theme::lightPalette());
    setAutoFillBackground(false);

    auto* stack = new QStackedLayout(this);
    // StackAll keeps every page visible, so the backdrop shows behind the content instead of being
    // replaced by it.
    stack->setStackingMode(QStackedLayout::StackAll);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* backdrop = new GlassBackground(this);
    stack->addWidget(backdrop);

    auto* content = new QWidget(this);
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(28, 28, 28, 28);
    row->setSpacing(24);

    auto* brandHolder = new QWidget(content);
    brandHolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* brandLayout = new QHBoxLayout(brandHolder);
    brandLayout->setContentsMargins(0, 0, 0, 0);
    brandLayout->setSpacing(0);
    m_brand = new BrandPanel(brandHolder);
    brandLayout->addStretch(1);
    // With 1000 against 1 on each side, the brand panel gets nearly all the width until it reaches
    // its maximum of 560. Beyond that the outer stretches share the rest: in a holder 700 wide, 70
    // points go to each side.
    brandLayout->addWidget(m_brand, 1000);
    brandLayout->addStretch(1);
    row->addWidget(brandHolder, 1);

    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setFocusPolicy(Qt::NoFocus); // a click on the panel leaves the fields' focus alone
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_scroll->setWidgetResizable(true);
    m_scroll->setAutoFillBackground(false);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Created without a parent; setWidget() below makes the scroll area its owner.
    m_scrolled = new QWidget;
    m_scrolled->setAutoFillBackground(false);
    auto* scrolledLayout = new QVBoxLayout(m_scrolled);
    scrolledLayout->setContentsMargins(0, 40, 0, 40);
    scrolledLayout->setSpacing(0);
    scrolledLayout->addStretch(1);
    // Centred, as wide as the panel allows up to its 380 points.
    auto* formRow = new QHBoxLayout;
    formRow->setContentsMargins(0, 0, 0, 0);
    formRow->setSpacing(0);
    m_form = new LoginForm(m_vm, m_scrolled);
    m_form->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    formRow->addStretch(1);
    formRow->addWidget(m_form, 1000);
    formRow->addStretch(1);
    scrolledLayout->addLayout(formRow);
    scrolledLayout->addStretch(1);
    m_scroll->setWidget(m_scrolled);
    m_scrolled->setAutoFillBackground(false); // setWidget() turned it on: the glass shows through
    // A thin scroll indicator that keeps clear of the panel's rounded corners.
    m_scroll->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical { width: 10px; background: transparent; margin: 22px 3px 22px 0; }"
        "QScrollBar::handle:vertical { background: rgba(0, 0, 0, 64); border-radius: 3px; min-height: 32px; }"
        "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; border: none; }"
        "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }"));
    // The viewport is watched rather than this screen, because its height is the visible height
    // the form is centred in.
    m_scroll->viewport()->installEventFilter(this);

    m_formPanel = glassPanel(m_scroll, 28, 0.0, content);
    m_formPanel->setMaximumWidth(kFormPanelMaximumWidth);
    m_formPanel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(m_formPanel, 1);

    stack->addWidget(content);
    // In StackAll mode the current widget is raised to the front; otherwise the backdrop could
    // cover the form and take its clicks.
    stack->setCurrentWidget(content);

    // Not part of the stacked layout: being a child is enough for it to receive a show event along
    // with the screen.
    m_maximizer = new WindowMaximizer(this);

    // The view model is not owned by this view and may call back after the view is gone. The
    // guarded pointer is null by then and the call does nothing.
    QPointer<LoginView> self(this);
    m_vm.setOnSuccess([self] {
        if (self)
            emit self->signedIn();
    });
}

void LoginView::setWindowAdjustmentEnabled(bool enabled)
{
    m_maximizer->setEnabled(enabled);
}

// Only observes the resize: the event is passed on, so the viewport still handles it as usual.
bool LoginView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        fitScrolledContent();
    return QWidget::eventFilter(watched, event);
}

// A viewport 600 high gives a minimum of 680; less the paddings of 40 above and below, 600 remain
// to centre the form in. A taller form pushes the content past that minimum. Changing it does not
// alter the viewport's height, so the resize handling does not feed itself.
void LoginView::fitScrolledContent()
{
    // At least the visible height between the two 40-point paddings, so the form sits centred
    // when it fits and the panel can always scroll by those paddings.
    m_scrolled->setMinimumHeight(m_scroll->viewport()->height() + 80);
}

} // namespace vermix
