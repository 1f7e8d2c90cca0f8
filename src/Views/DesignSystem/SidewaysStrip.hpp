#pragma once

// A row of chips wider than its room: a clear scrolling area without bars that
// moves sideways under the wheel (either direction of it) and under a drag of
// the pointer. A drag is not a click: the chip under the pointer when the drag
// ends is not chosen. Chips added later take part as well.

#include <QPoint>
#include <QScrollArea>

namespace vermix {

class SidewaysStrip : public QScrollArea {
    Q_OBJECT

public:
    explicit SidewaysStrip(QWidget* parent = nullptr);

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Follows the pointer on `object` and everything it holds, now and later.
    void watch(QObject* object);

    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    int m_valueAtPress = 0;
};

} // namespace vermix
