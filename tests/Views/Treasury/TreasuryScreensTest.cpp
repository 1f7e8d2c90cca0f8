// The treasury screen's second half under the offscreen platform against the
// fake server: the classified tab with its marks and the reassignment sheet,
// the threshold popover, the header's rules and synchronisation buttons, the
// analysis cards with the forecast chart, the rules sheet, the connection
// button and the export button.

#include "Views/Treasury/TreasuryView.hpp"

#include "ViewModels/Treasury/BookedEntryRows.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Treasury/AccountSwitcher.hpp"
#include "Views/Treasury/BalanceHero.hpp"
#include "Views/Treasury/BankRulesSheet.hpp"
#include "Views/Treasury/ClassifiedTab.hpp"
#include "Views/Treasury/EmptyBankState.hpp"
#include "Views/Treasury/FilterBar.hpp"
#include "Models/NumberText.hpp"
#include "Views/Treasury/ForecastCard.hpp"
#include "Views/Treasury/ForecastChart.hpp"
#include "Views/Treasury/HealthRatiosStrip.hpp"
#include "Views/Treasury/RecurringCard.hpp"
#include "Views/Treasury/ReclassifySheet.hpp"
#include "Views/Treasury/ThresholdEditorPopover.hpp"
#include "Views/Treasury/ToClassifyTab.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QSplineSeries>
#include <QValueAxis>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <future>

namespace vermix {
namespace {

using testing::waitUntil;

using testing::FakeServer;
using testing::FakeTreasuryBank;
using testing::runTask;

// Drives the whole treasury screen against a fake server, with a fresh server, view model and view
// for each test. The member order matters: the rig's set-up lambda writes `bank`, so `bank` is
// declared first, then `vm` refers into the rig, the view is built on `vm` and the frame shows the
// view. Members are destroyed in the reverse order, so the frame goes before the view model its
// view reads.
class TreasuryScreensTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeTreasuryBank> bank;
    testing::ModuleRig<TreasuryViewModel> rig {[this](FakeServer& server) {
        testing::installAccounting(server);
        bank = testing::installTreasury(server);
    }};
    TreasuryViewModel& vm = *rig.vm;
    TreasuryView* view = new TreasuryView(vm);
    testing::ScreenFrame frame {view, {.size = QSize(1180, 900), .scrolls = true}};
    std::vector<QUrl> opened;

    // Fixes the view model's day at 20 April 2025, which the export's proposed file name shows,
    // and records URLs in `opened` instead of handing them to the desktop. Both must be set before
    // a test loads or clicks anything.
    void SetUp() override
    {
        vm.setToday([] { return QDate(2025, 4, 20); });
        vm.setUrlOpener([this](const QUrl& url) { opened.push_back(url); });
    }

    // The month groups can still be missing when the load task ends, so the helper also waits for
    // the transactions. It needs a connected bank with operations, since the wait fails if no
    // group ever comes. A failed ASSERT here returns from this helper only, and the calling test
    // goes on.
    void loadAll()
    {
        runTask(vm.load());
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingTransactions() && !vm.monthGroups().empty(); }));
        testing::settleEvents();
    }

    // Loads the screen, then opens the classified tab by a real click and waits until its entries
    // have arrived. Tests that read rows or row rectangles call this first, because the list has
    // nothing to measure before then.
    void showBooked()
    {
        loadAll();
        frame.click(view->tabButton(TreasuryTab::classified));
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingClassified() && !vm.classifiedEntries().empty(); }));
        testing::settleEvents();
    }

    ClassifiedTab& classified() const { return *view->classifiedTab(); }

    // First row whose mark equals `reconciled`, or -1 when there is none. An entry without the
    // flag counts as unmarked, so it is found by `rowWhere(false)`. Callers check for -1 before
    // they use the row.
    int rowWhere(bool reconciled) const
    {
        for (int r = 0; r < classified().model()->rowCount(); ++r)
            if (classified().model()->entryAt(r).isReconciled.value_or(false) == reconciled)
                return r;
        return -1;
    }

    // `part` is one of the row delegate's functions that turn a row's rectangle into the rectangle
    // of one of its controls, such as the mark or the modify button. `visualRect` answers in
    // viewport coordinates, so the click goes to the viewport and not to the list itself.
    void clickRow(int row, QRect (*part)(const QRect&))
    {
        QListView* list = classified().listView();
        const QRect rect = list->visualRect(classified().model()->index(row));
        frame.click(list->viewport(), part(rect).center());
    }
};

