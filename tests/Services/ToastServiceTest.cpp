// Toasts: newest first, each removed by its own timer, found by id.

#include "Services/ToastService.hpp"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using vermix::ToastItem;
using vermix::ToastService;
using vermix::ToastType;

namespace {

// Drives ToastService on a running Qt event loop: show() puts a toast at the front of the list,
// and the toast leaves through remove() or when its duration runs out. The tests read a new
// toast's id from front() right after show(), before another one takes that place. Timers fire
// only while the loop turns, which happens inside qWaitFor, so the list stays still between waits.
// Toasts meant to stay get ten minutes, those meant to go at most 60 ms.
constexpr std::int64_t longMs = 600000; // outlives every test

// Searches by id because two toasts may carry the same text.
bool contains(const ToastService& service, const QUuid& id)
{
    const auto& list = service.toasts();
    return std::any_of(list.begin(), list.end(), [&](const ToastItem& t) { return t.id == id; });
}

TEST(ToastService, SameMessageTwiceGivesTwoToastsNewestFirst)
{
    ToastService service;
    QSignalSpy changes(&service, &ToastService::changed);
    service.show(QStringLiteral("Facture enregistrée"), ToastType::success, longMs);
    service.show(QStringLiteral("Facture enregistrée"), ToastType::success, longMs);
    service.show(QStringLiteral("Échec de l'envoi"), ToastType::error, longMs);

    const auto& list = service.toasts();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].message, QStringLiteral("Échec de l'envoi"));
    EXPECT_EQ(list[0].type, ToastType::error);
    EXPECT_EQ(list[1].message, QStringLiteral("Facture enregistrée"));
    EXPECT_EQ(list[2].message, QStringLiteral("Facture enregistrée"));
    EXPECT_NE(list[1].id, list[2].id);
    EXPECT_FALSE(list[0].id.isNull());
    // One signal for each show(), even when the message repeats.
    EXPECT_EQ(changes.count(), 3);
}

TEST(ToastService, EachToastGoesAwayOnItsOwnTimerWhateverCameAfter)
{
    ToastService service;
    service.show(QStringLiteral("ancien court"), ToastType::info, 30);
    // A copy, since the toast moves down the list and is later removed.
    const QUuid shortId = service.toasts().front().id;
    service.show(QStringLiteral("récent long"), ToastType::warning, longMs);
    const QUuid longId = service.toasts().front().id;
    service.show(QStringLiteral("plus récent court"), ToastType::info, 60);
    const QUuid newestId = service.toasts().front().id;

    // The list is now newest, long, short: one toast must go from the back after 30 ms and one
    // from the front after 60 ms. Removal by position, or a timer restarted by each show(), would
    // not leave just the middle one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !contains(service, shortId) && !contains(service, newestId); }, 5000));
    ASSERT_EQ(service.toasts().size(), 1u);
    EXPECT_EQ(service.toasts().front().id, longId);
}

// Runs the event loop until a timer of `ms` has fired: every timer due before
// it has fired by then (Qt fires timers in the order they are due).
void waitPastTimersOf(int ms)
{
    QTimer later;
    later.setSingleShot(true);
    later.start(ms);
    // A single-shot timer turns inactive when it fires, so no slot is needed; a repeating one
    // would stay active until the 5 s limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !later.isActive(); }, 5000));
}

TEST(ToastService, ClosedToastIsNotTouchedAgainByItsTimer)
{
    ToastService service;
    service.show(QStringLiteral("reste"), ToastType::info, longMs);
    service.show(QStringLiteral("fermé"), ToastType::info, 20);
    const QUuid closed = service.toasts().front().id;
    service.remove(closed);
    ASSERT_EQ(service.toasts().size(), 1u);

    // Created after remove(), so it counts only what happens once the toast is closed.
    QSignalSpy changes(&service, &ToastService::changed);
    waitPastTimersOf(60); // the closed toast's timer fires meanwhile
    EXPECT_EQ(changes.count(), 0);
    ASSERT_EQ(service.toasts().size(), 1u);
    EXPECT_EQ(service.toasts().front().message, QStringLiteral("reste"));

    service.remove(QUuid::createUuid()); // unknown id: nothing happens
    EXPECT_EQ(changes.count(), 0);
}

class ImmediateDuration : public ::testing::TestWithParam<std::int64_t> {};

// Even with no time to live, the toast is still in the list when show() returns, so front() can be
// read; it goes only when the loop turns. A negative duration behaves like zero.
TEST_P(ImmediateDuration, ToastIsListedThenRemovedOnTheNextTurn)
{
    ToastService service;
    service.show(QStringLiteral("éclair"), ToastType::info, GetParam());
    ASSERT_EQ(service.toasts().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return service.toasts().empty(); }, 5000));
}

INSTANTIATE_TEST_SUITE_P(ZeroAndNegative, ImmediateDuration, ::testing::Values(0, -4000));

TEST(ToastService, ManyToastsStayUntilTheirOwnTime)
{
    ToastService service;
    for (int i = 0; i < 50; ++i)
        service.show(QStringLiteral("Toast %1").arg(i), ToastType::info, longMs);
    ASSERT_EQ(service.toasts().size(), 50u);
    // The last one shown, number 49, is in front, and none of the 50 was dropped to make room.
    EXPECT_EQ(service.toasts().front().message, QStringLiteral("Toast 49"));
    EXPECT_EQ(service.toasts().back().message, QStringLiteral("Toast 0"));
}

TEST(ToastService, DestroyedServiceLeavesNoTimerBehind)
{
    // On the heap so that it can be destroyed at a chosen moment: the loop does not turn between
    // show() and reset(), so the 10 ms removal is still pending.
    auto service = std::make_unique<ToastService>();
    service->show(QStringLiteral("bref"), ToastType::info, 10);
    service.reset();
    waitPastTimersOf(40); // would crash if the removal outlived its service
    SUCCEED();
}

} // namespace
