#pragma once

// The screen of the splash phase: the backdrop, the animated loading orb and
// the product name. It stays exactly as long as the start-up sequence takes.

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>

namespace vermix {

// Three slowly turning warm rings around a pulsing core and a white centre
// dot. Each frame depends on the clock alone, so the orb keeps no progress.
class HerLoadingOrb : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSide = 180;

    explicit HerLoadingOrb(QWidget* parent = nullptr);

    // Red, green, blue of the ring gradient; the last equals the first.
    static const std::array<QColor, 4>& warmGradient();

    // (sin(1.4 t) + 1) / 2.
    static double pulse(double t);
    // Ring i (0..2) at time t: side of its square, opacity and start angle (degrees).
    struct Ring {
        double side = 0;
        double opacity = 0;
        double startAngle = 0;
    };
    static Ring ring(int index, double t);

    // Draws the frame of time t (seconds since 1 January 2001, UTC) into a
    // kSide × kSide image at the given device pixel ratio.
    static QImage renderFrame(double t, qreal devicePixelRatio = 1.0);

    bool isAnimating() const { return m_timer.isActive(); }
    // Replaces the clock; tests use a fixed time.
    void setClock(std::function<double()> clock);

    QSize sizeHint() const override { return {kSide, kSide}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer m_timer;
    std::function<double()> m_clock;
};

class SplashView : public QWidget {
    Q_OBJECT
public:
    explicit SplashView(QWidget* parent = nullptr);

    HerLoadingOrb* orb() const { return m_orb; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* m_backdrop = nullptr;
    HerLoadingOrb* m_orb = nullptr;
};

} // namespace vermix
