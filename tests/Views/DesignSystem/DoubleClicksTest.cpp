// The double-click rule on real widgets, with the presses and releases the
// window system gives: the second click of a double click presses no button,
// neither the one clicked first nor one that took its place under the
// pointer, picks no row of a list that slid there and moves no keyboard;
// text keeps it to select a word, and Qt's own panels and controls keep it:
// a file panel enters a folder and chooses a file (and nothing it uncovers
// takes the release), a calendar's arrow and a scroll bar step twice.

#include "Views/DesignSystem/DoubleClicks.hpp"

#include "Views/DesignSystem/ConfirmationBox.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/PopoverPlacement.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/FixedAssets/FixedAssetFormRows.hpp"

#include "support/DoubleClick.hpp"
#include "support/RunTask.hpp"
#include "support/ScreenFrame.hpp"
#include "support/ShownFilePanel.hpp"
#include "support/TestFiles.hpp"

#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStringListModel>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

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
    // Shown at 800×600, one button filling it: what a window over it uncovers.
    QPushButton* showOneButton()
    {
        auto* button = new QPushButton(QStringLiteral("Dessous"));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        column->addWidget(button);
        window->resize(800, 600);
        window->show();
        EXPECT_TRUE(testing::activateWindowOf(window.get()));
        return button;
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

// Rows that act when the left button is let go anywhere on them, as the
// screens' rows do.
class ActingRows : public GlassRowDelegate {
public:
    ActingRows()
        : GlassRowDelegate(44, 8)
    {
    }
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex&) const override
    {
        return {{QStringLiteral("open"), rect, {}}};
    }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {}
};

TEST(DoubleClicks, AFilePanelEntersAFolderAndChoosesAFileOnceAndWhatItUncoversTakesNothing)
{
    QTemporaryDir documents;
    ASSERT_TRUE(QDir(documents.path()).mkpath(QStringLiteral("Factures")));
    const QString invoice = documents.filePath(QStringLiteral("Factures/facture-2024-12.pdf"));
    {
        QFile file(invoice);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("%PDF-1.4\n");
    }
    const testing::RealFilePanels real;
    Window w;
    // The screen behind: rows under the whole panel.
    QStringListModel names;
    QStringList rows;
    for (int i = 0; i < 40; ++i)
        rows << QStringLiteral("Document %1").arg(i + 1);
    names.setStringList(rows);
    auto* list = new GlassRowList(new ActingRows);
    list->setScrollsItself(true);
    list->setModel(&names);
    w.column->addWidget(list);
    w.window->resize(1000, 760);
    w.window->show();
    ASSERT_TRUE(testing::activateWindowOf(w.window.get()));
    QSignalSpy acted(list->rowDelegate(), &GlassRowDelegate::buttonClicked);
    QPoint global;

    // The button is let go at once, or once the panel went (a slower finger).
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "let go once the panel went" : "let go at once");
        auto choosing = OpenPanel::choose(list, QStringLiteral("Ajouter un document"));
        QFileDialog* panel = testing::shownFilePanel();
        ASSERT_NE(panel, nullptr);
        panel->setDirectory(documents.path());
        QAbstractItemView* listing = testing::shownListing(*panel);
        ASSERT_NE(listing, nullptr);

        // A double click on a folder enters it.
        const QModelIndex folder = testing::listedEntry(*listing, QStringLiteral("Factures"));
        ASSERT_TRUE(folder.isValid());
        testing::doubleClick(*listing->viewport(), {}, 90, listing->visualRect(folder).center());
        EXPECT_EQ(QDir(panel->directory()).canonicalPath().toStdString(),
                  QDir(documents.filePath(QStringLiteral("Factures"))).canonicalPath().toStdString());
        ASSERT_TRUE(panel->isVisible());

        // One on a file chooses it, once, and the row the panel uncovers
        // under the pointer does not act on the release that ends it.
        const QModelIndex file = testing::listedEntry(*listing, QStringLiteral("facture-2024-12.pdf"));
        ASSERT_TRUE(file.isValid());
        const QPoint at = listing->visualRect(file).center();
        global = listing->viewport()->mapToGlobal(at);
        ASSERT_TRUE(list->indexAt(list->viewport()->mapFromGlobal(global)).isValid()) << "no row under the file";
        const QPointer<QFileDialog> shown = panel;
        const testing::DoubleClick click(*listing->viewport(), at);
        click.first();
        click.second(slow ? std::function<bool()>([&] { return !shown; }) : std::function<bool()>());
        EXPECT_EQ(testing::runTask(std::move(choosing)), std::optional<QString>(invoice));
        EXPECT_FALSE(isFilePanelOpen());
        testing::settleEvents();
        EXPECT_EQ(acted.count(), 0);
    }

    // The rows still act on a click of their own, once the pointer has moved.
    const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    testing::pointerArrivesAt(global, at);
    testing::sendLeftButton(QEvent::MouseButtonPress, global, at);
    testing::sendLeftButton(QEvent::MouseButtonRelease, global, at + 20);
    QTest::lastMouseTimestamp = at + 20;
    EXPECT_EQ(acted.count(), 1);
}

