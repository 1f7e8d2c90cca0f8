#pragma once

// The pill tab bar: one button per tab (symbol and title), the current one on
// an animated glass pill. It knows titles and an index only; the screen maps
// the index to its own tabs and reacts to tabChosen(). Reachable by keyboard:
// Tab gives it the focus, the arrow keys (and Home/End) choose a tab.

#include "Views/DesignSystem/Theme.hpp"

#include <QString>
#include <QWidget>

#include <vector>

class QVariantAnimation;

namespace vermix {

class PillTabBar : public QWidget {
    Q_OBJECT

public:
    struct Tab {
        QString title;
        QString symbol; // empty draws "circle"
    };

    PillTabBar(std::vector<Tab> tabs, int current = 0, QWidget* parent = nullptr);

    int count() const { return int(m_tabs.size()); }
    QString title(int index) const;
    // The symbol drawn for a tab: its own, else "circle".
    QString symbolFor(int index) const;

    // The titles' pixel size, 13 unless set (a bar of many tabs may take a smaller one).
    void setTitleSize(int pixels);

    int currentIndex() const { return m_current; }
    // Moves the pill (animated when shown); emits nothing.
    void setCurrentIndex(int index);

    // The rectangle of a tab's button, in the bar's coordinates; empty for no tab.
    QRect tabRect(int index) const;
    // The pill's rectangle as drawn now (it moves during the animation).
    QRectF pillRect() const { return m_pill; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

signals:
    // The user chose a tab (click or key); the screen decides whether it becomes current.
    void tabChosen(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QFont titleFont(bool selected) const;
    int tabWidth(int index) const;
    int tabAt(const QPoint& pos) const;

    std::vector<Tab> m_tabs;
    int m_titleSize = 13;
    int m_current = 0;
    int m_pressedTab = -1; // the tab a left press came down on
    QRectF m_pill;
    QRectF m_previousPill;
    qreal m_pillOpacity = 1;
    QVariantAnimation* m_animation = nullptr;
    PaintCache m_paintCache;
};

} // namespace vermix
