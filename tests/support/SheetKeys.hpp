#pragma once

// The keys of a sheet as a user meets them, for the sheet tables of the view
// tests: the control that has the keyboard as the sheet opens; Return in it,
// then, once the form is right, Return where the keyboard is and in each of
// its fields, sending nothing and keeping the sheet open with what was typed;
// Space on the main button
// then sending the main action once, which shows the form was right. Every
// row ends with Échap closing the sheet.
//
//     const SheetKeysRow rows[] {{"new report", open, sheet, first, fill, main, reports}};
//     for (const SheetKeysRow& row : rows)
//         checkSheetKeys(row, *rig.api, [&] { return writes().size(); });
//
// A row waits for what it reads: `sheet` answers the row's own sheet once it
// is there (null before, or while another one is shown), and `first`, `fill`
// and `main` are called only once it answers, so they read nothing that it
// does not bring (or answer null, and the helper waits).

#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vermix::testing {

struct SheetKeysRow {
    const char* name;
    // Opens the sheet as the user does (a click, a key, the view model's request).
    std::function<void()> open;
    // The row's sheet while it is open; null before it comes and once it is closed.
    std::function<QWidget*()> sheet;
    // The control the sheet must open on: its first field (without one, its
    // list, else its first option, else the sheet itself).
    std::function<QWidget*()> first;
    // Makes the form right, every field it asks for filled; none: it opens right.
    std::function<void()> fill = {};
    // The main button, pressed last; none: a sheet that sends nothing itself.
    std::function<QAbstractButton*()> main = {};
    // How many times the main action reached the server (or the view model,
    // for an action that stays in the program).
    std::function<std::size_t()> sent = {};
};

inline std::string describe(const QWidget* w)
{
    if (!w)
        return "nothing";
    return std::string(w->metaObject()->className()) + " « " + w->accessibleName().toStdString() + " »";
}

// What a field shows: its text, or its choice.
inline QString shownText(const QWidget* w)
{
    if (const auto* edit = qobject_cast<const QLineEdit*>(w))
        return edit->text();
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return spin->text();
    if (const auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->currentText();
    return {};
}

// Where a text, a number, a date or a choice is typed or picked (a note,
// whose Return is its new line, is not one).
inline bool isOneLineField(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w);
}

// The one-line fields of `sheet` that the keyboard can reach, in Tab order.
inline std::vector<QWidget*> oneLineFields(QWidget& sheet)
{
    std::vector<QWidget*> fields;
    for (QWidget* w = sheet.nextInFocusChain(); w && w != &sheet; w = w->nextInFocusChain())
        if (sheet.isAncestorOf(w) && isOneLineField(w) && !isOneLineField(w->parentWidget()) && !w->focusProxy()
            && (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&sheet) && w->isEnabled())
            fields.push_back(w); // the text of a date or a choice list is the field's own
    return fields;
}

// Waits for `get` to answer something (a sheet, a control still being read);
// null when it did not come.
template <class W>
W* waitForWidget(const std::function<W*()>& get, int ms = 10000)
{
    W* found = nullptr;
    (void)QTest::qWaitFor([&] { return (found = get()) != nullptr; }, ms);
    return found;
}

