// The double-click rule on real widgets, with the presses and releases the
// window system gives: the second click of a double click presses no button,
// neither the one clicked first nor one that took its place under the
// pointer, picks no row of a list that slid there and moves no keyboard;
// text keeps it to select a word.

#include "Views/DesignSystem/DoubleClicks.hpp"

#include "support/DoubleClick.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vermix {
namespace {

struct Window {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QVBoxLayout* column = new QVBoxLayout(window.get());

    Window()
    {
        doubleclicks::install(*qApp);
        column->setSpacing(0);
        column->setContentsMargins(0, 0, 0, 0);
    }
    void show()
    {
        window->resize(420, 360);
        window->show();
        EXPECT_TRUE(testing::activateWindowOf(window.get()));
    }
};

TEST(DoubleClicks, TheSecondClickOnAButtonDoesNothingAtAnyPaceWithinTheInterval)
{
    for (const int gap : {90, 250}) {
        SCOPED_TRACE(gap);
        Window w;
        auto* field = new QLineEdit;
        auto* add = new QPushButton(QStringLiteral("Ajouter"));
        w.column->addWidget(field);
        w.column->addWidget(add);
        w.show();
        QSignalSpy clicked(add, &QPushButton::clicked);
        testing::doubleClick(*add, [&] { return clicked.count() == 1; }, gap);
        EXPECT_EQ(clicked.count(), 1);
        EXPECT_FALSE(add->isDown());

        // Clicks further apart are two clicks.
        QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {}, add->mapTo(w.window.get(), add->rect().center()));
        EXPECT_EQ(clicked.count(), 2);

        // A double click handed straight to the button, as some paths do, does not press it either.
        QTest::mouseDClick(add, Qt::LeftButton);
        EXPECT_FALSE(add->isDown());
        QTest::mouseRelease(add, Qt::LeftButton);
        EXPECT_EQ(clicked.count(), 2);
    }
}

TEST(DoubleClicks, WhatSlidUnderThePointerIsNeitherPressedNorGivenTheKeyboard)
{
    // "Ajouter" closes its panel: what stands below slides up under the pointer.
    struct Case {
        const char* below;
        bool list;
        bool rowPressedBefore; // the row that slides under was clicked a while before
    };
    for (const Case c : {Case {"a button", false, false}, Case {"a list's rows", true, false},
                         Case {"a list's row clicked before", true, true}}) {
        SCOPED_TRACE(c.below);
        Window w;
        auto* panel = new QWidget;
        auto* panelColumn = new QVBoxLayout(panel);
        panelColumn->setContentsMargins(0, 0, 0, 0);
        auto* add = new QPushButton(QStringLiteral("Ajouter"));
        add->setFixedHeight(60);
        add->setFocusPolicy(Qt::NoFocus); // the keyboard stays in the field, as the focus keeper leaves it
        panelColumn->addWidget(add);
        w.column->addWidget(panel);
        auto* remove = new QPushButton(QStringLiteral("Supprimer"));
        remove->setFixedHeight(60);
        remove->setVisible(!c.list);
        w.column->addWidget(remove);
        auto* rows = new QListWidget;
        for (const char* member : {"Claire Martin", "Karim Haddad", "Lucie Bernard", "Hugo Petit"})
            rows->addItem(QString::fromLatin1(member));
        rows->setCurrentRow(3);
        w.column->addWidget(rows);
        auto* name = new QLineEdit;
        w.column->addWidget(name);
        w.show();
        QObject::connect(add, &QPushButton::clicked, panel, &QWidget::hide);
        const QPoint at(add->width() / 2, 30);
        const QPoint global = add->mapToGlobal(at);
        int current = 3;
        if (c.rowPressedBefore) {
            const QModelIndex coming = rows->indexAt(rows->viewport()->mapFromGlobal(global + QPoint(0, panel->height())));
            ASSERT_TRUE(coming.isValid());
            QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {},
                              rows->viewport()->mapTo(w.window.get(), rows->visualRect(coming).center()));
            current = coming.row();
            ASSERT_EQ(rows->currentRow(), current);
        }
        name->setFocus();
        QSignalSpy removed(remove, &QPushButton::clicked);
        QSignalSpy picked(rows, &QListWidget::currentRowChanged);
        QSignalSpy rowClicked(rows, &QListWidget::clicked);

        testing::doubleClick(*add, [&] { return !panel->isVisible(); }, 90, at);
        testing::settleEvents();
        QWidget* under = c.list ? rows->viewport() : static_cast<QWidget*>(remove);
        ASSERT_TRUE(under->rect().contains(under->mapFromGlobal(global))) << "nothing slid under the pointer";
        if (c.list) {
            ASSERT_TRUE(rows->indexAt(rows->viewport()->mapFromGlobal(global)).isValid());
        }
        EXPECT_EQ(removed.count(), 0);
        EXPECT_EQ(picked.count(), 0);
        EXPECT_EQ(rowClicked.count(), 0);
        EXPECT_EQ(rows->currentRow(), current);
        EXPECT_EQ(QApplication::focusWidget(), name);
    }
}

TEST(DoubleClicks, TextKeepsItAndSelectsAWord)
{
    Window w;
    auto* field = new QLineEdit(QStringLiteral("Atelier Vert"));
    auto* spin = new QSpinBox;
    spin->setRange(0, 100000);
    spin->setValue(4250);
    auto* note = new QPlainTextEdit(QStringLiteral("Livraison mardi"));
    auto* label = new QLabel(QStringLiteral("FR7630006000011234567890189"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* plain = new QLabel(QStringLiteral("Atelier Vert SARL"));
    for (QWidget* widget : std::initializer_list<QWidget*> {field, spin, note, label, plain})
        w.column->addWidget(widget);
    w.show();

    EXPECT_TRUE(doubleclicks::selectsText(*field));
    EXPECT_TRUE(doubleclicks::selectsText(*spin));
    EXPECT_TRUE(doubleclicks::selectsText(*note->viewport()));
    EXPECT_TRUE(doubleclicks::selectsText(*label));
    EXPECT_FALSE(doubleclicks::selectsText(*plain));

    const auto firstLetter = [](QWidget* widget) { return QPoint(6, widget->height() / 2); };
    testing::doubleClick(*field, {}, 90, firstLetter(field));
    EXPECT_EQ(field->selectedText(), QStringLiteral("Atelier"));
    testing::doubleClick(*spin, {}, 90, firstLetter(spin));
    EXPECT_TRUE(spin->hasFocus());
    EXPECT_FALSE(spin->findChild<QLineEdit*>()->selectedText().isEmpty());
    testing::doubleClick(*note->viewport(), {}, 90, QPoint(8, 8));
    EXPECT_EQ(note->textCursor().selectedText(), QStringLiteral("Livraison"));
    testing::doubleClick(*label, {}, 90, firstLetter(label));
    EXPECT_TRUE(label->hasSelectedText());
}

} // namespace
} // namespace vermix
