// The treasury screen under the offscreen platform against the fake server:
// what the frame shows for each state, the to-classify cards and rows, and the
// classification sheet from a row's button to the request it sends.

#include "Views/Treasury/TreasuryView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/Treasury/AccountSwitcher.hpp"
#include "Views/Treasury/BalanceHero.hpp"
#include "Views/Treasury/ClassifySheet.hpp"
#include "Views/Treasury/EmptyBankState.hpp"
#include "Views/Treasury/FilterBar.hpp"
#include "Views/Treasury/HealthRatiosStrip.hpp"
#include "Views/Treasury/ToClassifyTab.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerTreasury.hpp"
#include "support/Glyphs.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/WidgetShots.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::waitUntil;

using testing::FakeReply;
using testing::FakeServer;
using testing::FakeTreasuryBank;
using testing::runTask;

// Each test gets its own fake server, view model and view, and nothing is loaded until the test
// asks. Tests drive `vm` or the widgets, then read back three places: the widgets, the view model
// and the requests the server recorded.
class TreasuryViewTest : public ::testing::Test {
protected:
    // Declared ahead of `rig` because the callback given to `rig` assigns it. Members initialise
    // in declaration order, so a pointer declared later would be set back to null after a callback
    // run during the rig's construction.
    std::shared_ptr<FakeTreasuryBank> bank;
    testing::ModuleRig<TreasuryViewModel> rig {[this](FakeServer& server) {
        testing::installAccounting(server);
        bank = testing::installTreasury(server);
    }};
    TreasuryViewModel& vm = *rig.vm;
    std::unique_ptr<TreasuryView> content = std::make_unique<TreasuryView>(vm);

    // The view was built on `vm`, which belongs to the rig, so it goes first, while the rig is
    // still whole.
    void TearDown() override { content.reset(); }

    // Brings the view to its loaded state. The end of `load()` is not enough: the wait also asks
    // for month groups and anomalies, so sample data without an anomaly would time out here. A
    // failed ASSERT leaves only this helper, and the calling test goes on.
    void loadAll()
    {
        runTask(vm.load());
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isLoadingTransactions() && !vm.monthGroups().empty() && !vm.anomalies().empty(); }));
        content->refresh();
    }

    ToClassifyTab& tab() const { return *content->toClassifyTab(); }
    PendingListModel& model() const { return *tab().model(); }

    // The energy regularisation of June, with its suggestion banner: the
    // tallest classify sheet of the samples; -1 when `list` does not show it.
    static int tallestSheetRow(ToClassifyTab& list)
    {
        // The loop never stops early, so the last match wins. The kind is tested before `tx` is
        // read, and an operation without a description is passed over before the text search.
        int row = -1;
        for (int r = 0; r < list.model()->rowCount(); ++r) {
            const auto& entry = list.model()->rowAt(r);
            if (entry.kind == PendingListModel::Kind::transaction && entry.tx->description
                && entry.tx->description->find("RHONE ENERGIE") != std::string::npos)
                row = r;
        }
        return row;
    }

    // Only open cards have their operations in the model, so this finds the first one on show and
    // gives -1 when every card is closed or empty.
    int firstTransactionRow() const
    {
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().rowAt(r).kind == PendingListModel::Kind::transaction)
                return r;
        return -1;
    }
};

TEST_F(TreasuryViewTest, WithoutABankTheHeaderHasOnlyItsTitleAndTheInvitationShows)
{
    // Set before the load, which is when the view model learns whether a bank is connected.
    bank->setConnected(false);
    runTask(vm.load());
    content->refresh();
    testing::renderWidget(*content, QSize(1100, 800));
    EXPECT_EQ(content->titleLabel()->text(), QStringLiteral("Trésorerie"));
    // `isHidden` reads the widget's own flag, so the answer does not depend on the whole window
    // being on screen, as `isVisible` would.
    EXPECT_TRUE(content->subtitleLabel()->isHidden());
    EXPECT_TRUE(content->fiscalYearPicker()->isHidden());
    EXPECT_FALSE(content->emptyBankState()->isHidden());
    EXPECT_TRUE(content->dashboard()->isHidden());
    EXPECT_TRUE(content->errorBanner()->isHidden());
    const auto labels = content->emptyBankState()->findChildren<QLabel*>();
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](QLabel* l) { return l->text() == QStringLiteral("Aucune banque connectée"); }));
    testing::shoot(*content, QSize(1100, 700), QStringLiteral("treasury-empty-bank"));
}