TEST(DoubleClicks, ADateFieldsCalendarStepsTwoMonths)
{
    Window w;
    auto* field = new IsoDateField(QStringLiteral("Date de mise en service"));
    field->setIsoText(QStringLiteral("2025-03-14"), QDate(2025, 6, 1));
    w.column->addWidget(field);
    w.column->addStretch(1);
    w.show();
    QDateEdit* picker = field->picker();
    // Its arrow opens the calendar.
    QTest::mouseClick(w.window->windowHandle(), Qt::LeftButton, {},
                      picker->mapTo(w.window.get(), QPoint(picker->width() - 8, picker->height() / 2)));
    QCalendarWidget* calendar = picker->calendarWidget();
    ASSERT_TRUE(QTest::qWaitFor([&] { return calendar->isVisible(); }, 5000));
    ASSERT_EQ(calendar->monthShown(), 3);
    auto* next = calendar->findChild<QToolButton*>(QStringLiteral("qt_calendar_nextmonth"));
    ASSERT_NE(next, nullptr);

    testing::doubleClick(*next);
    EXPECT_EQ(calendar->monthShown(), 5);
    EXPECT_EQ(calendar->yearShown(), 2025);
    EXPECT_TRUE(calendar->isVisible());
}

TEST(DoubleClicks, AScrollBarStepsTwoPages)
{
    Window w;
    auto* area = new QScrollArea;
    auto* content = new QWidget;
    content->setFixedHeight(6000);
    area->setWidget(content);
    area->setWidgetResizable(true);
    styleSlimScrollBars(area);
    w.column->addWidget(area);
    w.show();
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_TRUE(bar->isVisible());
    ASSERT_EQ(bar->value(), 0);

    // In the trough, well below the handle.
    testing::doubleClick(*bar, {}, 90, QPoint(bar->width() / 2, bar->height() - 24));
    EXPECT_EQ(bar->value(), 2 * bar->pageStep());
}

// Rows whose bin takes them out at once: painted by a list, or a widget each.
class BinRows : public GlassRowDelegate {
public:
    BinRows()
        : GlassRowDelegate(44, 8)
    {
    }
    std::vector<RowButton> buttons(const QRect& rect, const QModelIndex&) const override
    {
        return {{QStringLiteral("delete"), QRect(rect.left() + 200, rect.top() + 8, 24, 24), {}}};
    }
    QString deleteActionId(const QModelIndex&) const override { return QStringLiteral("delete"); }

protected:
    void paintRow(QPainter&, const QRect&, const QModelIndex&) const override {}
};

