// The general-ledger tab under the offscreen platform, over a view model on
// the fake server's book: classes, families and account cards, the lines with
// their selection, badge and pencil, the lettering toolbar, the eraser's
// confirmation, the merge sheet, the line-move popover, the filter and the
// automatic lettering, and the tab rendered populated to a PNG.

#include "Views/Accounting/AccountingViewRig.hpp"

#include "Views/Accounting/MergeAccountSheet.hpp"
#include "Views/Accounting/ReclassifyLinePopover.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QToolButton>

#include <set>

namespace vermix::testing {
namespace {

// ---- General ledger ---------------------------------------------------------------------------------

TEST_F(AccountingViewTest, LedgerShowsClassesFamiliesAndTheOpenAccountsLines)
{
    showLedger();
    const auto classes = ledger()->classCards();
    ASSERT_EQ(classes.size(), 6u);
    std::vector<std::int64_t> codes;
    for (auto* c : classes)
        codes.push_back(c->classCode());
    EXPECT_EQ(codes, (std::vector<std::int64_t> {1, 2, 4, 5, 6, 7}));
    EXPECT_TRUE(classes[0]->isOpen());
    EXPECT_FALSE(classes[2]->isOpen());
    EXPECT_EQ(LedgerClassCard::iconFor(4), QStringLiteral("person.2"));
    EXPECT_EQ(LedgerClassCard::iconFor(0), QStringLiteral("circle"));
    EXPECT_EQ(LedgerClassCard::iconFor(9), QStringLiteral("circle"));
    EXPECT_EQ(LedgerClassCard::accountCountText(1), QStringLiteral("1 compte"));
    EXPECT_EQ(LedgerClassCard::accountCountText(3), QStringLiteral("3 comptes"));

    LedgerAccountCard* mairie = openAccount(4, "411MAI");
    ASSERT_NE(mairie, nullptr);
    LedgerClassCard* tiers = classes[2];
    std::vector<QString> sections;
    for (auto* s : tiers->familySections())
        sections.push_back(s->findChildren<QLabel*>().front()->text());
    EXPECT_EQ(sections, (std::vector<QString> {QStringLiteral("Fournisseurs (401)"), QStringLiteral("Clients (411)"),
                                               QStringLiteral("Comptes courants d'associés (455)"),
                                               QStringLiteral("Autres comptes de tiers")}));
    // Other classes hold their account cards without a family frame.
    EXPECT_TRUE(classes[0]->familySections().empty());

    ASSERT_NE(mairie->linesView(), nullptr);
    LedgerLinesView* lines = mairie->linesView();
    EXPECT_EQ(mairie->totalTexts(), (QStringList {QStringLiteral("D 36924.00"), QStringLiteral("C 36744.00"),
                                                  QStringLiteral("Solde 180.00")}));
    // Rows: alternate tint on odd rows, lettered rows with a badge and no box or pencil.
    for (int r = 0; r < lines->rowCount(); ++r) {
        const auto& line = lines->account().lines[std::size_t(r)];
        if (line.isLettered()) {
            EXPECT_TRUE(lines->selectionSymbol(r).isEmpty());
            EXPECT_FALSE(lines->hasPencil(r));
            EXPECT_FALSE(lines->badgeRect(r).isEmpty());
            EXPECT_TRUE(lines->rowToolTip(r).isEmpty());
            EXPECT_EQ(lines->badgeToolTip(r), QStringLiteral("Ligne lettrée (") + QString::fromStdString(*line.line().letterCode)
                                                  + QStringLiteral(") — cliquer pour délettrer ce rapprochement."));
        } else {
            EXPECT_EQ(lines->selectionSymbol(r), QStringLiteral("square"));
            EXPECT_TRUE(lines->hasPencil(r));
            EXPECT_EQ(lines->rowToolTip(r), QStringLiteral("Cliquer pour sélectionner cette ligne en vue d'un lettrage manuel"));
        }
        EXPECT_EQ(lines->rowBackground(r), r % 2 ? theme::black(0.018) : QColor(Qt::transparent));
    }
    const QStringList last = lines->cellTexts(lines->rowCount() - 1);
    EXPECT_EQ(last[4], QStringLiteral("180.00"));

    // Lines of bank accounts have no pencil.
    LedgerAccountCard* bank = openAccount(5, "512000");
    ASSERT_NE(bank, nullptr);
    for (int r = 0; r < bank->linesView()->rowCount(); ++r)
        EXPECT_FALSE(bank->linesView()->hasPencil(r));
    EXPECT_FALSE(bank->unletterAllButton()->isVisibleTo(bank));
    EXPECT_TRUE(mairie->unletterAllButton()->isVisibleTo(mairie));

    // Select the partly paid invoice and its two instalments: balanced, the toolbar lets them be lettered.
    for (const std::int64_t id : {1140, 1227, 1305})
        clickRow(lines, rowOf(lines, id));
    ASSERT_NE(mairie->selectionToolbar(), nullptr);
    EXPECT_EQ(mairie->selectionToolbar()->countLabel()->text(), QStringLiteral("3 ligne(s) sélectionnée(s)"));
    EXPECT_EQ(mairie->selectionToolbar()->balanceLabel()->text(), QStringLiteral("Solde : 0.00 €"));
    EXPECT_TRUE(mairie->selectionToolbar()->letterButton()->isEnabled());
    EXPECT_EQ(lines->rowBackground(rowOf(lines, 1140)), theme::accent(0.12));
    EXPECT_EQ(lines->selectionSymbol(rowOf(lines, 1140)), QStringLiteral("checkmark.square.fill"));

    // The page as the user sees it: class 4 open, the customer's lines and the toolbar.
    vm->toggleClass(1);
    vm->toggleAccount("512000");
    ASSERT_TRUE(waitFor([&] {
        for (LedgerClassCard* card : ledger()->classCards())
            if (card->isRevealing())
                return false;
        return !bank->isRevealing();
    }));
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-ledger"), 1600, content->tabBar()).isEmpty());

    frame.click(mairie->selectionToolbar()->letterButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isManualLettering(); }));
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/manual");
    EXPECT_EQ(writes().back().plainBody(), R"({"line_ids":[1140,1227,1305]})");
    EXPECT_EQ(lastToast(), QStringLiteral("Lignes lettrées (AY) — 1 facture(s) marquée(s) payée(s)."));
    // Reloaded and redrawn: the card stays open, the toolbar is gone.
    LedgerAccountCard* after = ledger()->accountCard("411MAI");
    ASSERT_NE(after, nullptr);
    EXPECT_TRUE(after->isOpen());
    EXPECT_FALSE(after->isSelectionOnThisAccount());
}