// `client` is the screen's API client; `writes` counts every request that is
// not a read the server received.
inline void checkSheetKeys(const SheetKeysRow& row, const QObject& client, const std::function<std::size_t()>& writes)
{
    const auto settled = [&] {
        settleEvents();
        EXPECT_TRUE(QTest::qWaitFor([&] { return exchangesDone(client); }, 10000)) << "the requests were not answered";
    };
    SCOPED_TRACE(row.name);
    row.open();
    if (::testing::Test::HasFatalFailure())
        return;
    ASSERT_TRUE(QTest::qWaitFor([&] { return row.sheet() && row.sheet()->isVisible(); }, 10000)) << "the sheet did not open";
    // Guarded: a key that closes the sheet (a fault to report) may delete it.
    const QPointer<QWidget> sheet = row.sheet();
    ASSERT_TRUE(activateWindowOf(sheet));
    settled();
    // What opening it sent (a file to read, say) is not the keys'.
    const std::size_t writesBefore = writes();
    const std::size_t sentBefore = row.sent ? row.sent() : 0;

    // The keys, from the opening control to the main button; a fault found
    // ends them, and the sheet is closed all the same.
    const auto keys = [&] {
        // What the row reads of its sheet, only while it is there.
        const std::function<QWidget*()> firstControl = [&] { return row.sheet() ? row.first() : nullptr; };

        // (a) The keyboard is where the user starts (a list once its rows came).
        QWidget* first = waitForWidget(firstControl);
        ASSERT_TRUE(first) << "nothing to open on";
        (void)QTest::qWaitFor([&] { return QApplication::focusWidget() == firstControl(); }, 3000);
        first = firstControl();
        EXPECT_EQ(QApplication::focusWidget(), first)
            << "opens on " << describe(QApplication::focusWidget()) << " instead of " << describe(first);

        const auto inSheet = [&](QWidget* w) { return w && sheet && (w == sheet || sheet->isAncestorOf(w)); };
        // Answers whether the sheet is still there, shown.
        const auto returnIn = [&](QWidget* at, const char* when) {
            const std::string where = "Return in " + describe(at) + ", " + when;
            QTest::keyClick(at, Qt::Key_Return);
            settled();
            EXPECT_EQ(writes(), writesBefore) << where << ", sent a request";
            EXPECT_TRUE(sheet && row.sheet() == sheet) << where << ", closed the sheet";
            EXPECT_TRUE(sheet && sheet->isVisible()) << where << ", hid the sheet";
            return sheet && row.sheet() == sheet && sheet->isVisible();
        };

        // (b) Return where it opens, the form as it opens.
        if (inSheet(QApplication::focusWidget()) && !returnIn(QApplication::focusWidget(), "as it opens"))
            return;

        // (c) The form right, Return in each of its fields sends nothing and keeps what was typed.
        if (row.fill) {
            ASSERT_TRUE(row.sheet() == sheet);
            row.fill();
            if (::testing::Test::HasFatalFailure())
                return;
            settleEvents();
            ASSERT_TRUE(sheet && row.sheet() == sheet) << "the sheet closed as it was filled";
        }
        if (inSheet(QApplication::focusWidget()) && !returnIn(QApplication::focusWidget(), "the form right"))
            return;
        std::vector<std::pair<QPointer<QWidget>, QString>> typed;
        for (QWidget* field : oneLineFields(*sheet))
            typed.emplace_back(field, shownText(field));
        for (const auto& [field, text] : typed) {
            if (!field)
                continue; // a line the form took away
            field->setFocus(Qt::TabFocusReason);
            settleEvents();
            if (!returnIn(field, "the form right"))
                return;
            EXPECT_EQ(QApplication::focusWidget(), field) << "Return moved the keyboard from " << describe(field);
        }
        for (const auto& [field, text] : typed) {
            if (field) {
                EXPECT_EQ(shownText(field), text) << "Return changed what " << describe(field) << " shows";
            }
        }
        if (row.sent) {
            EXPECT_EQ(row.sent(), sentBefore) << "Return sent the main action";
        }

        // (d) Space on the main button sends it once: the form was right.
        if (row.main && row.sent) {
            ASSERT_TRUE(row.sheet() == sheet);
            QAbstractButton* main = row.main();
            ASSERT_TRUE(main);
            EXPECT_TRUE(main->isEnabled()) << describe(main) << " cannot be pressed: the form is not right";
            main->setFocus(Qt::TabFocusReason);
            QTest::keyClick(main, Qt::Key_Space);
            EXPECT_TRUE(QTest::qWaitFor([&] { return row.sent() == sentBefore + 1; }, 10000))
                << describe(main) << " did not send the main action";
            settled();
            EXPECT_EQ(row.sent(), sentBefore + 1);
            // The main action is the one write, when it is a write at all.
            EXPECT_LE(writes(), writesBefore + 1) << "the main button sent something besides its action";
        }
    };
    keys();

    // Échap closes what is still open.
    if (row.sheet()) {
        QWidget* at = QApplication::focusWidget() ? QApplication::focusWidget() : row.sheet();
        QTest::keyClick(at, Qt::Key_Escape);
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return !row.sheet() || !row.sheet()->isVisible(); }, 10000));
    settleEvents();
}

} // namespace vermix::testing
