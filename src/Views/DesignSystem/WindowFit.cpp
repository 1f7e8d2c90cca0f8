#include "App/MainWindowFit.hpp"

#include "App/RootView.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"

#include <QEvent>
#include <QLayout>
#include <QMainWindow>
#include <QScreen>
#include <QStyle>
#include <QWindow>

#include <optional>

namespace vermix {

namespace {

bool isNormal(const QWidget& window)
{
    return !(window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

} // namespace

MainWindowFit::MainWindowFit(QMainWindow& window, RootView& root)
    : QObject(&window)
    , m_window(window)
    , m_root(root)
{
    window.installEventFilter(this);
}

QMargins MainWindowFit::decorations() const
{
    // Asked of the window system each time: a widget keeps the frame it was
    // first shown with, which a window maximised without borders then lacks.
    if (const QWindow* handle = m_window.windowHandle(); handle && m_window.isVisible())
        if (const QMargins frame = handle->frameMargins(); !frame.isNull())
            return frame;
    // Until the window manager has framed it: room for a title bar above it.
    return {0, m_window.style()->pixelMetric(QStyle::PM_TitleBarHeight), 0, 0};
}

std::optional<MainWindowFit::Room> MainWindowFit::measure()
{
    const QScreen* screen = m_window.screen();
    if (!screen)
        return std::nullopt;
    const Room room {screen->availableGeometry(), decorations()};
    // What the window adds around its content (the menu bar), and the least
    // size of the content in what remains; the window's own follows at once.
    const QSize chrome = (m_window.minimumSizeHint() - m_root.minimumSize()).expandedTo(QSize(0, 0));
    const QSize inside = room.area.size().shrunkBy(room.frame);
    m_root.setLeastSize(QSize(RootView::kMinimumWidth, RootView::kMinimumHeight).boundedTo(inside - chrome));
    if (QLayout* layout = m_window.layout())
        layout->activate();
    return room;
}

void MainWindowFit::place()
{
    const auto room = measure();
    if (!room)
        return;
    const QRect& area = room->area;
    const QSize size = kPreferredSize.boundedTo(area.size().shrunkBy(room->frame)).expandedTo(m_window.minimumSizeHint());
    // The frame centred in the area; the window inside it.
    setFramePosition(sheetframe::placeFor(size.grownBy(room->frame), area, area), size, room->frame);
}

void MainWindowFit::fit()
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

void MainWindowFit::setFramePosition(const QPoint& at, const QSize& size, const QMargins& frame)
{
    m_window.setGeometry(QRect(at + QPoint(frame.left(), frame.top()), size));
}

bool MainWindowFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window || !m_window.isVisible())
        return false;
    switch (event->type()) {
    case QEvent::Show:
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
