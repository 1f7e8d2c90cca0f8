#pragma once

// The keys of a sheet as a user meets them, for the sheet tables of the view
// tests: the control that has the keyboard as the sheet opens, Return in it on
// an empty or wrong form (nothing sent, the sheet still open) and, when the
// row can make the form right, Return in the field that then has the keyboard
// sending the main action once. Every row ends with Échap closing the sheet.
//
//     const SheetKeysRow rows[] {{"new report", open, sheet, first, fill, reports}};
//     for (const SheetKeysRow& row : rows)
//         checkSheetKeys(row, [&] { return writes().size(); });

#include "support/ScreenFrame.hpp"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>

namespace vermix::testing {

struct SheetKeysRow {
    const char* name;
    // Opens the sheet as the user does (a click, a key, the view model's request).
    std::function<void()> open;
    // The sheet while it is open; null once it is closed.
    std::function<QWidget*()> sheet;
    // The control the sheet must open on: its first field (or, without one,
    // its list or main button).
    std::function<QWidget*()> first;
    // Makes the form right, leaving the keyboard in one of its fields.
    std::function<void()> fill = {};
    // How many times the sheet's main action reached the server (or the view
    // model, for an action that stays in the program); none: the row checks
    // only the opening and the wrong form.
    std::function<std::size_t()> sent = {};
    // Makes a form that opens right wrong again (a field emptied) before the
    // first Return; none: it opens empty.
    std::function<void()> spoil = {};
    // The form opens right and nothing it checks itself can make it wrong:
    // Return sends it at once (after `fill`, when there is one).
    bool opensReady = false;
};

inline std::string describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " « " + w->accessibleName().toStdString() + " »";
}

// Where Return in `w` may send the form from: not a button, whose press is
// its own, nor a list, whose Entrée acts on its row.
inline bool takesReturnAsField(const QWidget* w)
{
    return w && !qobject_cast<const QAbstractButton*>(w) && !qobject_cast<const QAbstractScrollArea*>(w);
}

// `writes` counts every request that is not a read the server received.
inline void checkSheetKeys(const SheetKeysRow& row, const std::function<std::size_t()>& writes)
{
    SCOPED_TRACE(row.name);
    row.open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.sheet() && row.sheet()->isVisible(); }, 10000));
    QWidget* sheet = row.sheet();
    ASSERT_TRUE(activateWindowOf(sheet));
    settleEvents();

    // (a) The keyboard is where the user starts (a list once its rows came).
    QTest::qWaitFor([&] { return QApplication::focusWidget() == row.first(); }, 3000);
    QWidget* first = row.first();
    EXPECT_EQ(QApplication::focusWidget(), first)
        << "opens on " << describe(QApplication::focusWidget()) << " instead of " << describe(first);

    // (b) Return on the empty or wrong form sends nothing and keeps the sheet.
    if (row.spoil)
        row.spoil();
    QWidget* field = QApplication::focusWidget();
    const std::size_t before = writes();
    if ((!row.opensReady || row.spoil) && takesReturnAsField(field) && sheet->isAncestorOf(field)) {
        QTest::keyClick(field, Qt::Key_Return);
        settleEvents();
        EXPECT_EQ(writes(), before) << "Return in " << describe(field) << " sent a request";
        EXPECT_EQ(row.sheet(), sheet) << "Return in " << describe(field) << " closed the sheet";
        EXPECT_TRUE(sheet->isVisible()) << "Return in " << describe(field) << " hid the sheet";
    }

    // (c) Once the form is right, Return in a field sends the main action once.
    if (row.sent && row.sheet() == sheet) {
        if (row.fill)
            row.fill();
        settleEvents();
        QWidget* typedIn = QApplication::focusWidget();
        EXPECT_TRUE(takesReturnAsField(typedIn) && sheet->isAncestorOf(typedIn)) << describe(typedIn);
        const std::size_t sentBefore = row.sent();
        QTest::keyClick(typedIn, Qt::Key_Return);
        EXPECT_TRUE(QTest::qWaitFor([&] { return row.sent() == sentBefore + 1; }, 10000))
            << "Return in " << describe(typedIn) << " did not send the main action";
        settleEvents();
        EXPECT_EQ(row.sent(), sentBefore + 1);
        // The main action is the one write, when it is a write at all.
        EXPECT_LE(writes(), before + 1) << "Return sent something besides the main action";
    }

    // Échap closes what is still open.
    if (row.sheet()) {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : row.sheet();
        QTest::keyClick(at, Qt::Key_Escape);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row.sheet() || !row.sheet()->isVisible(); }, 10000));
    settleEvents();
}

} // namespace vermix::testing