TEST_F(AccountingViewTest, SelectionToolbarGuardsTheLetterButton)
{
    showLedger();
    LedgerAccountCard* mairie = openAccount(4, "411MAI");
    LedgerLinesView* lines = mairie->linesView();
    clickRow(lines, rowOf(lines, 1140));
    SelectionToolbar* toolbar = mairie->selectionToolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->countLabel()->text(), QStringLiteral("1 ligne(s) sélectionnée(s)"));
    EXPECT_FALSE(toolbar->letterButton()->isEnabled());
    clickRow(lines, rowOf(lines, 1227));
    EXPECT_EQ(toolbar->balanceLabel()->text(), QStringLiteral("Solde : 2016.00 €"));
    EXPECT_EQ(toolbar->balanceLabel()->palette().color(QPalette::WindowText), theme::named(theme::NamedColor::Red));
    EXPECT_FALSE(toolbar->letterButton()->isEnabled());
    // A lettered row is not selectable: clicking it changes nothing.
    int lettered = -1;
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->account().lines[std::size_t(r)].isLettered())
            lettered = r;
    ASSERT_GE(lettered, 0);
    clickRow(lines, lettered);
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    // "Annuler" empties the selection and hides the toolbar.
    frame.click(toolbar->cancelButton());
    EXPECT_TRUE(vm->selectedLineIds().empty());
    EXPECT_FALSE(mairie->isSelectionOnThisAccount());
}

TEST_F(AccountingViewTest, BadgeUnlettersItsLineAtOnce)
{
    showLedger();
    LedgerAccountCard* hotel = openAccount(4, "411HOT");
    LedgerLinesView* lines = hotel->linesView();
    int row = -1;
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->account().lines[std::size_t(r)].isLettered())
            row = r;
    ASSERT_GE(row, 0);
    const auto lineId = lines->account().lines[std::size_t(row)].line().lineId;
    frame.click(lines, lines->badgeRect(row).center());
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isUnlettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/unletter");
    EXPECT_EQ(writes().back().plainBody(), "{\"line_ids\":[" + std::to_string(lineId) + "]}");
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."));
}

// ---- Keyboard ----------------------------------------------------------------------------------------

