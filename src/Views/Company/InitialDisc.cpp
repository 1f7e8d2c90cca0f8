/*
 * Paints a short text centred on a tinted circle of fixed size; setText() stores the text and
 * schedules the paint that shows it.
 */
#include "Views/Company/InitialDisc.hpp"

#include "Views/DesignSystem/Theme.hpp"

#include <QPainter>

namespace vermix {

InitialDisc::InitialDisc(int side, const QFont& font, qreal textOpacity, QWidget* parent)
    : QWidget(parent)
    , m_font(font)
    , m_textOpacity(textOpacity)
{
    setFixedSize(side, side);
}

void InitialDisc::setText(const QString& text)
{
    // Callers set the text on each refresh, so an unchanged one costs no repaint.
    if (text == m_text)
        return;
    m_text = text;
    update();
}

void InitialDisc::paintEvent(QPaintEvent*)
{
    // The disc is drawn first, so the text lies on it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::accent(0.2));
    painter.drawEllipse(rect());
    painter.setFont(m_font);
    painter.setPen(theme::black(m_textOpacity));
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

} // namespace vermix
