// The in-window sheet host: its card holds the whole sheet, also a sheet of a
// fixed width wider than what its own layout asks for; a sheet that replaces a
// closing one at once stands over the dimming; a sheet that grows keeps its
// top; a sheet taller than the window scrolls its body, not its title and
// actions; the card comes in, gives way and leaves with its motion while the
// sheet itself is in place and keeps the keyboard, and takes no click before
// it has come in; while a sheet is up the keyboard stays in it, whatever
// is clicked, tabbed or focused behind the dimming.

#include "Views/DesignSystem/InWindowSheetHost.hpp"

#include "Views/DesignSystem/SheetBody.hpp"
#include "support/DoubleClick.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace vermix {
namespace {

TEST(InWindowSheetHost, TheCardHoldsAFixedWidthSheetWhole)
{
    QWidget window;
    window.resize(1280, 800);
    auto* host = new InWindowSheetHost(&window);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    for (const int fixed : {560, 300}) {
        auto* sheet = new QWidget;
        sheet->setFixedWidth(fixed); // the layout alone would ask for less than 560
        auto* column = new QVBoxLayout(sheet);
        column->addWidget(new QLabel(QStringLiteral("Nouvelle immobilisation")));
        auto* save = new QPushButton(QStringLiteral("Ajouter"));
        column->addWidget(save, 0, Qt::AlignRight);
        host->present(sheet, QString::number(fixed));
        QCoreApplication::processEvents();

        // What the card shows of the sheet: its holder's width, from the sheet's left edge.
        const QWidget* holder = sheet->parentWidget();
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(sheet->width(), fixed);
        EXPECT_GE(holder->width(), sheet->width()) << fixed;
        const QRect saveInHolder(save->mapTo(holder, QPoint(0, 0)), save->size());
        EXPECT_TRUE(holder->rect().contains(saveInHolder)) << fixed;
    }
}

struct HostRig {
    QWidget window;
    QPushButton* opener = new QPushButton(QStringLiteral("Ajouter une immobilisation"), &window);
    InWindowSheetHost* host = new InWindowSheetHost(&window);

    explicit HostRig(QSize size = {1280, 800})
    {
        window.resize(size);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    bool settled() const { return QTest::qWaitFor([this] { return !host->isFading() && !host->isMoving(); }, 5000); }

    // The area that holds the sheet on the card.
    QScrollArea* holder() const
    {
        for (QWidget* w = host->sheet(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() == host->sheet())
                return area;
        return nullptr;
    }
};

// A form with a field, a text and a button.
QWidget* formSheet(const QString& title, QLineEdit** field = nullptr)
{
    auto* sheet = new QWidget;
    sheet->setFixedWidth(440);
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel(title));
    auto* edit = new QLineEdit;
    edit->setAccessibleName(QStringLiteral("Nom"));
    column->addWidget(edit);
    column->addWidget(new QPushButton(QStringLiteral("Ajouter")), 0, Qt::AlignRight);
    if (field)
        *field = edit;
    return sheet;
}

TEST(InWindowSheetHost, ASheetThatReplacesAClosingOneAtOnceStandsOverTheDimming)
{
    HostRig rig;
    rig.host->present(new QLabel(QStringLiteral("Échéancier")), QStringLiteral("detail"));
    ASSERT_TRUE(rig.settled());
    EXPECT_DOUBLE_EQ(rig.host->dimming(), 0.35);

    // Closed and replaced before the fade-out has drawn a frame.
    rig.host->dismiss();
    rig.host->present(new QLabel(QStringLiteral("Annexe fiscale")), QStringLiteral("taxAnnex"));
    ASSERT_TRUE(rig.settled());
    EXPECT_DOUBLE_EQ(rig.host->dimming(), 0.35);
    EXPECT_TRUE(rig.host->isVisible());

    // Closed for good, the dimming goes.
    rig.host->dismiss();
    ASSERT_TRUE(rig.settled());
    EXPECT_DOUBLE_EQ(rig.host->dimming(), 0.0);
    EXPECT_FALSE(rig.host->isVisible());
}

TEST(InWindowSheetHost, ASheetThatGrowsOrShrinksKeepsItsTop)
{
    HostRig rig;
    auto* sheet = new QWidget;
    auto* column = new QVBoxLayout(sheet);
    column->addWidget(new QLabel(QStringLiteral("Nouvelle immobilisation")));
    auto* message = new QLabel(QStringLiteral("Un message qui vient et s'en va"));
    message->setMinimumHeight(160);
    message->hide();
    column->addWidget(message);
    rig.host->present(sheet, QStringLiteral("form"));
    QCoreApplication::processEvents();
    const QWidget* card = sheet->parentWidget();
    ASSERT_NE(card, nullptr);
    const auto top = [&] { return card->mapTo(rig.host, QPoint(0, 0)).y(); };
    const int opened = top();
    EXPECT_NEAR(opened + card->height() / 2, rig.host->height() / 2, 2); // centred as it opens

    for (const bool shown : {true, false}) {
        const int height = card->height();
        message->setVisible(shown);
        EXPECT_TRUE(QTest::qWaitFor([&] { return card->height() != height; }, 5000)) << shown;
        EXPECT_EQ(top(), opened) << shown;
    }
}

} // namespace
} // namespace vermix

