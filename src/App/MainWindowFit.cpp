#include "App/MainWindowFit.hpp"

#include "App/RootView.hpp"

#include <QMainWindow>

namespace vermix {

MainWindowFit::MainWindowFit(QMainWindow& window, RootView& root)
    : WindowFit(window, kPreferredSize)
    , m_window(window)
    , m_root(root)
{
}

void MainWindowFit::fitContent(const QSize& inside)
{
    // What the window adds around its content (the menu bar), and the least
    // size of the content in what remains.
    const QSize chrome = (m_window.minimumSizeHint() - m_root.minimumSize()).expandedTo(QSize(0, 0));
    m_root.setLeastSize(QSize(RootView::kMinimumWidth, RootView::kMinimumHeight).boundedTo(inside - chrome));
}

} // namespace vermix
