#pragma once

// The animated colour backdrop behind the sign-in screen, the splash screen and
// the shell: the renderer of its frames and the widget that paces them.

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QRegion>
#include <QTimer>
#include <QWidget>

#include <array>
#include <functional>
#include <vector>

class QPainter;

namespace vermix {

// One moving colour disc of the backdrop.
struct GlassBlob {
    QColor color;
    qreal size = 0;   // diameter
    qreal speed = 0;  // seconds per revolution
    qreal radius = 0; // orbit radius
    qreal phase = 0;  // starting angle, radians
};

// Draws backdrop frames: an opaque light grey with four colour discs orbiting the centre, blurred
// together. The discs are drawn and blurred at a twelfth of the resolution, then scaled up with
// an ordered dither that hides the 8-bit steps of such gentle gradients; a frame is a constant,
// small amount of work. Frames go straight into the window's backing store when it allows, and a
// partial repaint redraws only its part from the blurred layer. Holds reusable buffers.
class GlassBackdropRenderer {
public:
    static constexpr qreal kBaseGrey = 0.98;      // white level of the base colour
    static constexpr qreal kBlobOpacity = 0.45;   // multiplied by the intensity
    static constexpr qreal kBlurRadius = 100.0;

    static const std::array<GlassBlob, 4>& blobs();

    // Seconds since 1 January 2001, 00:00 UTC: every backdrop moves in step with this clock.
    static double referenceTime();

    // Centre of a disc at time `t` in an area of the given size (origin at its top-left corner).
    static QPointF blobCentre(const GlassBlob& blob, const QSizeF& area, double t);

    // Draws the frame for time `t` over `area`, in the painter's coordinates. Only the part of
    // the frame within `dirty` needs to be drawn (all of it when `dirty` is empty).
    void paint(QPainter& painter, const QRect& area, double t, double intensity, const QRegion& dirty = {});

private:
    void renderLayer(const QSize& area, double t, double alpha);
    // Draws the rectangle `part` of a frame of `pixels` device pixels into 32-bit pixels at
    // `bits`, frame pixel (0, 0) landing on `origin`.
    void renderPart(const QSize& pixels, qreal dpr, const QRect& part, uchar* bits, qsizetype bytesPerLine,
        const QPoint& origin);
    bool paintInPlace(QPainter& painter, const QRect& area, qreal dpr, const QRegion& dirty);

    std::vector<quint64> m_layer; // low-resolution frame: 4 lanes of 16 bits per pixel
    QSize m_layerSize;
    QSize m_layerArea;
    double m_layerTime = 0;
    double m_layerAlpha = -1;
    QImage m_frame;  // full-resolution frame, in device pixels, when it cannot be drawn in place
    bool m_frameValid = false;
    qreal m_frameDpr = 0;
    std::vector<quint64> m_scratch;
    std::vector<int> m_columns;     // per column of the part drawn: left layer column
    std::vector<int> m_fractions;   // per column of the part drawn: weight of the right one, 0..256
    std::vector<quint16> m_upper;   // layer rows scaled to the part's width, 4 lanes per pixel
    std::vector<quint16> m_lower;
    std::vector<qint16> m_delta;    // 2 × (lower − upper)
};

// The pace of every backdrop's motion. The discs move while the user works in the window; while
// input keeps coming (the last one under kBusySeconds ago) a backdrop draws a frame only every
// GlassBackground::kBusyFrameIntervalMs: the discs, too soft for a few points of motion between two
// frames to show, then cost the window a few repaints a second instead of twenty. After
// kRestAfterSeconds without input they slow down to a standstill (each frame redraws the whole
// window, a steady load on a core for a screen nobody touches), and the next input (a key, the
// mouse, the wheel, a touch) or a backdrop newly shown sets them moving again, easing back to
// full speed. The motion's clock stands still while they rest, so they resume where they
// stopped, and every backdrop of the process reads the same clock, so they move in step.
class BackdropPace : public QObject {
    Q_OBJECT

public:
    static constexpr double kRestAfterSeconds = 10.0;
    static constexpr double kSlowDownSeconds = 2.0;
    static constexpr double kSpeedUpSeconds = 0.6;
    static constexpr double kBusySeconds = 1.0;

    // The one pace of the application (created with the first backdrop).
    static BackdropPace& instance();

    // Seconds of motion: the reference time (seconds since 1 January 2001) at start-up, moving
    // at full speed while active and not at all while resting.
    double now();

    // Whether the motion has come to a standstill (no frame would differ from the last).
    bool isResting();

    // Speed of the motion at this moment, 0 to 1.
    double speed();

    // Whether input came less than kBusySeconds ago.
    bool isBusy();

    // For benchmarks: holds the motion at rest whatever the input (false lets it move again).
    void holdStill(bool held);

    // Counts as input: the motion goes on, or wakes up.
    void noteActivity();

    // For tests: the wall clock in seconds (any origin); none restores the real one. Counts as
    // input.
    void setWallClock(std::function<double()> clock);

signals:
    // The motion was resting and starts again.
    void wokeUp();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BackdropPace();
    double wall() const;
    double speedAt(double wall) const;
    void advanceTo(double wall);

    std::function<double()> m_wallClock;
    double m_wall = 0;          // the wall time the motion was last brought to
    double m_motion = 0;        // the motion's time then
    double m_lastInput = 0;     // wall time of the last input
    double m_riseStart = -1e18; // wall time the motion last woke up or sped up again
    double m_riseFrom = 1.0;    // its speed then
    bool m_held = false;
};

// The animated backdrop behind the sign-in screen, the splash screen and the shell. It redraws
// on a timer paced to the screen's refresh (at most 24 frames a second: 20 on a 60 Hz display;
// one every kBusyFrameIntervalMs while input keeps coming), only while it is visible, its window
// is not minimised and the motion is not resting (see BackdropPace); each frame depends on the
// clock alone.
class GlassBackground : public QWidget {
    Q_OBJECT

public:
    static constexpr int kBusyFrameIntervalMs = 250;

    explicit GlassBackground(QWidget* parent = nullptr);
    explicit GlassBackground(double intensity, QWidget* parent = nullptr);
    ~GlassBackground() override;

    double intensity() const { return m_intensity; }

    // Whether the redraw timer runs.
    bool isAnimating() const { return m_timer.isActive(); }

    // Milliseconds between two frames.
    int frameInterval() const { return m_timer.interval(); }

    // Frame interval for a display refresh rate (Hz): the refresh divided by the smallest whole
    // number that brings it to 24 frames a second or fewer. 60 Hz → 50 ms, 144 Hz → 42 ms.
    static int frameIntervalFor(qreal refreshRate);

    // Replaces the clock (seconds since the reference date); tests use a fixed time. None
    // restores the motion's clock (BackdropPace::now()).
    void setClock(std::function<double()> clock);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow();
    void updateAnimation();
    int currentFrameInterval() const;
    double clockTime() const;

    double m_intensity = 1.0;
    double m_frameTime = 0;
    bool m_hiddenBySystem = false; // window unmapped or iconified by the window system
    QTimer m_timer;
    GlassBackdropRenderer m_renderer;
    std::function<double()> m_clock;
    QPointer<QWidget> m_window;
};

} // namespace vermix