TEST_F(TreasuryViewTest, NothingToClassifySaysSoWithTheSparklesDrawnAsASymbol)
{
    ToClassifyTab empty(vm); // nothing loaded, nothing loading
    testing::shoot(empty, QSize(900, 220), QStringLiteral("treasury-nothing-to-classify"));
    QLabel* text = nullptr;
    QLabel* symbol = nullptr;
    for (QLabel* label : empty.findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Tout est classé pour cette période"))
            text = label;
    // The search below reads this label's geometry, so the test has to stop here when the sentence
    // is not found.
    ASSERT_TRUE(text && text->isVisibleTo(&empty));
    // The symbol is recognised by its place: a label with a pixmap, whose height crosses the
    // middle of the text and which starts right of it. With text from y 100 to 119 the middle is
    // 109, so a 16 pixel label at y 102, ending at 117, matches. The geometry has to be laid out
    // first, so this comes after the shot.
    for (QLabel* label : empty.findChildren<QLabel*>())
        if (!label->pixmap().isNull() && label->y() <= text->geometry().center().y()
            && label->geometry().bottom() >= text->geometry().center().y() && label->x() > text->geometry().right())
            symbol = label;
    ASSERT_TRUE(symbol) << "no symbol after the text";
    // The expected image is drawn again at the label's own width and pixel ratio, since an image
    // of another size or scale would never compare equal.
    EXPECT_EQ(symbol->pixmap().toImage(),
              symbolPixmap(QStringLiteral("sparkles"), theme::black(0.5), symbol->width(), symbol->devicePixelRatioF()).toImage());
    EXPECT_EQ(testing::undrawable(text->text(), text->font()), QString());
}

TEST_F(TreasuryViewTest, AFailedLoadShowsTheBannerAboveTheInvitation)
{
    rig.server->reply("GET", "/api/v1/treasury/status", FakeReply::error(500, "Panne du service."));
    runTask(vm.load());
    content->refresh();
    EXPECT_FALSE(content->errorBanner()->isHidden());
    EXPECT_EQ(content->errorLabel()->text(), QStringLiteral("Erreur lors du chargement : Panne du service."));
    // The label shows text that came from the server, so it must be plain: markup in an error
    // message then appears as typed and is not rendered.
    EXPECT_EQ(content->errorLabel()->textFormat(), Qt::PlainText);
    EXPECT_FALSE(content->emptyBankState()->isHidden());
}

TEST_F(TreasuryViewTest, ConnectedTheHeaderCountsTheAccountsAndTheCardsListWhatIsLeftToClassify)
{
    loadAll();
    testing::renderWidget(*content, QSize(1100, 900));
    EXPECT_EQ(content->subtitleLabel()->text(), QStringLiteral("2 comptes connectés · classement assisté par IA"));
    // With a single account the subtitle leaves the count out. The function is static, so this
    // case needs no second bank setup.
    EXPECT_EQ(TreasuryView::subtitleFor(1), QStringLiteral("Classement des opérations assisté par IA"));
    EXPECT_EQ(content->fiscalYearPicker()->count(), 3);
    EXPECT_EQ(content->fiscalYearPicker()->currentText(), QStringLiteral("Exercice 2025"));
    EXPECT_TRUE(content->busyRow()->isHidden());
    EXPECT_EQ(content->balanceHero()->balanceLabel()->text(), QStringLiteral("48250.37 EUR"));
    EXPECT_TRUE(content->balanceHero()->alertLabel()->text().isEmpty()); // 48250.37 is above 10000
    EXPECT_TRUE(content->tabButton(TreasuryTab::toClassify)->isChecked());

    // These two stop the test before row 0 is read, because a tab showing its progress or its
    // empty state has no list of cards to check.
    ASSERT_FALSE(tab().showsProgress());
    ASSERT_FALSE(tab().showsEmptyState());
    // First card open with its pending rows, the others closed.
    ASSERT_EQ(model().rowAt(0).kind, PendingListModel::Kind::header);
    EXPECT_TRUE(model().rowAt(0).expanded);
    // A reference into the model's own data, read only up to the row count below and not after the
    // header presses, which change the model.
    const auto& june = model().months()[0];
    EXPECT_EQ(model().data(model().index(0), Qt::DisplayRole).toString(), QStringLiteral("Juin 2025"));
    EXPECT_TRUE(model().data(model().index(0), Qt::AccessibleTextRole).toString().contains(
        QString::number(june.pending.size()) + QStringLiteral(" opérations")));
    const int headers = int(std::count_if(vm.monthGroups().begin(), vm.monthGroups().end(), [&](const MonthGroupDto&) { return true; }));
    // An upper bound and not an equality: the model may show fewer cards than there are month
    // groups loaded.
    EXPECT_LE(int(model().months().size()), headers);
    // One header row for each card plus the operations of the single open one. Four cards with
    // three pending operations in June would give 4 + 3 = 7 rows.
    EXPECT_EQ(model().rowCount(), int(model().months().size() + june.pending.size()));
    // The list is exactly as tall as its rows, both in fact and in the hint it gives the layout,
    // so it has no need to scroll by itself inside the screen.
    EXPECT_EQ(tab().listView()->height(), model().contentHeight());
    EXPECT_EQ(tab().listView()->sizeHint().height(), model().contentHeight());
    // Asked about no row, the delegate answers an operation's height without reading any.
    EXPECT_EQ(tab().listView()->rowDelegate()->sizeHint({}, QModelIndex()).height(),
              tab().listView()->rowDelegate()->rowHeight());
    testing::shoot(*content, QSize(1100, 900), QStringLiteral("treasury-to-classify"));

    // A header press closes the card; another opens it again.
    tab().activateRow(0);
    // With every card closed only the headers remain, so the row count falls to the number of
    // months. The change is waited for and not read straight after the press.
    ASSERT_TRUE(waitUntil([&] { return model().rowCount() == int(model().months().size()); }));
    tab().activateRow(0);
    ASSERT_TRUE(waitUntil([&] { return model().rowAt(0).expanded; }));
}

TEST_F(TreasuryViewTest, AnAnomalyCarriesItsMessageAsAPlainTooltip)
{
    loadAll();
    // April's unusual amount and the duplicate of March: open those cards.
    for (const QString& month : {QStringLiteral("2025-4"), QStringLiteral("2025-3")}) {
        // Taken before the press, so that growth of the row count proves the card opened.
        const int before = model().rowCount();
        for (int r = 0; r < model().rowCount(); ++r)
            if (model().data(model().index(r), PendingListModel::MonthIdRole).toString() == month
                && model().rowAt(r).kind == PendingListModel::Kind::header) {
                // The rows below move once the card opens, so the search stops right after the
                // press and does not go on with indexes that may be stale.
                tab().activateRow(r);
                break;
            }
        // This also catches a month that was not found, since nothing was pressed then and the
        // count stays the same. April stays open while March opens, which the tooltip count below
        // relies on.
        ASSERT_TRUE(waitUntil([&] { return model().rowCount() > before; }));
    }
    QStringList tooltips;
    for (int r = 0; r < model().rowCount(); ++r)
        if (const QString tip = model().data(model().index(r), Qt::ToolTipRole).toString(); !tip.isEmpty())
            tooltips << tip;
    // April's unusual amount and March's duplicate, escaped so no markup is ever rendered.
    ASSERT_EQ(tooltips.size(), 2);
    // Tooltips are gathered from the top row down and April's card stands above March's, hence the
    // order. June's card is open too, so the total of two also shows that its operations carry
    // none.
    EXPECT_EQ(tooltips[0], QStringLiteral("<qt>Montant 2,7 fois supérieur à la moyenne des achats chez ce fournisseur.</qt>"));
    EXPECT_TRUE(tooltips[1].startsWith(QStringLiteral("<qt>Paiement identique à l'opération du 10/03/2025 (CB GARAGE MOREAU")))
        << tooltips[1].toStdString();
}

TEST_F(TreasuryViewTest, TheClassifyButtonOpensTheSheetFilledFromTheSuggestionAndARefusalKeepsItOpen)
{
    loadAll();
    // The click below is aimed at coordinates, so the list needs a real size and laid out rows
    // first.
    testing::renderWidget(*content, QSize(1100, 900));
    // The energy regularisation of June, pending, has a rule suggestion.
    int row = -1;
    for (int r = 0; r < model().rowCount(); ++r) {
        const auto& entry = model().rowAt(r);
        if (entry.kind == PendingListModel::Kind::transaction && entry.tx->description
            && entry.tx->description->find("RHONE ENERGIE") != std::string::npos)
            row = r;
    }
    // Any operation can open the sheet, but the field checks further down still expect the values
    // of the energy supplier.
    if (row < 0)
        row = firstTransactionRow();
    ASSERT_GE(row, 0);
    // The button is an area inside the row and not a widget of its own, so its place is computed
    // from the row's rectangle. `visualRect` answers in viewport coordinates, which is why the
    // click goes to the viewport and not to the list.
    const QRect rect = tab().listView()->visualRect(model().index(row));
    QTest::mouseClick(tab().listView()->viewport(), Qt::LeftButton, {}, PendingRowDelegate::classifyButtonRect(rect).center());
    ASSERT_TRUE(waitUntil([&] { return content->classifySheet() != nullptr; }));
    ClassifySheet& sheet = *content->classifySheet();
    ASSERT_TRUE(waitUntil([&] { return sheet.isVisible(); }));
    // The data behind the choice is compared, not its French label, so a change of wording does
    // not break this line.
    EXPECT_EQ(sheet.partyTypePicker()->currentData().toString(), QStringLiteral("supplier"));
    EXPECT_EQ(sheet.nameField()->text(), QStringLiteral("Rhône Énergie"));
    EXPECT_EQ(sheet.thirdPartyPicker()->currentText(), QStringLiteral("Rhône Énergie"));
    EXPECT_EQ(sheet.familyField()->text(), QStringLiteral("Énergie"));
    EXPECT_EQ(sheet.accountPicker()->currentIndex(), 0);
    EXPECT_EQ(sheet.feeField()->text(), QStringLiteral("0.00"));
    ASSERT_NE(sheet.bannerLabel(), nullptr);
    EXPECT_EQ(sheet.bannerLabel()->text(),
              QStringLiteral("Suggestion automatique (confiance élevée) — vérifiez et modifiez si besoin avant de confirmer."));
    testing::saveShot(sheet.grab().toImage(), QStringLiteral("treasury-classify-sheet"));

    // The server refuses: the sheet stays with what was typed.
    rig.server->reply("POST", "/api/v1/accounting/bank/classify", FakeReply::error(422, "Indiquez le tiers de cette opération."));
    sheet.familyField()->setText(QStringLiteral("Électricité atelier"));
    // The decimal comma has to be accepted here: the refusal expected below is the server's, so
    // the amount must first pass the sheet's own check.
    sheet.grossField()->setText(QStringLiteral("211,80"));
    runTask(sheet.confirm());
    // Comparing addresses shows that the same sheet stayed open, not that a new one was built and
    // filled again.
    ASSERT_EQ(content->classifySheet(), &sheet);
    EXPECT_EQ(sheet.familyField()->text(), QStringLiteral("Électricité atelier"));
    EXPECT_TRUE(sheet.confirmButton()->isEnabled());
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Classement impossible : Indiquez le tiers de cette opération."));

    // An amount that is no number is named under the fields, once (no toast
    // says it again); nothing is sent.
    const auto sent = rig.count("POST", "/api/v1/accounting/bank/classify");
    // The refusal above already left a request and a toast behind, so the checks compare with the
    // counts at this point and not with zero.
    const auto toasts = rig.toast.toasts().size();
    sheet.grossField()->setText(QStringLiteral("deux cents"));
    runTask(sheet.confirm());
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bank/classify"), sent);
    EXPECT_EQ(sheet.errorLabel()->text(), QStringLiteral("Montant brut — Saisie invalide : « deux cents » n'est pas un nombre."));
    EXPECT_EQ(rig.toast.toasts().size(), toasts);

    // Accepted: the sheet closes and the row leaves its card.
    rig.server->clearScripts();
    // Once the scripted 422 is cleared, this new bank answers the classification. The fixture's
    // `bank` pointer still refers to the earlier one.
    testing::installTreasury(*rig.server); // a fresh bank answers
    // Kept before confirming, because the view model no longer holds a sheet to ask once the
    // classification is accepted.
    const auto id = vm.classifySheet()->identity();
    sheet.grossField()->setText(QStringLiteral("211.80"));
    runTask(sheet.confirm());
    // The `sheet` reference must not be used past this point, since the view has let go of the
    // widget.
    ASSERT_TRUE(waitUntil([&] { return content->classifySheet() == nullptr; }));
    for (int r = 0; r < model().rowCount(); ++r)
        if (model().rowAt(r).kind == PendingListModel::Kind::transaction)
            EXPECT_NE(model().rowAt(r).tx->bridgeTransactionId, id);
}

TEST_F(TreasuryViewTest, TheClassifySheetAfterARefusalStaysWithinALaptopScreenWithItsClassifyButton)
{
    loadAll();
    auto* screen = new TreasuryView(vm);
    testing::ScreenFrame frame(screen, {QSize(1280, 720), true});
    // This second view was made after the data had loaded, so it is refreshed by hand to take over
    // what the view model already holds.
    screen->refresh();
    ToClassifyTab& list = *screen->toClassifyTab();
    const int row = tallestSheetRow(list);
    ASSERT_GE(row, 0);
    // The window as large as the screen, over it, then lower, its bottom past the screen's.
    for (const int lowered : {0, 150}) {
        SCOPED_TRACE(lowered);
        testing::showOnLaptopScreen(frame.root(), lowered);
        // A failed ASSERT inside the helper returns from the helper alone, so the test has to
        // check for it and stop by itself.
        ASSERT_FALSE(HasFatalFailure());
        // Activating an operation's row opens its sheet, as its button does. `row` stays right for
        // the second pass because nothing gets classified in between.
        list.activateRow(row);
        ASSERT_TRUE(waitUntil([&] { return screen->classifySheet() != nullptr && screen->classifySheet()->isVisible(); }));
        ClassifySheet& sheet = *screen->classifySheet();
        ASSERT_NE(sheet.bannerLabel(), nullptr);
        // The error message quotes the rejected text, so a long entry makes a long message, a
        // harder case for the sheet's height.
        sheet.grossField()->setText(QStringLiteral("deux cent onze euros et quatre-vingts centimes"));
        QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
        ASSERT_FALSE(sheet.errorLabel()->isHidden());

        // The outcome of the wait is dropped on purpose: the checks below ask the same question
        // again and report the failure themselves.
        QTest::qWaitFor([&] { return bool(testing::withinItsScreen(sheet, sheet.confirmButton())); }, 5000);
        EXPECT_TRUE(testing::withinItsScreen(sheet, sheet.confirmButton()));
        EXPECT_TRUE(testing::withinItsScreen(sheet, sheet.errorLabel()));
        QTest::keyClick(&sheet, Qt::Key_Escape);
        // The next pass waits for a sheet that is not null, so the old one has to be gone first or
        // it would be taken for the new one.
        ASSERT_TRUE(waitUntil([&] { return screen->classifySheet() == nullptr; }));
    }
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bank/classify"), 0u);
}

TEST_F(TreasuryViewTest, ARefusedAmountOnALaptopScreenKeepsTheFieldWithTheKeyboardInView)
{
    loadAll();
    auto* screen = new TreasuryView(vm);
    testing::ScreenFrame frame(screen, {QSize(1280, 720), true});
    screen->refresh();
    ToClassifyTab& list = *screen->toClassifyTab();
    const int row = tallestSheetRow(list);
    ASSERT_GE(row, 0);
    testing::showOnLaptopScreen(frame.root());
    ASSERT_FALSE(HasFatalFailure());
    list.activateRow(row);
    ASSERT_TRUE(waitUntil([&] { return screen->classifySheet() != nullptr && screen->classifySheet()->isVisible(); }));
    ClassifySheet& sheet = *screen->classifySheet();
    // `QApplication::focusWidget` names a widget only while its window is active, so the focus
    // conditions below could never hold without this.
    ASSERT_TRUE(testing::activateWindowOf(&sheet));
    auto* body = sheet.findChild<SheetBody*>();
    ASSERT_NE(body, nullptr);
    QLineEdit* gross = sheet.grossField();
    // True when the field has the keyboard and its whole rectangle, moved into viewport
    // coordinates, fits the visible part of the body. In a viewport 400 high, a field 30 high fits
    // at y 370 (370 to 399) but not at y 380.
    const auto whollyInView = [&] {
        return QApplication::focusWidget() == gross
            && body->viewport()->rect().contains(QRect(gross->mapTo(body->viewport(), QPoint(0, 0)), gross->size()));
    };
    frame.retype(gross, QStringLiteral("abc"));
    ASSERT_TRUE(waitUntil(whollyInView));

    // Refused while the keyboard stays in the field: the message comes below
    // the body, which gets shorter, and the field stays wholly in view.
    sheet.confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet.errorLabel()->isVisible(); }));
    // The condition was already true before the refusal. Letting the new layout settle first keeps
    // the next check from passing on the old positions.
    testing::settleEvents();
    EXPECT_TRUE(waitUntil(whollyInView));
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0); // the body does scroll at this size
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bank/classify"), 0u);
}

