/*
 * Draws a row of tabs on a rounded track and turns clicks and keys into requests for a tab. Input
 * does not move the selection itself: it emits tabChosen(), and m_current changes only when the
 * owner calls setCurrentIndex(). Size hint, hit testing, pill and painting share the geometry of
 * tabRect(). The animation drives m_pillOpacity from 0 to 1; the pill's rectangle jumps to the new
 * tab at once, and the old one stays in m_previousPill to fade out.
 */
#include "Views/DesignSystem/PillTabBar.hpp"

#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Panel.hpp"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <utility>

namespace vermix {

namespace {

constexpr int kTabPadH = 14;
constexpr int kTabPadV = 8;
constexpr int kTabIcon = 12;
constexpr int kTabGap = 6;
constexpr int kTabSpacing = 4;
constexpr int kTrackPad = 4;

} // namespace

// m_tabs is declared before m_current, so the clamp reads the list already moved in. An index of 9
// with three tabs becomes 2; an empty list is set apart because the clamp's upper bound would be
// -1, below its lower one.
PillTabBar::PillTabBar(std::vector<Tab> tabs, int current, QWidget* parent)
    : QWidget(parent)
    , m_tabs(std::move(tabs))
    , m_current(m_tabs.empty() ? 0 : std::clamp(current, 0, int(m_tabs.size()) - 1))
{
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("Onglets"));
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(300);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_pillOpacity = value.toReal();
        update();
    });
    m_pill = tabRect(m_current);
    setAccessibleDescription(title(m_current));
}

QFont PillTabBar::titleFont(bool selected) const
{
    return theme::systemFont(m_titleSize, selected ? QFont::DemiBold : QFont::Normal);
}

void PillTabBar::setTitleSize(int pixels)
{
    if (pixels == m_titleSize)
        return;
    m_titleSize = pixels;
    // The font sets the width and height of each tab, so the pill, the cached picture and the size
    // asked of the layout all go stale together.
    m_pill = tabRect(m_current);
    m_paintCache.clear();
    updateGeometry();
    update();
}

QString PillTabBar::title(int index) const
{
    return index >= 0 && index < count() ? m_tabs[std::size_t(index)].title : QString();
}

QString PillTabBar::symbolFor(int index) const
{
    if (index < 0 || index >= count() || m_tabs[std::size_t(index)].symbol.isEmpty())
        return QStringLiteral("circle");
    return m_tabs[std::size_t(index)].symbol;
}

int PillTabBar::tabWidth(int index) const
{
    // Measured in the semibold face so the bar does not shift when the selection moves.
    const int text = QFontMetrics(titleFont(true)).horizontalAdvance(title(index));
    return kTabPadH + kTabIcon + kTabGap + text + kTabPadH;
}

// Walks the tabs from the left, since each width depends on its title. With titles 40 wide, a tab
// is 14 + 12 + 6 + 40 + 14 = 86 and the first three start at 4, 94 and 184. An index outside the
// list ends in an empty rectangle.
QRect PillTabBar::tabRect(int index) const
{
    const int height = kTabPadV * 2 + std::max(kTabIcon, QFontMetrics(titleFont(true)).height());
    int x = kTrackPad;
    for (int i = 0; i < count(); ++i) {
        const int w = tabWidth(i);
        if (i == index)
            return QRect(x, kTrackPad, w, height);
        x += w + kTabSpacing;
    }
    return {};
}

QSize PillTabBar::sizeHint() const
{
    if (m_tabs.empty())
        return QSize(2 * kTrackPad, 2 * kTrackPad);
    const QRect last = tabRect(count() - 1);
    // QRect's right() and bottom() are the last pixel inside, hence the 1: a last tab at 184, 86
    // wide, gives 269 + 1 + 4 = 274.
    return QSize(last.right() + 1 + kTrackPad, last.bottom() + 1 + kTrackPad);
}

void PillTabBar::setCurrentIndex(int index)
{
    if (index == m_current || index < 0 || index >= count())
        return;
    // Taken before m_pill moves, so that the old pill fades out where it stood.
    m_previousPill = m_pill;
    m_current = index;
    m_pill = tabRect(index);
    m_paintCache.clear();
    setAccessibleDescription(title(index));
    if (isVisible()) {
        m_animation->stop();
        m_animation->setStartValue(0.0);
        m_animation->setEndValue(1.0);
        m_animation->start();
    } else {
        m_pillOpacity = 1;
    }
    update();
}

// The gaps between tabs and the track's edge belong to no tab and give -1.
int PillTabBar::tabAt(const QPoint& pos) const
{
    for (int i = 0; i < count(); ++i)
        if (tabRect(i).contains(pos))
            return i;
    return -1;
}

