/*
 * Setting the text or colour empties the cached picture and asks for a repaint; paintEvent then
 * draws the text, shortened to the current width, through that cache. A font change clears it too,
 * before the base class handles the event.
 */
#include "Views/DesignSystem/ElidedLabel.hpp"

#include <QEvent>
#include <QPainter>

namespace vermix {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QWidget(parent)
    , m_colour(theme::black(0.85))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    setAccessibleName(text);
    m_paintCache.clear();
    // The size hint is measured from the text, so layouts must ask for it again; a new colour
    // needs only the repaint.
    updateGeometry();
    update();
}

void ElidedLabel::setColour(const QColor& colour)
{
    m_colour = colour;
    m_paintCache.clear();
    update();
}

QSize ElidedLabel::sizeHint() const
{
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(m_text), metrics.height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Zero width lets a layout squeeze the label below its full text.
    return {0, QFontMetrics(font()).height()};
}

void ElidedLabel::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    m_paintCache.paint(*this, target, 0, [this](QPainter& painter) {
        painter.setPen(m_colour);
        painter.setFont(font());
        const QString shown = fitText(fontMetrics(), m_text, width());
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    });
}

void ElidedLabel::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::FontChange)
        m_paintCache.clear();
    QWidget::changeEvent(event);
}

} // namespace vermix