TEST_F(TreasuryViewTest, EscapeOnTheSheetClosesItAndSendsNothing)
{
    loadAll();
    const int row = firstTransactionRow();
    tab().activateRow(row);
    ASSERT_TRUE(waitUntil([&] { return content->classifySheet() != nullptr && content->classifySheet()->isVisible(); }));
    QTest::keyClick(content->classifySheet(), Qt::Key_Escape);
    // Closing goes through two states: the view model drops its sheet data, then the view drops
    // the widget. Each is waited for in turn.
    ASSERT_TRUE(waitUntil([&] { return !vm.classifySheet().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return content->classifySheet() == nullptr; }));
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bank/classify"), 0u);
}

TEST_F(TreasuryViewTest, TheFilterBarTypesIntoTheViewModelAndReturnInEachFieldApplies)
{
    loadAll();
    FilterBar& bar = *content->filterBar();
    EXPECT_TRUE(bar.resetButton()->isHidden());
    const auto reads = [&] { return rig.server->requests("GET", "/api/v1/treasury/transactions-grouped"); };
    struct Case {
        QLineEdit* field;
        const char* typed;
        const char* parameter;
        const char* sent;
    };
    // The amounts are typed the French way and sent in plain form: "100,5" becomes 100.5, and "2
    // 000" loses its space and goes out as 2000.0.
    const Case cases[] {
        {bar.searchField(), "URSSAF", "search", "URSSAF"},
        {bar.minField(), "100,5", "minAmount", "100.5"},
        {bar.maxField(), "2 000", "maxAmount", "2000.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.parameter);
        c.field->setFocus();
        QTest::keyClicks(c.field, QString::fromUtf8(c.typed));
        content->refresh();
        EXPECT_FALSE(bar.resetButton()->isHidden());
        rig.server->clearRequests(); // typing reads nothing
        QTest::keyClick(c.field, Qt::Key_Return);
        // The record was just cleared, so Return accounts for exactly one read. Waiting for the
        // end of loading keeps the reset below from running into this answer.
        ASSERT_TRUE(waitUntil([&] { return reads().size() == 1 && !vm.isLoadingTransactions(); }));
        EXPECT_EQ(reads()[0].queryParam(c.parameter), std::optional<std::string>(c.sent));
        QTest::mouseClick(bar.resetButton(), Qt::LeftButton);
        // The reset reads the operations again by itself, which makes the second request, and it
        // leaves the field empty for the next case.
        ASSERT_TRUE(waitUntil([&] { return c.field->text().isEmpty() && reads().size() == 2 && !vm.isLoadingTransactions(); }));
    }
    EXPECT_EQ(vm.searchText(), QString());
}

TEST_F(TreasuryViewTest, AnAmountThatIsNoNumberTakesTheKeyboardAndNothingIsSent)
{
    loadAll();
    content->resize(1100, 900);
    content->show();
    ASSERT_TRUE(testing::activateWindowOf(content.get()));
    FilterBar& bar = *content->filterBar();
    const auto transactionReads = [&] { return rig.count("GET", "/api/v1/treasury/transactions-grouped"); };
    const auto reads = transactionReads();
    // Clicks first so the keyboard focus moves as it would for a user, then selects everything so
    // the new text replaces what the field held, such as the "0.00" of a fee.
    const auto typeIn = [](QLineEdit* field, const QString& text) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->selectAll();
        QTest::keyClicks(field, text);
    };

    // The filters, applied from their button or from Return in another field.
    struct Case {
        QLineEdit* bad;
        std::function<void()> apply;
    };
    const Case cases[] {
        {bar.maxField(), [&] { QTest::mouseClick(bar.applyButton(), Qt::LeftButton); }},
        {bar.minField(), [&] { QTest::keyClick(bar.searchField(), Qt::Key_Return); }},
    };
    for (const Case& c : cases) {
        typeIn(c.bad, QStringLiteral("cent"));
        // Typed last so that the focus is away from the faulty field. Finding it there afterwards
        // then proves that the refusal moved it.
        typeIn(bar.searchField(), QStringLiteral("URSSAF"));
        c.apply();
        testing::settleEvents();
        EXPECT_EQ(QApplication::focusWidget(), c.bad) << c.bad->accessibleName().toStdString();
        // A leftover "cent" in the maximum would give the next case two faulty fields, and the
        // focus could then go to the wrong one.
        c.bad->selectAll();
        QTest::keyClick(c.bad, Qt::Key_Backspace); // for the next case
    }
    EXPECT_EQ(transactionReads(), reads);

    // The classification sheet: the fee at fault, the family typed last.
    tab().activateRow(firstTransactionRow());
    ASSERT_TRUE(waitUntil([&] { return content->classifySheet() != nullptr && content->classifySheet()->isVisible(); }));
    ClassifySheet& sheet = *content->classifySheet();
    ASSERT_TRUE(testing::activateWindowOf(&sheet));
    typeIn(sheet.feeField(), QStringLiteral("deux"));
    typeIn(sheet.familyField(), QStringLiteral("Electricite"));
    QTest::mouseClick(sheet.confirmButton(), Qt::LeftButton);
    testing::settleEvents();
    EXPECT_EQ(QApplication::focusWidget(), sheet.feeField());
    EXPECT_EQ(rig.count("POST", "/api/v1/accounting/bank/classify"), 0u);
}

