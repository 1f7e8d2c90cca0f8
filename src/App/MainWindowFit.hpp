#pragma once

// The main window within its screen's available area, as every top-level
// window (WindowFit). On a screen too small for the content's least size
// (1024 × 700 under a title bar and the menu bar of a 1280 × 720 laptop), the
// least size gives way to what the screen leaves; the screens scroll what
// they cannot show.

#include "Views/DesignSystem/WindowFit.hpp"

class QMainWindow;

namespace vermix {

class RootView;

class MainWindowFit : public WindowFit {
public:
    // A comfortable size, on a screen that has room for it.
    static constexpr QSize kPreferredSize {1280, 820};

    // Watches `window`, whose central widget is `root`.
    MainWindowFit(QMainWindow& window, RootView& root);

protected:
    void fitContent(const QSize& inside) override;

private:
    QMainWindow& m_window;
    RootView& m_root;
};

} // namespace vermix