// Flips one operation's mark three ways in turn, by click, by Space and from the row's menu. Each
// step starts from the state the one before left: unmarked, marked, unmarked, marked. Reordering
// them would break the expected label and menu texts.
TEST_F(TreasuryScreensTest, TheClassifiedTabCountsTheMarksAndAClickFlipsOne)
{
    showBooked();
    ASSERT_FALSE(classified().isHidden());
    EXPECT_TRUE(view->toClassifyTab()->isHidden());
    const auto& entries = vm.classifiedEntries();
    const std::size_t marked = treasury::reconciledCount(entries);
    // At least one entry marked and at least one not: the first gives the summary a count above
    // zero, the second makes sure that `rowWhere(false)` finds a row to click.
    ASSERT_GT(marked, 0u);
    ASSERT_LT(marked, entries.size());
    EXPECT_EQ(classified().summaryLabel()->text(), ClassifiedTab::summaryText(marked, entries.size()));
    EXPECT_EQ(ClassifiedTab::summaryText(3, 10), QStringLiteral("Rapprochement bancaire : 3/10 opérations pointées"));
    EXPECT_EQ(classified().model()->rowCount(), int(entries.size()));
    // The list is exactly as tall as all its rows together, so it has no rows hidden behind a
    // scroll of its own; the page around it does the scrolling.
    EXPECT_EQ(classified().listView()->height(), int(entries.size()) * ClassifiedRowDelegate::kRowHeight);

    const int row = rowWhere(false);
    ASSERT_GE(row, 0);
    // The identifier is what the fake bank is asked about, so the check follows the operation
    // itself and not its place in the list.
    const std::int64_t id = classified().model()->entryAt(row).id;
    clickRow(row, &ClassifiedRowDelegate::markRect);
    // Waits for both sides: the server's mark changes before the view model has dealt with the
    // answer, and the summary read too early would still show the old count.
    ASSERT_TRUE(waitUntil([&] { return bank->isReconciled(id) == std::optional<bool>(true) && !vm.booked().isReconciling(id); }));
    testing::settleEvents();
    EXPECT_EQ(classified().summaryLabel()->text(), ClassifiedTab::summaryText(marked + 1, entries.size()));
    EXPECT_EQ(ClassifiedTab::markToolTip(true), QStringLiteral("Pointée — cliquer pour retirer le pointage"));

    // Space on the focused row flips it back.
    classified().listView()->setCurrentIndex(classified().model()->index(row));
    // The key acts on the list's current row, which is why the current index is set just before.
    // The row ends up unmarked again, so the menu opened below offers to mark it.
    QTest::keyClick(classified().listView(), Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return bank->isReconciled(id) == std::optional<bool>(false) && !vm.booked().isReconciling(id); }));
    testing::saveShot(frame.root().grab().toImage(), QStringLiteral("treasury-classified"));

    // The menu key lists the row's actions, each naming the operation.
    classified().listView()->setFocus();
    classified().listView()->setCurrentIndex(classified().model()->index(row));
    QTest::keyClick(classified().listView(), Qt::Key_Menu);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr; }));
    QMenu* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_TRUE(menu->actions()[0]->text().startsWith(QStringLiteral("Modifier l'affectation de l'opération ")));
    EXPECT_TRUE(menu->actions()[1]->text().startsWith(QStringLiteral("Pointer l'opération ")));
    // `trigger()` runs the action without closing the popup, unlike a click on the menu item. The
    // menu therefore has to be closed by hand at the end of the test.
    menu->actions()[1]->trigger();
    ASSERT_TRUE(waitUntil([&] { return bank->isReconciled(id) == std::optional<bool>(true) && !vm.booked().isReconciling(id); }));
    menu->close();
}

// Follows one supplier's entry through the reassignment sheet: the fields for each party type, a
// refusal, then an accepted change. The sheet object is gone once the change is accepted, so the
// reference to it must not be used after that.
TEST_F(TreasuryScreensTest, ModifierOpensTheSheetWhoseFieldsFollowThePartyType)
{
    showBooked();
    // Looks for the first unmarked entry assigned to an account starting with 401, because the
    // sheet must open on the supplier type. The `row < 0` condition stops the loop at the first
    // match, and -1 remains if there is none.
    int row = -1;
    for (int r = 0; r < classified().model()->rowCount() && row < 0; ++r) {
        const auto* line = treasury::assignedLine(classified().model()->entryAt(r));
        if (line && line->accountNumber.value_or("").starts_with("401") && !classified().model()->entryAt(r).isReconciled.value_or(false))
            row = r;
    }
    ASSERT_GE(row, 0);
    const AccountingEntryDto entry = classified().model()->entryAt(row);
    clickRow(row, &ClassifiedRowDelegate::modifyRect);
    ASSERT_TRUE(waitUntil([&] { return view->reclassifySheet() != nullptr && view->reclassifySheet()->isVisible(); }));
    ReclassifySheet& sheet = *view->reclassifySheet();
    EXPECT_EQ(sheet.partyTypePicker()->currentData().toString(), QStringLiteral("supplier"));
    EXPECT_FALSE(sheet.partyBlock()->isHidden());
    EXPECT_TRUE(sheet.accountBlock()->isHidden());
    EXPECT_EQ(sheet.nameField()->text(), qstr(treasury::assignedLine(entry)->thirdPartyName.value_or("")));
    EXPECT_EQ(ReclassifySheet::entryLine(entry), QStringLiteral("Écriture #") + QString::number(entry.entryNo) + QStringLiteral(" · ")
                                                     + qstr(*entry.entryDate));

    // "Autre" shows the account and hides the third party, which keeps what was typed.
    sheet.nameField()->clear();
    QTest::keyClicks(sheet.nameField(), QStringLiteral("Garage Moreau"));
    sheet.partyTypePicker()->setCurrentIndex(sheet.partyTypePicker()->findData(QStringLiteral("other")));
    EXPECT_TRUE(sheet.partyBlock()->isHidden());
    EXPECT_FALSE(sheet.accountBlock()->isHidden());
    sheet.partyTypePicker()->setCurrentIndex(sheet.partyTypePicker()->findData(QStringLiteral("supplier")));
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Garage Moreau"));
    // `findData` gives -1 for a name the picker does not hold, and a combo box with no selection
    // also reports -1. The check therefore covers both cases: a known name is selected, an unknown
    // one leaves nothing selected.
    EXPECT_EQ(sheet.thirdPartyPicker()->currentIndex(), sheet.thirdPartyPicker()->findData(QStringLiteral("Garage Moreau")));
    testing::saveShot(sheet.grab().toImage(), QStringLiteral("treasury-reclassify-sheet"));

    // "Autre" without an account: refused, the sheet stays usable.
    sheet.partyTypePicker()->setCurrentIndex(sheet.partyTypePicker()->findData(QStringLiteral("other")));
    // This attempt does reach the server, which is why two PUT requests are counted at the end.
    // The sheet has to survive the refusal as the same object with its button enabled, so that the
    // user can correct and send again.
    runTask(sheet.confirm());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Modification impossible : Choisissez un compte comptable."));
    ASSERT_EQ(view->reclassifySheet(), &sheet);
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());

    const int account = sheet.accountPicker()->findData(QStringLiteral("626000"));
    // Rules out -1, for an account that is not in the list, and also the picker's first entry at
    // index 0.
    ASSERT_GT(account, 0);
    sheet.accountPicker()->setCurrentIndex(account);
    // `setCurrentIndex` does not emit `activated`, which Qt keeps for a choice made by the user.
    // The signal is emitted by hand so that whatever the sheet does on a user's choice also runs
    // here.
    emit sheet.accountPicker()->activated(account);
    runTask(sheet.confirm());
    ASSERT_TRUE(waitUntil([&] { return view->reclassifySheet() == nullptr; }));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Affectation mise à jour."));
    const auto puts = rig.server->requests("PUT", "/api/v1/accounting/bank/entries/{id}/reclassify");
    // `puts[0]` is the refused attempt without an account and `puts[1]` the accepted one. The
    // typed third party still goes along in the second, although its block is hidden under
    // "Autre".
    ASSERT_EQ(puts.size(), 2u);
    EXPECT_EQ(puts[1].plainBody(),
              R"({"party_type":"other","third_party_name":"Garage Moreau","create_third_party":true,"account_number":"626000"})");
}