// Moves the keyboard's current row to the line, with the arrows only.
static void arrowTo(ScreenFrame& frame, LedgerLinesView* lines, int row)
{
    while (lines->currentRow() < row)
        frame.key(lines, Qt::Key_Down);
    while (lines->currentRow() > row)
        frame.key(lines, Qt::Key_Up);
}

TEST_F(AccountingViewTest, KeyboardSelectsAndLettersLines)
{
    showLedger();
    LedgerAccountCard* mairie = openAccount(4, "411MAI");
    ASSERT_NE(mairie, nullptr);
    LedgerLinesView* lines = mairie->linesView();
    EXPECT_TRUE(lines->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(lines->accessibleName(), QStringLiteral("Lignes du compte ") + QString::fromStdString(lines->account().displayName()));
    lines->setFocus(Qt::TabFocusReason);

    for (const std::int64_t id : {1140, 1227, 1305}) {
        arrowTo(frame, lines, rowOf(lines, id));
        frame.key(lines, id == 1227 ? Qt::Key_Return : Qt::Key_Space);
    }
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {1140, 1227, 1305}));
    // Space again unselects, as a second click does.
    frame.key(lines, Qt::Key_Space);
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    frame.key(lines, Qt::Key_L); // unbalanced: nothing is sent
    EXPECT_TRUE(writes().empty());
    frame.key(lines, Qt::Key_Space);

    frame.key(lines, Qt::Key_L);
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isManualLettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/manual");
}

TEST_F(AccountingViewTest, KeyboardUnlettersAndOpensTheMovePopover)
{
    showLedger();
    LedgerAccountCard* hotel = openAccount(4, "411HOT");
    LedgerLinesView* lines = hotel->linesView();
    int lettered = -1;
    for (int r = 0; r < lines->rowCount(); ++r)
        if (lines->account().lines[std::size_t(r)].isLettered())
            lettered = r;
    ASSERT_GE(lettered, 0);
    lines->setFocus(Qt::TabFocusReason);
    arrowTo(frame, lines, lettered);
    frame.key(lines, Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isUnlettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/unletter");

    LedgerAccountCard* supplies = openAccount(6, "606300");
    LedgerLinesView* supplyLines = supplies->linesView();
    supplyLines->setFocus(Qt::TabFocusReason);
    arrowTo(frame, supplyLines, rowOf(supplyLines, 1181));
    frame.key(supplyLines, Qt::Key_F2);
    waitFor([] { return true; });
    ASSERT_NE(ledger()->popover(), nullptr);
    EXPECT_EQ(ledger()->popover()->accountField()->text(), QStringLiteral("606300"));
}

TEST_F(AccountingViewTest, EraserAsksBeforeUnletteringTheWholeAccount)
{
    showLedger();
    LedgerAccountCard* hotel = openAccount(4, "411HOT");
    ASSERT_TRUE(hotel->unletterAllButton()->isVisibleTo(hotel));
    struct Case {
        QString button;
        bool sends;
    };
    for (const Case& c : {Case {QStringLiteral("Annuler"), false}, Case {QStringLiteral("Délettrer tout le compte"), true}}) {
        hotel = ledger()->accountCard("411HOT");
        frame.click(hotel->unletterAllButton());
        QMessageBox* box = hotel->confirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Délettrer tout le compte 411HOT ?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("Toutes les lignes lettrées de ce compte seront délettrées et les factures correspondantes "
                                 "repassées en \"Impayée\"."));
        QAbstractButton* chosen = nullptr;
        for (QAbstractButton* b : box->buttons())
            if (b->text() == c.button)
                chosen = b;
        ASSERT_NE(chosen, nullptr);
        if (c.sends) {
            EXPECT_FALSE(testing::saveShot(box->grab().toImage(), QStringLiteral("accounting-unletter-confirmation")).isEmpty());
        }
        chosen->click();
        // The write starts at once or never.
        EXPECT_EQ(vm->isUnlettering(), c.sends);
        waitFor([&] { return !vm->isUnlettering(); });
        EXPECT_EQ(!writes().empty(), c.sends);
    }
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/account/411HOT/unletter");
    EXPECT_EQ(lastToast(), QStringLiteral("Compte délettré (6 ligne(s)) — 3 facture(s) repassée(s) en impayée."));
}