// A bin clicked takes its row out at once and the next row's bin comes under
// the pointer. Clicks at that spot are one aim and take one row out, whether
// Qt makes a double click of them or not, however slow; once the pointer left
// the spot, a click there takes the next one at once.
TEST(DoubleClicks, ClicksAtOneSpotOnABinThatTakesItsRowOutAtOnceAreOneAim)
{
    struct Press {
        int at;            // ms after the first press
        QPoint movedFirst; // where the pointer went before it, from the spot (none: it stayed)
    };
    const struct {
        const char* what;
        int systemIntervalMs;
        std::vector<Press> more; // the presses after the first, each with its release 20 ms later
        int removed;
    } cases[] = {
        {"double click 90 ms", 400, {{90, {}}}, 1},
        {"triple click", 400, {{90, {}}, {180, {}}}, 1},
        {"two clicks 250 ms apart", 200, {{250, {}}}, 1},
        {"three clicks 250 ms apart each", 200, {{250, {}}, {500, {}}}, 1},
        {"triple click at a slow system's pace", 800, {{450, {}}, {900, {}}}, 1},
        {"clicks again and again 700 ms apart", 400, {{700, {}}, {1400, {}}, {2100, {}}}, 1},
        {"a click after the pointer went off the spot and back", 200, {{250, QPoint(0, 30)}}, 2},
    };
    for (const bool painted : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(painted ? "painted bins, " : "bin buttons, ") + c.what);
            const testing::DoubleClickInterval system(c.systemIntervalMs);
            Window w;
            const QStringList names {QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie"),
                                     QStringLiteral("Delta")};
            QStringListModel model(names);
            GlassRowList* list = nullptr;
            std::vector<QToolButton*> bins;
            const auto left = [&] {
                QStringList out;
                if (painted)
                    return model.stringList();
                for (QToolButton* bin : bins)
                    out << bin->accessibleName();
                return out;
            };
            if (painted) {
                list = new GlassRowList(new BinRows);
                list->setModel(&model);
                QObject::connect(list->rowDelegate(), &GlassRowDelegate::buttonClicked, list,
                                 [&](const QModelIndex& index) { model.removeRows(index.row(), 1); });
                w.column->addWidget(list);
            } else {
                for (const QString& name : names) {
                    auto* row = new QWidget;
                    auto* line = new QHBoxLayout(row);
                    line->addWidget(new QLabel(name), 1);
                    auto* bin = new QToolButton;
                    bin->setText(QStringLiteral("×"));
                    bin->setAccessibleName(name);
                    doubleclicks::changesItsSpot(*bin, name);
                    line->addWidget(bin);
                    w.column->addWidget(row);
                    bins.push_back(bin);
                    QObject::connect(bin, &QToolButton::clicked, row, [&bins, bin, row] {
                        std::erase(bins, bin);
                        row->hide(); // the rows below slide up now
                        row->deleteLater();
                    });
                }
            }
            w.column->addStretch(1);
            w.show();
            testing::settleEvents();
            const QPoint spot = painted ? list->viewport()->mapToGlobal(list->buttonRect(0, QStringLiteral("delete")).center())
                                        : bins[0]->mapToGlobal(bins[0]->rect().center());
            const testing::DoubleClickCount doubleClicks;
            const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
            testing::pointerArrivesAt(spot, first);
            testing::sendLeftButton(QEvent::MouseButtonPress, spot, first);
            testing::sendLeftButton(QEvent::MouseButtonRelease, spot, first + 20);
            testing::settleEvents();
            ASSERT_EQ(left().size(), 3);
            // The next bin now stands under the pointer.
            ASSERT_EQ(painted ? list->viewport()->mapToGlobal(list->buttonRect(0, QStringLiteral("delete")).center())
                              : bins[0]->mapToGlobal(bins[0]->rect().center()),
                      spot);
            int last = first;
            for (const Press& press : c.more) {
                if (!press.movedFirst.isNull()) {
                    testing::movePointer(spot + press.movedFirst, first + press.at - 20);
                    testing::movePointer(spot, first + press.at - 10);
                }
                testing::sendLeftButton(QEvent::MouseButtonPress, spot, first + press.at);
                testing::sendLeftButton(QEvent::MouseButtonRelease, spot, first + press.at + 20);
                testing::settleEvents();
                last = first + press.at + 20;
            }
            QTest::lastMouseTimestamp = last + QTest::mouseDoubleClickInterval;
            EXPECT_EQ(left(), names.mid(c.removed));
            if (c.systemIntervalMs == 200) {
                EXPECT_EQ(doubleClicks.count(), 0) << "Qt made a double click of clicks meant as single ones";
            }
        }
    }
}

// The pointer comes onto `spot` and clicks there; answers the click's time.
int clickArrivingAt(const QPoint& spot)
{
    const int first = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    testing::pointerArrivesAt(spot, first);
    testing::sendLeftButton(QEvent::MouseButtonPress, spot, first);
    testing::sendLeftButton(QEvent::MouseButtonRelease, spot, first + 20);
    testing::settleEvents();
    return first;
}

