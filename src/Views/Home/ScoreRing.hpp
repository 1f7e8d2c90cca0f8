#pragma once

// The readiness score of the launch centre drawn as a ring.

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>

namespace vermix {

// The readiness score as a ring: a grey track and an arc of score/100 of the
// turn from twelve o'clock, clockwise, coloured by the score, with "72%" inside.
class ScoreRing : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 118;
    static constexpr qreal kLineWidth = 14;

    explicit ScoreRing(std::int64_t score, QWidget* parent = nullptr);

    std::int64_t score() const { return m_score; }
    QString scoreText() const;
    QColor arcColour() const;
    static QColor colourFor(std::int64_t score);
    // The drawn share of the turn: score/100 held to 0…1.
    qreal arcFraction() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::int64_t m_score = 0;
    PaintCache m_paintCache;
};

} // namespace vermix