TEST_F(TreasuryScreensTest, EscapeOnTheReclassifySheetSendsNothing)
{
    showBooked();
    clickRow(0, &ClassifiedRowDelegate::modifyRect);
    ASSERT_TRUE(waitUntil([&] { return view->reclassifySheet() != nullptr && view->reclassifySheet()->isVisible(); }));
    QTest::keyClick(view->reclassifySheet(), Qt::Key_Escape);
    // Waits for the view model's state as well as the widget: the sheet is closed only when both
    // agree, and a leftover state could not be seen from the widget alone.
    ASSERT_TRUE(waitUntil([&] { return !vm.booked().reclassifySheet().has_value() && view->reclassifySheet() == nullptr; }));
    EXPECT_TRUE(rig.writes().empty());
}

// Takes the threshold through refused input, a saved amount, removal and a reopening without a
// threshold. The writes are counted along the way, so no step before the first save may send
// anything.
TEST_F(TreasuryScreensTest, TheThresholdPopoverRefusesAnUnreadableAmountAndKeepsItForCorrection)
{
    loadAll();
    BalanceHero& hero = *view->balanceHero();
    EXPECT_EQ(hero.thresholdButton()->text(), QStringLiteral("Seuil d'alerte : 10000 €"));
    // The button rounds to whole euros while the editor keeps the cents: 1234.56 shows as 1235 on
    // the button and as 1234.56 in the field. Editing from the rounded text would change the
    // amount on the next save.
    EXPECT_EQ(BalanceHero::thresholdButtonText(1234.56), QStringLiteral("Seuil d'alerte : 1235 €"));
    EXPECT_EQ(BalanceHero::thresholdButtonText(std::nullopt), QStringLiteral("Définir un seuil d'alerte"));
    EXPECT_EQ(BalanceHero::thresholdEditorText(1234.56), QStringLiteral("1234.56"));
    frame.click(hero.thresholdButton());
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdEditor() != nullptr && hero.thresholdEditor()->isVisible(); }));
    ThresholdEditorPopover& editor = *hero.thresholdEditor();
    EXPECT_EQ(editor.field()->text(), QStringLiteral("10000.00"));
    ASSERT_NE(editor.removeButton(), nullptr);

    // A gap inside the digits, more text after the euro sign, and no digits at all. Each must be
    // refused whole: reading only the part that parses would turn « 500 € 2 » into 500.
    for (const char* typed : {"1 00", "500 € 2", "abc"}) {
        editor.field()->setText(QString::fromUtf8(typed));
        editor.save();
        EXPECT_TRUE(editor.isVisible()) << typed;
        EXPECT_EQ(editor.errorLabel()->text(), QStringLiteral("Saisie invalide : « ") + QString::fromUtf8(typed)
                                                   + QStringLiteral(" » n'est pas un nombre."));
        // The message quotes what was typed, so the label must show it as plain text; otherwise Qt
        // could take typed tags as rich text and change how the message looks.
        EXPECT_EQ(editor.errorLabel()->textFormat(), Qt::PlainText);
    }
    EXPECT_TRUE(rig.writes().empty());
    EXPECT_EQ(vm.selectedAccount()->lowBalanceThreshold, std::optional<double>(10000));

    // Return in the field sends nothing; "Enregistrer" does.
    editor.field()->setText(QStringLiteral("2500,5"));
    editor.field()->setFocus();
    QTest::keyClick(editor.field(), Qt::Key_Return);
    testing::settleEvents();
    EXPECT_TRUE(rig.writes().empty());
    // The popover must still be the same object, since the `editor` reference is used again just
    // below. It stops being valid once the save has closed the popover.
    ASSERT_EQ(hero.thresholdEditor(), &editor);
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(editor.field()->text(), QStringLiteral("2500,5"));
    frame.click(editor.saveButton());
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdEditor() == nullptr; }));
    // The comma is read as the decimal sign, so « 2500,5 » is sent as 2500.5. The button then
    // shows 2500, the even neighbour of the exact half, and not 2501.
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdButton()->text() == QStringLiteral("Seuil d'alerte : 2500 €"); }));
    // Index 0 is the test's first write, which also shows that neither the refused texts nor the
    // Return key sent anything before it.
    EXPECT_EQ(rig.writes().at(0).plainBody(), R"({"threshold":2500.5})");

    // "Supprimer" removes it; the popover then opens empty and without it.
    frame.click(hero.thresholdButton());
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdEditor() != nullptr; }));
    frame.click(hero.thresholdEditor()->removeButton());
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdButton()->text() == QStringLiteral("Définir un seuil d'alerte"); }));
    frame.click(hero.thresholdButton());
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdEditor() != nullptr; }));
    EXPECT_TRUE(hero.thresholdEditor()->field()->text().isEmpty());
    // Without a threshold there is nothing to remove, so the button is not created at all rather
    // than hidden. Code that reaches for it has to allow for null.
    EXPECT_EQ(hero.thresholdEditor()->removeButton(), nullptr);
    hero.thresholdEditor()->close();
}

TEST_F(TreasuryScreensTest, TheThresholdPopoverStandsWithinA1280By720WindowAlsoWithItsMessage)
{
    loadAll();
    frame.resize(QSize(1280, 720));
    BalanceHero& hero = *view->balanceHero();
    frame.click(hero.thresholdButton());
    ASSERT_TRUE(waitUntil([&] { return hero.thresholdEditor() != nullptr && hero.thresholdEditor()->isVisible(); }));
    ThresholdEditorPopover& editor = *hero.thresholdEditor();
    // The root's geometry and the popover's frame geometry are both in screen coordinates, so they
    // can be compared without mapping.
    const QRect window = frame.root().geometry();
    EXPECT_TRUE(window.contains(editor.frameGeometry()));
    editor.field()->setText(QStringLiteral("mille"));
    editor.save();
    // Stops the test if the message is not shown, because the second containment check would then
    // only measure the popover without its message again.
    ASSERT_TRUE(editor.errorLabel()->isVisible());
    EXPECT_TRUE(window.contains(editor.frameGeometry()));
    editor.close();
}

