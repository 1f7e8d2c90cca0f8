/*
 * Paints one sidebar row by hand and moves its selected look with a single number, m_progress.
 * setSelected flips the state at once, then brings m_progress to 0 or 1, either directly or
 * through the animation; both ways end in setProgress, which adjusts the shadow and asks for a
 * repaint. paintEvent combines that number with the selected, hover and focus states, so icon and
 * label change colour immediately while the background fades behind them.
 */
#include "Views/Shell/SidebarRow.hpp"

#include "ViewModels/ViewModelSupport.hpp"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace vermix {

// The body reads m_item, not `item`, which has already been moved from.
SidebarRow::SidebarRow(NavItem item, QWidget* parent)
    : QAbstractButton(parent)
    , m_item(std::move(item))
{
    setObjectName(QStringLiteral("SidebarRow:") + qstr(m_item.id));
    setText(qstr(m_item.label));
    setAccessibleName(qstr(m_item.label));
    setCursor(Qt::PointingHandCursor);
    // Focus comes by Tab or from the arrow keys below, not by a click, so clicking a row draws no
    // focus ring.
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_Hover);

    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(kSelectionAnimationMs);
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setProgress(v.toReal()); });

    m_shadow = new GlassShadow(this, 14);
    // Has to follow the creation of m_shadow, which setProgress dereferences; it gives the shadow
    // its transparent starting look.
    setProgress(0);
}

QSize SidebarRow::sizeHint() const
{
    // Padding 6 above and below the 30-point icon tile.
    return {kSidebarWidth - 20, 42};
}

// A call with the current state returns early, so asking again without animation does not cut
// short a fade that is already running.
void SidebarRow::setSelected(bool selected, bool animated)
{
    if (selected == m_selected)
        return;
    m_selected = selected;
    m_animation->stop();
    const qreal target = selected ? 1.0 : 0.0;
    if (animated && isVisible()) {
        // Starts from the progress reached so far: a row deselected at 0.4 fades from 0.4 to 0
        // with no jump.
        m_animation->setStartValue(m_progress);
        m_animation->setEndValue(target);
        m_animation->start();
    } else {
        setProgress(target);
    }
    // The icon and label colours depend on m_selected itself, so they need a repaint before the
    // first animation step.
    update();
}

void SidebarRow::setProgress(qreal progress)
{
    m_progress = progress;
    const GlassShadowLook none {Qt::transparent, 8, QPointF(0, 3)};
    const GlassShadowLook lit {theme::accent(0.18), 8, QPointF(0, 3)};
    m_shadow->setLooks(none, lit, progress);
    // The same 0.94 to 1 growth as the background in paintEvent; change both together or the
    // shadow and its shape drift apart.
    m_shadow->setScale(0.94 + 0.06 * progress);
    update();
}

void SidebarRow::enterEvent(QEnterEvent* event)
{
    m_hovering = true;
    update();
    QAbstractButton::enterEvent(event);
}

void SidebarRow::leaveEvent(QEvent* event)
{
    m_hovering = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void SidebarRow::paintEvent(QPaintEvent*)
{
    // Everything the drawing depends on besides the size, as one number: the selection
    // progress (0 to 1) plus twice the on/off states.
    const int states = int(m_selected) | int(m_hovering) << 1 | int(hasFocus()) << 2;
    QPainter target(this);
    // Steps of 2 keep the states apart, since progress spans only 1: selected with focus is 5, so
    // halfway through the fade the number is 10.5. Anything new the drawing reads must enter this
    // number too.
    m_paintCache.paint(*this, target, m_progress + 2.0 * states, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF bounds = QRectF(rect());

        // Waits for the fade-out to reach 0, so the hover tint never lies over a fading selection.
        if (!m_selected && m_hovering && m_progress <= 0.0) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(theme::black(0.035));
            painter.drawPath(continuousRoundedRect(bounds, 14));
        }
        if (m_progress > 0.0) {
            // The selection background grows from 94 % and fades in.
            painter.save();
            const qreal scale = 0.94 + 0.06 * m_progress;
            // Scaling works from the origin, so the centre is moved there and back to make the
            // background grow evenly on all sides.
            painter.translate(bounds.center());
            painter.scale(scale, scale);
            painter.translate(-bounds.center());
            painter.setOpacity(m_progress);
            const QPainterPath shape = continuousRoundedRect(bounds, 14);
            painter.setPen(Qt::NoPen);
            painter.setBrush(ultraThinMaterial());
            painter.drawPath(shape);
            painter.setBrush(theme::accent(0.10));
            painter.drawPath(shape);
            QLinearGradient border(bounds.topLeft(), bounds.bottomRight());
            border.setColorAt(0, theme::white(0.9));
            border.setColorAt(1, theme::white(0.25));
            painter.setPen(QPen(QBrush(border), 1));
            painter.setBrush(Qt::NoBrush);
            // Inset by half the pen's width, so the 1-wide border falls inside the row instead of
            // being cut at its edge.
            painter.drawPath(continuousRoundedRect(bounds.adjusted(0.5, 0.5, -0.5, -0.5), 13.5));
            painter.restore();
        }

        // Icon tile.
        const QRectF tile(8, (height() - 30) / 2.0, 30, 30);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_selected ? theme::accent(0.16) : theme::black(0.04));
        painter.drawPath(continuousRoundedRect(tile, 9));
        const int symbolSize = 15;
        const QColor symbolColour = m_selected ? theme::accent() : theme::black(0.5);
        const QPixmap symbol = symbolPixmap(qstr(m_item.icon), symbolColour, symbolSize, devicePixelRatioF());
        painter.drawPixmap(QPointF(tile.center().x() - symbolSize / 2.0, tile.center().y() - symbolSize / 2.0), symbol);

        // Label.
        painter.setFont(theme::systemFont(13, m_selected ? QFont::DemiBold : QFont::Normal));
        painter.setPen(m_selected ? theme::black(0.92) : theme::black(0.65));
        // In a row 220 wide the tile ends at 38, so the label starts at 50 and has 220 - 38 - 12 -
        // 8 = 162 before it is elided.
        const QRectF labelRect(tile.right() + 12, 0, width() - tile.right() - 12 - 8, height());
        painter.drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                         painter.fontMetrics().elidedText(text(), Qt::ElideRight, int(labelRect.width())));

        if (hasFocus()) {
            painter.setPen(QPen(theme::accent(0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(continuousRoundedRect(bounds.adjusted(1, 1, -1, -1), 13));
        }
    });
}

void SidebarRow::keyPressEvent(QKeyEvent* event)
{
    // The keypad's Enter carries KeypadModifier, so that one is ignored; with Shift, Ctrl or
    // another modifier the key goes to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        click();
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Neighbours come in the order of the parent's child list. At either end the focus stays
        // put, and the key is still consumed.
        const QList<SidebarRow*> rows = parentWidget()->findChildren<SidebarRow*>(QString(), Qt::FindDirectChildrenOnly);
        const qsizetype at = rows.indexOf(this) + (event->key() == Qt::Key_Down ? 1 : -1);
        if (at >= 0 && at < rows.size())
            rows[at]->setFocus(Qt::TabFocusReason);
        event->accept();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

} // namespace vermix
