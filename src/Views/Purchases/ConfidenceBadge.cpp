/*
 * Draws a confidence value as a tinted capsule whose text and colour are both worked out from the
 * one stored number whenever they are needed.
 */
#include "Views/Purchases/ConfidenceBadge.hpp"

#include "Views/Purchases/PurchasesViewSupport.hpp"

#include <QPainter>

namespace vermix {

using namespace purchasesui;

ConfidenceBadge::ConfidenceBadge(double confidence, QWidget* parent)
    : QWidget(parent)
{
    setFont(theme::font(TextStyle::Caption, QFont::Bold));
    setConfidence(confidence);
}

void ConfidenceBadge::setConfidence(double confidence)
{
    m_confidence = confidence;
    setAccessibleName(text());
    // The text's width varies with the value, so the layout has to ask for sizeHint() again;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

QString ConfidenceBadge::text() const
{
    return purchasetext::confidenceBadgeText(m_confidence);
}

QColor ConfidenceBadge::colour() const
{
    return toneColour(purchasetext::confidenceTier(m_confidence));
}

QSize ConfidenceBadge::sizeHint() const
{
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 16, metrics.height() + 6);
}

void ConfidenceBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = colour();
    QColor fill = tint;
    fill.setAlphaF(0.15);
    // Pulled in by half a pixel so the antialiased edge stays inside the widget.
    drawCapsule(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fill);
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vermix
