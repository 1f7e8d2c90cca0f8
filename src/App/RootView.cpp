#include "App/RootView.hpp"

#include "App/SplashView.hpp"
#include "Views/Login/LoginView.hpp"
#include "Views/Shell/ShellView.hpp"
#include "Views/Shell/ToastPresenter.hpp"

#include <QShowEvent>
#include <QVBoxLayout>

namespace vermix {

RootView::RootView(AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_shown(state.phase())
{
    setObjectName(QStringLiteral("RootView"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_screen = buildScreen(m_shown);
    layout->addWidget(m_screen);
    boundScreenMinimum();
    m_toasts = new ToastPresenter(m_state.toast(), *this);
    connect(&m_state, &AppState::changed, this, &RootView::sync);
}

QWidget* RootView::buildScreen(AppState::Phase phase)
{
    switch (phase) {
    case AppState::Phase::splash:
        return new SplashView(this);
    case AppState::Phase::login: {
        // The saved accounts are read once the screen is on the screen: the
        // keychain's first call loads its libraries and opens its connection.
        auto* model = new LoginViewModel(m_state.auth(), m_state.keychain(),
                                         LoginViewModel::SavedAccountsRead::whenAsked, this);
        if (!m_state.takeLoginNotice().isEmpty())
            model->showSessionExpired();
        auto* screen = new LoginView(*model, this);
        connect(screen, &LoginView::firstPainted, model, [model] { (void)model->reloadSavedAccounts(); });
        // The model goes with the screen, after the widgets that show it.
        model->setParent(screen);
        QPointer<AppState> state(&m_state);
        connect(screen, &LoginView::signedIn, this, [state] {
            if (state)
                state->setPhase(AppState::Phase::shell);
        });
        m_loginViewModel = model;
        return screen;
    }
    case AppState::Phase::shell:
        return new ShellView(m_state, this);
    }
    return new QWidget(this);
}

void RootView::sync()
{
    const AppState::Phase phase = m_state.phase();
    if (phase == m_shown && m_screen)
        return;
    m_shown = phase;
    // The old screen may be the sender of what led here (a sign-in's success,
    // a sign-out click): it goes once control is back in the event loop.
    if (m_screen) {
        layout()->removeWidget(m_screen);
        m_screen->hide();
        m_screen->deleteLater();
    }
    m_loginViewModel = nullptr;
    m_screen = buildScreen(phase);
    layout()->addWidget(m_screen);
    boundScreenMinimum();
    m_screen->show();
    emit screenChanged();
}

void RootView::setLeastSize(const QSize& least)
{
    setMinimumSize(least);
    boundScreenMinimum();
}

void RootView::boundScreenMinimum()
{
    // The sign-in screen asks for 1024 × 700 of its own: no more than the window has.
    if (m_screen)
        m_screen->setMinimumSize(m_screen->minimumSize().boundedTo(minimumSize()));
}

void RootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_wasShown)
        return;
    m_wasShown = true;
    emit firstShown();
}

} // namespace vermix
