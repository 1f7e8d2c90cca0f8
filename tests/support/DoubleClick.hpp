#pragma once

// A double click as the window system gives it: two clicks of the left button
// on one spot of the screen, stamped `gapMs` apart (within the double-click
// interval, so that Qt makes the second press a double click), each delivered
// to the window that stands under the pointer when it comes. Between the two,
// the event loop runs until `meanwhile` holds: what the first click started
// (an answer, a panel closing) happens before the second one, as it does
// when the answer is quicker than the user's finger.
//
//     testing::doubleClick(*sheet->submitButton(), [&] { return server->count(...) == 1; });
//
// or, to look at things between the two clicks, DoubleClick's first() and second().

#include <QApplication>
#include <QPointer>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace vermix::testing {

// Whether `window` was opened over `other` (a sheet over its window), at any depth.
inline bool standsOver(const QWidget* window, const QWidget* other)
{
    for (const QWidget* p = window->parentWidget(); p; p = p->parentWidget())
        if (p->window() == other)
            return true;
    return false;
}

// The window in front at `global`: a popup first, then a window over the one
// it was opened from (a sheet, a dialog).
inline QWidget* windowAt(const QPoint& global)
{
    QWidget* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->windowHandle() || !w->geometry().contains(global))
            continue;
        if (!found || w->windowType() == Qt::Popup || (found->windowType() != Qt::Popup && standsOver(w, found)))
            found = w;
    }
    return found;
}

// Whether a click at `global` reaches `widget`: it, or a part of it, is what
// the window in front there shows at that point.
inline bool standsAt(const QWidget* widget, const QPoint& global)
{
    QWidget* window = windowAt(global);
    if (!widget || !widget->isVisible() || !window)
        return false;
    const QWidget* under = window->childAt(window->mapFromGlobal(global));
    under = under ? under : window;
    return under == widget || widget->isAncestorOf(under);
}

// Where `widget` stands on the screen.
inline QRect globalRect(const QWidget& widget)
{
    return QRect(widget.mapToGlobal(QPoint(0, 0)), widget.size());
}

// A press or a release of the left button at `global`, stamped `timestamp`.
// A press activates the window it comes down on, as X11 does, also one that
// a sheet stands over.
inline void sendLeftButton(QEvent::Type type, const QPoint& global, int timestamp)
{
    QWidget* window = windowAt(global);
    ASSERT_TRUE(window) << "no window under the pointer";
    QWindow* handle = window->windowHandle();
    if (type == QEvent::MouseButtonPress && handle != QGuiApplication::focusWindow() && window->windowType() != Qt::Popup) {
        handle->requestActivate();
        QCoreApplication::processEvents();
    }
    QTestPrivate::qtestMouseButtons.setFlag(Qt::LeftButton, type == QEvent::MouseButtonPress);
    qt_handleMouseEvent(handle, handle->mapFromGlobal(global), global, QTestPrivate::qtestMouseButtons, Qt::LeftButton,
                        type, Qt::NoModifier, timestamp);
    QCoreApplication::processEvents();
}

// The pointer moves to `global`, stamped `timestamp`: with no button down,
// or with the one pressed before still held (a drift, a slide).
inline void movePointer(const QPoint& global, int timestamp)
{
    QWidget* window = windowAt(global);
    ASSERT_TRUE(window) << "no window under the pointer";
    QWindow* handle = window->windowHandle();
    qt_handleMouseEvent(handle, handle->mapFromGlobal(global), global, QTestPrivate::qtestMouseButtons, Qt::NoButton,
                        QEvent::MouseMove, Qt::NoModifier, timestamp);
    QCoreApplication::processEvents();
}

// The pointer comes onto `global` from its window's corner, as a hand brings
// it there: a spot aimed at before, by a click that took a row out, is left.
inline void pointerArrivesAt(const QPoint& global, int timestamp)
{
    QWidget* window = windowAt(global);
    ASSERT_TRUE(window) << "no window under the pointer";
    movePointer(window->mapToGlobal(QPoint(1, 1)), timestamp - 2);
    movePointer(global, timestamp - 1);
}

