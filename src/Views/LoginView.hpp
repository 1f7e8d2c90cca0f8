#pragma once

// The sign-in screen: the animated backdrop, the brand panel on the left and,
// on the right, a frosted panel holding the sign-in form. The form shows the
// e-mail and password step (with the saved accounts row) or, while the model
// waits for a code, the second-factor step in its place.
//
// Every widget here draws the state of one LoginViewModel and sends the
// user's input and actions to it; nothing here signs anyone in. The screen
// sets the model's success action: LoginView::signedIn() is emitted once a
// sign-in (or its second step) has completed. A receiver that leaves the
// sign-in phase must delete the screen and its model with deleteLater().

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QAbstractButton;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace vermix {

class GlassField;
class GlassPanel;
class GlassPrimaryButton;
class LoginViewModel;

// The red line under the fields: a warning symbol and the message as given.
class LoginErrorLine : public QWidget {
    Q_OBJECT

public:
    explicit LoginErrorLine(QWidget* parent = nullptr);

    // Hidden without a message; an empty message shows the symbol alone.
    void setMessage(const std::optional<QString>& message);
    QString text() const;

private:
    QLabel* m_text = nullptr;
};

// One saved account: initial disc, address, and a cross that forgets it. A
// click anywhere else on the chip chooses the account.
class SavedAccountChip : public QWidget {
    Q_OBJECT

public:
    SavedAccountChip(QString email, std::function<void()> onSelect, std::function<void()> onForget,
                     QWidget* parent = nullptr);

    const QString& email() const { return m_email; }
    // The first user-perceived character of the address, upper-cased ("" for an empty address).
    static QString initialOf(const QString& email);

    QAbstractButton* forgetButton() const { return m_forget; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_email;
    std::function<void()> m_onSelect;
    std::function<void()> m_onForget;
    QAbstractButton* m_forget = nullptr;
};

// "Identifiants enregistrés": one chip per saved account in a sideways strip,
// or a short text saying where accounts will appear.
class SavedAccountsRow : public QWidget {
    Q_OBJECT

public:
    explicit SavedAccountsRow(LoginViewModel& vm, QWidget* parent = nullptr);

    std::vector<SavedAccountChip*> chips() const;
    // The text shown when no account is saved.
    static QString emptyText();
    bool showsEmptyText() const;
    QScrollArea* strip() const { return m_strip; }

private:
    void sync();

    LoginViewModel& m_vm;
    QLabel* m_empty = nullptr;
    QLabel* m_notice = nullptr;
    QScrollArea* m_strip = nullptr;
    QWidget* m_chipBox = nullptr;
    QHBoxLayout* m_chipLayout = nullptr;
    QStringList m_shown;
};

// The code entry that replaces the password step while a second factor is asked.
class TwoFactorLoginStep : public QWidget {
    Q_OBJECT

public:
    explicit TwoFactorLoginStep(LoginViewModel& vm, QWidget* parent = nullptr);

    QLineEdit* codeEdit() const { return m_code; }
    GlassField* codeField() const { return m_field; }
    GlassPrimaryButton* verifyButton() const { return m_verify; }
    QAbstractButton* backButton() const { return m_back; }
    LoginErrorLine* errorLine() const { return m_error; }
    bool isCodeFocused() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void sync();
    void startVerification();

    LoginViewModel& m_vm;
    GlassField* m_field = nullptr;
    QLabel* m_symbol = nullptr;
    QLineEdit* m_code = nullptr;
    LoginErrorLine* m_error = nullptr;
    GlassPrimaryButton* m_verify = nullptr;
    QAbstractButton* m_back = nullptr;
};

// The content of the form panel: the e-mail and password step, or the second-factor step.
class LoginForm : public QWidget {
    Q_OBJECT

public:
    enum class Field { email, password };

    static constexpr int kMaximumWidth = 380;

    explicit LoginForm(LoginViewModel& vm, QWidget* parent = nullptr);

    // Which of the two text fields has the keyboard focus.
    std::optional<Field> focusedField() const;
    void setFocusedField(std::optional<Field> field);

    QWidget* passwordStep() const { return m_passwordStep; }
    // The second-factor step while it is shown, else null.
    TwoFactorLoginStep* twoFactorStep() const { return m_twoFactor; }
    SavedAccountsRow* savedAccountsRow() const { return m_savedAccounts; }
    QLineEdit* emailEdit() const { return m_email; }
    QLineEdit* passwordEdit() const { return m_password; }
    GlassField* emailField() const { return m_emailField; }
    GlassField* passwordField() const { return m_passwordField; }
    QAbstractButton* eyeButton() const { return m_eye; }
    QCheckBox* rememberMeBox() const { return m_rememberMe; }
    LoginErrorLine* errorLine() const { return m_error; }
    GlassPrimaryButton* loginButton() const { return m_login; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildPasswordStep();
    void sync();
    void syncFieldSymbols();
    void startLogin();

    LoginViewModel& m_vm;
    QVBoxLayout* m_layout = nullptr;
    QWidget* m_passwordStep = nullptr;
    QPointer<TwoFactorLoginStep> m_twoFactor;
    SavedAccountsRow* m_savedAccounts = nullptr;
    GlassField* m_emailField = nullptr;
    GlassField* m_passwordField = nullptr;
    QLabel* m_envelope = nullptr;
    QLabel* m_lock = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_password = nullptr;
    QAbstractButton* m_eye = nullptr;
    QCheckBox* m_rememberMe = nullptr;
    LoginErrorLine* m_error = nullptr;
    GlassPrimaryButton* m_login = nullptr;
};

// Logo, product name, tagline, the four feature rows and the version line.
class BrandPanel : public QWidget {
    Q_OBJECT

public:
    struct Feature {
        QString icon; // symbol name
        QString title;
        QString subtitle;
    };

    static const std::vector<Feature>& defaultFeatures();
    static QString tagline();
    static QString versionLine(); // "Vermix Desktop " + the running version

    explicit BrandPanel(QWidget* parent = nullptr);

    const std::vector<Feature>& features() const { return m_features; }

private:
    std::vector<Feature> m_features;
};

// Maximises the window once, the first time the screen is shown in it.
class WindowMaximizer : public QWidget {
    Q_OBJECT

public:
    explicit WindowMaximizer(QWidget* parent = nullptr);

    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool hasAdjusted() const { return m_adjusted; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_enabled = true;
    bool m_adjusted = false;
};

class LoginView : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinimumWidth = 1024;
    static constexpr int kMinimumHeight = 700;
    static constexpr int kFormPanelMaximumWidth = 520;

    // Sets the model's success action to signedIn(). The model must outlive the screen.
    explicit LoginView(LoginViewModel& vm, QWidget* parent = nullptr);

    LoginViewModel& viewModel() const { return m_vm; }
    LoginForm* form() const { return m_form; }
    BrandPanel* brandPanel() const { return m_brand; }
    GlassPanel* formPanel() const { return m_formPanel; }
    QScrollArea* formScroll() const { return m_scroll; }

    // Off: the screen leaves its window's size alone (tests render at fixed sizes).
    void setWindowAdjustmentEnabled(bool enabled);
    WindowMaximizer* windowMaximizer() const { return m_maximizer; }

signals:
    void signedIn();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitScrolledContent();

    LoginViewModel& m_vm;
    BrandPanel* m_brand = nullptr;
    GlassPanel* m_formPanel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_scrolled = nullptr;
    LoginForm* m_form = nullptr;
    WindowMaximizer* m_maximizer = nullptr;
};

} // namespace vermix
