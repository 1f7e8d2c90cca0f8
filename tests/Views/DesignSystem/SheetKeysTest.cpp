// Return and the opening keyboard of a sheet, as a window's sheet (a dialog)
// and as a sheet drawn inside the window, under the offscreen platform: the
// sheet opens in its first field, though a button that deletes comes before
// it; Return in a field presses the main button when it can be pressed, never
// "Annuler", a toggle or "Supprimer"; a focused button takes Return as a
// press; a note keeps Return for its new line.

#include "Views/DesignSystem/SheetKeys.hpp"

#include "Views/DesignSystem/InWindowSheetHost.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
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
    QPushButton* remove = new QPushButton(QStringLiteral("Supprimer"));
    QLineEdit* name = new QLineEdit;
    QCheckBox* option = new QCheckBox(QStringLiteral("Amortissable"));
    QPushButton* segment = new QPushButton(QStringLiteral("Dégressif"));
    QPlainTextEdit* notes = new QPlainTextEdit;
    QPushButton* cancel = new QPushButton(QStringLiteral("Annuler"));
    QPushButton* create = new QPushButton(QStringLiteral("Créer"));
    int removed = 0;
    int cancelled = 0;
    int created = 0;

    explicit Form(QWidget* frame)
        : sheet(frame)
    {
        auto* column = new QVBoxLayout(sheet);
        for (QWidget* w : std::initializer_list<QWidget*> {remove, name, option, segment, notes, cancel, create})
            column->addWidget(w);
        segment->setCheckable(true);
        QObject::connect(remove, &QPushButton::clicked, [this] { ++removed; });
        QObject::connect(cancel, &QPushButton::clicked, [this] { ++cancelled; });
        QObject::connect(create, &QPushButton::clicked, [this] { ++created; });
        sheetkeys::setMainButton(*sheet, *create);
    }
};

TEST(SheetKeys, ReturnPressesTheMainButtonFromAFieldAndNothingElse)
{
    testing::useAppAppearance();
    QWidget window;
    window.resize(900, 700);
    auto* host = new InWindowSheetHost(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Each sheet kind opens a fresh form and shows it.
    const std::pair<const char*, std::function<std::unique_ptr<Form>()>> kinds[] {
        {"window sheet",
         [&] {
             auto* dialog = new QDialog(&window);
             sheetframe::dress(*dialog, QStringLiteral("Nouvelle fiche"));
             auto form = std::make_unique<Form>(dialog);
             QObject::connect(form->cancel, &QPushButton::clicked, dialog, &QDialog::reject);
             dialog->open();
             return form;
         }},
        {"in-window sheet",
         [&] {
             auto form = std::make_unique<Form>(new QWidget);
             host->present(form->sheet, QStringLiteral("fiche"));
             return form;
         }},
    };
    struct Case {
        const char* what;
        QWidget* (*field)(Form&);
        bool mainEnabled;
        int created, cancelled;
        bool toggled;
    };
    const Case cases[] {
        {"in the name", [](Form& f) -> QWidget* { return f.name; }, true, 1, 0, false},
        {"in the name, the form not ready", [](Form& f) -> QWidget* { return f.name; }, false, 0, 0, false},
        {"on a check box", [](Form& f) -> QWidget* { return f.option; }, true, 1, 0, false},
        {"on a segment", [](Form& f) -> QWidget* { return f.segment; }, true, 1, 0, false},
        {"in the notes: a new line", [](Form& f) -> QWidget* { return f.notes; }, true, 0, 0, false},
        {"on « Annuler », taken as a press", [](Form& f) -> QWidget* { return f.cancel; }, true, 0, 1, false},
    };
    for (const auto& [kind, open] : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind) + ", " + c.what);
            std::unique_ptr<Form> form = open();
            ASSERT_TRUE(testing::activateWindowOf(form->sheet));
            EXPECT_EQ(QApplication::focusWidget(), form->name); // not "Supprimer" before it
            form->create->setEnabled(c.mainEnabled);
            QWidget* field = c.field(*form);
            field->setFocus();
            QTest::keyClick(field, Qt::Key_Return);
            testing::settleEvents();
            EXPECT_EQ(form->created, c.created);
            EXPECT_EQ(form->cancelled, c.cancelled);
            EXPECT_EQ(form->removed, 0);
            EXPECT_FALSE(form->option->isChecked() || form->segment->isChecked());
            EXPECT_EQ(form->notes->toPlainText(), field == form->notes ? QStringLiteral("\n") : QString());
            if (auto* dialog = qobject_cast<QDialog*>(form->sheet)) {
                EXPECT_EQ(dialog->isVisible(), c.cancelled == 0); // only "Annuler" closes it
                delete dialog;
            } else {
                host->dismiss();
            }
            testing::settleEvents();
        }
    }
}

} // namespace
} // namespace vermix
