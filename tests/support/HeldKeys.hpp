#pragma once

// Keys as the window system sends them, for the view tests: to the window
// that has the keyboard, through Qt's shortcuts, to the open menu or the
// focused widget. A key held down comes as its press, then repeats (a release
// and a press both marked auto-repeat, as X11 sends them), then its release.
// And the keys of a painted row as a user meets them (checkRowKeys): Entrée
// pressed three times and held down, the arrow keys to a menu item then one
// Entrée, a menu's delete item chosen by key.
//
//     testing::holdKey(Qt::Key_Return);            // a press, a dozen repeats, the release
//     for (const RowKeysCase& c : cases) checkRowKeys(c);

#include "Views/DesignSystem/GlassRowList.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <utility>

namespace vermix::testing {

// The window a key goes to: the open menu's, else the one that has the keyboard.
inline QWindow* keyWindow()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWidget* modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal->windowHandle();
    if (QWindow* focused = QGuiApplication::focusWindow())
        return focused;
    QWidget* active = QApplication::activeWindow();
    return active ? active->windowHandle() : nullptr;
}

inline QString keyText(Qt::Key key)
{
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key)).toLower();
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        return QStringLiteral("\r");
    if (key == Qt::Key_Space)
        return QStringLiteral(" ");
    if (key == Qt::Key_Escape)
        return QString(QChar(0x1b));
    return {};
}

// One key event from the system.
inline void systemKey(QEvent::Type type, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false)
{
    QWindow* window = keyWindow();
    if (!window) {
        ADD_FAILURE() << "no window to send the key to";
        return;
    }
    qt_handleKeyEvent(window, type, key, modifiers, keyText(key), autoRepeat);
    QCoreApplication::processEvents();
}

// A key pressed once.
inline void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {})
{
    systemKey(QEvent::KeyPress, key, modifiers);
    systemKey(QEvent::KeyRelease, key, modifiers);
}

// A key held down while the system repeats it `repeats` times.
inline void holdKey(Qt::Key key, int repeats = 12, Qt::KeyboardModifiers modifiers = {})
{
    systemKey(QEvent::KeyPress, key, modifiers);
    for (int i = 0; i < repeats; ++i) {
        systemKey(QEvent::KeyRelease, key, modifiers, true);
        systemKey(QEvent::KeyPress, key, modifiers, true);
    }
    systemKey(QEvent::KeyRelease, key, modifiers);
}

inline QMenu* shownMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// The question up, the program's or Qt's, once it shows; null when none comes.
inline QMessageBox* shownQuestion(int ms = 5000)
{
    QMessageBox* box = nullptr;
    (void)QTest::qWaitFor([&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        return box && box->isVisible();
    }, ms);
    return box && box->isVisible() ? box : nullptr;
}

// The keyboard on row `row` of `list`, its window in front; the list, or
// null when its window could not be brought in front.
inline GlassRowList* keyboardOnRow(GlassRowList* list, int row = 0)
{
    if (!activateWindowOf(list))
        return nullptr;
    list->setFocus();
    list->setCurrentIndex(list->model()->index(row, 0));
    return list;
}

// A row the keys must not write from by themselves.
struct RowKeysCase {
    const char* what;
    // Puts the keyboard on the row, its window in front; the row's list, or null.
    std::function<GlassRowList*()> keyboardOnRow;
    // How many writes the server received so far.
    std::function<std::size_t()> writes;
    // Whether the client's exchanges are all answered.
    std::function<bool()> settled;
    // The start of a menu item's text that writes, and the writes it makes
    // once chosen (none: the row has no such item).
    QString writingItem = {};
    std::function<bool()> wroteOnce = {};
    // The start of the menu's delete item's text (none: the row has none).
    QString deleteItem = {};
    // Closes what the row's keys opened besides menus and questions (a sheet).
    std::function<void()> close = {};
};

// Échap until no menu or question is up (at most a few), then the row's own
// closing of what else its keys opened.
inline void escapeAll(const RowKeysCase& c)
{
    const auto up = [] {
        return QApplication::activePopupWidget() || qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    };
    for (int i = 0; i < 4 && up(); ++i) {
        pressKey(Qt::Key_Escape);
        (void)QTest::qWaitFor([&] { return !up(); }, 1000);
    }
    if (c.close)
        c.close();
}

// The menu key opens the row's menu; the arrow keys move to the item whose
// text starts with `start`. The item, or null.
inline QAction* arrowTo(const RowKeysCase& c, const QString& start)
{
    GlassRowList* list = c.keyboardOnRow();
    if (!list)
        return nullptr;
    pressKey(Qt::Key_Menu);
    if (!QTest::qWaitFor([] { return shownMenu() != nullptr; }, 5000))
        return nullptr;
    QMenu* menu = shownMenu();
    int at = -1;
    for (int i = 0; i < menu->actions().size() && at < 0; ++i)
        if (menu->actions().at(i)->text().startsWith(start))
            at = i;
    if (at < 0)
        return nullptr;
    for (int i = 0; i <= at; ++i)
        pressKey(Qt::Key_Down);
    return menu->activeAction() == menu->actions().at(at) ? menu->activeAction() : nullptr;
}

inline void checkRowKeys(const RowKeysCase& c)
{
    SCOPED_TRACE(c.what);
    const std::size_t before = c.writes();
    const auto nothingWritten = [&](const char* after) {
        SCOPED_TRACE(after);
        ASSERT_TRUE(QTest::qWaitFor(c.settled, 10000));
        EXPECT_EQ(c.writes(), before);
    };

    // Entrée three times, as a user who saw nothing happen would, and Entrée held down.
    const std::pair<const char*, void (*)()> entrees[] {
        {"Entrée three times",
         [] {
             for (int i = 0; i < 3; ++i)
                 pressKey(Qt::Key_Return);
         }},
        {"Entrée held", [] { holdKey(Qt::Key_Return); }},
    };
    for (const auto& [what, press] : entrees) {
        ASSERT_NE(c.keyboardOnRow(), nullptr);
        press();
        nothingWritten(what);
        escapeAll(c);
    }

    // A menu's delete item chosen by key asks first, "Annuler" the default;
    // Entrée held in the question deletes nothing.
    if (!c.deleteItem.isEmpty()) {
        QAction* item = arrowTo(c, c.deleteItem);
        ASSERT_NE(item, nullptr) << c.deleteItem.toStdString();
        pressKey(Qt::Key_Return);
        QMessageBox* box = shownQuestion();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Annuler"));
        holdKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([] { return !qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); }, 5000));
        nothingWritten("the menu's delete item, then Entrée held in its question");
        escapeAll(c);
    }

    // The arrow keys to an item that writes, then one Entrée: it runs once.
    if (!c.writingItem.isEmpty()) {
        QAction* item = arrowTo(c, c.writingItem);
        ASSERT_NE(item, nullptr) << c.writingItem.toStdString();
        pressKey(Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return c.settled() && c.wroteOnce(); }, 10000));
        EXPECT_EQ(c.writes(), before + 1);
        escapeAll(c);
    }
}

} // namespace vermix::testing