// Another click at `spot`, at `at`, the pointer still.
void clickAgain(const QPoint& spot, int at)
{
    testing::sendLeftButton(QEvent::MouseButtonPress, spot, at);
    testing::sendLeftButton(QEvent::MouseButtonRelease, spot, at + 20);
    QTest::lastMouseTimestamp = at + 20 + QTest::mouseDoubleClickInterval;
    testing::settleEvents();
}

// A key typed between two clicks at one spot (a form filled with the
// keyboard after the first click) makes the second a click of its own: it
// acts at once. A modifier alone does not.
TEST(DoubleClicks, AKeyTypedAfterABinTookItsRowOutMakesTheNextClickThereANewAim)
{
    for (const bool typed : {true, false}) {
        SCOPED_TRACE(typed ? "a letter typed" : "Maj pressed alone");
        Window w;
        QStringListModel model({QStringLiteral("Alpha"), QStringLiteral("Bravo"), QStringLiteral("Charlie")});
        auto* field = new QLineEdit;
        w.column->addWidget(field);
        auto* list = new GlassRowList(new BinRows);
        list->setModel(&model);
        QObject::connect(list->rowDelegate(), &GlassRowDelegate::buttonClicked, list,
                         [&](const QModelIndex& index) { model.removeRows(index.row(), 1); });
        w.column->addWidget(list);
        w.column->addStretch(1);
        w.show();
        field->setFocus();
        testing::settleEvents();
        const QPoint spot = list->viewport()->mapToGlobal(list->buttonRect(0, QStringLiteral("delete")).center());
        const int first = clickArrivingAt(spot);
        ASSERT_EQ(model.rowCount(), 2);

        QTest::keyClick(w.window->windowHandle(), typed ? Qt::Key_A : Qt::Key_Shift);
        clickAgain(spot, first + 700);
        EXPECT_EQ(model.stringList(), typed ? QStringList {QStringLiteral("Charlie")}
                                            : QStringList({QStringLiteral("Bravo"), QStringLiteral("Charlie")}));
    }
}

// The wheel moves the rows under a still pointer on purpose: the bin that
// the scroll brings to the spot of a row taken out is aimed at, and a click
// on it acts at once.
TEST(DoubleClicks, AScrollOfTheWheelAfterABinTookItsRowOutMakesTheNextClickThereANewAim)
{
    Window w;
    QStringList names;
    for (int i = 0; i < 30; ++i)
        names << QStringLiteral("Ligne %1").arg(i);
    QStringListModel model(names);
    auto* list = new GlassRowList(new BinRows);
    list->setScrollsItself(true);
    list->setModel(&model);
    QObject::connect(list->rowDelegate(), &GlassRowDelegate::buttonClicked, list,
                     [&](const QModelIndex& index) { model.removeRows(index.row(), 1); });
    w.column->addWidget(list);
    w.show();
    testing::settleEvents();
    const QPoint spot = list->viewport()->mapToGlobal(list->buttonRect(0, QStringLiteral("delete")).center());
    const int first = clickArrivingAt(spot);
    ASSERT_EQ(model.rowCount(), 29);

    // Three notches down, the pointer still.
    QWindow* handle = w.window->windowHandle();
    QWheelEvent wheel(handle->mapFromGlobal(QPointF(spot)), QPointF(spot), QPoint(), QPoint(0, -360), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(handle, &wheel);
    testing::settleEvents();
    const QModelIndex underPointer = list->indexAt(list->viewport()->mapFromGlobal(spot));
    ASSERT_TRUE(underPointer.isValid());
    const QString scrolledTo = underPointer.data().toString();
    ASSERT_NE(scrolledTo, QStringLiteral("Ligne 1")) << "the wheel did not scroll";
    ASSERT_TRUE(list->buttonRect(underPointer.row(), QStringLiteral("delete")).contains(list->viewport()->mapFromGlobal(spot)));

    clickAgain(spot, first + 700);
    EXPECT_EQ(model.rowCount(), 28);
    EXPECT_FALSE(model.stringList().contains(scrolledTo));
    EXPECT_TRUE(model.stringList().contains(QStringLiteral("Ligne 1")));
}

// A question's answer closes it over the window: a click at the spot of the
// answer, the pointer still, reaches nothing it uncovered; once the pointer
// has left and come back, it does.
TEST(DoubleClicks, WhatAQuestionUncoversUnderItsAnswerTakesNoClickUntilThePointerMoved)
{
    for (const char* answer : {"Supprimer", "Annuler"}) {
        SCOPED_TRACE(answer);
        Window w;
        QPushButton* below = w.showOneButton();
        QSignalSpy pressed(below, &QPushButton::clicked);
        int confirmed = 0;
        QPointer<QMessageBox> box = openConfirmation(
            below, {QStringLiteral("Confirmer la suppression"), QStringLiteral("Supprimer "), QStringLiteral("Alpha"),
                    QStringLiteral(" ?"), QString(), QStringLiteral("Supprimer")},
            [&] { ++confirmed; });
        ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
        testing::settleEvents();
        QAbstractButton* button = nullptr;
        for (QAbstractButton* each : box->buttons())
            if (each->text() == QString::fromUtf8(answer))
                button = each;
        ASSERT_TRUE(button);
        const QPoint spot = button->mapToGlobal(button->rect().center());
        ASSERT_TRUE(testing::standsAt(button, spot));

        const testing::DoubleClick click(*button, {}, 450);
        click.first();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box; }, 5000));
        testing::settleEvents();
        ASSERT_TRUE(testing::standsAt(below, spot)) << "nothing of the window under the answer";
        click.second();
        testing::settleEvents();
        EXPECT_EQ(pressed.count(), 0);
        EXPECT_EQ(confirmed, QString::fromUtf8(answer) == QLatin1String("Supprimer") ? 1 : 0);

        const testing::DoubleClick again(*below, below->mapFromGlobal(spot), 450);
        again.first(); // the pointer comes from the window's corner
        testing::settleEvents();
        EXPECT_EQ(pressed.count(), 1);
    }
}

