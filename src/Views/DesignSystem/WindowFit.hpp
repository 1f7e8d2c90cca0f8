#pragma once

// The main window within its screen's available area, its frame (the window
// manager's title bar and borders) included: sized and centred so before it
// is first shown, fitted again once the window manager has put its frame
// around it and each time it comes back from maximised or minimised. On a
// screen too small for the content's least size (1024 × 700 under a title
// bar and the menu bar of a 1280 × 720 laptop), the least size gives way to
// what the screen leaves; the screens scroll what they cannot show.

#include <QMargins>
#include <QObject>
#include <QRect>
#include <QSize>

#include <optional>

class QMainWindow;

namespace vermix {

class RootView;

class MainWindowFit : public QObject {
public:
    // A comfortable size, on a screen that has room for it.
    static constexpr QSize kPreferredSize {1280, 820};

    // Watches `window`, whose central widget is `root`.
    MainWindowFit(QMainWindow& window, RootView& root);

    // Sizes and centres the window on its screen before it is first shown.
    void place();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Room {
        QRect area;      // the screen's available area
        QMargins frame;  // the window manager's decorations
    };

    QMargins decorations() const;
    // The room of the window, its content's least size fitted to it; none without a screen.
    std::optional<Room> measure();
    void fit();
    // The window `size` large, its frame's top left corner at `at`.
    void setFramePosition(const QPoint& at, const QSize& size, const QMargins& frame);

    QMainWindow& m_window;
    RootView& m_root;
    // The decorations the window was last fitted with.
    QMargins m_fitted;
};

} // namespace vermix
