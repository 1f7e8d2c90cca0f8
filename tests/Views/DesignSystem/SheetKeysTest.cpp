// Return and the opening keyboard of a sheet, as a window's sheet (a dialog)
// and as a sheet drawn inside the window, under the offscreen platform: the
// sheet opens in its first field, though a button that deletes comes before
// it; Return presses nothing, wherever the keyboard is (a field, an option,
// "Annuler", the main button, a button added once the sheet was open) and
// closes nothing; Space presses a focused button; a note keeps Return for its
// new line. Without a field a sheet opens on its list, else its first option,
// else on itself.

#include "Views/DesignSystem/SheetKeys.hpp"

#include "Views/DesignSystem/InWindowSheetHost.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vermix {
namespace {

// A form whose buttons count their presses; "Supprimer" comes first in Tab order.
struct Form {
    QWidget* sheet = nullptr;
    // Made without a parent; the constructor's layout hands each of these widgets to the sheet,
    // which then owns and deletes them.
    QPushButton* remove = new QPushButton(QStringLiteral("Supprimer"));
    QLineEdit* name = new QLineEdit;
    QCheckBox* option = new QCheckBox(QStringLiteral("Amortissable"));
    QPushButton* segment = new QPushButton(QStringLiteral("Dégressif"));
    QPlainTextEdit* notes = new QPlainTextEdit;
    QPushButton* cancel = new QPushButton(QStringLiteral("Annuler"));
    QPushButton* create = new QPushButton(QStringLiteral("Créer"));
    // Null until addLine() has run, so a test must call that before it uses this button.
    QPushButton* added = nullptr; // a line's button, made once the sheet is open
    int removed = 0;
    int cancelled = 0;
    int created = 0;
    int addedPresses = 0;

    explicit Form(QWidget* frame)
        : sheet(frame)
    {
        auto* column = new QVBoxLayout(sheet);
        // The order here is also the order of the Tab key, which puts a button ahead of the name
        // field: a sheet that merely focused its first widget would open on "Supprimer".
        for (QWidget* w : std::initializer_list<QWidget*> {remove, name, option, segment, notes, cancel, create})
            column->addWidget(w);
        segment->setCheckable(true);
        // The lambdas hold this object's address and have no receiver to end the connection, so a
        // Form must stay in place, neither moved nor destroyed, while its buttons can still be
        // pressed.
        QObject::connect(remove, &QPushButton::clicked, [this] { ++removed; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
        QObject::connect(create, &QPushButton::clicked, [this] { ++created; });
    }

    void addLine()
    {
        added = new QPushButton(QStringLiteral("Retirer la ligne"));
        QObject::connect(added, &QPushButton::clicked, [this] { ++addedPresses; });
        sheet->layout()->addWidget(added);
        // A child given to a parent already on screen starts hidden. Showing it at once lets a
        // test focus it without running the event loop first.
        added->show();
    }

    // Leaves out the check box and the segment, which have no counter: a press on them shows in
    // their checked state instead.
    int presses() const { return removed + cancelled + created + addedPresses; }
};

class SheetKeysTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing::useAppAppearance();
        window.resize(900, 700);
        // The window owns the host, which is made before the window is shown and serves each
        // in-window sheet of the test.
        host = new InWindowSheetHost(&window);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Each sheet kind: one that makes `build`'s content and shows it; one that closes it.
    struct Kind {
        const char* name;
        // Must call the builder before the sheet is shown, so that the controls exist when the
        // opening focus is chosen, and answers the sheet itself.
        std::function<QWidget*(const std::function<void(QWidget&)>&)> open;
        std::function<void(QWidget*)> close;
    };
    // The functions capture the fixture for its window and host, so the kinds must not outlive the
    // test that asked for them.
    std::vector<Kind> kinds()
    {
        return {
            {"window sheet",
             [this](const std::function<void(QWidget&)>& build) -> QWidget* {
                 // Though the window is its parent, the dialog is deleted by this kind's close
                 // function, together with the form inside it, so that no sheet is left over for
                 // the next case.
                 auto* dialog = new QDialog(&window);
                 sheetframe::dress(*dialog, QStringLiteral("Nouvelle fiche"));
                 build(*dialog);
                 dialog->open();
                 return dialog;
             },
             [](QWidget* sheet) { delete sheet; }},
            {"in-window sheet",
             [this](const std::function<void(QWidget&)>& build) -> QWidget* {
                 // Made without a parent and handed to the host once filled. Closing goes through
                 // the host as well, which is why that function ignores the sheet it is given.
                 auto* sheet = new QWidget;
                 build(*sheet);
                 host->present(sheet, QStringLiteral("fiche"));
                 return sheet;
             },
             [this](QWidget*) { host->dismiss(); }},
        };
    }

    QWidget window;
    InWindowSheetHost* host = nullptr;
};

TEST_F(SheetKeysTest, ReturnPressesNothingAndClosesNothingWhereverTheKeyboardIs)
{
    struct Case {
        const char* what;
        // A plain function pointer, so the lambdas below capture nothing. It is called on the
        // finished form, after addLine(), because one case answers the added button.
        QWidget* (*at)(Form&);
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        Qt::Key key = Qt::Key_Return;
    };
    const Case cases[] {
        {"in the name", [](Form& f) -> QWidget* { return f.name; }},
        {"in the name, the keypad's Entrée", [](Form& f) -> QWidget* { return f.name; }, Qt::KeypadModifier, Qt::Key_Enter},
        {"in the name, with Ctrl", [](Form& f) -> QWidget* { return f.name; }, Qt::ControlModifier},
        {"on a check box", [](Form& f) -> QWidget* { return f.option; }},
        {"on a segment", [](Form& f) -> QWidget* { return f.segment; }},
        {"in the notes: a new line", [](Form& f) -> QWidget* { return f.notes; }},
        {"on « Annuler »", [](Form& f) -> QWidget* { return f.cancel; }},
        {"on « Créer »", [](Form& f) -> QWidget* { return f.create; }},
        {"on « Supprimer »", [](Form& f) -> QWidget* { return f.remove; }},
        {"on a button made once the sheet was open", [](Form& f) -> QWidget* { return f.added; }},
    };
    for (const Kind& kind : kinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.what);
            std::unique_ptr<Form> form;
            // The form is made inside open(), from the frame that the sheet kind supplies, and
            // kept out here so that its counters can still be read and outlive the sheet.
            QWidget* sheet = kind.open([&](QWidget& frame) { form = std::make_unique<Form>(&frame); });
            ASSERT_TRUE(testing::activateWindowOf(sheet));
            // Checked before the test moves the focus itself, as this is the sheet's own choice.
            EXPECT_EQ(QApplication::focusWidget(), form->name); // not "Supprimer" before it
            QTest::keyClicks(form->name, QStringLiteral("Velo cargo"));
            form->addLine();
            QWidget* at = c.at(*form);
            at->setFocus();
            // Lets the focus change and whatever it queued finish, so that the key is sent to a
            // settled sheet.
            testing::settleEvents();
            ASSERT_EQ(QApplication::focusWidget(), at);
            QTest::keyClick(at, c.key, c.modifiers);
            testing::settleEvents();
            EXPECT_EQ(form->presses(), 0);
            // A press on either would tick it, since both start unchecked.
            EXPECT_FALSE(form->option->isChecked() || form->segment->isChecked());
            // The notes start empty, so one Return there leaves exactly one line break; from any
            // other control they must stay empty.
            EXPECT_EQ(form->notes->toPlainText(), at == form->notes ? QStringLiteral("\n") : QString());
            EXPECT_EQ(form->name->text(), QStringLiteral("Velo cargo"));
            EXPECT_TRUE(sheet->isVisible());
            EXPECT_EQ(QApplication::focusWidget(), at);
            kind.close(sheet);
            // Lets work left over from the closing run while the form still exists, before the
            // next sheet opens over the same window.
            testing::settleEvents();
        }
    }
}