// A file panel closed by its button, « Enregistrer » or « Ouvrir », closes
// over the window as a sheet does: a click at that spot 450 or 700 ms later,
// the pointer still, reaches nothing it uncovered; once the pointer has left
// the spot and come back, it does.
TEST(DoubleClicks, WhatAFilePanelUncoversUnderItsButtonTakesNoClickUntilThePointerMoved)
{
    QTemporaryDir documents;
    const QString statement = testing::writeTestFile(documents, QStringLiteral("releve.csv"), "date;montant\n");
    const testing::RealFilePanels real;
    for (const bool save : {true, false}) {
        for (const int later : {450, 700}) {
            SCOPED_TRACE(std::string(save ? "« Enregistrer »" : "« Ouvrir »") + ", a click " + std::to_string(later)
                         + " ms later");
            Window w;
            QPushButton* below = w.showOneButton();
            QSignalSpy pressed(below, &QPushButton::clicked);
            auto choosing = save ? SavePanel::choose(below, QStringLiteral("export.csv"))
                                 : OpenPanel::choose(below, QStringLiteral("Importer un relevé"));
            QFileDialog* panel = testing::shownFilePanel();
            ASSERT_NE(panel, nullptr);
            panel->setDirectory(documents.path());
            panel->selectFile(save ? QStringLiteral("export.csv") : statement);
            auto* buttons = panel->findChild<QDialogButtonBox*>();
            ASSERT_NE(buttons, nullptr);
            QAbstractButton* accept = nullptr;
            for (QAbstractButton* button : buttons->buttons())
                if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole)
                    accept = button;
            ASSERT_TRUE(accept && accept->isEnabled());
            EXPECT_EQ(accept->text().remove(QLatin1Char('&')), save ? QStringLiteral("Enregistrer") : QStringLiteral("Ouvrir"));
            testing::settleEvents();
            const QPoint spot = accept->mapToGlobal(accept->rect().center());

            int at = clickArrivingAt(spot);
            const std::optional<QString> chosen = testing::runTask(std::move(choosing));
            ASSERT_TRUE(chosen);
            EXPECT_EQ(QFileInfo(*chosen).fileName(), save ? QStringLiteral("export.csv") : QStringLiteral("releve.csv"));
            testing::settleEvents();
            ASSERT_TRUE(testing::standsAt(below, spot)) << "the button does not stand under the spot";
            EXPECT_EQ(pressed.count(), 0);
            clickAgain(spot, at += later);
            EXPECT_EQ(pressed.count(), 0);

            testing::movePointer(spot + QPoint(0, 40), at + 100);
            testing::movePointer(spot, at + 200);
            clickAgain(spot, at + 300);
            EXPECT_EQ(pressed.count(), 1);
        }
    }
}

