// A page's scrolling area follows the keyboard where it stays, by the least
// scroll, with the field's saving button when both fit; the controls the
// keyboard passes on its way, a click and a window coming back move nothing.

#include "Views/DesignSystem/FocusKeeper.hpp"
#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::settleEvents;

// A page 500 high over a tall form: « Modifier » or « Enregistrer » at the
// top, `before` points down the field, and a long way below it « Fin ».
struct Page {
    explicit Page(int before)
    {
        testing::useAppAppearance();
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(20, 20, 20, 20);
        column->setSpacing(0);
        edit = new QPushButton(QStringLiteral("Modifier"));
        save = new QPushButton(QStringLiteral("Enregistrer"));
        save->hide();
        column->addWidget(edit);
        column->addWidget(save);
        column->addSpacing(before);
        form = new QWidget;
        auto* rows = new QVBoxLayout(form);
        rows->setContentsMargins(0, 0, 0, 0);
        field = new QLineEdit;
        field->setAccessibleName(QStringLiteral("Raison sociale"));
        rows->addWidget(field);
        field->hide();
        column->addWidget(form);
        column->addSpacing(2000);
        end = new QPushButton(QStringLiteral("Fin"));
        column->addWidget(end);
        focus::setSavedBy(*form, *save);
        area.setWidgetResizable(true);
        area.setWidget(content);
        area.resize(600, 500);
        area.show();
        settleEvents();
        EXPECT_TRUE(testing::activateWindowOf(&area));
        // « Modifier » swaps itself for « Enregistrer » and opens the field,
        // which takes the keyboard; Qt first hands it to « Fin ».
        QObject::connect(edit, &QPushButton::clicked, edit, [this] {
            edit->hide();
            save->show();
            field->show();
            focus::toFirstField(*form);
        });
    }

    int scrolled() const { return area.verticalScrollBar()->value(); }
    QRect placeOf(const QWidget* w) const { return QRect(w->mapTo(area.viewport(), QPoint(0, 0)), w->size()); }
    bool inView(const QWidget* w) const { return area.viewport()->rect().contains(placeOf(w)); }

    FocusScrollArea area;
    QPushButton* edit = nullptr;
    QPushButton* save = nullptr;
    QWidget* form = nullptr;
    QLineEdit* field = nullptr;
    QPushButton* end = nullptr;
};

TEST(FocusScrollArea, AButtonThatHidesItselfLeavesThePageWhereTheKeyboardStays)
{
    Page page(100);
    page.edit->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page.edit, Qt::Key_Space);
    settleEvents();
    ASSERT_EQ(QApplication::focusWidget(), page.field);
    // Both were in view: the page has not moved, neither to « Fin » nor back.
    EXPECT_EQ(page.scrolled(), 0);
    EXPECT_TRUE(page.inView(page.field));
    EXPECT_TRUE(page.inView(page.save));
}

TEST(FocusScrollArea, TheFieldComesIntoViewByTheLeastScrollWithItsSaveButtonWhenBothFit)
{
    struct Case {
        const char* name;
        int before;      // from « Enregistrer » to the field
        int startAt;     // where the page stands
        bool withButton; // the saving button fits in view with it
    };
    const Case cases[] {
        {"both fit, the page below them", 380, 900, true},
        {"the field alone fits, below the page", 900, 0, false},
        {"the field alone fits, above the page", 900, 1500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Page page(c.before);
        page.edit->hide();
        page.save->show();
        page.field->show();
        settleEvents();
        page.area.verticalScrollBar()->setValue(c.startAt);
        settleEvents();
        ASSERT_FALSE(page.inView(page.field));
        const bool below = page.placeOf(page.field).y() > 0;
        ASSERT_TRUE(focus::toField(*page.field));
        settleEvents();
        EXPECT_TRUE(page.inView(page.field)) << page.placeOf(page.field).y();
        EXPECT_EQ(page.inView(page.save), c.withButton);
        // No further than it takes: what it shows stops near the edge it came in by.
        const QRect shown = c.withButton ? page.placeOf(page.save).united(page.placeOf(page.field)) : page.placeOf(page.field);
        if (below) {
            EXPECT_GE(shown.bottom(), page.area.viewport()->height() - 40) << shown.bottom();
        } else {
            EXPECT_LE(shown.top(), 40) << shown.top();
        }

        // Already in view, it moves nothing.
        const int at = page.scrolled();
        page.end->setFocus(Qt::OtherFocusReason);
        page.area.verticalScrollBar()->setValue(at);
        ASSERT_TRUE(focus::toField(*page.field));
        settleEvents();
        EXPECT_EQ(page.scrolled(), at);
    }
}

TEST(FocusScrollArea, TabFollowsTheKeyboardAClickAndTheWindowComingBackDoNot)
{
    Page page(100);
    page.field->show();
    settleEvents();

    // Tab from the field to « Fin », far down: the page follows.
    page.field->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(page.field, Qt::Key_Tab);
    settleEvents();
    ASSERT_EQ(QApplication::focusWidget(), page.end);
    EXPECT_TRUE(page.inView(page.end));

    // The user scrolls back up, away from « Fin », and clicks in the field
    // half under the view's top edge: it takes the keyboard where it is.
    const int halfHidden = page.placeOf(page.field).y() + page.scrolled() + page.field->height() / 2;
    page.area.verticalScrollBar()->setValue(halfHidden);
    settleEvents();
    QTest::mouseClick(page.field, Qt::LeftButton, {}, QPoint(10, page.field->height() - 3));
    settleEvents();
    ASSERT_EQ(QApplication::focusWidget(), page.field);
    EXPECT_EQ(page.scrolled(), halfHidden);

    // Away and back in front: the page stays where the user left it.
    QWidget other;
    other.show();
    ASSERT_TRUE(testing::activateWindowOf(&other));
    ASSERT_TRUE(testing::activateWindowOf(&page.area));
    ASSERT_EQ(QApplication::focusWidget(), page.field);
    EXPECT_EQ(page.scrolled(), halfHidden);
}

} // namespace
} // namespace vermix
