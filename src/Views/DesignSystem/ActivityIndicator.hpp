#pragma once

// The indeterminate progress indicator of the screens.

#include <QColor>
#include <QTimer>
#include <QWidget>

class QPainter;

namespace vermix {

// The indeterminate progress indicator: twelve spokes fading round. It animates only while shown.
class ActivityIndicator : public QWidget {
    Q_OBJECT

public:
    enum class Size { Small, Regular };

    explicit ActivityIndicator(Size size = Size::Regular, QWidget* parent = nullptr);

    void setColor(const QColor& colour);
    bool isAnimating() const { return m_timer.isActive(); }

    static int sideFor(Size size);
    static constexpr int kSteps = 12;
    static constexpr int kStepMs = 80;

    // Draws the spokes in `rect` with the leading spoke at `step`.
    static void paintSpokes(QPainter& painter, const QRectF& rect, int step, const QColor& colour);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Size m_size;
    QColor m_colour;
    int m_step = 0;
    QTimer m_timer;
};

} // namespace vermix