TEST_F(TreasuryViewTest, TheBalanceHeroAlertsBelowTheThresholdAndShowsTheMonthsVariation)
{
    // The alert needs a balance strictly below the threshold: 420 under 500 alerts, 500 at 500
    // does not, and a missing balance or threshold gives no text.
    EXPECT_EQ(BalanceHero::lowBalanceAlertText(420, 500), QStringLiteral("Solde sous le seuil d'alerte (500.00 €)"));
    EXPECT_TRUE(BalanceHero::lowBalanceAlertText(500, 500).isEmpty());
    EXPECT_TRUE(BalanceHero::lowBalanceAlertText(std::nullopt, 500).isEmpty());
    EXPECT_TRUE(BalanceHero::lowBalanceAlertText(420, std::nullopt).isEmpty());
    EXPECT_EQ(BalanceHero::variationText(1250), QStringLiteral("+1250.00 €"));
    EXPECT_EQ(BalanceHero::variationText(-320.5), QStringLiteral("-320.50 €"));
    // Zero counts as a gain and takes the plus sign, so the variation is shown with a sign in each
    // of these cases.
    EXPECT_EQ(BalanceHero::variationText(0), QStringLiteral("+0.00 €"));
    loadAll();
    EXPECT_TRUE(content->balanceHero()->showsVariation());
    EXPECT_EQ(content->balanceHero()->accountLabel()->text(), QStringLiteral("Solde · Compte courant professionnel"));
}

