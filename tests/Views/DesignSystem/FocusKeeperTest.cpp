// The focus keeper on real widgets under the offscreen platform: a button that
// is disabled or hidden while it holds the keyboard gives it back to the field
// the user worked in, never to the button beside it that deletes; without such
// a field in the same window, the keyboard waits on the button's row.

#include "Views/DesignSystem/FocusKeeper.hpp"

#include <QApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace vermix {
namespace {

// A form: a field (or none), then a row with "Ajouter" and "Supprimer" beside it.
struct Form {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QLineEdit* field = nullptr;
    QWidget* row = new QWidget;
    QPushButton* add = new QPushButton(QStringLiteral("Ajouter"));
    QPushButton* remove = new QPushButton(QStringLiteral("Supprimer"));

    explicit Form(bool withField = true)
    {
        auto* column = new QVBoxLayout(window.get());
        if (withField) {
            field = new QLineEdit;
            column->addWidget(field);
        }
        auto* buttons = new QHBoxLayout(row);
        buttons->addWidget(add);
        buttons->addWidget(remove);
        column->addWidget(row);
        window->resize(400, 200);
        window->show();
        QApplication::setActiveWindow(window.get());
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
};

TEST(FocusKeeper, ABusyButtonGivesTheKeyboardBackToTheFieldNeverToTheButtonBesideIt)
{
    focus::installKeeper(*qApp);
    enum class Goes { disabled, hidden };
    struct Case {
        const char* what;
        bool fieldStays; // the field the user worked in is still there
        Goes goes;
        bool toField;    // where the keyboard ends: the field, or the buttons' row
    };
    const Case cases[] {
        {"typed, then the button disables itself", true, Goes::disabled, true},
        {"typed, then the button hides itself", true, Goes::hidden, true},
        {"the field worked in has gone meanwhile", false, Goes::disabled, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        form.field->setFocus();
        QTest::keyClicks(form.field, QStringLiteral("18,40"));
        form.add->setFocus(); // clicked, or reached with Tab
        if (!c.fieldStays)
            form.field->hide();
        ASSERT_EQ(QApplication::focusWidget(), form.add);
        if (c.goes == Goes::disabled)
            form.add->setEnabled(false);
        else
            form.add->hide();
        EXPECT_NE(QApplication::focusWidget(), form.remove);
        EXPECT_EQ(QApplication::focusWidget(), c.toField ? static_cast<QWidget*>(form.field) : form.row);
        // A space now presses nothing.
        bool removed = false;
        QObject::connect(form.remove, &QPushButton::clicked, [&removed] { removed = true; });
        if (QWidget* focused = QApplication::focusWidget())
            QTest::keyClick(focused, Qt::Key_Space);
        EXPECT_FALSE(removed);
    }
}

// A field disabled or hidden while it holds the keyboard (a reason field while
// its step runs): Qt would hand it to "Ajouter" below it.
TEST(FocusKeeper, AFieldThatGoesPassesTheKeyboardToTheNextFieldNeverToAButton)
{
    focus::installKeeper(*qApp);
    struct Case {
        const char* what;
        bool nextField; // another field follows it in the chain
        bool hidden;
    };
    const Case cases[] {
        {"disabled, buttons next", false, false},
        {"hidden, buttons next", false, true},
        {"disabled, a field next", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        QLineEdit* next = nullptr;
        if (c.nextField) {
            next = new QLineEdit;
            static_cast<QVBoxLayout*>(form.window->layout())->insertWidget(1, next);
            next->show();
            QWidget::setTabOrder(form.field, next);
        }
        form.field->setFocus();
        QTest::keyClicks(form.field, QStringLiteral("Justificatif absent"));
        ASSERT_EQ(QApplication::focusWidget(), form.field);
        if (c.hidden)
            form.field->hide();
        else
            form.field->setEnabled(false);
        QWidget* focused = QApplication::focusWidget();
        EXPECT_NE(focused, form.add);
        EXPECT_NE(focused, form.remove);
        if (next)
            EXPECT_EQ(focused, next);
        else
            EXPECT_EQ(focused, form.window.get());
    }
}

TEST(FocusKeeper, AFieldOfAnotherWindowIsNotWhereTheKeyboardGoesBack)
{
    focus::installKeeper(*qApp);
    Form main;
    main.field->setFocus();
    QTest::keyClicks(main.field, QStringLiteral("Atelier"));
    Form sheet(false); // a sheet over it, without a field, whose button is pressed at once
    sheet.add->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), sheet.add);
    sheet.add->setEnabled(false);
    EXPECT_EQ(QApplication::focusWidget(), sheet.row);
    EXPECT_EQ(QApplication::activeWindow(), sheet.window.get());
}

} // namespace
} // namespace vermix