TEST_F(TreasuryScreensTest, SynchronisingShowsTheFreshBalanceAndTheAlertFollowsIt)
{
    loadAll();
    // The threshold is put just between the two balances: the account stands at 48000 or more
    // before the synchronisation, so there is no alert, and at 47771.98 after it, so there is one.
    runTask(vm.setThreshold(48000));
    testing::settleEvents();
    BalanceHero& hero = *view->balanceHero();
    EXPECT_TRUE(hero.alertLabel()->text().isEmpty());
    EXPECT_FALSE(view->rulesButton()->isHidden());
    // The bank answers once the busy button has been seen.
    std::promise<void> seen;
    // A `std::future` can only be moved, while a shared one can be captured in a handler that gets
    // copied. The handler waits on it off the test's own thread, otherwise the test could never
    // reach `set_value`.
    const std::shared_future<void> busySeen = seen.get_future().share();
    // The original handler is fetched before it is replaced, so the wrapper delays the real answer
    // and does not have to make one up. The fresh balance checked below comes from it.
    const FakeServer::Handler synchronise = rig.server->handlerFor("POST", "/api/v1/treasury/sync");
    ASSERT_TRUE(synchronise);
    rig.server->handle("POST", "/api/v1/treasury/sync", [synchronise, busySeen](const testing::RecordedRequest& request) {
        busySeen.wait();
        return synchronise(request);
    });
    frame.click(view->syncButton());
    EXPECT_TRUE(vm.isSyncing());
    testing::settleEvents();
    EXPECT_FALSE(view->syncButton()->isEnabled());
    EXPECT_TRUE(view->syncButton()->isProgressVisible());
    // Releases the server's answer only after the disabled button and its progress sign have been
    // checked. Without this hold, the answer could come first and the busy state would be missed.
    seen.set_value();
    ASSERT_TRUE(waitUntil([&] { return !vm.isSyncing(); }));
    testing::settleEvents();
    EXPECT_TRUE(view->syncButton()->isEnabled());
    EXPECT_EQ(hero.balanceLabel()->text(), QStringLiteral("47771.98 EUR"));
    EXPECT_EQ(hero.alertLabel()->text(), QStringLiteral("Solde sous le seuil d'alerte (48000.00 €)"));
    EXPECT_FALSE(hero.alertLabel()->isHidden());
    // The chip of the account shows its fresh balance too.
    ASSERT_EQ(hero.accountSwitcher()->chipCount(), 2);
    EXPECT_TRUE(hero.accountSwitcher()->isChipSelected(0));
    EXPECT_EQ(hero.accountSwitcher()->chipAccessibleName(0), QStringLiteral("Compte courant professionnel, 47771.98 EUR"));
}

// The figures beside the balance follow « Synchroniser » at once: the ratios,
// the forecast's three figures and its low point read as a fresh screen's.
TEST_F(TreasuryScreensTest, AfterSynchronisingTheFiguresBesideTheBalanceAreAFreshScreens)
{
    loadAll();
    HealthRatiosStrip& ratios = *view->healthRatiosStrip();
    ForecastCard& forecast = *view->forecastCard();
    EXPECT_EQ(ratios.valueLabel(0)->text(), QStringLiteral("51663 €"));
    // Copies of the texts, taken before the click, because the same labels are rewritten by the
    // synchronisation. The later comparisons need the old values to show that the figures really
    // moved.
    const std::array<QString, 4> ratiosBefore {ratios.valueLabel(0)->text(), ratios.valueLabel(1)->text(),
                                               ratios.valueLabel(2)->text(), ratios.valueLabel(3)->text()};
    const std::array<QString, 3> forecastBefore {forecast.figureLabel(0)->text(), forecast.figureLabel(1)->text(),
                                                 forecast.figureLabel(2)->text()};

    frame.click(view->syncButton());
    ASSERT_TRUE(waitUntil([&] { return !vm.isSyncing(); }));
    testing::settleEvents();
    EXPECT_EQ(view->balanceHero()->balanceLabel()->text(), QStringLiteral("47771.98 EUR"));

    // A second view model, loaded from the same server after the synchronisation, supplies the
    // expected figures. The screen under test must reach them without a reload of its own.
    const std::unique_ptr<TreasuryViewModel> fresh = rig.makeViewModel();
    runTask(fresh->load());
    ASSERT_TRUE(fresh->healthRatios() && fresh->forecast());
    const auto cards = HealthRatiosStrip::cards(*fresh->healthRatios());
    // The cash figure falls from 51663 to 51185, that is by 478 € in whole euros. The fixed number
    // guards against both view models agreeing on an outdated figure.
    EXPECT_EQ(ratios.valueLabel(0)->text(), QStringLiteral("51185 €"));
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cards[std::size_t(i)].title.toStdString());
        EXPECT_EQ(ratios.valueLabel(i)->text(), cards[std::size_t(i)].value);
    }
    // Days of treasury and monthly charges move too, not only the cash.
    EXPECT_NE(ratios.valueLabel(2)->text(), ratiosBefore[2]);
    EXPECT_NE(ratios.valueLabel(3)->text(), ratiosBefore[3]);
    const std::array<std::optional<double>, 3> projected {fresh->forecast()->projected30, fresh->forecast()->projected60,
                                                          fresh->forecast()->projected90};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(forecast.figureLabel(i)->text(), ForecastCard::figureText(projected[std::size_t(i)]));
        EXPECT_NE(forecast.figureLabel(i)->text(), forecastBefore[std::size_t(i)]);
    }
    const auto low = ForecastCard::lowPoint(*fresh->forecast());
    ASSERT_TRUE(low);
    EXPECT_EQ(forecast.lowPointLabel()->text(), low->text);
}