namespace vermix {
namespace {

// What the card looks like at each check while it moves: within the motion's bounds, and going one way.
struct MotionLog {
    std::vector<std::pair<qreal, qreal>> seen; // scale, opacity

    void note(const InWindowSheetHost& host) { seen.emplace_back(host.cardScale(), host.cardOpacity()); }
    bool comesIn() const
    {
        for (std::size_t i = 0; i < seen.size(); ++i) {
            const auto [scale, opacity] = seen[i];
            if (scale < 0.97 || scale > 1 || opacity < 0 || opacity > 1)
                return false;
            if (i > 0 && (scale < seen[i - 1].first || opacity < seen[i - 1].second))
                return false;
        }
        return true;
    }
};

TEST(InWindowSheetHostMotion, TheCardComesInFromNinetySevenPercentAndClearAndEndsExactlyInPlace)
{
    HostRig rig;
    ASSERT_TRUE(testing::activateWindowOf(&rig.window));
    rig.opener->setFocus();
    QSignalSpy closing(rig.host, &InWindowSheetHost::closeRequested);
    QLineEdit* field = nullptr;
    rig.host->present(formSheet(QStringLiteral("Nouvelle immobilisation"), &field), QStringLiteral("form"));

    // As it opens: not yet seen, at 97 %; the sheet itself already has the keyboard.
    EXPECT_TRUE(rig.host->isMoving());
    EXPECT_DOUBLE_EQ(rig.host->cardScale(), 0.97);
    EXPECT_DOUBLE_EQ(rig.host->cardOpacity(), 0.0);
    EXPECT_EQ(QApplication::focusWidget(), field);
    ASSERT_NE(rig.holder(), nullptr);
    EXPECT_NE(rig.holder()->graphicsEffect(), nullptr); // drawn from its picture meanwhile

    MotionLog log;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        log.note(*rig.host);
        return !rig.host->isMoving();
    }, 5000));
    EXPECT_TRUE(log.comesIn());
    EXPECT_EQ(rig.host->cardScale(), 1.0);
    EXPECT_EQ(rig.host->cardOpacity(), 1.0);
    EXPECT_EQ(rig.holder()->graphicsEffect(), nullptr); // the sheet draws itself again
    EXPECT_EQ(QApplication::focusWidget(), field);

    // Échap, also while a card moves, asks for the sheet to close.
    rig.host->present(formSheet(QStringLiteral("Cession"), &field), QStringLiteral("dispose"));
    ASSERT_TRUE(rig.host->isMoving());
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(closing.count(), 1);
}

TEST(InWindowSheetHostMotion, AClickOnTheCardComingInReachesNothingAndOnceInItPresses)
{
    HostRig rig;
    ASSERT_TRUE(testing::activateWindowOf(&rig.window));
    rig.opener->setGeometry(rig.window.rect()); // under the whole layer
    rig.opener->setFocus();
    QLineEdit* field = nullptr;
    QWidget* sheet = formSheet(QStringLiteral("Nouvelle immobilisation"), &field);
    auto* add = sheet->findChild<QPushButton*>();
    ASSERT_NE(add, nullptr);
    QSignalSpy pressed(add, &QPushButton::clicked);
    QSignalSpy fellThrough(rig.opener, &QPushButton::clicked);
    // As the pointer does: through the window, to what stands under it.
    const auto atAdd = [&] { return add->mapTo(&rig.window, add->rect().center()); };

    // A double click, both clicks while the card comes in.
    rig.host->present(sheet, QStringLiteral("form"));
    ASSERT_TRUE(rig.host->isMoving());
    QTest::mouseDClick(rig.window.windowHandle(), Qt::LeftButton, {}, atAdd());
    EXPECT_EQ(pressed.count(), 0);
    EXPECT_EQ(fellThrough.count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), field); // the keyboard stays in the sheet

    ASSERT_TRUE(rig.settled());
    QTest::mouseClick(rig.window.windowHandle(), Qt::LeftButton, {}, atAdd());
    EXPECT_EQ(pressed.count(), 1);
    EXPECT_EQ(fellThrough.count(), 0);
}

