/*
 * Draws a recognition confidence as tinted text on a pale capsule. The number is the only state
 * kept: wording, colour and size are worked out from it on demand, so they always agree.
 */
#include "Views/DesignSystem/ConfidenceBadge.hpp"

#include "ViewModels/RecognitionConfidence.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QPainter>

namespace vermix {

ConfidenceBadge::ConfidenceBadge(double confidence, QWidget* parent)
    : QWidget(parent)
{
    setFont(theme::font(theme::TextStyle::Caption, QFont::Bold));
    setConfidence(confidence);
}

void ConfidenceBadge::setConfidence(double confidence)
{
    m_confidence = confidence;
    setAccessibleName(text());
    // The text's width can change with the value, so the layout has to ask sizeHint() again;
    // update() alone would repaint at the old size.
    updateGeometry();
    update();
}

QString ConfidenceBadge::text() const
{
    return confidenceBadgeText(m_confidence);
}

QColor ConfidenceBadge::colour() const
{
    switch (confidenceTier(m_confidence)) {
    case ConfidenceTier::high:
        return theme::named(theme::NamedColor::Green);
    case ConfidenceTier::medium:
        return theme::named(theme::NamedColor::Orange);
    // Shares the red return below, which also gives the function a result after the switch.
    case ConfidenceTier::low:
        break;
    }
    return theme::named(theme::NamedColor::Red);
}

QSize ConfidenceBadge::sizeHint() const
{
    // Padded 10 points across and 4 down each side.
    const QFontMetrics metrics(font());
    return QSize(metrics.horizontalAdvance(text()) + 20, metrics.height() + 8);
}

void ConfidenceBadge::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = colour();
    QColor fill = tint;
    fill.setAlphaF(0.15);
    // Half a pixel in on each side: a width of 100 is filled from 0.5 to 99.5.
    drawCapsule(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), fill);
    painter.setPen(tint);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

} // namespace vermix
