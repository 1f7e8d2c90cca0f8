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


#include "Views/Login/BrandPanel.hpp"
#include "Views/Login/LoginForm.hpp"
#include "Views/Login/SavedAccountsRow.hpp"
#include "Views/Login/TwoFactorLoginStep.hpp"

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
    // Once, right after the screen's first frame is drawn: work the first
    // frame does not need (reading the keychain) waits for it.
    void firstPainted();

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
    QWidget* m_backdrop = nullptr;
    bool m_painted = false;
};

} // namespace vermix