// A sheet closed by a click on its button: what stands under that click once
// the layer has faded out takes no click until the pointer has left the spot
// and come back.
TEST(InWindowSheetHostMotion, WhatAClosedSheetUncoversUnderTheClickThatClosedItWaitsForThePointerToMove)
{
    HostRig rig;
    ASSERT_TRUE(testing::activateWindowOf(&rig.window));
    rig.opener->setGeometry(rig.window.rect()); // under the whole layer
    QWidget* sheet = formSheet(QStringLiteral("Nouvelle immobilisation"));
    auto* add = sheet->findChild<QPushButton*>();
    QObject::connect(add, &QPushButton::clicked, rig.host, &InWindowSheetHost::dismiss);
    QSignalSpy fellThrough(rig.opener, &QPushButton::clicked);
    rig.host->present(sheet, QStringLiteral("form"));
    ASSERT_TRUE(rig.settled());

    const testing::DoubleClick click(*add, {}, 450);
    click.first();
    ASSERT_FALSE(rig.host->sheet());
    ASSERT_TRUE(rig.settled()); // the layer has faded out
    ASSERT_TRUE(testing::standsAt(rig.opener, click.global()));
    click.second();
    EXPECT_EQ(fellThrough.count(), 0);

    const testing::DoubleClick again(*rig.opener, rig.opener->mapFromGlobal(click.global()), 450);
    again.first(); // the pointer comes from the window's corner
    EXPECT_EQ(fellThrough.count(), 1);
}

TEST(InWindowSheetHostMotion, ASwitchMovesBothCardsOverTheDimmingAndARedrawOfTheSameSheetDoesNotMove)
{
    HostRig rig;
    rig.host->present(formSheet(QStringLiteral("Simulateur fiscal")), QStringLiteral("simulator"));
    ASSERT_TRUE(rig.settled());

    QWidget* annex = formSheet(QStringLiteral("Annexe fiscale"));
    rig.host->present(annex, QStringLiteral("taxAnnex"));
    EXPECT_EQ(rig.host->sheet(), annex);
    EXPECT_TRUE(rig.host->isMoving());
    EXPECT_TRUE(rig.host->hasLeavingCard());
    EXPECT_DOUBLE_EQ(rig.host->cardOpacity(), 0.0);
    MotionLog log;
    bool dimmed = true;
    EXPECT_TRUE(QTest::qWaitFor([&] {
        log.note(*rig.host);
        dimmed = dimmed && rig.host->dimming() == 0.35;
        return !rig.host->isMoving();
    }, 5000));
    EXPECT_TRUE(log.comesIn());
    EXPECT_TRUE(dimmed);
    EXPECT_FALSE(rig.host->hasLeavingCard());
    EXPECT_EQ(rig.host->cardOpacity(), 1.0);

    // The same sheet read again takes the place of the one shown, still.
    QWidget* again = formSheet(QStringLiteral("Annexe fiscale 2025"));
    rig.host->present(again, QStringLiteral("taxAnnex"));
    EXPECT_EQ(rig.host->sheet(), again);
    EXPECT_FALSE(rig.host->isMoving());
    EXPECT_FALSE(rig.host->hasLeavingCard());
    EXPECT_EQ(rig.host->cardScale(), 1.0);
    EXPECT_EQ(rig.host->cardOpacity(), 1.0);
    EXPECT_EQ(rig.holder()->graphicsEffect(), nullptr);
}

TEST(InWindowSheetHostMotion, AClosedSheetIsGoneAtOnceWhileItsCardLeaves)
{
    HostRig rig;
    ASSERT_TRUE(testing::activateWindowOf(&rig.window));
    rig.opener->setFocus();
    QPointer<QWidget> sheet = formSheet(QStringLiteral("Nouvelle immobilisation"));
    rig.host->present(sheet, QStringLiteral("form"));
    ASSERT_TRUE(rig.settled());

    rig.host->dismiss();
    EXPECT_EQ(rig.host->sheet(), nullptr);
    EXPECT_TRUE(rig.host->hasLeavingCard());
    EXPECT_TRUE(rig.host->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), rig.opener); // the keyboard does not wait for the motion
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.isNull(); }, 5000));
    ASSERT_TRUE(rig.settled());
    EXPECT_FALSE(rig.host->hasLeavingCard());
    EXPECT_FALSE(rig.host->isVisible());
    EXPECT_EQ(rig.host->dimming(), 0.0);

    // Closed while it comes in, it leaves from where it stood.
    rig.host->present(formSheet(QStringLiteral("Cession")), QStringLiteral("dispose"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return rig.host->cardOpacity() > 0; }, 5000));
    rig.host->dismiss();
    EXPECT_TRUE(rig.host->hasLeavingCard());
    ASSERT_TRUE(rig.settled());
    EXPECT_FALSE(rig.host->isVisible());
}

