#pragma once

// The content of the main window: the screen of the application's phase
// (splash, sign-in or shell). Each screen is built when its phase begins and
// dropped when it ends, so the sign-in screen and the shell start afresh after
// every sign-out or expired session. The window cannot be made smaller than
// 1024 × 700, unless its screen is (a 1280 × 720 laptop under a title bar and
// the menu bar). Toasts are drawn over whichever screen is shown, or over the
// sheet or window in front of it.

#include "ViewModels/AppState.hpp"
#include "ViewModels/LoginViewModel.hpp"

#include <QPointer>
#include <QWidget>

namespace vermix {

class ToastPresenter;

class RootView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 1024;
    static constexpr int kMinimumHeight = 700;

    explicit RootView(AppState& state, QWidget* parent = nullptr);

    AppState& state() const { return m_state; }
    // The least size of the content and of its screens: 1024 × 700, or what
    // a small screen leaves (MainWindowFit says), down to which they lay out.
    void setLeastSize(const QSize& least);
    // The phase whose screen is shown, and that screen.
    AppState::Phase shownPhase() const { return m_shown; }
    QWidget* currentScreen() const { return m_screen; }
    // The sign-in screen's view model while the sign-in screen is shown.
    LoginViewModel* loginViewModel() const { return m_loginViewModel; }
    ToastPresenter* toasts() const { return m_toasts; }

signals:
    // Once, when the view is first shown: the start-up sequence begins then.
    void firstShown();
    // A new screen replaced the previous one.
    void screenChanged();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void sync();
    QWidget* buildScreen(AppState::Phase phase);
    void boundScreenMinimum();

    AppState& m_state;
    AppState::Phase m_shown = AppState::Phase::splash;
    QPointer<QWidget> m_screen;
    QPointer<LoginViewModel> m_loginViewModel;
    ToastPresenter* m_toasts = nullptr;
    bool m_wasShown = false;
};

} // namespace vermix