TEST_F(AccountingViewTest, PencilOpensThePopoverThatMovesTheLine)
{
    showLedger();
    LedgerAccountCard* supplies = openAccount(6, "606300");
    ASSERT_NE(supplies, nullptr);
    LedgerLinesView* lines = supplies->linesView();
    const int row = rowOf(lines, 1181);
    ASSERT_GE(row, 0);
    frame.click(lines, lines->pencilRect(row).center());
    waitFor([] { return true; });
    ReclassifyLinePopover* popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("606300"));
    EXPECT_TRUE(popover->confirmButton()->isEnabled());
    EXPECT_FALSE(popover->errorLabel()->isVisibleTo(popover));

    // Blank or spaces only: "Valider" is disabled.
    popover->accountField()->setText(QStringLiteral("  \t "));
    EXPECT_FALSE(popover->confirmButton()->isEnabled());

    // A refusal shows the server's message under the field; the popover stays.
    popover->accountField()->setText(QStringLiteral("999999"));
    frame.click(popover->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine(); }));
    ASSERT_EQ(ledger()->popover(), popover);
    EXPECT_TRUE(popover->errorLabel()->isVisibleTo(popover));
    EXPECT_EQ(popover->errorLabel()->text(), QStringLiteral("Le compte « 999999 » n'existe pas dans le plan comptable."));
    EXPECT_FALSE(testing::saveShot(popover->grab().toImage(), QStringLiteral("accounting-move-popover")).isEmpty());

    // The typed text belongs to the row: it survives closing, and the pencil refills it.
    popover->close();
    settleEvents();
    EXPECT_EQ(ledger()->typedAccountNumber(1181), QStringLiteral("999999"));
    frame.click(lines, lines->pencilRect(row).center());
    waitFor([] { return true; });
    popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("606300"));
    EXPECT_FALSE(popover->errorLabel()->isVisibleTo(popover)); // cleared by the pencil

    popover->accountField()->setText(QStringLiteral("626000"));
    frame.click(popover->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine() && ledger()->popover() == nullptr; }));
    EXPECT_EQ(writes().back().method, "PUT");
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/entry-lines/1181/account");
    EXPECT_EQ(lastToast(), QStringLiteral("Ligne reclassée sur le compte 626000."));
}

TEST_F(AccountingViewTest, MergeSheetPicksConfirmsAndReportsARefusal)
{
    showLedger();
    LedgerAccountCard* duplicate = openAccount(4, "401DURSARL");
    ASSERT_NE(duplicate, nullptr);
    frame.click(duplicate->mergeButton());
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeSheet() != nullptr; }));
    MergeAccountSheet* sheet = ledger()->mergeSheet();
    EXPECT_FALSE(sheet->isConfirming());
    EXPECT_GT(sheet->candidateButtons().size(), 10u);
    EXPECT_FALSE(testing::saveShot(ledger()->mergeDialog()->grab().toImage(), QStringLiteral("accounting-merge-picking")).isEmpty());

    sheet->searchField()->setText(QStringLiteral("IMPRIMERIE"));
    waitFor([] { return true; });
    ASSERT_EQ(sheet->candidateButtons().size(), 1u);
    sheet->searchField()->setText(QStringLiteral("zzz"));
    waitFor([] { return true; });
    EXPECT_TRUE(sheet->noCandidateLabel()->isVisibleTo(sheet));
    sheet->searchField()->setText(QStringLiteral("durand"));
    waitFor([] { return true; });
    ASSERT_EQ(sheet->candidateButtons().size(), 1u);
    frame.click(sheet->candidateButtons().front());
    waitFor([] { return true; });
    ASSERT_TRUE(sheet->isConfirming());
    EXPECT_EQ(sheet->keptLabel()->text(), QStringLiteral("Conservé : 401DUR - Imprimerie Durand"));
    EXPECT_EQ(sheet->mergedLabel()->text(), QStringLiteral("Fusionné/désactivé : 401DURSARL - Imprimerie Durand SARL"));
    EXPECT_EQ(sheet->directionButton()->text(), QStringLiteral("Inverser le sens"));
    frame.click(sheet->directionButton());
    waitFor([] { return true; });
    EXPECT_EQ(sheet->keptLabel()->text(), QStringLiteral("Conservé : 401DURSARL - Imprimerie Durand SARL"));
    EXPECT_EQ(sheet->directionButton()->text(), QStringLiteral("Inverser le sens (revenir au sens par défaut)"));
    frame.click(sheet->directionButton());
    waitFor([] { return true; });

    // A refusal: the sheet stays, with the message in its error box.
    server->reply("POST", "/api/v1/accounting/accounts/merge",
                  FakeReply::error(409, "Le compte 401DURSARL porte une facture en cours de paiement."));
    frame.click(sheet->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isMergingAccounts(); }));
    ASSERT_EQ(ledger()->mergeSheet(), sheet);
    EXPECT_TRUE(sheet->errorLabel()->isVisibleTo(sheet));
    EXPECT_EQ(sheet->errorLabel()->text(), QStringLiteral("Le compte 401DURSARL porte une facture en cours de paiement."));
    EXPECT_EQ(lastToast(), QStringLiteral("Fusion impossible : Le compte 401DURSARL porte une facture en cours de paiement."));
    EXPECT_FALSE(testing::saveShot(ledger()->mergeDialog()->grab().toImage(), QStringLiteral("accounting-merge-sheet")).isEmpty());

    server->clearScripts();
    testing::installAccounting(*server);
    frame.click(sheet->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isMergingAccounts() && ledger()->mergeDialog() == nullptr; }));
    EXPECT_EQ(writes().back().plainBody(), R"({"keep_account_number":"401DUR","merge_account_number":"401DURSARL"})");
    EXPECT_EQ(ledger()->accountCard("401DURSARL"), nullptr);
}

