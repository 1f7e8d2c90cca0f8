// The backdrop's motion comes to rest after a while without input and resumes, where it stopped,
// at the next input: the clock of the motion, and the widget's timer that follows it.

#include "Views/DesignSystem/Backdrop.hpp"

#include <QKeyEvent>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

using namespace vermix;

namespace {

constexpr double kRest = BackdropPace::kRestAfterSeconds;
constexpr double kSlow = BackdropPace::kSlowDownSeconds;
constexpr double kRise = BackdropPace::kSpeedUpSeconds;

// A wall clock moved by hand for the length of a test, the real one restored after.
struct FakeWall {
    double seconds = 5000.0;
    FakeWall() { BackdropPace::instance().setWallClock([this] { return seconds; }); }
    ~FakeWall() { BackdropPace::instance().setWallClock({}); }
};

void pressKeyIn(QObject* receiver)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(receiver, &press);
}

} // namespace

TEST(BackdropPace, SlowsToRestWithoutInputAndResumesWhereItStopped)
{
    FakeWall wall;
    BackdropPace& pace = BackdropPace::instance();
    const double start = pace.now();

    // Full speed while the user was active lately.
    wall.seconds += kRest;
    EXPECT_NEAR(pace.now() - start, kRest, 1e-6);
    EXPECT_DOUBLE_EQ(pace.speed(), 1.0);

    // Slowing down: it still moves, less than the wall clock.
    wall.seconds += kSlow / 2;
    const double slowing = pace.now() - start - kRest;
    EXPECT_GT(slowing, 0.0);
    EXPECT_LT(slowing, kSlow / 2);
    EXPECT_FALSE(pace.isResting());

    // At rest: the ease-out covers half its length, and the clock stands still from then on.
    wall.seconds += kSlow / 2;
    EXPECT_TRUE(pace.isResting());
    const double rest = pace.now();
    EXPECT_NEAR(rest - start, kRest + kSlow / 2, 1e-6);
    wall.seconds += 3600;
    EXPECT_DOUBLE_EQ(pace.now(), rest);
    EXPECT_DOUBLE_EQ(pace.speed(), 0.0);

    // An input on a window wakes it without a jump, easing back to full speed.
    QSignalSpy woke(&pace, &BackdropPace::wokeUp);
    QWindow window;
    pressKeyIn(&window);
    EXPECT_EQ(woke.count(), 1);
    EXPECT_FALSE(pace.isResting());
    EXPECT_DOUBLE_EQ(pace.now(), rest);
    wall.seconds += kRise;
    EXPECT_NEAR(pace.now() - rest, kRise / 2, 1e-6);
    wall.seconds += 1.0;
    EXPECT_NEAR(pace.now() - rest, kRise / 2 + 1.0, 1e-6);

    // Input keeps it moving: no rest while the user works.
    for (int i = 0; i < 5; ++i) {
        wall.seconds += kRest - 2;
        pressKeyIn(&window);
        EXPECT_DOUBLE_EQ(pace.speed(), 1.0);
    }
    EXPECT_EQ(woke.count(), 1);
}

TEST(BackdropPace, InputWhileSlowingDownSpeedsUpFromTheCurrentSpeed)
{
    FakeWall wall;
    BackdropPace& pace = BackdropPace::instance();
    wall.seconds += kRest + kSlow / 2;
    const double slowed = pace.speed();
    ASSERT_GT(slowed, 0.0);
    ASSERT_LT(slowed, 1.0);
    QWindow window;
    pressKeyIn(&window);
    EXPECT_DOUBLE_EQ(pace.speed(), slowed);
    wall.seconds += kRise / 2;
    EXPECT_GT(pace.speed(), slowed);
    wall.seconds += kRise / 2;
    EXPECT_DOUBLE_EQ(pace.speed(), 1.0);
}

TEST(GlassBackground, StopsItsTimerWhileTheMotionRestsAndDrawsTheSameFrame)
{
    FakeWall wall;
    GlassBackground backdrop;
    backdrop.resize(240, 160);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    EXPECT_TRUE(backdrop.isAnimating());

    wall.seconds += kRest + kSlow;
    EXPECT_TRUE(QTest::qWaitFor([&] { return !backdrop.isAnimating(); }, 5000));
    const QImage resting = backdrop.grab().toImage();
    wall.seconds += 60;
    EXPECT_EQ(backdrop.grab().toImage(), resting);

    // A key pressed in its window sets it moving again.
    pressKeyIn(backdrop.windowHandle());
    EXPECT_TRUE(backdrop.isAnimating());
    wall.seconds += 2;
    EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.grab().toImage() != resting; }, 5000));

    // Hidden and shown again: a backdrop appearing moves, even after a long time without input.
    backdrop.hide();
    wall.seconds += kRest + kSlow + 5;
    backdrop.show();
    EXPECT_TRUE(backdrop.isAnimating());
}

// While input keeps coming the backdrop draws a few frames a second; a moment after the last
// input, at the display's pace again, until it rests.
TEST(GlassBackground, DrawsFewerFramesWhileInputKeepsComing)
{
    FakeWall wall;
    GlassBackground backdrop;
    backdrop.resize(240, 160);
    backdrop.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&backdrop));
    const int displayPace = GlassBackground::frameIntervalFor(backdrop.screen()->refreshRate());
    ASSERT_LT(displayPace, GlassBackground::kBusyFrameIntervalMs);

    pressKeyIn(backdrop.windowHandle());
    EXPECT_TRUE(BackdropPace::instance().isBusy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.frameInterval() == GlassBackground::kBusyFrameIntervalMs; }, 5000));

    wall.seconds += BackdropPace::kBusySeconds;
    EXPECT_FALSE(BackdropPace::instance().isBusy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return backdrop.frameInterval() == displayPace; }, 5000));
    EXPECT_TRUE(backdrop.isAnimating());
}
