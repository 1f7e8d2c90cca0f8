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

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>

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

// A press or a release of the left button at `global`, stamped `timestamp`.
inline void sendLeftButton(QEvent::Type type, const QPoint& global, int timestamp)
{
    QWidget* window = windowAt(global);
    ASSERT_TRUE(window) << "no window under the pointer";
    QWindow* handle = window->windowHandle();
    QTestPrivate::qtestMouseButtons.setFlag(Qt::LeftButton, type == QEvent::MouseButtonPress);
    qt_handleMouseEvent(handle, handle->mapFromGlobal(global), global, QTestPrivate::qtestMouseButtons, Qt::LeftButton,
                        type, Qt::NoModifier, timestamp);
    QCoreApplication::processEvents();
}

// Double-clicks `point` of `widget` (its middle when none).
inline void doubleClick(QWidget& widget, const std::function<bool()>& meanwhile = {}, int gapMs = 90,
                        QPoint point = {})
{
    const QPoint global = widget.mapToGlobal(point.isNull() ? widget.rect().center() : point);
    // After anything the tests clicked before, and far enough not to make a double click with it.
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    sendLeftButton(QEvent::MouseButtonPress, global, first);
    sendLeftButton(QEvent::MouseButtonRelease, global, first + 20);
    if (meanwhile) {
        EXPECT_TRUE(QTest::qWaitFor(meanwhile, 10000)) << "what the first click started did not come";
    }
    sendLeftButton(QEvent::MouseButtonPress, global, first + gapMs);
    sendLeftButton(QEvent::MouseButtonRelease, global, first + gapMs + 20);
    QTest::lastMouseTimestamp = first + gapMs + 20 + QTest::mouseDoubleClickInterval;
}

} // namespace vermix::testing
