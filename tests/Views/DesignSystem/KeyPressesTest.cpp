// The program's key rule on real widgets under the offscreen platform, keys
// sent as the window system sends them: a key held down acts as its first
// press (a button, a field's Entrée, a shortcut), while moving and typing
// keep their repeats; a menu runs nothing on Entrée until an item is chosen.

#include "Views/DesignSystem/KeyPresses.hpp"

#include "support/HeldKeys.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace vermix {
namespace {

// Puts a line field, a push button and a list in one active window, installs the key rule on the
// application object, and counts what held or repeated keys set off. Signals from the button and
// the field feed two counters, which the tests compare after sending keys to the focused widget.
// The window has to be active before a test sets focus, so the setup waits for that. Popups are
// closed in the teardown, while the window still exists.
class KeyPressesTest : public ::testing::Test {
protected:
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The window owns the field, the button and the list, so it is declared first: these
    // initialisers need it already made.
    QLineEdit* field = new QLineEdit(window.get());
    QPushButton* button = new QPushButton(QStringLiteral("Envoyer"), window.get());
    QListWidget* rows = new QListWidget(window.get());
    int clicks = 0;
    int returns = 0;

    void SetUp() override
    {
        keypresses::install(*qApp);
        auto* column = new QVBoxLayout(window.get());
        column->addWidget(field);
        column->addWidget(button);
        column->addWidget(rows);
        // Enough rows that seven steps down from row 0 are not stopped by the end of the list.
        for (int i = 0; i < 30; ++i)
            rows->addItem(QStringLiteral("Ligne %1").arg(i));
        QObject::connect(button, &QPushButton::clicked, window.get(), [this] { ++clicks; });
        QObject::connect(field, &QLineEdit::returnPressed, window.get(), [this] { ++returns; });
        window->resize(300, 400);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        // Asks again after each close, since popups can be stacked; a test that stops early at an
        // assertion would otherwise leave its menu open for the next one.
        for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
            popup->close();
    }
};

TEST_F(KeyPressesTest, AHeldKeyPressesAButtonOnceAndSendsAFieldOnce)
{
    button->setFocus();
    testing::holdKey(Qt::Key_Space);
    EXPECT_EQ(clicks, 1);

    field->setFocus();
    testing::holdKey(Qt::Key_Return);
    EXPECT_EQ(returns, 1);
}

TEST_F(KeyPressesTest, TypingEditingAndMovingKeepTheirRepeats)
{
    field->setFocus();
    testing::holdKey(Qt::Key_A, 5);
    // One press and five repeats: six letters.
    EXPECT_EQ(field->text(), QStringLiteral("aaaaaa"));
    testing::holdKey(Qt::Key_Backspace, 3);
    // One press and three repeats remove four of the six letters.
    EXPECT_EQ(field->text(), QStringLiteral("aa"));

    rows->setFocus();
    rows->setCurrentRow(0);
    testing::holdKey(Qt::Key_Down, 6);
    EXPECT_EQ(rows->currentRow(), 7);
}

TEST_F(KeyPressesTest, AHeldShortcutActsOnceWhereverTheKeyboardIs)
{
    int shortcuts = 0;
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_L), window.get());
    QObject::connect(shortcut, &QShortcut::activated, window.get(), [&] { ++shortcuts; });
    // The casts give the three pointers one type, which the braced list needs.
    for (QWidget* focused : {static_cast<QWidget*>(button), static_cast<QWidget*>(field), static_cast<QWidget*>(rows)}) {
        SCOPED_TRACE(focused->metaObject()->className());
        shortcuts = 0;
        focused->setFocus();
        testing::holdKey(Qt::Key_L, 12, Qt::ControlModifier);
        EXPECT_EQ(shortcuts, 1);
    }
    EXPECT_TRUE(field->text().isEmpty());
}

TEST_F(KeyPressesTest, AMenuRunsNothingOnEntreeUntilAnItemIsChosen)
{
    int ran = 0;
    auto* menu = new QMenu(window.get());
    // The menu is deleted once closed, so after the last wait the pointer must not be used; the
    // end of the test asks only whether a menu is shown.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(menu->addAction(QStringLiteral("Comptabiliser")), &QAction::triggered, window.get(), [&] { ++ran; });
    menu->addAction(QStringLiteral("Modifier"));
    menu->popup(window->mapToGlobal(QPoint(10, 10)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return testing::shownMenu() == menu; }, 5000));
    for (int i = 0; i < 3; ++i)
        testing::pressKey(Qt::Key_Return);
    testing::holdKey(Qt::Key_Return);
    testing::pressKey(Qt::Key_Space);
    ASSERT_EQ(testing::shownMenu(), menu);
    EXPECT_EQ(menu->activeAction(), nullptr);
    EXPECT_EQ(ran, 0);

    // Down makes the first item active, so the held Return now has something to run, and runs it
    // once.
    testing::pressKey(Qt::Key_Down);
    testing::holdKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return testing::shownMenu() == nullptr; }, 5000));
    EXPECT_EQ(ran, 1);
    // No Return or Space meant for the menu reached the window's button.
    EXPECT_EQ(clicks, 0);
}

} // namespace
} // namespace vermix