TEST(InWindowSheetHost, ASheetTallerThanTheWindowScrollsItsBodyWithItsTitleAndActionsInView)
{
    testing::useAppAppearance();
    HostRig rig({1100, 560});
    auto* sheet = new QWidget;
    sheet->setFixedWidth(560);
    auto* column = new QVBoxLayout(sheet);
    auto* title = new QLabel(QStringLiteral("Nouvelle immobilisation"));
    column->addWidget(title);
    auto* body = new SheetBody(460);
    for (int i = 0; i < 16; ++i) {
        auto* field = new QLineEdit;
        field->setMinimumHeight(36);
        body->column()->addWidget(field);
    }
    column->addWidget(body);
    auto* save = new QPushButton(QStringLiteral("Ajouter"));
    column->addWidget(save, 0, Qt::AlignRight);
    rig.host->present(sheet, QStringLiteral("form"));
    ASSERT_TRUE(rig.settled());
    testing::settleEvents();

    const auto inHost = [&](QWidget* w) { return QRect(w->mapTo(rig.host, QPoint(0, 0)), w->size()); };
    EXPECT_TRUE(rig.host->rect().contains(inHost(title)));
    EXPECT_TRUE(rig.host->rect().contains(inHost(save)));
    EXPECT_TRUE(inHost(rig.holder()).contains(inHost(save))); // not cut off by the card
    EXPECT_EQ(rig.holder()->verticalScrollBar()->maximum(), 0);
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
    EXPECT_LE(body->height(), 460);

    // In a taller window, the body takes its full height, up to the sheet's own cap.
    rig.window.resize(1100, 1000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return body->height() == 460; }, 5000));
    EXPECT_TRUE(rig.host->rect().contains(inHost(save)));
}

} // namespace
} // namespace vermix

namespace vermix {
namespace {

// A screen as the shell shows it: a sidebar button, then the screen's
// scrolling area with its tool buttons, the host over that area.
struct ScreenRig {
    QWidget window;
    QPushButton* sidebar = new QPushButton(QStringLiteral("Trésorerie"));
    QScrollArea* screen = new QScrollArea;
    QPushButton* simulator = new QPushButton(QStringLiteral("Simulateur fiscal"));
    QPushButton* annex = new QPushButton(QStringLiteral("Annexe fiscale"));
    QPushButton* add = new QPushButton(QStringLiteral("Ajouter une immobilisation"));
    InWindowSheetHost* host = nullptr;
    QLabel* title = nullptr;
    QLineEdit* name = nullptr;
    QLineEdit* value = nullptr;
    QPushButton* save = nullptr;
    QSignalSpy* closing = nullptr;

    ScreenRig()
    {
        auto* row = new QHBoxLayout(&window);
        row->addWidget(sidebar, 0, Qt::AlignTop);
        auto* content = new QWidget;
        auto* tools = new QVBoxLayout(content);
        for (QPushButton* b : {simulator, annex, add})
            tools->addWidget(b);
        tools->addStretch(1);
        screen->setWidget(content);
        screen->setWidgetResizable(true);
        row->addWidget(screen, 1);
        host = new InWindowSheetHost(screen);
        window.resize(1280, 720);
        window.show();
        EXPECT_TRUE(testing::activateWindowOf(&window));
        closing = new QSignalSpy(host, &InWindowSheetHost::closeRequested);
    }
    ~ScreenRig() { delete closing; }