TEST_F(AccountingViewTest, EscapeDismissesTheMergeSheet)
{
    showLedger();
    vm->openMergeSheet(*vm->allLedgerAccounts().front());
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeDialog() != nullptr; }));
    QTest::keyClick(ledger()->mergeDialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeDialog() == nullptr; }));
    EXPECT_FALSE(vm->mergeSheetAccount().has_value());
    EXPECT_TRUE(writes().empty());
}

TEST_F(AccountingViewTest, FilterReadsOnlyOnReturnOrFilter)
{
    showLedger();
    const auto reads = server->count("GET", "/api/v1/accounting/ledger");
    QLineEdit* field = ledger()->filterField();
    QTest::keyClicks(field, QStringLiteral("zz9"));
    EXPECT_FALSE(vm->isLoadingLedger()); // a read would be running at once
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/ledger"), reads);
    EXPECT_EQ(vm->ledgerAccountFilter(), QStringLiteral("zz9"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return server->count("GET", "/api/v1/accounting/ledger") == reads + 1 && !vm->isLoadingLedger(); }));
    EXPECT_TRUE(ledger()->showsEmptyState());
    field->clear();
    vm->setLedgerAccountFilter(QString());
    frame.click(ledger()->filterButton());
    ASSERT_TRUE(waitFor([&] { return server->count("GET", "/api/v1/accounting/ledger") == reads + 2 && !vm->isLoadingLedger(); }));
    EXPECT_FALSE(ledger()->showsEmptyState());
    EXPECT_EQ(ledger()->classCards().size(), 6u);
}

TEST_F(AccountingViewTest, AutomaticLetteringButtonSpinsAndReports)
{
    showLedger();
    server->reply("POST", "/api/v1/accounting/lettrage/auto",
                  FakeReply::json(200, R"({"pairs_lettered": 2, "invoices_marked_paid": 2})").after(std::chrono::milliseconds(300)));
    frame.click(ledger()->autoLetteringButton());
    EXPECT_FALSE(ledger()->autoLetteringButton()->isEnabled());
    EXPECT_TRUE(ledger()->autoLetteringProgress()->isVisibleTo(ledger()));
    EXPECT_TRUE(ledger()->autoLetteringButton()->text().isEmpty());
    ASSERT_TRUE(waitFor([&] { return !vm->isAutoLettering(); }));
    EXPECT_TRUE(ledger()->autoLetteringButton()->isEnabled());
    EXPECT_EQ(ledger()->autoLetteringButton()->text(), QStringLiteral("Lettrage automatique"));
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage automatique : 2 paire(s) lettrée(s), 2 facture(s) marquée(s) payée(s)."));
}

TEST_F(AccountingViewTest, TruncatedLedgerShowsItsNotice)
{
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"total": 4200, "lines": [
        {"line_id": 1, "entry_id": 1, "entry_no": 1, "account_number": "512000", "debit": 10, "credit": 0, "running_balance": 10}]})"));
    showLedger();
    ASSERT_TRUE(ledger()->truncationNotice()->isVisibleTo(ledger()));
    EXPECT_EQ(ledger()->truncationNotice()->text(),
              QStringLiteral("Affichage limité aux 1 premières lignes sur 4200 — filtrez par compte pour des soldes complets."));
}


} // namespace
} // namespace vermix::testing
