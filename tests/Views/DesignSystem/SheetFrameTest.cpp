// Sheets under the offscreen platform (no window manager): each one opens
// centred over its window, then stays where it is, or where the user moved it,
// however its size changes, unless it would pass its screen's edge; its body
// scrolls rather than let the sheet grow past the screen; minimising and
// restoring it moves nothing and takes no keyboard.

#include "Views/DesignSystem/SheetFrame.hpp"

#include "Views/DesignSystem/SheetBody.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <optional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(SheetFrame, PlacesASheetCentredOverItsWindowAndInsideItsScreen)
{
    const QRect screen(0, 0, 1280, 720);
    struct Case {
        const char* what;
        QSize frame;
        QRect window;
        QPoint expected;
    };
    const Case cases[] {
        {"centred", QSize(400, 300), QRect(100, 50, 1000, 600), QPoint(100 + 300, 50 + 150)},
        {"taller than its window: on the window's top edge", QSize(400, 650), QRect(100, 50, 1000, 600),
         QPoint(400, 50)},
        {"taller than the room below the window's top: up to the screen's bottom", QSize(400, 690),
         QRect(100, 50, 1000, 600), QPoint(400, 30)},
        {"over a window half off the screen: inside the screen", QSize(400, 300), QRect(1000, -200, 800, 600),
         QPoint(880, 0)},
        {"larger than the screen: its top left corner in", QSize(1400, 800), QRect(0, 0, 1280, 720), QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sheetframe::placeFor(c.frame, c.window, screen), c.expected) << c.what;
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

// A form sheet of `rows` fields, as the modules build theirs.
struct FormSheet {
    QDialog sheet;
    sheetframe::Column column;
    QPushButton* confirm = new QPushButton(QStringLiteral("Classer"));
    QLabel* message = new QLabel(QStringLiteral("Montant brut — Saisie invalide : « douze » n'est pas un nombre."));
    std::vector<QLineEdit*> fields;

    FormSheet(QWidget& over, int rows)
        : sheet(&over)
        , column(sheetframe::titledColumn(sheet, QStringLiteral("Classer l'opération")))
    {
        for (int i = 0; i < rows; ++i)
            addField();
        message->setMinimumHeight(48);
        message->hide();
        column.footer->addWidget(message);
        confirm->setAccessibleName(confirm->text());
        column.footer->addWidget(confirm, 0, Qt::AlignRight);
    }

    void addField()
    {
        auto* field = new QLineEdit;
        field->setMinimumSize(360, 40);
        column.body->addWidget(field);
        fields.push_back(field);
    }
};

TEST(SheetFrame, ASheetTallerThanItsScreenScrollsItsBodyAndKeepsItsTitleAndActionsOnTheScreen)
{
    testing::useAppAppearance();
    QWidget window;
    testing::showOnLaptopScreen(window);
    if (::testing::Test::HasFatalFailure())
        return;
    const QRect area = testing::laptopScreen()->availableGeometry();

    // Six rows fit; twenty do not, nor do more added while it is open, nor its message.
    for (const int rows : {6, 20}) {
        SCOPED_TRACE(rows);
        FormSheet form(window, rows);
        form.sheet.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form.sheet));
        auto* body = form.sheet.findChild<SheetBody*>();
        ASSERT_NE(body, nullptr);
        EXPECT_TRUE(testing::withinItsScreen(form.sheet, form.confirm));
        EXPECT_EQ(body->verticalScrollBar()->maximum() > 0, rows == 20);

        const QPoint movedTo = form.sheet.pos() + QPoint(-200, 60);
        form.sheet.move(movedTo);
        for (int i = 0; i < 6; ++i)
            form.addField();
        form.message->show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return body->verticalScrollBar()->maximum() > 0; }, 5000));
        // Moved up only as far as the screen's bottom needs, not back to the centre.
        EXPECT_TRUE(QTest::qWaitFor([&] { return form.sheet.frameGeometry().bottom() == area.bottom(); }, 5000));
        EXPECT_TRUE(testing::withinItsScreen(form.sheet, form.confirm));
        EXPECT_TRUE(testing::withinItsScreen(form.sheet, form.message));
        EXPECT_EQ(form.sheet.x(), movedTo.x());
        // The last field, reached by the keyboard, is scrolled into view.
        form.fields[form.fields.size() - 2]->setFocus();
        QTest::keyClick(form.fields[form.fields.size() - 2], Qt::Key_Tab);
        ASSERT_EQ(form.sheet.focusWidget(), form.fields.back());
        const QRect last(form.fields.back()->mapTo(body->viewport(), QPoint(0, 0)), form.fields.back()->size());
        EXPECT_TRUE(body->viewport()->rect().contains(last));
        form.sheet.close();
    }
}

TEST(SheetFrame, MinimisingAndRestoringNeitherMovesASheetNorTakesItsKeyboard)
{
    QWidget window;
    window.setGeometry(120, 80, 1280, 720);
    auto* opener = new QPushButton(QStringLiteral("Classer"), &window);
    window.show();
    ASSERT_TRUE(testing::activateWindowOf(&window));
    opener->setFocus();

    FormSheet form(window, 3);
    form.sheet.open();
    ASSERT_TRUE(testing::activateWindowOf(&form.sheet));
    form.fields[1]->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), form.fields[1]);
    const QPoint movedTo = form.sheet.pos() + QPoint(-180, 90);
    form.sheet.move(movedTo);

    // Minimising the main window minimises its sheet with it; restoring brings both back.
    form.sheet.setWindowState(Qt::WindowMinimized);
    testing::settleEvents();
    form.sheet.setWindowState(Qt::WindowNoState);
    testing::settleEvents();
    EXPECT_EQ(form.sheet.pos(), movedTo);
    EXPECT_EQ(QApplication::focusWidget(), form.fields[1]);

    // Its own closing still hands the keyboard back to the opener.
    form.sheet.reject();
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == opener; }, 5000));
}

} // namespace
} // namespace vermix