// Counts the double clicks Qt makes of the presses windows receive, while it
// lives: a test tells by it whether its clicks were one double click or two.
class DoubleClickCount : public QObject {
public:
    DoubleClickCount() { qApp->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonDblClick && watched->isWindowType())
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

// The system's double-click interval set to `ms` while it lives: what Qt
// takes for a double click, for a user whose setting differs.
class DoubleClickInterval {
public:
    explicit DoubleClickInterval(int ms)
        : m_before(QGuiApplication::styleHints()->mouseDoubleClickInterval())
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(ms);
    }
    ~DoubleClickInterval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(m_before); }
    DoubleClickInterval(const DoubleClickInterval&) = delete;
    DoubleClickInterval& operator=(const DoubleClickInterval&) = delete;

private:
    int m_before;
};

// How a second click follows the first at one spot, on a control that
// removes its row at once (the next row's control then stands there).
struct SecondClick {
    const char* what;
    int gapMs;            // from the first press to the second
    int systemIntervalMs; // the system's double-click interval meanwhile
    bool doubleClick;     // whether Qt makes the second press a double click
    bool aimedAnew;       // the pointer left the spot and came back first: the click acts
};

// A double click at two paces, two single clicks that Qt does not join (the
// user's interval shorter than the gap), a slow second click with the pointer
// still, and a click after the pointer moved.
inline constexpr SecondClick kSecondClicks[] = {
    {"double click 90 ms", 90, 400, true, false},
    {"double click 250 ms", 250, 400, true, false},
    {"two clicks 250 ms apart", 250, 200, false, false},
    {"a click a second later, the pointer still", 1000, 400, false, false},
    {"a click 300 ms later, the pointer off the spot and back", 300, 400, false, true},
};

// The two clicks of a double click on `point` of `widget` (its middle when
// none), the second `gapMs` after the first: a test does what it likes between.
class DoubleClick {
public:
    explicit DoubleClick(QWidget& widget, QPoint point = {}, int gapMs = 90)
        : m_global(widget.mapToGlobal(point.isNull() ? widget.rect().center() : point))
          // After anything the tests clicked before, and far enough not to make a double click with it.
        , m_first(QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval)
        , m_gap(gapMs)
    {
    }

    QPoint global() const { return m_global; }

    void first() const
    {
        pointerArrivesAt(m_global, m_first);
        sendLeftButton(QEvent::MouseButtonPress, m_global, m_first);
        sendLeftButton(QEvent::MouseButtonRelease, m_global, m_first + 20);
    }

    // The pointer leaves the spot (`aside` of it) and comes back, with no
    // button down, stamped between the two clicks: call it before second().
    void leaveAndComeBack(QPoint aside = QPoint(0, 40)) const
    {
        const int step = (m_gap - 20) / 3;
        movePointer(m_global + aside, m_first + 20 + step);
        movePointer(m_global, m_first + 20 + 2 * step);
    }

    // `beforeRelease`, when given, holds before the button is let go: what the
    // double click started (a panel closing) happens while it is down.
    void second(const std::function<bool()>& beforeRelease = {}) const
    {
        sendLeftButton(QEvent::MouseButtonPress, m_global, m_first + m_gap);
        if (beforeRelease) {
            EXPECT_TRUE(QTest::qWaitFor(beforeRelease, 10000)) << "what the double click started did not come";
        }
        sendLeftButton(QEvent::MouseButtonRelease, m_global, m_first + m_gap + 20);
        QTest::lastMouseTimestamp = m_first + m_gap + 20 + QTest::mouseDoubleClickInterval;
    }

private:
    QPoint m_global;
    int m_first;
    int m_gap;
};