TEST_F(TreasuryScreensTest, AChipSelectsItsAccount)
{
    loadAll();
    AccountSwitcher& chips = *view->balanceHero()->accountSwitcher();
    ASSERT_EQ(chips.chipCount(), 2);
    QTest::mouseClick(chips.viewport(), Qt::LeftButton, {}, chips.chipRect(1).center());
    // Waits for the transactions as well as the selected account, so that the next selection does
    // not start while the first one's operations are still loading.
    ASSERT_TRUE(waitUntil([&] { return vm.selectedAccount()->id == 2 && !vm.isLoadingTransactions(); }));
    testing::settleEvents();
    EXPECT_TRUE(chips.isChipSelected(1));
    EXPECT_FALSE(chips.isChipSelected(0));
    // Enter on the focused chip selects it too.
    chips.setFocus();
    // This moves only the list's current row to the first chip. The account stays the second one
    // until Return is pressed, so the wait below proves that the key did the selecting.
    chips.setCurrentIndex(chips.model()->index(0, 0));
    QTest::keyClick(&chips, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return vm.selectedAccount()->id == 1 && !vm.isLoadingTransactions(); }));
    testing::settleEvents();
    EXPECT_TRUE(chips.isChipSelected(0));
    // Three cases for the badge: no bank name gives « B », a name gives its first letter, and an
    // empty name gives an empty badge. « Épargne » matters because its first letter takes two
    // bytes in UTF-8, so cutting the first byte would not yield « É ».
    BridgeAccountDto noBank;
    EXPECT_EQ(AccountSwitcher::badgeLetter(noBank), QStringLiteral("B"));
    noBank.bankName = "Épargne";
    EXPECT_EQ(AccountSwitcher::badgeLetter(noBank), QStringLiteral("É"));
    noBank.bankName = "";
    EXPECT_TRUE(AccountSwitcher::badgeLetter(noBank).isEmpty());
}

TEST_F(TreasuryScreensTest, TheAnalysisCardsShowTheServersFiguresInWholeEuros)
{
    loadAll();
    ASSERT_FALSE(view->healthRatiosStrip()->isHidden());
    const HealthRatiosStrip& strip = *view->healthRatiosStrip();
    // The cash at bank of both accounts; what the sales invoices still owe less what is owed on the
    // supplier invoices; the bank's outflows.
    EXPECT_EQ(strip.valueLabel(0)->text(), QStringLiteral("51663 €"));
    EXPECT_EQ(strip.valueLabel(1)->text(), QStringLiteral("8523 €"));
    EXPECT_EQ(strip.valueLabel(2)->text(), QStringLiteral("87 j"));
    EXPECT_EQ(strip.valueLabel(3)->text(), QStringLiteral("20626 €"));

    // The company's projection from its day (2025-06-20): recurring operations, invoices due.
    const ForecastCard& forecast = *view->forecastCard();
    EXPECT_TRUE(forecast.emptyNote()->isHidden());
    EXPECT_EQ(forecast.figureLabel(0)->text(), QStringLiteral("68040 €"));
    EXPECT_EQ(forecast.figureLabel(1)->text(), QStringLiteral("78293 €"));
    EXPECT_EQ(forecast.figureLabel(2)->text(), QStringLiteral("88546 €"));
    EXPECT_TRUE(forecast.showsChart());
    // One point for each event that can be drawn, meaning one with a readable date and a running
    // balance, as the check of `ForecastChart::points` in the next test shows.
    EXPECT_EQ(forecast.chart()->series()->count(), 35);
    EXPECT_EQ(forecast.overdueLabel()->text(), QStringLiteral("540 € de factures fournisseurs en retard de paiement"));
    // The salaries, last paid on 28 May, are next expected on 28 June.
    EXPECT_EQ(forecast.lowPointLabel()->text(), QStringLiteral("Point bas projeté : 41793 € vers le 2025-06-28"));
    // The chart's value labels are whole numbers, none cut down for lack of room.
    frame.bringIntoView(forecast.chart(), QPoint(0, 0));
    testing::settleEvents();
    // `value(0)` gives null when the chart has no vertical axis, and `qobject_cast` passes null
    // through, so the single check below covers a missing axis as well as one of another type.
    const auto* valueAxis = qobject_cast<QValueAxis*>(forecast.chart()->chart()->axes(Qt::Vertical).value(0));
    ASSERT_NE(valueAxis, nullptr);
    QStringList drawn;
    // Reads the labels from the scene as they were drawn, not from the axis, since only the drawn
    // text shows whether it was shortened. Hidden items are skipped because the user does not see
    // them.
    for (QGraphicsItem* item : forecast.chart()->scene()->items())
        if (auto* text = dynamic_cast<QGraphicsTextItem*>(item); text && text->isVisible())
            drawn << text->toPlainText();
    for (int tick = 0; tick < valueAxis->tickCount(); ++tick) {
        // Ticks are spread evenly from the axis minimum to its maximum, both included. With a
        // range of 0 to 100000 and 5 ticks, the step is 100000 / 4, so tick 1 stands at 25000.
        const double value = valueAxis->min() + tick * (valueAxis->max() - valueAxis->min()) / (valueAxis->tickCount() - 1);
        EXPECT_TRUE(drawn.contains(QString::fromStdString(numtext::noDecimals(value)))) << value << " not among: "
                                                                                        << drawn.join(QStringLiteral(" | ")).toStdString();
    }
    // A shortened label may end in three full stops or in the single ellipsis character, so both
    // are looked for.
    for (const QString& text : drawn)
        EXPECT_FALSE(text.contains(QStringLiteral("...")) || text.contains(QChar(0x2026))) << text.toStdString();

    const RecurringCard& recurring = *view->recurringCard();
    EXPECT_EQ(recurring.rowLabels(), (QStringList {QStringLiteral("LOYER SCI REPUBLIQUE"), QStringLiteral("VIR SALAIRES"),
                                                   QStringLiteral("PRLV URSSAF RHONE-ALPES"), QStringLiteral("PRLV SEPA RHONE ENERGIE"),
                                                   QStringLiteral("PRLV SFR BUSINESS")}));
    testing::saveShot(frame.root().grab().toImage(), QStringLiteral("treasury-analysis-cards"));
}