// A window over the screen, a sheet or a popover, closed by a click on its
// button: what it uncovers under the click takes no click until the pointer
// has left the spot and come back. Closed by a key, or a popover by a click
// outside it, it makes no aim: the next click there acts at once.
TEST(DoubleClicks, WhatASheetOrAPopoverUncoversUnderTheClickThatClosedItTakesNoClickUntilThePointerMoved)
{
    enum class Closed { byItsButton, byEchap, byAClickOutside };
    const struct {
        const char* what;
        bool sheet;
        Closed closed;
    } cases[] = {
        {"a sheet closed by its button", true, Closed::byItsButton},
        {"a sheet closed by Échap after a click on it", true, Closed::byEchap},
        {"a popover closed by its button", false, Closed::byItsButton},
        {"a popover closed by a click outside it", false, Closed::byAClickOutside},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Window w;
        QPushButton* below = w.showOneButton();
        QSignalSpy pressed(below, &QPushButton::clicked);

        QPointer<QWidget> over;
        QPushButton* done = new QPushButton(QStringLiteral("Terminer"));
        if (c.sheet) {
            auto* sheet = new QDialog(w.window.get());
            sheet->setAttribute(Qt::WA_DeleteOnClose);
            const sheetframe::Column column = sheetframe::titledColumn(*sheet, QStringLiteral("Essai"));
            column.footer->addWidget(done);
            QObject::connect(done, &QPushButton::clicked, sheet, &QDialog::accept);
            sheet->open();
            over = sheet;
        } else {
            auto* popover = new QFrame(w.window.get(), Qt::Popup);
            popover->setAttribute(Qt::WA_DeleteOnClose);
            auto* column = new QVBoxLayout(popover);
            column->addWidget(done);
            QObject::connect(done, &QPushButton::clicked, popover, &QWidget::close);
            popover::showAt(*popover, QRect(below->mapToGlobal(QPoint(380, 100)), QSize(40, 20)), 6);
            over = popover;
        }
        ASSERT_TRUE(QTest::qWaitForWindowExposed(over));
        testing::settleEvents();
        const QPoint onButton = done->mapToGlobal(done->rect().center());
        const QPoint outside = below->mapToGlobal(QPoint(40, 40));
        ASSERT_FALSE(over->frameGeometry().contains(outside));
        const QPoint onItsTitle = over->mapToGlobal(QPoint(30, 30));
        const QPoint spot = c.closed == Closed::byAClickOutside ? outside
                            : c.closed == Closed::byEchap     ? onItsTitle
                                                               : onButton;

        int at = clickArrivingAt(spot);
        if (c.closed == Closed::byEchap) {
            ASSERT_TRUE(over); // a click on it that closes nothing
            QTest::keyClick(over->windowHandle(), Qt::Key_Escape);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !over || !over->isVisible(); }, 5000));
        testing::settleEvents();
        ASSERT_TRUE(testing::standsAt(below, spot)) << "nothing of the window under the spot";
        EXPECT_EQ(pressed.count(), 0); // the click that closed it reached nothing behind it
        clickAgain(spot, at += 450);
        EXPECT_EQ(pressed.count(), c.closed == Closed::byItsButton ? 0 : 1);

        if (c.closed == Closed::byItsButton) {
            testing::movePointer(spot + QPoint(0, 40), at + 100);
            testing::movePointer(spot, at + 200);
            clickAgain(spot, at + 300);
            EXPECT_EQ(pressed.count(), 1);
        }
    }
}