// Plays case `c` with `click`: the first click; once `slid` holds (the first
// removal done and the next row's control under the pointer: what makes the
// fault), the pointer off the spot and back when the case says so; then the
// second click. Fails when nothing slid there, or when Qt did not make of the
// clicks what the case says.
inline ::testing::AssertionResult playSecondClick(const DoubleClick& click, const SecondClick& c,
                                                  const std::function<bool()>& slid)
{
    const DoubleClickCount doubleClicks;
    click.first();
    if (!QTest::qWaitFor(slid, 10000))
        return ::testing::AssertionFailure() << "nothing slid under the pointer";
    if (c.aimedAnew)
        click.leaveAndComeBack();
    click.second();
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    if ((doubleClicks.count() > 0) != c.doubleClick)
        return ::testing::AssertionFailure() << "Qt made " << doubleClicks.count() << " double clicks of the clicks";
    return ::testing::AssertionSuccess();
}

// Clicks at one spot on a control whose act puts another act's control
// there (a workflow's next step): after the first, more clicks `later` ms
// after it, the pointer still. Qt joins some into a double click.
struct ClicksAtOneSpot {
    const char* what;
    std::vector<int> later; // the presses after the first, in ms from it
    bool doubleClick;       // whether Qt makes a double click of them (an interval of 400 ms)
};

inline const ClicksAtOneSpot kClicksAtOneSpot[] = {
    {"double click 90 ms", {90}, true},
    {"double click 250 ms", {250}, true},
    {"two clicks 450 ms apart", {450}, false},
    {"two clicks 700 ms apart", {700}, false},
    {"three clicks 300 ms apart", {300, 600}, true},
};

// Plays `c` at `global`, with the system's double-click interval at 400 ms:
// the pointer arrives, the first click; once `changed` holds (the first act
// done and another act's control under the pointer: what makes the fault),
// the later clicks, each a press and its release 20 ms on. Fails when
// nothing changed there, or when Qt did not make of the clicks what `c` says.
inline ::testing::AssertionResult playClicksAtOneSpot(const QPoint& global, const ClicksAtOneSpot& c,
                                                      const std::function<bool()>& changed)
{
    const DoubleClickInterval system(400);
    const DoubleClickCount doubleClicks;
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    pointerArrivesAt(global, first);
    sendLeftButton(QEvent::MouseButtonPress, global, first);
    sendLeftButton(QEvent::MouseButtonRelease, global, first + 20);
    if (!QTest::qWaitFor(changed, 10000))
        return ::testing::AssertionFailure() << "no other act came under the pointer";
    int last = first + 20;
    for (const int later : c.later) {
        sendLeftButton(QEvent::MouseButtonPress, global, first + later);
        sendLeftButton(QEvent::MouseButtonRelease, global, first + later + 20);
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        last = first + later + 20;
    }
    QTest::lastMouseTimestamp = last + QTest::mouseDoubleClickInterval;
    if ((doubleClicks.count() > 0) != c.doubleClick)
        return ::testing::AssertionFailure() << "Qt made " << doubleClicks.count() << " double clicks of the clicks";
    return ::testing::AssertionSuccess();
}

// A click whose pointer drifts by `drift` while the button is held, as a
// touchpad's click often does: pressed at `global`, let go at global + drift.
inline void driftingClick(const QPoint& global, const QPoint& drift, int timestamp)
{
    sendLeftButton(QEvent::MouseButtonPress, global, timestamp);
    movePointer(global + drift, timestamp + 10);
    sendLeftButton(QEvent::MouseButtonRelease, global + drift, timestamp + 20);
}

// Calls `shown` once with the first popup window (a menu, a drop-down list)
// shown while it lives, from the event loop that runs once it is shown.
class OnPopupShown : public QObject {
public:
    explicit OnPopupShown(std::function<void(QWidget& popup)> shown)
        : m_shown(std::move(shown))
    {
        qApp->installEventFilter(this);
    }
    bool called() const { return m_called; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !widget || !widget->isWindow() || widget->windowType() != Qt::Popup
            || m_popup)
            return false;
        m_popup = widget;
        QTimer::singleShot(0, this, [this] {
            if (m_popup && QTest::qWaitForWindowExposed(m_popup.data()))
                m_shown(*m_popup);
            m_called = true;
        });
        return false;
    }

private:
    std::function<void(QWidget& popup)> m_shown;
    QPointer<QWidget> m_popup;
    bool m_called = false;
};