TEST_F(SheetKeysTest, SpacePressesTheButtonThatHasTheKeyboard)
{
    for (const Kind& kind : kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<Form> form;
        QWidget* sheet = kind.open([&](QWidget& frame) { form = std::make_unique<Form>(&frame); });
        ASSERT_TRUE(testing::activateWindowOf(sheet));
        form->addLine();
        // One button that was there when the sheet opened and one made afterwards, so a rule
        // applied only to the controls found at opening would show up here.
        for (QPushButton* button : {form->create, form->added}) {
            button->setFocus();
            QTest::keyClick(button, Qt::Key_Space);
        }
        testing::settleEvents();
        EXPECT_EQ(form->created, 1);
        EXPECT_EQ(form->addedPresses, 1);
        // With one press each on the two buttons above, this sum shows that Space did not also
        // reach "Supprimer" or "Annuler".
        EXPECT_EQ(form->removed + form->cancelled, 0);
        kind.close(sheet);
        testing::settleEvents();
    }
}

TEST_F(SheetKeysTest, WithoutAFieldASheetOpensOnItsListElseItsFirstOptionElseOnItself)
{
    struct Case {
        const char* what;
        std::function<QWidget*(QWidget&)> build; // answers where the keyboard must be
    };
    const Case cases[] {
        {"a list",
         [](QWidget& sheet) -> QWidget* {
             auto* column = new QVBoxLayout(&sheet);
             // Placed ahead of the list, so the list gets the keyboard by its kind and not by
             // being first.
             column->addWidget(new QPushButton(QStringLiteral("Fermer")));
             auto* list = new QListWidget;
             list->addItem(QStringLiteral("Règle"));
             column->addWidget(list);
             return list;
         }},
        {"options",
         [](QWidget& sheet) -> QWidget* {
             auto* column = new QVBoxLayout(&sheet);
             column->addWidget(new QPushButton(QStringLiteral("Annuler")));
             auto* full = new QPushButton(QStringLiteral("Facture complète"));
             // Being checkable is what makes this button an option; the plain buttons before and
             // after it must be passed over.
             full->setCheckable(true);
             column->addWidget(full);
             column->addWidget(new QPushButton(QStringLiteral("Convertir")));
             return full;
         }},
        {"buttons only",
         [](QWidget& sheet) -> QWidget* {
             auto* column = new QVBoxLayout(&sheet);
             column->addWidget(new QLabel(QStringLiteral("Bien")));
             column->addWidget(new QPushButton(QStringLiteral("Comptabiliser")));
             column->addWidget(new QPushButton(QStringLiteral("Fermer")));
             // Nothing here takes text, lists rows or can be checked, so the keyboard is expected
             // on the sheet and no button is one Space away from being pressed.
             return &sheet;
         }},
    };
    for (const Kind& kind : kinds()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.name) + ", " + c.what);
            QWidget* expected = nullptr;
            // The builder runs inside open(), so the expected widget is known by the time the
            // sheet is shown.
            QWidget* sheet = kind.open([&](QWidget& frame) { expected = c.build(frame); });
            ASSERT_TRUE(testing::activateWindowOf(sheet));
            EXPECT_EQ(QApplication::focusWidget(), expected);
            // The function answers null where the sheet itself takes the keyboard, as in the case
            // with buttons only, so that case is translated before comparing.
            EXPECT_EQ(sheetkeys::openingControl(*sheet), expected == sheet ? nullptr : expected);
            kind.close(sheet);
            testing::settleEvents();
        }
    }
}

} // namespace
} // namespace vermix
