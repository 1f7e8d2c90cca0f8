/*
 * Draws a ring of fading spokes that steps round on a timer. Showing the widget starts the timer
 * and hiding it stops it; each tick moves m_step on by one and asks for a repaint, which hands the
 * step to the static paintSpokes. That function touches no member, so other painting code can draw
 * the same ring at a step of its own.
 */
#include "Views/DesignSystem/ActivityIndicator.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QPainter>

#include <cmath>

namespace vermix {

// =============================================================================================
// Activity indicator
// =============================================================================================

ActivityIndicator::ActivityIndicator(Size size, QWidget* parent)
    : QWidget(parent)
    , m_size(size)
    , m_colour(theme::black(0.55))
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_step = (m_step + 1) % kSteps;
        update();
    });
}

int ActivityIndicator::sideFor(Size size)
{
    return size == Size::Small ? 16 : 32;
}

void ActivityIndicator::setColor(const QColor& colour)
{
    m_colour = colour;
    update();
}

QSize ActivityIndicator::sizeHint() const
{
    const int side = sideFor(m_size);
    return {side, side};
}

void ActivityIndicator::paintSpokes(QPainter& painter, const QRectF& rect, int step, const QColor& colour)
{
    const qreal side = std::min(rect.width(), rect.height());
    if (side <= 0)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(rect.center());
    const qreal outer = side / 2.0;
    const qreal inner = outer * 0.5;
    const qreal width = std::max(1.5, side / 14.0);
    for (int i = 0; i < kSteps; ++i) {
        // Steps since the lead passed this spoke; the second modulo lifts negatives. At step 3,
        // spoke 3 has age 0 and full alpha, while spoke 4 gives -1, so age 11 and 0.18 of the
        // alpha.
        const int age = ((step - i) % kSteps + kSteps) % kSteps;
        QColor c = colour;
        c.setAlphaF(colour.alphaF() * (1.0 - 0.82 * age / qreal(kSteps - 1)));
        painter.setPen(QPen(c, width, Qt::SolidLine, Qt::RoundCap));
        const qreal angle = 2.0 * std::numbers::pi * i / kSteps;
        // Angle 0 points up and y grows downwards, so the lead moves clockwise.
        const QPointF dir(std::sin(angle), -std::cos(angle));
        // Round caps reach half a pen width past each end, so the line is shortened by that much.
        painter.drawLine(dir * (inner + width / 2.0), dir * (outer - width / 2.0));
    }
    painter.restore();
}

void ActivityIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int side = sideFor(m_size);
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    paintSpokes(painter, box, m_step, m_colour);
}

void ActivityIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_timer.start();
}

void ActivityIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_timer.stop();
}


} // namespace vermix
