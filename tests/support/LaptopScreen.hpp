#pragma once

// The 1280×720 laptop screen that the offscreen platform of the tests has
// beside its large one (offscreen-screens.json): a window shown on it as large
// as the screen, and a check that a sheet stands within it.
//
//     testing::showOnLaptopScreen(frame.root(), 150);
//     EXPECT_TRUE(testing::withinItsScreen(*sheet, sheet->submitButton()));

#include <QGuiApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace vermix::testing {

inline QScreen* laptopScreen()
{
    for (QScreen* screen : QGuiApplication::screens())
        if (screen->name() == QLatin1String("laptop"))
            return screen;
    return nullptr;
}

// Moves `window` (a top-level widget) onto the laptop screen, its frame as
// large as the available area, and shows it: over the whole area, or
// `lowered` pixels lower, its bottom past the screen's, where a window manager
// may put a window as tall as the screen.
inline void showOnLaptopScreen(QWidget& window, int lowered = 0)
{
    QScreen* screen = laptopScreen();
    ASSERT_NE(screen, nullptr) << "the tests' offscreen platform has no laptop screen";
    window.setScreen(screen);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = screen->availableGeometry();
    const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    const QRect placed = area.translated(0, lowered);
    window.setGeometry(placed.marginsRemoved(frame));
    ASSERT_TRUE(QTest::qWaitFor([&] { return window.frameGeometry() == placed; }, 5000));
}

// The frame of `sheet` (a window) and `part` (a control of it) lie inside the
// available area of the screen of `sheet`'s parent window.
inline ::testing::AssertionResult withinItsScreen(const QWidget& sheet, const QWidget* part)
{
    const QWidget* over = sheet.parentWidget() ? sheet.parentWidget()->window() : &sheet;
    const QRect area = over->screen()->availableGeometry();
    const QRect frame = sheet.frameGeometry();
    if (!area.contains(frame))
        return ::testing::AssertionFailure() << "the sheet's frame " << frame.width() << "×" << frame.height() << " at "
                                             << frame.x() << "," << frame.y() << " passes the screen's "
                                             << area.width() << "×" << area.height() << " at " << area.x() << ","
                                             << area.y();
    if (part) {
        const QRect shown(part->mapToGlobal(QPoint(0, 0)), part->size());
        if (!part->isVisible() || !area.contains(shown))
            return ::testing::AssertionFailure()
                   << "« " << part->accessibleName().toStdString() << " » at " << shown.x() << "," << shown.y()
                   << " is off the screen (the screen ends at " << area.bottom() << ")";
        // Nor hidden below the end of a scrolling part of the sheet.
        const QRect inSheet(part->mapTo(&sheet, QPoint(0, 0)), part->size());
        for (const QWidget* w = part->parentWidget(); w && w != &sheet; w = w->parentWidget()) {
            const QRect clip(w->mapTo(&sheet, QPoint(0, 0)), w->size());
            if (!clip.contains(inSheet))
                return ::testing::AssertionFailure() << "« " << part->accessibleName().toStdString()
                                                     << " » is cut off by " << w->metaObject()->className();
        }
    }
    return ::testing::AssertionSuccess();
}

} // namespace vermix::testing
