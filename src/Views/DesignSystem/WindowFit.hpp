#pragma once

// A top-level window within its screen's available area, its frame (the
// window manager's title bar and borders) included: sized and centred so
// before it is first shown, fitted again once the window manager has put its
// frame around it, each time it is shown again and each time it comes back
// from maximised or minimised. Where it stands afterwards is the user's
// choice, as long as the frame stays inside. The placement is the sheets'
// (sheetframe::placeFor). What the window cannot show, its content scrolls.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class QWidget;

namespace vermix {

class WindowFit : public QObject {
public:
    // Watches `window`, which opens `preferred` large where its screen has room.
    WindowFit(QWidget& window, QSize preferred);

    // Sizes and centres the window on its screen before it is first shown.
    void place();

protected:
    // Told the room left inside the frame before the window is sized: a
    // window whose content has a least size of its own bounds it here.
    virtual void fitContent(const QSize& inside);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Room {
        QRect area;      // the screen's available area
        QMargins frame;  // the window manager's decorations
    };

    QMargins decorations() const;
    // The room of the window, its content fitted to it; none without a screen.
    std::optional<Room> measure();
    void fit();
    // The window `size` large, its frame's top left corner at `at`.
    void setFramePosition(const QPoint& at, const QSize& size, const QMargins& frame);

    QWidget& m_window;
    QSize m_preferred;
    // The decorations the window was last fitted with.
    QMargins m_fitted;
};

} // namespace vermix
