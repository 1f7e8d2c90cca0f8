#pragma once

// A row of chips wider than its room: a clear scrolling area without bars that
// moves sideways under the wheel (either direction of it) and under a drag of
// the pointer. A drag is not a click: the chip under the pointer when the drag
// ends is not chosen. Chips added later take part as well.
// Where chips hide past an edge, that edge fades and carries a small chevron
// button that brings the next hidden chip into view; the cue goes when the
// strip reaches that end. The buttons take no keyboard focus: a chip that the
// keyboard reaches comes into view whole by itself. While the chips overflow,
// the scrolled row keeps an empty end where each cue stands, so that a click
// meant for a cue that has just gone at its end meets nothing.

#include <QPoint>
#include <QRect>
#include <QScrollArea>

#include <functional>
#include <vector>

class QAbstractButton;
class QHBoxLayout;

namespace vermix {

class SidewaysStrip : public QScrollArea {
    Q_OBJECT

public:
    // The width of the fade at a clipped edge: what lies under it does not count as shown.
    static constexpr int kCueWidth = 36;

    explicit SidewaysStrip(QWidget* parent = nullptr);

    // The row of chips that scrolls (in place of setWidget(), which would leave its ends bare).
    void setContent(QWidget* content);

    // The chips of a content that draws them itself (a tab bar): their rectangles in
    // the content's coordinates, and the one the keyboard is on (-1: none). Without
    // them, the chips are the content's shown child widgets, and the keyboard's is
    // the one holding the focus or holding the widget that does.
    struct Parts {
        std::function<std::vector<QRect>()> rects;
        std::function<int()> focused;
    };
    void setParts(Parts parts);

    // Scrolls the least that shows `area` (in the content's coordinates) whole and
    // clear of the cues; an area wider than the room shows its start.
    void bringIntoView(const QRect& area);
    // One step towards `edge` (left or right): the next chip not wholly shown that way comes into view.
    void step(Qt::Edge edge);

    // The chevron button of the left or right edge, shown while chips hide past that edge.
    QAbstractButton* cueButton(Qt::Edge edge) const;
    // The part of the viewport that no cue covers, in the viewport's coordinates.
    QRect clearArea() const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Follows the pointer on `object` and everything it holds, now and later.
    void watch(QObject* object);
    std::vector<QRect> partRects() const;
    // The scroll value that shows `area` whole, from where the strip stands.
    int valueShowing(const QRect& area) const;
    void showKeyboardPart(QWidget* focused);
    void keepKeyboardPartInView();
    void placeCues();
    void syncCues();
    void keepEndsClear();

    Parts m_parts;
    QWidget* m_content = nullptr;
    QHBoxLayout* m_ends = nullptr;
    QWidget* m_fades[2] = {};
    QAbstractButton* m_buttons[2] = {};
    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    int m_valueAtPress = 0;
};

} // namespace vermix