// A press at `global` on a control that opens its popup as it is pressed (a
// menu's button, a drop-down list), then, the button held, the pointer slides
// onto the point of the popup that `onto` answers and the button is let go
// there: an item chosen in one gesture. Some popups run a loop of their own
// until they close, so the slide is played from the event loop once the popup
// is shown. When `onto` answers nothing, Échap closes the popup instead.
// Answers where the button was let go; the press is stamped `timestamp` and
// the release 200 ms later.
inline std::optional<QPoint> pressAndSlide(const QPoint& global, int timestamp,
                                           const std::function<std::optional<QPoint>(QWidget& popup)>& onto)
{
    std::optional<QPoint> spot;
    OnPopupShown slide([&](QWidget& popup) {
        QCoreApplication::processEvents();
        spot = onto(popup);
        if (!spot) {
            QTest::keyClick(&popup, Qt::Key_Escape);
            return;
        }
        movePointer((global + *spot) / 2, timestamp + 80);
        movePointer(*spot, timestamp + 140);
        sendLeftButton(QEvent::MouseButtonRelease, *spot, timestamp + 200);
    });
    pointerArrivesAt(global, timestamp);
    sendLeftButton(QEvent::MouseButtonPress, global, timestamp);
    EXPECT_TRUE(QTest::qWaitFor([&] { return slide.called(); }, 10000)) << "no popup opened as the control was pressed";
    QTest::lastMouseTimestamp = timestamp + 200;
    return spot;
}

// Double-clicks `point` of `widget` (its middle when none); `meanwhile` holds
// before the second click, and what it brings is drawn.
inline void doubleClick(QWidget& widget, const std::function<bool()>& meanwhile = {}, int gapMs = 90,
                        QPoint point = {})
{
    const DoubleClick click(widget, point, gapMs);
    click.first();
    if (meanwhile) {
        EXPECT_TRUE(QTest::qWaitFor(meanwhile, 10000)) << "what the first click started did not come";
    }
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    click.second();
}

// A control whose act puts another act's control at its spot, on a `Screen`.
template <class Screen>
struct SpotPlace {
    const char* what;
    // Brings the screen to where the control is offered; answers the spot clicked.
    std::function<QPoint(Screen&)> prepare;
    // The first act done, and the other act's control under the pointer.
    std::function<bool(const Screen&, const QPoint&)> changed;
    // The first act done once, and nothing else written.
    std::function<bool(const Screen&)> firstActedOnce;
    // The act of the control that came.
    std::function<bool(const Screen&)> otherActed;
};

// The two checks of a place where a control's act brings another act's
// control under the pointer. `place` answers changed(screen, spot) (the first
// act done and the other's control at the spot), firstActedOnce(screen) and
// otherActed(screen); `screen` answers idle().

// Clicked again at `spot` as `c` says, the pointer still: the first act is
// done once, the control that came does nothing and is still there.
template <class Screen, class Place>
void expectOneActAtOneSpot(const Screen& screen, const Place& place, const QPoint& spot, const ClicksAtOneSpot& c)
{
    EXPECT_TRUE(playClicksAtOneSpot(spot, c, [&] { return place.changed(screen, spot); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen.idle(); }, 10000));
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(place.firstActedOnce(screen));
    EXPECT_FALSE(place.otherActed(screen));
    EXPECT_TRUE(place.changed(screen, spot)) << "the control that came left the spot";
}

// Once the pointer has left `spot` and come back, one click there acts on the
// control that came, at once.
template <class Screen, class Place>
void expectTheActThatCameAfterLeaving(QWidget& root, const Screen& screen, const Place& place, const QPoint& spot)
{
    const DoubleClick click(root, root.mapFromGlobal(spot), 700);
    click.first();
    ASSERT_TRUE(QTest::qWaitFor([&] { return place.changed(screen, spot); }, 10000));
    click.leaveAndComeBack();
    click.second();
    EXPECT_TRUE(QTest::qWaitFor([&] { return place.otherActed(screen) && screen.idle(); }, 10000));
}

} // namespace vermix::testing
