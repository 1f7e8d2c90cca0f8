#include "Views/DesignSystem/WindowFit.hpp"

#include "Views/DesignSystem/SheetFrame.hpp"

#include <QEvent>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

#include <optional>

namespace vermix {

namespace {

bool isNormal(const QWidget& window)
{
    return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

WindowFit::WindowFit(QWidget& window, QSize preferred)
    : QObject(&window)
    , m_window(window)
    , m_preferred(preferred)
{
    window.installEventFilter(this);
}

void WindowFit::fitContent(const QSize&)
{
}

QMargins WindowFit::decorations() const
{
    // Asked of the window system each time: a widget keeps the frame it was
    // first shown with, which a window maximised without borders then lacks.
    if (const QWindow* handle = m_window.windowHandle(); handle && m_window.isVisible())
        if (const QMargins frame = handle->frameMargins(); !frame.isNull())
            return frame;
    // Until the window manager has framed it: room for a title bar above it.
    return {0, m_window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

std::optional<WindowFit::Room> WindowFit::measure()
{
    const QScreen* screen = m_window.screen();
    if (!screen)
        return std::nullopt;
    const Room room {screen->availableGeometry(), decorations()};
    // The content's least size in what the frame leaves; the window's own follows at once.
    fitContent(room.area.size().shrunkBy(room.frame));
    if (QLayout* layout = m_window.layout())
        layout->activate();
    return room;
}

void WindowFit::place()
{
    const auto room = measure();
    if (!room)
        return;
    const QRect& area = room->area;
    const QSize size = m_preferred.boundedTo(area.size().shrunkBy(room->frame)).expandedTo(m_window.minimumSizeHint());
    // The frame centred in the area; the window inside it.
    setFramePosition(sheetframe::placeFor(size.grownBy(room->frame), area, area), size, room->frame);
}

void WindowFit::fit()
{
    // Also maximised: the window manager keeps a window no smaller than its least size.
    const auto room = measure();
    if (!room)
        return;
    m_fitted = room->frame;
    const QRect& area = room->area;
    const QRect outer = m_window.geometry().marginsAdded(room->frame);
    if (!isNormal(m_window) || area.contains(outer))
        return;
    // As large as fits, moved as little as brings the frame inside the area.
    const QSize size =
        m_window.size().boundedTo(area.size().shrunkBy(room->frame)).expandedTo(m_window.minimumSizeHint());
    const QSize framed = size.grownBy(room->frame);
    setFramePosition(sheetframe::placeFor(framed, QRect(outer.topLeft(), framed), area), size, room->frame);
}

void WindowFit::setFramePosition(const QPoint& at, const QSize& size, const QMargins& frame)
{
    m_window.setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size));
}

bool WindowFit::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_window.isVisible())
        return false;
    // A window manager may frame the window without moving it: its frame is
    // known once the window is on the screen.
    if (watched == m_window.windowHandle()) {
        if (event->type() == QEvent::Expose && isNormal(m_window) && decorations() != m_fitted)
            fit();
        return false;
    }
    if (watched != &m_window)
        return false;
    switch (event->type()) {
    case QEvent::Show:
        if (QWindow* handle = m_window.windowHandle())
            handle->installEventFilter(this);
        fit();
        break;
    case QEvent::WindowStateChange:
        fit();
        // The window manager may give the restored geometry just after the state.
        m_fitted = QMargins(-1, -1, -1, -1);
        break;
    case QEvent::Move:
    case QEvent::Resize:
        // Once the window manager has framed the window, or framed it anew;
        // a move or resize of the user's own keeps the frame and is left alone.
        if (decorations() != m_fitted)
            fit();
        break;
    default:
        break;
    }
    return false;
}

} // namespace vermix