// Checks the cards' text and colour functions directly, without a server or a screen, at the
// values where their result changes.
TEST(TreasuryCards, TextsAndTintsFollowTheFigures)
{
    TreasuryHealthRatiosDto none;
    auto cards = HealthRatiosStrip::cards(none);
    EXPECT_EQ(cards[0].value, QStringLiteral("0 €"));
    EXPECT_EQ(cards[0].tint, theme::accent());
    EXPECT_EQ(cards[1].tint, theme::named(theme::NamedColor::Green));
    EXPECT_EQ(cards[1].subtitle, QStringLiteral("Clients − fournisseurs (approx.)"));
    EXPECT_EQ(cards[2].value, QStringLiteral("—"));
    EXPECT_EQ(cards[2].tint, theme::black(0.6));
    EXPECT_EQ(cards[3].tint, theme::black(0.6));
    // The colour follows the exact number and not the rounded text: 89.5 reads « 90 j » yet stays
    // orange, while 90 itself is green. In the same way 29.6 reads « 30 j » and is still red.
    const std::vector<std::tuple<double, const char*, theme::NamedColor>> days {
        {29.6, "30 j", theme::NamedColor::Red}, {89.5, "90 j", theme::NamedColor::Orange}, {90, "90 j", theme::NamedColor::Green}};
    for (const auto& [value, text, colour] : days) {
        TreasuryHealthRatiosDto r;
        r.daysOfCashLeft = value;
        EXPECT_EQ(HealthRatiosStrip::cards(r)[2].value, QString::fromUtf8(text));
        EXPECT_EQ(HealthRatiosStrip::cards(r)[2].tint, theme::named(colour));
    }
    TreasuryHealthRatiosDto bfr;
    // A small negative amount keeps its sign when rounded, and the tint turns orange because the
    // exact value is below zero, even though the text shows no euros.
    bfr.bfrEstimate = -0.2;
    EXPECT_EQ(HealthRatiosStrip::cards(bfr)[1].value, QStringLiteral("-0 €"));
    EXPECT_EQ(HealthRatiosStrip::cards(bfr)[1].tint, theme::named(theme::NamedColor::Orange));

    TreasuryForecastDto f;
    // The note about late invoices needs more than half a euro: exactly 0.5 gives none, while 0.51
    // gives « 1 € ». That way it never announces 0 €.
    f.overdueTotal = 0.5;
    EXPECT_FALSE(ForecastCard::overdueText(f).has_value());
    f.overdueTotal = 0.51;
    EXPECT_EQ(ForecastCard::overdueText(f), QStringLiteral("1 € de factures fournisseurs en retard de paiement"));
    struct Low {
        std::optional<double> current, lowest;
        std::optional<std::string> date;
        bool shown, negative;
    };
    // The low point is shown only if it lies below the current balance and has a date. A missing
    // balance counts as 0, so a lowest value of 0 is not shown but -1 is. 1000 against 1000 shows
    // nothing, and -300 is shown and marked negative.
    for (const Low& c : {Low {1000, 1000, "2025-07-05", false, false}, Low {1000, 200, "2025-07-05", true, false},
                         Low {1000, -300, "2025-07-05", true, true}, Low {std::nullopt, 0, "2025-07-05", false, false},
                         Low {std::nullopt, -1, "2025-07-05", true, true}, Low {1000, 200, std::nullopt, false, false}}) {
        TreasuryForecastDto g;
        g.currentBalance = c.current;
        g.lowestProjectedBalance = c.lowest;
        g.lowestProjectedDate = c.date;
        const auto low = ForecastCard::lowPoint(g);
        ASSERT_EQ(low.has_value(), c.shown);
        if (low)
            EXPECT_EQ(low->negative, c.negative);
    }
    EXPECT_EQ(ForecastCard::figureText(std::nullopt), QStringLiteral("—"));
    // Of four events only the first and last become points: the second has a date in another
    // format and the third has no running balance. `points[1]` is therefore the fourth event, at
    // -5.
    std::vector<ForecastEventDto> events(4);
    events[0].date = "2025-05-01";
    events[0].runningBalance = 10;
    events[1].date = "01/05/2025";
    events[1].runningBalance = 20;
    events[2].date = "2025-05-02";
    events[3].date = "2025-05-03";
    events[3].runningBalance = -5;
    const auto points = ForecastChart::points(events);
    ASSERT_EQ(points.size(), 2u);
    EXPECT_EQ(points[1].y(), -5);
    RecurringSeriesDto s;
    EXPECT_EQ(RecurringCard::subtitleText(s), QStringLiteral(" · prochaine le —"));
    EXPECT_EQ(RecurringCard::amountText(120), QStringLiteral("+120 €"));
    EXPECT_EQ(RecurringCard::amountText(-45), QStringLiteral("-45 €"));
    // Zero takes the plus sign, as incoming amounts do.
    EXPECT_EQ(RecurringCard::amountText(0), QStringLiteral("+0 €"));
}