TEST(ClassifySheetBanner, TheSentenceFollowsTheSourceThenTheConfidence)
{
    // The source is looked at before the confidence: general knowledge keeps its own sentence even
    // at 0.2, a value that would otherwise give the indicative one.
    EXPECT_TRUE(ClassifySheet::suggestionBannerText(0.2, std::string("global_knowledge")).startsWith(QStringLiteral("Suggestion basée sur")));
    EXPECT_TRUE(ClassifySheet::suggestionBannerText(0.8, std::string("rule")).startsWith(QStringLiteral("Suggestion automatique")));
    EXPECT_TRUE(ClassifySheet::suggestionBannerText(0.79, std::nullopt).startsWith(QStringLiteral("Suggestion indicative")));
    // An empty source is treated like a missing one, so the confidence decides. The limit is 0.8
    // and includes it: 0.8 reads as automatic, 0.79 as indicative.
    EXPECT_TRUE(ClassifySheet::suggestionBannerText(0.9, std::string("")).startsWith(QStringLiteral("Suggestion automatique")));
    // The banner needs both a confidence above zero and something suggested. Confidence 0.5 alone
    // shows nothing, adding a family shows it, and dropping the confidence to 0 hides it again.
    ClassifySheetData data;
    EXPECT_FALSE(ClassifySheet::showsBanner(data));
    data.suggestionConfidence = 0.5;
    EXPECT_FALSE(ClassifySheet::showsBanner(data));
    data.chargeFamily = "Énergie";
    EXPECT_TRUE(ClassifySheet::showsBanner(data));
    data.suggestionConfidence = 0;
    EXPECT_FALSE(ClassifySheet::showsBanner(data));
}

