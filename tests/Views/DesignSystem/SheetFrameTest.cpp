// Sheets under the offscreen platform (no window manager): each one, whatever
// it is and however its size changes once shown, sits centred over its window.

#include "Views/DesignSystem/SheetFrame.hpp"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(SheetFrame, PlacesASheetCentredAndNeverAboveTheWindow)
{
    EXPECT_EQ(sheetframe::placeFor(QSize(400, 300), QRect(100, 50, 1280, 720)), QPoint(100 + 440, 50 + 210));
    // Taller than the window: its top stays on the window's top edge.
    EXPECT_EQ(sheetframe::placeFor(QSize(400, 900), QRect(100, 50, 1280, 720)), QPoint(540, 50));
}

TEST(SheetFrame, EverySheetSitsOverTheMiddleOfItsWindowAlsoAfterGrowing)
{
    QWidget window;
    window.setGeometry(120, 80, 1280, 720);
    auto* content = new QWidget(&window);
    content->setGeometry(300, 100, 200, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto centreOf = [](const QWidget& w) { return QRect(w.mapToGlobal(QPoint(0, 0)), w.size()).center(); };
    for (const bool dressed : {true, false}) {
        QDialog sheet(content); // a sheet made by a tab, deep in the window
        if (dressed)
            sheetframe::dress(sheet, QStringLiteral("Feuille"));
        else
            sheetframe::keepPlaced(sheet);
        sheet.resize(420, 260);
        sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
        EXPECT_LE((centreOf(sheet) - centreOf(window)).manhattanLength(), 2);
        // Its content arrives and it grows: it stays in the middle.
        sheet.resize(600, 500);
        QCoreApplication::processEvents();
        EXPECT_LE((centreOf(sheet) - centreOf(window)).manhattanLength(), 2);
        sheet.close();
    }
}

} // namespace
} // namespace vermix