TEST_F(TreasuryScreensTest, TheRulesSheetSwitchesEditsAndDeletesRules)
{
    loadAll();
    frame.click(view->rulesButton());
    ASSERT_TRUE(waitUntil([&] { return view->rulesSheet() != nullptr && view->rulesSheet()->isVisible(); }));
    BankRulesSheet& sheet = *view->rulesSheet();
    ASSERT_TRUE(waitUntil([&] { return !vm.rules().isLoading() && sheet.model()->rowCount() == 5; }));
    testing::settleEvents();
    EXPECT_FALSE(sheet.showsProgress());
    // Asked about no row, the delegate answers a closed card's height without reading any rule.
    EXPECT_EQ(sheet.listView()->rowDelegate()->sizeHint({}, QModelIndex()).height(),
              BankRuleDelegate::kCardHeight + BankRuleDelegate::kGap);
    EXPECT_EQ(BankRulesSheet::captionText(vm.rules().rules()[0]), QStringLiteral("606100 · supplier"));
    EXPECT_EQ(rig.count("GET", "/api/v1/accounting/bank-rules"), 2u); // the button's read and the sheet's

    // The rectangle is worked out anew on each call, because rows change height or move when an
    // editor opens or a rule goes.
    const auto rectOf = [&](int row) { return sheet.listView()->visualRect(sheet.model()->index(row)); };
    QTest::mouseClick(sheet.listView()->viewport(), Qt::LeftButton, {}, BankRuleDelegate::switchRect(rectOf(0)).center());
    ASSERT_TRUE(waitUntil([&] { return vm.rules().rules()[0].isActive == std::optional<bool>(false); }));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Règle mise à jour."));

    QTest::mouseClick(sheet.listView()->viewport(), Qt::LeftButton, {}, BankRuleDelegate::pencilRect(rectOf(1)).center());
    testing::settleEvents();
    ASSERT_TRUE(sheet.isEditorOpen());
    EXPECT_EQ(sheet.accountField()->text(), QStringLiteral("645100"));
    EXPECT_EQ(sheet.partyField()->text(), QStringLiteral("URSSAF Rhône-Alpes"));
    testing::saveShot(sheet.grab().toImage(), QStringLiteral("treasury-rules-sheet"));
    sheet.accountField()->setText(QStringLiteral("641000"));
    frame.click(sheet.saveButton());
    // The editor closes as soon as the request is sent, so the checks after it wait on the view
    // model's rule instead of on the editor.
    EXPECT_FALSE(sheet.isEditorOpen()); // closed before the answer
    ASSERT_TRUE(waitUntil([&] { return vm.rules().rules()[1].accountNumber == std::optional<std::string>("641000"); }));
    // `back()` takes the latest request. The body carries the whole rule, with the unchanged third
    // party and active flag beside the new account.
    EXPECT_EQ(rig.server->requests("PUT", "/api/v1/accounting/bank-rules/{id}").back().plainBody(),
              R"({"account_number":"641000","third_party_name":"URSSAF Rhône-Alpes","third_party_type":"other","is_active":true})");

    // Suppr asks first, naming the rule.
    const std::size_t deletes = rig.server->count("DELETE", "/api/v1/accounting/bank-rules/{id}");
    // The keyword is copied now, because the rule it belongs to is deleted later in the test.
    const QString keyword = qstr(vm.rules().rules()[2].keyword.value_or(""));
    sheet.listView()->setCurrentIndex(sheet.model()->index(2));
    QTest::keyClick(sheet.listView(), Qt::Key_Delete);
    ASSERT_TRUE(waitUntil([&] { return sheet.listView()->deleteQuestionBox() && sheet.listView()->deleteQuestionBox()->isVisible(); }));
    QMessageBox* question = sheet.listView()->deleteQuestionBox();
    EXPECT_EQ(question->text(), QStringLiteral("Supprimer la règle « ") + keyword + QStringLiteral(" » ?"));
    EXPECT_EQ(rig.server->count("DELETE", "/api/v1/accounting/bank-rules/{id}"), deletes);
    for (QAbstractButton* button : question->buttons())
        if (button->text() == QStringLiteral("Supprimer"))
            button->click();
    ASSERT_TRUE(waitUntil([&] { return vm.rules().rules().size() == 4u; }));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Règle supprimée."));

    frame.click(sheet.closeButton());
    ASSERT_TRUE(waitUntil([&] { return view->rulesSheet() == nullptr; }));
    EXPECT_FALSE(vm.rules().isSheetShown());
}

// On a laptop screen, a pencil on the last card in view opens its editor in
// view: the list scrolls as far as the grown card needs, no further, and the
// keyboard's field and « Enregistrer » are where the user sees them.
TEST_F(TreasuryScreensTest, ARulesEditorOpenedAtTheBottomOfTheListComesIntoView)
{
    std::string rules = "{\"rules\":[";
    // Builds twelve rules, with a comma before each but the first, so that the list is longer than
    // its view. The reply must be installed before the screen loads.
    for (int id = 1; id <= 12; ++id)
        rules += (id > 1 ? "," : "") + std::string("{\"id\":") + std::to_string(id) + ",\"keyword\":\"PRELEVEMENT " + std::to_string(id)
            + "\",\"account_number\":\"606100\",\"third_party_type\":\"supplier\",\"third_party_name\":\"Rhône Énergie\","
              "\"priority\":10,\"is_active\":true}";
    rules += "]}";
    rig.server->reply("GET", "/api/v1/accounting/bank-rules", testing::FakeReply::json(200, rules));
    testing::showOnLaptopScreen(frame.root());
    loadAll();
    frame.click(view->rulesButton());
    ASSERT_TRUE(waitUntil([&] {
        return view->rulesSheet() && view->rulesSheet()->isVisible() && view->rulesSheet()->model()->rowCount() == 12
            && testing::exchangesDone(*rig.api);
    }));
    BankRulesSheet& sheet = *view->rulesSheet();
    ASSERT_TRUE(testing::activateWindowOf(&sheet));
    GlassRowList* list = sheet.listView();
    const QWidget* viewport = list->viewport();
    // Places a widget in the viewport's coordinates, to compare it with the visible area. `mapTo`
    // requires the viewport to be an ancestor of the widget, so this works only for the fields of
    // an open editor inside the list.
    const auto placeOf = [&](const QWidget* w) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); };

    // The first card below the list's fold, scrolled up to its bottom edge, as a wheel leaves it.
    int row = 0;
    // Stops at the first card that is not entirely visible. If all twelve were visible, the
    // rectangle past the end would be empty and end the loop too, and the check on `row` would
    // then fail the test. It also leaves at least one card below.
    while (viewport->rect().contains(list->visualRect(sheet.model()->index(row))))
        ++row;
    ASSERT_LT(row, 11);
    const QRect card = list->visualRect(sheet.model()->index(row));
    // Scrolls until the card's last pixel row is the viewport's last. `QRect::bottom()` is the
    // last row inside the rectangle, hence the + 1: with a viewport 400 high and a card's bottom
    // at 429, the list moves by 30 and the bottom lands on 399.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + card.bottom() - viewport->height() + 1);
    testing::settleEvents();
    ASSERT_TRUE(viewport->rect().contains(list->visualRect(sheet.model()->index(row))));
    const int before = list->verticalScrollBar()->value();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      BankRuleDelegate::pencilRect(list->visualRect(sheet.model()->index(row))).center());
    testing::settleEvents();

    ASSERT_TRUE(sheet.isEditorOpen());
    // Qt reports a focus widget only while a window of the application is active, which is why the
    // sheet's window was activated earlier.
    EXPECT_EQ(QApplication::focusWidget(), sheet.accountField());
    for (const QWidget* shown : {static_cast<const QWidget*>(sheet.accountField()), static_cast<const QWidget*>(sheet.partyField()),
                                 static_cast<const QWidget*>(sheet.saveButton())})
        EXPECT_TRUE(viewport->rect().contains(placeOf(shown))) << placeOf(shown).y() << " in " << viewport->height();
    // By what the editor adds to the card, no more: the card's top stays in view.
    EXPECT_GT(list->verticalScrollBar()->value(), before);
    EXPECT_GE(list->visualRect(sheet.model()->index(row)).top(), 0);
}