    // The form opened from "Ajouter une immobilisation", settled, its name field with the keyboard.
    void openForm()
    {
        add->setFocus();
        auto* sheet = new QWidget;
        sheet->setFixedWidth(440);
        auto* column = new QVBoxLayout(sheet);
        title = new QLabel(QStringLiteral("Nouvelle immobilisation"));
        name = new QLineEdit;
        value = new QLineEdit;
        save = new QPushButton(QStringLiteral("Ajouter"));
        column->addWidget(title);
        column->addWidget(name);
        column->addWidget(value);
        column->addWidget(save);
        host->present(sheet, QStringLiteral("form"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !host->isMoving() && !host->isFading(); }, 5000));
        EXPECT_EQ(QApplication::focusWidget(), name);
    }
    bool inSheet(const QWidget* w) const { return w && host->sheet() && host->sheet()->isAncestorOf(w); }
};

TEST(InWindowSheetHostKeyboard, AClickOrADoubleClickOnTheDimmingOrTheCardLeavesTheKeyboardInTheSheet)
{
    ScreenRig rig;
    rig.openForm();
    QTest::keyClicks(rig.name, QStringLiteral("Velo"));
    rig.name->setSelection(0, 2);
    // The card's title, and its empty side: no control there.
    for (const QPoint at : {rig.title->mapTo(&rig.window, rig.title->rect().center()),
                            rig.host->sheet()->mapTo(&rig.window, QPoint(rig.host->sheet()->width() - 4, 4))}) {
        ASSERT_TRUE(rig.host->sheet()->isAncestorOf(rig.window.childAt(at)) || rig.window.childAt(at) == rig.host->sheet());
        QTest::mouseClick(rig.window.windowHandle(), Qt::LeftButton, {}, at);
        EXPECT_EQ(QApplication::focusWidget(), rig.name);
        EXPECT_EQ(rig.name->selectedText(), QStringLiteral("Ve")); // it never lost the keyboard
    }
    rig.name->end(false);
    // The dimming over the screen's buttons, away from the card.
    const QPoint dimming = rig.simulator->mapTo(&rig.window, rig.simulator->rect().center());
    ASSERT_EQ(rig.window.childAt(dimming), rig.host);
    QSignalSpy simulator(rig.simulator, &QPushButton::clicked);

    QTest::mouseClick(rig.window.windowHandle(), Qt::LeftButton, {}, dimming);
    EXPECT_EQ(QApplication::focusWidget(), rig.name);
    testing::doubleClick(*rig.simulator, {}, 250);
    EXPECT_EQ(QApplication::focusWidget(), rig.name);
    EXPECT_EQ(simulator.count(), 0);

    // Typing goes on in the field, and Échap still closes the sheet.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" cargo"));
    EXPECT_EQ(rig.name->text(), QStringLiteral("Velo cargo"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_EQ(rig.closing->count(), 1);
    rig.host->dismiss();
    EXPECT_EQ(QApplication::focusWidget(), rig.add);
}

TEST(InWindowSheetHostKeyboard, TabAndBacktabGoRoundTheSheetsOwnControls)
{
    ScreenRig rig;
    rig.openForm();
    const std::vector<QWidget*> round {rig.name, rig.value, rig.save};
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "Tab" : "Maj+Tab");
        std::vector<QWidget*> visited;
        for (std::size_t i = 0; i < 2 * round.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), forward ? Qt::Key_Tab : Qt::Key_Backtab);
            visited.push_back(QApplication::focusWidget());
        }
        for (std::size_t i = 0; i < visited.size(); ++i) {
            // Forward from the name: value, save, name, …; backward: save, value, name, …
            const std::size_t step = forward ? (i + 1) % round.size() : (round.size() - 1 - i % round.size()) % round.size();
            EXPECT_EQ(visited[i], round[step]) << i;
        }
        rig.name->setFocus();
    }
}

TEST(InWindowSheetHostKeyboard, NothingBehindTheDimmingTakesTheKeyboard)
{
    ScreenRig rig;
    rig.openForm();
    rig.value->setFocus();

    // A screen behind that gives itself, or one of its buttons, the keyboard.
    for (QWidget* behind : std::initializer_list<QWidget*> {rig.annex, rig.screen}) {
        behind->setFocus(Qt::OtherFocusReason);
        EXPECT_EQ(QApplication::focusWidget(), rig.value) << behind->metaObject()->className();
    }
    // Space goes to the sheet, not to a button behind.
    QSignalSpy annex(rig.annex, &QPushButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(annex.count(), 0);

    // Beside the dimming the keyboard goes where it is sent; Tab from there enters the sheet.
    rig.sidebar->setFocus(Qt::MouseFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), rig.sidebar);
    QTest::keyClick(rig.sidebar, Qt::Key_Tab);
    EXPECT_TRUE(rig.inSheet(QApplication::focusWidget()));

    // Once the sheet is gone, the screen is the keyboard's again.
    rig.host->dismiss();
    rig.annex->setFocus(Qt::OtherFocusReason);
    EXPECT_EQ(QApplication::focusWidget(), rig.annex);
}

} // namespace
} // namespace vermix
