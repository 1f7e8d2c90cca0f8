/*
 * Paints one score as a ring with its percentage in the middle. The score is set once, in the
 * constructor, which also fixes the size and the accessible name; text, colour and arc length are
 * derived from it on request. Painting lays down the track, then the arc over it, then the text.
 */
#include "Views/Home/ScoreRing.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QPainter>

#include <algorithm>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

ScoreRing::ScoreRing(std::int64_t score, QWidget* parent)
    : QWidget(parent)
    , m_score(score)
{
    setFixedSize(kSide, kSide);
    setAccessibleName(scoreText());
}

QString ScoreRing::scoreText() const
{
    return qstr(numtext::integer(m_score)) + QLatin1Char('%');
}

QColor ScoreRing::colourFor(std::int64_t score)
{
    // Both bounds are inclusive: 85 is green, 84 and 65 are orange, 64 is red.
    if (score >= 85)
        return theme::named(NamedColor::Green);
    if (score >= 65)
        return theme::named(NamedColor::Orange);
    return theme::named(NamedColor::Red);
}

QColor ScoreRing::arcColour() const
{
    return colourFor(m_score);
}

qreal ScoreRing::arcFraction() const
{
    // Only the arc is held in range: a score of 130 fills the ring, yet the text still reads 130%.
    return std::clamp(qreal(m_score) / 100.0, 0.0, 1.0);
}

void ScoreRing::paintEvent(QPaintEvent*)
{
    QPainter target(this);
    m_paintCache.paint(*this, target, 0, [this](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen straddles its path, so the circle is inset by half the line width: 7 on each side
        // of 118 leaves 104, and the stroke's outer edge stays inside the widget.
        const QRectF circle = QRectF(rect()).adjusted(kLineWidth / 2, kLineWidth / 2, -kLineWidth / 2, -kLineWidth / 2);

        QPen track(theme::black(0.08), kLineWidth, Qt::SolidLine, Qt::FlatCap);
        painter.setPen(track);
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(circle);

        // A zero arc with round caps would still draw a dot: nothing is drawn then.
        const qreal fraction = arcFraction();
        if (fraction > 0) {
            QPen arc(arcColour(), kLineWidth, Qt::SolidLine, Qt::RoundCap);
            painter.setPen(arc);
            // From twelve o'clock, clockwise (Qt angles run counter-clockwise in 1/16 degree).
            painter.drawArc(circle, 90 * 16, -int(std::lround(fraction * 360 * 16)));
        }

        painter.setPen(theme::black(0.9));
        painter.setFont(theme::systemFont(26, QFont::Bold, true));
        painter.drawText(rect(), Qt::AlignCenter, scoreText());
    });
}

// ---- Screen -------------------------------------------------------------------------

} // namespace vermix
