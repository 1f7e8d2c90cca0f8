#include "Views/Shell/ToastPresenter.hpp"

#include "Services/ToastService.hpp"
#include "Views/Shell/ToastOverlay.hpp"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace vermix {

namespace {

// A window toasts may be drawn over: shown, and not a menu, tooltip or splash.
bool canHost(const QWidget* window)
{
    if (!window || !window->isVisible() || window->isMinimized())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip && type != Qt::SplashScreen;
}

// Whether `sheet` lies over `window`, directly or over another sheet of it.
bool isOver(const QWidget* sheet, const QWidget* window)
{
    for (const QWidget* below = sheet; below; below = below->parentWidget() ? below->parentWidget()->window() : nullptr)
        if (below == window)
            return true;
    return false;
}

} // namespace

ToastPresenter::ToastPresenter(ToastService& toasts, QWidget& home)
    : QObject(&home)
    , m_toasts(toasts)
    , m_home(home)
{
    follow();
    connect(&m_toasts, &ToastService::changed, this, &ToastPresenter::follow);
    // Queued: the application's active window is up to date once the event is handled.
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &ToastPresenter::follow, Qt::QueuedConnection);
}

ToastPresenter::~ToastPresenter()
{
    if (m_overlay) {
        m_overlay->disconnect(this);
        delete m_overlay;
    }
}

ToastOverlay* ToastPresenter::overlay() const
{
    return m_overlay;
}

QWidget* ToastPresenter::host() const
{
    return m_overlay ? m_overlay->host() : nullptr;
}

QWidget* ToastPresenter::target() const
{
    // The active window; with none active (the user is in another
    // application), the window the toasts are on. A window that has just
    // closed gives way to the one it covered.
    QWidget* chosen = QApplication::activeWindow();
    if (!chosen && m_overlay && m_overlay->host())
        chosen = m_overlay->host()->window();
    while (chosen && !canHost(chosen))
        chosen = chosen->parentWidget() ? chosen->parentWidget()->window() : nullptr;
    // A sheet over that window is in front of it.
    QWidget* modal = QApplication::activeModalWidget();
    if (canHost(modal) && (!chosen || isOver(modal, chosen)))
        chosen = modal;
    if (!chosen || chosen == m_home.window())
        return &m_home;
    return chosen;
}

void ToastPresenter::follow()
{
    QWidget* host = target();
    if (m_overlay && m_overlay->host() == host)
        return;
    if (m_overlay) {
        // Let go once control is back in the event loop: this may run inside
        // an event of its host. Hidden and deaf meanwhile.
        ToastOverlay* previous = m_overlay;
        previous->disconnect(this);
        disconnect(&m_toasts, nullptr, previous, nullptr);
        if (QWidget* below = previous->host()) {
            below->removeEventFilter(previous);
            below->removeEventFilter(this);
        }
        previous->hide();
        previous->deleteLater();
    }
    // The cards are made anew over the new host, already in place.
    m_overlay = new ToastOverlay(m_toasts, host);
    if (host != &m_home)
        host->installEventFilter(this);
    // Gone with its host (a sheet deleted while shown): the toasts go back to
    // where the user now looks, once the window has gone.
    connect(m_overlay, &QObject::destroyed, this, [this] { QTimer::singleShot(0, this, &ToastPresenter::follow); });
}

bool ToastPresenter::eventFilter(QObject* watched, QEvent* event)
{
    // A sheet or window closed: the toasts leave it at once, for the window
    // it covered, while it is still known.
    if (event->type() == QEvent::Hide && m_overlay && watched == m_overlay->host())
        follow();
    return QObject::eventFilter(watched, event);
}

} // namespace vermix