// Every popup closes over others as a popover does: a menu's item or a
// drop-down list's entry chosen by a click, or by a press on the control that
// opens it and a slide onto the item with the button held, leaves what it
// uncovers under the release alone until the pointer has left the spot and
// come back. A menu closed by Échap or by a click outside it leaves nothing
// waiting.
TEST(DoubleClicks, WhatAMenuOrADropDownUncoversUnderTheClickThatChoseTakesNoClickUntilThePointerMoved)
{
    enum class Popup { menuItem, menuSlid, menuEchap, menuClickOutside, dropDownEntry, dropDownSlid };
    const struct {
        const char* what;
        Popup popup;
        bool waits; // the next click at the spot, the pointer still, waits
    } cases[] = {
        {"a menu's item chosen by a click", Popup::menuItem, true},
        {"a menu's item chosen by sliding from its button's press", Popup::menuSlid, true},
        {"a menu closed by Échap", Popup::menuEchap, false},
        {"a menu closed by a click outside it", Popup::menuClickOutside, false},
        {"a drop-down list's entry chosen by a click", Popup::dropDownEntry, true},
        {"a drop-down list's entry chosen by sliding from the list's press", Popup::dropDownSlid, true},
    };
    for (const auto& c : cases) {
        for (const int later : {450, 700}) {
            SCOPED_TRACE(std::string(c.what) + ", a click " + std::to_string(later) + " ms later");
            Window w;
            QPushButton* below = w.showOneButton();
            QSignalSpy pressed(below, &QPushButton::clicked);
            int chosen = 0;
            std::optional<QPoint> spot;
            int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
            QPointer<QWidget> popup;
            if (c.popup == Popup::dropDownEntry || c.popup == Popup::dropDownSlid) {
                auto* combo = new QComboBox(w.window.get());
                combo->addItems({QStringLiteral("Un"), QStringLiteral("Deux"), QStringLiteral("Trois"), QStringLiteral("Quatre")});
                combo->setGeometry(300, 100, 160, 28);
                combo->show();
                QObject::connect(combo, &QComboBox::activated, [&] { ++chosen; });
                const auto lastEntry = [combo]() -> std::optional<QPoint> {
                    const QModelIndex last = combo->model()->index(3, 0);
                    return combo->view()->viewport()->mapToGlobal(combo->view()->visualRect(last).center());
                };
                if (c.popup == Popup::dropDownSlid) {
                    spot = testing::pressAndSlide(combo->mapToGlobal(combo->rect().center()), at,
                                                  [&](QWidget&) { return lastEntry(); });
                    at += 200;
                } else {
                    combo->showPopup();
                    popup = combo->view()->window();
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
                    testing::settleEvents();
                    spot = lastEntry();
                    at = clickArrivingAt(*spot);
                }
            } else {
                auto* menu = new QMenu(w.window.get());
                for (const char* text : {"Marquer impayée", "Marquer partiellement payée", "Marquer payée"})
                    QObject::connect(menu->addAction(QString::fromUtf8(text)), &QAction::triggered, [&] { ++chosen; });
                const auto lastItem = [menu]() -> std::optional<QPoint> {
                    return menu->mapToGlobal(menu->actionGeometry(menu->actions().back()).center());
                };
                if (c.popup == Popup::menuSlid) {
                    auto* opener = new QToolButton(w.window.get());
                    opener->setPopupMode(QToolButton::InstantPopup);
                    opener->setMenu(menu);
                    opener->setGeometry(300, 100, 28, 28);
                    opener->show();
                    spot = testing::pressAndSlide(opener->mapToGlobal(opener->rect().center()), at,
                                                  [&](QWidget&) { return lastItem(); });
                    at += 200;
                } else {
                    menu->popup(below->mapToGlobal(QPoint(300, 100)));
                    popup = menu;
                    ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
                    testing::settleEvents();
                    spot = c.popup == Popup::menuClickOutside ? below->mapToGlobal(QPoint(40, 40)) : lastItem();
                    if (c.popup == Popup::menuEchap) {
                        testing::pointerArrivesAt(*spot, at);
                        QTest::keyClick(menu, Qt::Key_Escape);
                    } else {
                        at = clickArrivingAt(*spot);
                    }
                }
            }
            ASSERT_TRUE(spot);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activePopupWidget() == nullptr; }, 5000));
            testing::settleEvents();
            ASSERT_TRUE(testing::standsAt(below, *spot)) << "the button does not stand under the spot";
            EXPECT_EQ(chosen, c.waits ? 1 : 0);
            EXPECT_EQ(pressed.count(), 0); // the click that closed it reached nothing behind it
            clickAgain(*spot, at += later);
            EXPECT_EQ(pressed.count(), c.waits ? 0 : 1);
            if (c.waits) {
                testing::movePointer(*spot + QPoint(0, 40), at + 100);
                testing::movePointer(*spot, at + 200);
                clickAgain(*spot, at + 300);
                EXPECT_EQ(pressed.count(), 1);
            }
        }
    }
}

} // namespace
} // namespace vermix