TEST_F(TreasuryScreensTest, EachSheetOpensOnItsFirstFieldAndReturnSendsNothing)
{
    loadAll();
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    // The sheets exist only while open, so they are looked up at each use. A pointer taken here
    // would be null or out of date by the time a row of the table runs.
    const auto classify = [&] { return view->classifySheet(); };
    const auto reclassify = [&] { return view->reclassifySheet(); };
    const auto rules = [&] { return view->rulesSheet(); };
    const auto count = [&](const char* method, const char* path) {
        // Captures the two strings by value because `count`'s parameters are gone when the
        // returned function runs. The pointers stay valid since they point at string literals.
        return [this, method, path] { return rig.count(method, path); };
    };
    const testing::SheetKeysRow rows[] {
        // Filled from the suggestion, its amount retyped.
        {"classify",
         [&] {
             const PendingListModel& pending = *view->toClassifyTab()->model();
             // The pending list also holds rows that are not transactions, so the first
             // transaction is searched for instead of taking row 0.
             for (int r = 0; r < pending.rowCount(); ++r)
                 if (pending.rowAt(r).kind == PendingListModel::Kind::transaction) {
                     view->toClassifyTab()->activateRow(r);
                     return;
                 }
         },
         classify, [&] { return classify()->partyTypePicker(); },
         [&] { frame.retype(classify()->grossField(), QStringLiteral("211.80")); },
         [&] { return classify()->confirmButton(); }, count("POST", "/api/v1/accounting/bank/classify")},
        // What it shows as it opens can be sent: the server judges it.
        {"reclassify",
         [&] {
             frame.click(view->tabButton(TreasuryTab::classified));
             ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingClassified() && !vm.classifiedEntries().empty(); }));
             testing::settleEvents();
             clickRow(0, &ClassifiedRowDelegate::modifyRect);
         },
         reclassify, [&] { return reclassify()->partyTypePicker(); }, {}, [&] { return reclassify()->confirmButton(); },
         count("PUT", "/api/v1/accounting/bank/entries/{id}/reclassify")},
        // The list once read; Return in the rule's editor saves nothing, nor reaches the row around it.
        {"rules", [&] { frame.click(view->rulesButton()); }, rules, [&] { return rules()->listView(); },
         [&] {
             ASSERT_TRUE(rig.waitFor([&] { return !vm.rules().isLoading() && rules()->model()->rowCount() == 5; }));
             const QRect rect = rules()->listView()->visualRect(rules()->model()->index(1));
             frame.click(rules()->listView()->viewport(), BankRuleDelegate::pencilRect(rect).center());
             frame.retype(rules()->accountField(), QStringLiteral("641000"));
         },
         [&] { return rules()->saveButton(); }, count("PUT", "/api/v1/accounting/bank-rules/{id}")},
    };
    // The rows run in order on the same screen and server, so the second leaves the classified tab
    // open for the third. The total of writes is passed along so that a request to any route is
    // noticed, not just the expected one.
    for (const testing::SheetKeysRow& row : rows)
        testing::checkSheetKeys(row, *rig.api, [&] { return rig.writes().size(); });
    const auto puts = rig.server->requests("PUT", "/api/v1/accounting/bank-rules/{id}");
    // Exactly one saved rule over the whole run, holding the retyped account: the Return key
    // pressed in the editor added no request of its own.
    ASSERT_EQ(puts.size(), 1u);
    EXPECT_EQ(puts[0].plainBody(),
              R"({"account_number":"641000","third_party_name":"URSSAF Rhône-Alpes","third_party_type":"other","is_active":true})");
}

TEST_F(TreasuryScreensTest, ConnectingOpensOnlyTheServersHttpsPage)
{
    bank->setConnected(false);
    // Loads directly and not through `loadAll`, which waits for month groups that never come while
    // no bank is connected.
    runTask(vm.load());
    testing::settleEvents();
    ASSERT_FALSE(view->emptyBankState()->isHidden());
    frame.click(view->emptyBankState()->connectButton());
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1u && !vm.isBusy(); }));
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    testing::settleEvents();
    EXPECT_FALSE(view->emptyBankState()->isHidden());

    // The server now answers with a local file address instead of a web page. It must not reach
    // the opener, so `opened` stays at one entry, and the screen shows the same error as when no
    // address can be had.
    rig.server->reply("GET", "/api/v1/treasury/connect-url", testing::FakeReply::json(200, R"({"url": "file:///etc/passwd"})"));
    frame.click(view->emptyBankState()->connectButton());
    ASSERT_TRUE(waitUntil([&] { return !vm.isBusy() && vm.errorMessage().has_value(); }));
    testing::settleEvents();
    EXPECT_EQ(opened.size(), 1u);
    EXPECT_EQ(view->errorLabel()->text(), QStringLiteral("Impossible d'obtenir l'URL de connexion Bridge."));
    EXPECT_FALSE(view->emptyBankState()->isHidden()); // still usable
}

TEST_F(TreasuryScreensTest, TheExportButtonSavesWhereTheUserChooses)
{
    loadAll();
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("releve.csv"));
    QString proposed;
    // While it lives, this object answers the save dialog with `target` and records the proposed
    // name. It captures both by reference, so it is declared after them and destroyed first.
    testing::ScopedSavePanel panel([&](const QString& name) {
        proposed = name;
        return std::optional<QString>(target);
    });
    frame.click(view->filterBar()->exportButton());
    ASSERT_TRUE(waitUntil([&] { return rig.lastToast() == QStringLiteral("Export CSV enregistré."); }));
    testing::settleEvents();
    EXPECT_FALSE(view->filterBar()->showsExportProgress());
    // The name is built from the selected account's label and the day fixed in `SetUp`, not from
    // the machine's date.
    EXPECT_EQ(proposed, QStringLiteral("tresorerie-Compte courant professionnel-2025-04-20.csv"));
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file starts with the UTF-8 byte order mark. The literal is split after it because a
    // hexadecimal escape takes every hex digit that follows, and the « Da » of « Date » would be
    // read as part of the last byte.
    EXPECT_TRUE(file.readAll().startsWith("\xEF\xBB\xBF" "Date;Libellé;Montant;Catégorie\r\n"));
}

} // namespace
} // namespace vermix