void PillTabBar::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_pressedTab = tabAt(event->position().toPoint());
}

void PillTabBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A tab is chosen when pressed and let go on it.
    if (event->button() != Qt::LeftButton)
        return;
    const int tab = tabAt(event->position().toPoint());
    // A release on a tab also forgets the press. Pressed on tab 1 and let go on tab 2 emits
    // nothing, nor does a press in a gap, which stored -1.
    if (tab >= 0 && tab == std::exchange(m_pressedTab, -1))
        emit tabChosen(tab);
}

void PillTabBar::keyPressEvent(QKeyEvent* event)
{
    int wanted = -1;
    switch (event->key()) {
    case Qt::Key_Left: wanted = m_current - 1; break;
    case Qt::Key_Right: wanted = m_current + 1; break;
    case Qt::Key_Home: wanted = 0; break;
    case Qt::Key_End: wanted = count() - 1; break;
    default: QWidget::keyPressEvent(event); return;
    }
    // The keys do not wrap: Left on the first tab gives -1 and is dropped, as is Home when already
    // there.
    if (wanted >= 0 && wanted < count() && wanted != m_current)
        emit tabChosen(wanted);
}

void PillTabBar::focusInEvent(QFocusEvent* event)
{
    m_paintCache.clear();
    update();
    QWidget::focusInEvent(event);
}

void PillTabBar::focusOutEvent(QFocusEvent* event)
{
    m_paintCache.clear();
    update();
    QWidget::focusOutEvent(event);
}

void PillTabBar::resizeEvent(QResizeEvent*)
{
    m_pill = tabRect(m_current);
}

void PillTabBar::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    // The pill's fade is the only state the picture does not follow by itself; a new selection
    // or a change of focus clears it.
    m_paintCache.paint(*this, target, m_pillOpacity, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(continuousRoundedRect(QRectF(rect()), 14), theme::black(0.035));

        // The new pill grows from 0.94 and fades in while the old one shrinks and fades out.
        const qreal t = m_pillOpacity;
        const auto drawPill = [&](QRectF pill, qreal progress) {
            if (progress <= 0)
                return;
            // Half way through, both pills are drawn at 0.97 of their size and half opacity, each
            // about its own centre.
            const qreal scale = 0.94 + 0.06 * progress;
            pill = QRectF(pill.center().x() - pill.width() * scale / 2, pill.center().y() - pill.height() * scale / 2,
                          pill.width() * scale, pill.height() * scale);
            painter.save();
            painter.setOpacity(progress);
            // Three nested fills, the widest first, reach 4.5, 3 and 1.5 out; they overlap, so the
            // shadow is densest near the pill.
            for (int i = 3; i >= 1; --i) {
                // A soft accent shadow, radius 6, 2 points down.
                const QRectF halo = pill.translated(0, 2).adjusted(-i * 1.5, -i * 1.5, i * 1.5, i * 1.5);
                painter.fillPath(continuousRoundedRect(halo, 12 + i * 1.5), theme::accent(0.05));
            }
            const QPainterPath shape = continuousRoundedRect(pill, 12);
            painter.fillPath(shape, ultraThinMaterial());
            painter.fillPath(shape, theme::accent(0.12));
            painter.setPen(QPen(theme::white(0.8), 1));
            painter.drawPath(continuousRoundedRect(pill.adjusted(0.5, 0.5, -0.5, -0.5), 11.5));
            painter.restore();
        };
        // The old pill goes first so that the new one lies over it; once the fade reaches 1 only
        // the new one is drawn.
        if (t < 1 && !m_previousPill.isEmpty())
            drawPill(m_previousPill, 1 - t);
        drawPill(m_pill, t);

        // Drawn after the pills, which would otherwise veil the icons and titles.
        for (int tab = 0; tab < count(); ++tab) {
            const QRect box = tabRect(tab);
            const bool selected = tab == m_current;
            const QColor colour = theme::black(selected ? 0.9 : 0.55);
            const QRectF iconBox(box.left() + kTabPadH, box.top(), kTabIcon, box.height());
            drawSymbol(painter, iconBox, symbolFor(tab), colour, kTabIcon);
            painter.setFont(titleFont(selected));
            painter.setPen(colour);
            const QRect textBox(box.left() + kTabPadH + kTabIcon + kTabGap, box.top(),
                                box.width() - kTabPadH * 2 - kTabIcon - kTabGap, box.height());
            painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, title(tab));
        }

        // The keyboard focus rings the current tab.
        if (hasFocus()) {
            painter.setPen(QPen(theme::accent(0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(continuousRoundedRect(QRectF(tabRect(m_current)).adjusted(1, 1, -1, -1), 11));
        }
    });
}

} // namespace vermix