TEST_F(TreasuryViewTest, AnAccountNamedAtGreatLengthKeepsTheScreenWithinItsWindow)
{
    // The server names the selected account with 10 000 characters.
    const std::string longName = "Compte " + std::string(10000, 'W');
    // Set up before the load, because the name reaches the view model with the answer to that
    // request.
    rig.rewriteAnswers("GET", "/api/v1/treasury/accounts", "Compte courant professionnel", longName);
    loadAll();
    ASSERT_TRUE(vm.selectedAccount());
    // Makes sure the long name really arrived. With the usual short one, the width checks below
    // would prove nothing.
    ASSERT_EQ(vm.selectedAccount()->accountName, longName);

    auto* screen = new TreasuryView(vm);
    testing::ScreenFrame frame(screen, {QSize(1280, 720), true});
    screen->refresh();
    for (const QSize window : {QSize(1280, 720), QSize(1440, 900)}) {
        SCOPED_TRACE(window.width());
        frame.resize(window);
        QWidget* viewport = frame.scrollArea()->viewport();
        EXPECT_LE(screen->width(), viewport->width());
        BalanceHero* hero = screen->balanceHero();
        const std::pair<const char*, QWidget*> parts[] = {
            {"sync", screen->syncButton()},
            {"rules", screen->rulesButton()},
            {"year", screen->fiscalYearPicker()},
            {"ratios", screen->healthRatiosStrip()},
            {"balance", hero->accountLabel()},
            {"chips", hero->accountSwitcher()},
        };
        for (const auto& [name, part] : parts) {
            // Each part is placed in the viewport's coordinates, so a part nested deep in the
            // screen is measured against the same visible edges as the others.
            const QRect shown(part->mapTo(viewport, QPoint(0, 0)), part->size());
            EXPECT_GE(shown.left(), 0) << name;
            EXPECT_LE(shown.right(), viewport->width()) << name;
        }
        // The name is cut where the room ends, on the label and on its chip.
        EXPECT_LT(hero->accountLabel()->width(), QFontMetrics(hero->accountLabel()->font()).horizontalAdvance(hero->accountLabel()->text()));
        // The chip keeps to 300 pixels at both window sizes, so the wider window must not let it
        // grow with the name.
        EXPECT_LE(hero->accountSwitcher()->chipRect(0).width(), 300);
    }
}

} // namespace
} // namespace vermix
