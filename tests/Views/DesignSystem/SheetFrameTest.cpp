// Sheets under the offscreen platform (no window manager): each one opens
// centred over its window, then stays where it is, or where the user moved it,
// however its size changes.

#include "Views/DesignSystem/SheetFrame.hpp"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(SheetFrame, PlacesASheetCentredAndNeverAboveTheWindow)
{
    EXPECT_EQ(sheetframe::placeFor(QSize(400, 300), QRect(100, 50, 1280, 720)), QPoint(100 + 440, 50 + 210));
    // Taller than the window: its top stays on the window's top edge.
    EXPECT_EQ(sheetframe::placeFor(QSize(400, 900), QRect(100, 50, 1280, 720)), QPoint(540, 50));
}

TEST(SheetFrame, ASheetOpensCentredThenStaysWhereItIsOrWasMovedWhenItsSizeChanges)
{
    QWidget window;
    window.setGeometry(120, 80, 1280, 720);
    auto* content = new QWidget(&window);
    content->setGeometry(300, 100, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto centreOf = [](const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()).center(); };
    struct Case {
        bool dressed;
        std::optional<QPoint> movedTo; // where the user drags it, if anywhere
        QSize newSize;
    };
    const Case cases[] {
        {true, std::nullopt, QSize(600, 500)},     // grows as its rows arrive
        {false, std::nullopt, QSize(420, 180)},    // shrinks as a message goes
        {true, QPoint(150, 120), QSize(600, 500)}, // moved aside, then grows
        {false, QPoint(700, 300), QSize(420, 200)},
    };
    for (const Case& c : cases) {
        QDialog sheet(content); // a sheet made by a tab, deep in the window
        if (c.dressed)
            sheetframe::dress(sheet, QStringLiteral("Feuille"));
        else
            sheetframe::keepPlaced(sheet);
        sheet.resize(420, 260);
        sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_LE((centreOf(sheet) - centreOf(window)).manhattanLength(), 2);
        if (c.movedTo)
            sheet.move(*c.movedTo);
        const QPoint before = sheet.pos();
        sheet.resize(c.newSize);
        QCoreApplication::processEvents();
        EXPECT_EQ(sheet.pos(), before) << c.newSize.width() << "×" << c.newSize.height();
        // Opened again, it is centred again.
        sheet.close();
        sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_LE((centreOf(sheet) - centreOf(window)).manhattanLength(), 2);
        sheet.close();
    }
}

} // namespace
} // namespace vermix
