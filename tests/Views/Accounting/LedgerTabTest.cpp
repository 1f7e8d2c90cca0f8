// The general-ledger tab under the offscreen platform, over a view model on
// the fake server's book: the list's class, family and account rows, the
// lines with their selection, badge and pencil, mouse and keyboard alike, the
// lettering toolbar, the eraser's confirmation, the merge sheet, the line-move
// popover, the filter and the automatic lettering, and the tab rendered
// populated to a PNG.

#include "Views/Accounting/AccountingViewRig.hpp"

#include "Views/Accounting/MergeAccountSheet.hpp"
#include "Views/Accounting/ReclassifyLinePopover.hpp"
#include "Views/Accounting/SelectionToolbar.hpp"
#include "support/HeldKeys.hpp"
#include "support/SheetKeys.hpp"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <set>

namespace vermix::testing {
namespace {

// ---- General ledger ---------------------------------------------------------------------------------

TEST_F(AccountingViewTest, LedgerShowsClassesFamiliesAndTheOpenAccountsLines)
{
    using Kind = LedgerRowsModel::Kind;
    using Part = LedgerListView::Part;
    showLedger();
    // The two vectors grow together, so the same index in both speaks of the same class. Comparing
    // them whole checks the order of the headers as well: class 1 comes first and is the one open
    // at the start, and a class 3 header or a repeated one would fail.
    std::vector<std::int64_t> codes;
    std::vector<bool> open;
    for (int r = 0; r < rows()->rowCount(); ++r)
        if (row(r).kind == Kind::classHeader) {
            codes.push_back(row(r).group->classCode);
            open.push_back(row(r).open);
        }
    EXPECT_EQ(codes, (std::vector<std::int64_t> {1, 2, 4, 5, 6, 7}));
    EXPECT_EQ(open, (std::vector<bool> {true, false, false, false, false, false}));
    // Codes 0 and 9 have no icon of their own here and fall back to the plain circle.
    EXPECT_EQ(LedgerRowsModel::classIcon(4), QStringLiteral("person.2"));
    EXPECT_EQ(LedgerRowsModel::classIcon(0), QStringLiteral("circle"));
    EXPECT_EQ(LedgerRowsModel::classIcon(9), QStringLiteral("circle"));
    EXPECT_EQ(LedgerRowsModel::accountCountText(1), QStringLiteral("1 compte"));
    EXPECT_EQ(LedgerRowsModel::accountCountText(3), QStringLiteral("3 comptes"));
    // The open class's accounts sit directly under it, without a family frame.
    ASSERT_EQ(row(1).kind, Kind::accountHeader);
    EXPECT_EQ(row(1).family, nullptr);
    EXPECT_TRUE(row(1).accountCard.present);
    EXPECT_FALSE(row(1).familyFrame.present);

    // openAccount gives the row of the account's header, with the column titles right below it at
    // mairie + 1. The assertion after it ends the test before a negative row could be used as an
    // index.
    const int mairie = openAccount(4, "411MAI");
    ASSERT_GE(mairie, 0);
    // The whole list is walked, yet four families are found: class 1 is open too and has none. The
    // label is optional, and a family header row is where it may be read without a check.
    std::vector<QString> sections;
    for (int r = 0; r < rows()->rowCount(); ++r)
        if (row(r).kind == Kind::familyHeader)
            sections.push_back(QString::fromStdString(*row(r).family->label));
    EXPECT_EQ(sections, (std::vector<QString> {QStringLiteral("Fournisseurs (401)"), QStringLiteral("Clients (411)"),
                                               QStringLiteral("Comptes courants d'associés (455)"),
                                               QStringLiteral("Autres comptes de tiers")}));
    EXPECT_NE(row(mairie).family, nullptr);
    EXPECT_TRUE(row(mairie).open);
    // The balance is debit less credit: 40464.00 - 36744.00 = 3720.00. The running balance of the
    // account's last line must reach the same figure further down.
    EXPECT_EQ(LedgerRowsModel::accountTotalTexts(*row(mairie).account),
              (QStringList {QStringLiteral("D 40464.00"), QStringLiteral("C 36744.00"), QStringLiteral("Solde 3720.00")}));
    EXPECT_EQ(row(mairie + 1).kind, Kind::columnHeader);
    // Rows: alternate tint on odd rows, lettered rows with a badge and no box or pencil.
    const std::vector<int> lines = lineRows("411MAI");
    // With no lines the loop below would check nothing and still pass.
    ASSERT_FALSE(lines.empty());
    // i is the line's position within its account, not its row in the list. The tint goes by that
    // position, so the first line is plain wherever the account stands.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& r = row(lines[i]);
        const auto& line = r.displayLine();
        // Lettered and unlettered lines exclude each other's controls: a badge without box or
        // pencil, or a box and pencil without badge. The badge's tooltip reads letterCode without
        // a check, which holds because the line is lettered.
        if (line.isLettered()) {
            EXPECT_TRUE(LedgerRowDelegate::selectionSymbol(r, false).isEmpty());
            EXPECT_FALSE(LedgerRowDelegate::hasPencil(r));
            EXPECT_FALSE(list()->partRect(lines[i], Part::badge).isEmpty());
            EXPECT_TRUE(LedgerRowDelegate::rowToolTip(r).isEmpty());
            EXPECT_EQ(LedgerRowDelegate::badgeToolTip(r), QStringLiteral("Ligne lettrée (") + qstr(*line.line().letterCode)
                                                              + QStringLiteral(") — cliquer pour délettrer ce rapprochement."));
        } else {
            EXPECT_EQ(LedgerRowDelegate::selectionSymbol(r, false), QStringLiteral("square"));
            EXPECT_TRUE(LedgerRowDelegate::hasPencil(r));
            EXPECT_FALSE(list()->partRect(lines[i], Part::pencil).isEmpty());
            EXPECT_EQ(LedgerRowDelegate::rowToolTip(r), QStringLiteral("Cliquer pour sélectionner cette ligne en vue d'un lettrage manuel"));
        }
        EXPECT_EQ(LedgerRowDelegate::lineBackground(r, false, false), i % 2 ? theme::black(0.018) : QColor(Qt::transparent));
        EXPECT_EQ(LedgerRowDelegate::lineBackground(r, false, true), theme::accent(0.05));
    }
    // Cell 4 is the running balance. On the account's last line it equals the account's own
    // balance, 3720.00, and being positive it is drawn in green.
    const QStringList last = LedgerRowsModel::lineCellTexts(row(lines.back()).displayLine());
    EXPECT_EQ(last[4], QStringLiteral("3720.00"));
    EXPECT_EQ(LedgerRowDelegate::balanceColour(row(lines.back())), theme::named(theme::NamedColor::Green));
    // Accessibility reads the same texts.
    EXPECT_TRUE(rows()->index(mairie).data(Qt::AccessibleTextRole).toString().startsWith(QStringLiteral("Compte 411MAI")));
    // The last line may be lettered or not. A lettered one adds ", lettrée" after its balance, so
    // the text ends with the balance in one case and merely contains it in the other.
    EXPECT_TRUE(rows()->index(lines.back()).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral("solde 3720.00"))
                || rows()->index(lines.back()).data(Qt::AccessibleTextRole).toString().contains(QStringLiteral("solde 3720.00, lettrée")));

    // Lines of bank accounts have no pencil; only accounts with a lettered line show the eraser.
    const int bank = openAccount(5, "512000");
    ASSERT_GE(bank, 0);
    for (const int r : lineRows("512000"))
        EXPECT_FALSE(LedgerRowDelegate::hasPencil(row(r)));
    // A part that a row does not offer has an empty rectangle, which is how the absence of the
    // eraser is told here.
    EXPECT_TRUE(list()->partRect(bank, Part::eraser).isEmpty());
    EXPECT_FALSE(list()->partRect(rows()->accountRow("411MAI"), Part::eraser).isEmpty());

    // Select the partly paid invoice and its two instalments: balanced, the toolbar lets them be lettered.
    for (const std::int64_t id : {1140, 1227, 1305})
        clickRow(rowOf(id));
    ASSERT_NE(ledger()->selectionToolbar(), nullptr);
    EXPECT_EQ(ledger()->selectionToolbar()->countLabel()->text(), QStringLiteral("3 ligne(s) sélectionnée(s)"));
    EXPECT_EQ(ledger()->selectionToolbar()->balanceLabel()->text(), QStringLiteral("Solde : 0.00 €"));
    EXPECT_TRUE(ledger()->selectionToolbar()->letterButton()->isEnabled());
    // The toolbar sits in its own row, right after the account's last line.
    const int toolbarRow = rows()->toolbarRow();
    // The toolbar is a row of the model, not a widget laid over the list. It carries the account
    // it belongs to, as the account's lines do, so its place can be checked by row number.
    EXPECT_EQ(toolbarRow, lineRows("411MAI").back() + 1);
    EXPECT_EQ(row(toolbarRow).account->accountNumber, "411MAI");
    EXPECT_TRUE(selected(rowOf(1140)));
    EXPECT_EQ(LedgerRowDelegate::lineBackground(row(rowOf(1140)), true, false), theme::accent(0.12));
    EXPECT_EQ(LedgerRowDelegate::selectionSymbol(row(rowOf(1140)), true), QStringLiteral("checkmark.square.fill"));

    // The page as the user sees it: class 4 open, the customer's lines and the toolbar.
    vm->toggleClass(1);
    // Both calls are toggles and close what they name: class 1 was open from the start and 512000
    // was opened above. A change to the opening state would make them open it instead.
    vm->toggleAccount("512000");
    waitFor([] { return true; });
    // Puts the header of class 4 at the top of the list, so that the picture starts with it.
    list()->scrollTo(rows()->index(rows()->classRow(4)), QAbstractItemView::PositionAtTop);
    EXPECT_FALSE(shootPage(QStringLiteral("accounting-ledger"), 1600, content->tabBar()).isEmpty());

    frame.click(ledger()->selectionToolbar()->letterButton());
    // The request runs in the background, so its end is awaited before the writes and the toast
    // are read. The next assertion protects writes().back(), which needs at least one element.
    ASSERT_TRUE(waitFor([&] { return !vm->isManualLettering(); }));
    ASSERT_FALSE(writes().empty());
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/manual");
    // The body is compared as text, so the key's name, the order of the ids and the lack of spaces
    // all count.
    EXPECT_EQ(writes().back().plainBody(), R"({"line_ids":[1140,1227,1305]})");
    EXPECT_EQ(lastToast(), QStringLiteral("Lignes lettrées (AY) — 1 facture(s) marquée(s) payée(s)."));
    // Reloaded and redrawn: the account stays open, the toolbar is gone.
    const int after = rows()->accountRow("411MAI");
    // The header's row was looked up again by number: closing class 1 took rows away above it, so
    // the value in mairie no longer points to this account.
    ASSERT_GE(after, 0);
    EXPECT_TRUE(row(after).open);
    EXPECT_EQ(rows()->toolbarRow(), -1);
    EXPECT_EQ(ledger()->selectionToolbar(), nullptr);
}

// Class 4 is opened and closed by mouse and then by keyboard. What is open is read from the view
// model's sets, and the row count is compared with its starting value to show that closing removes
// exactly as many rows as opening added.
TEST_F(AccountingViewTest, HeadersOpenAndCloseByClickAndKey)
{
    using Part = LedgerListView::Part;
    showLedger();
    // This row number stays good to the end of the test, because opening class 4 adds rows below
    // its header and leaves those above untouched.
    const int tiers = rows()->classRow(4);
    ASSERT_GE(tiers, 0);
    const int before = rows()->rowCount();
    clickPart(tiers, Part::toggle);
    EXPECT_TRUE(vm->expandedClasses().count(4));
    EXPECT_GT(rows()->rowCount(), before);
    // A click anywhere in the header row, padding included.
    const QRect header = list()->partRect(tiers, Part::toggle);
    // The rectangle is in the viewport's coordinates, so the click goes to the viewport and not to
    // the list itself. Two pixels in from the corner is just inside the header.
    frame.click(list()->viewport(), header.topLeft() + QPoint(2, 2));
    EXPECT_FALSE(vm->expandedClasses().count(4));
    EXPECT_EQ(rows()->rowCount(), before);

    // The keyboard: Space and Enter toggle, Right opens, Left closes, then climbs to the class.
    list()->setFocus(Qt::TabFocusReason);
    list()->setCurrentIndex(rows()->index(tiers));
    frame.key(list(), Qt::Key_Space);
    EXPECT_TRUE(vm->expandedClasses().count(4));
    frame.key(list(), Qt::Key_Return);
    EXPECT_FALSE(vm->expandedClasses().count(4));
    frame.key(list(), Qt::Key_Right);
    EXPECT_TRUE(vm->expandedClasses().count(4));
    frame.key(list(), Qt::Key_Right); // already open: stays open
    EXPECT_TRUE(vm->expandedClasses().count(4));
    frame.key(list(), Qt::Key_Down); // the first family's header
    frame.key(list(), Qt::Key_Down); // its first account
    // Two steps down lead past the family header, since the accounts of class 4 are grouped in
    // families. The kind is asserted before the account pointer is followed.
    const int account = list()->currentIndex().row();
    ASSERT_EQ(row(account).kind, LedgerRowsModel::Kind::accountHeader);
    // A copy of the number, so that it can still be looked up after the rows have been rebuilt by
    // opening and closing.
    const std::string number = row(account).account->accountNumber;
    // Qt::Key_Enter is the keypad's key, distinct from the Qt::Key_Return pressed above; both have
    // to toggle a header.
    frame.key(list(), Qt::Key_Enter);
    EXPECT_TRUE(vm->expandedAccounts().count(number));
    EXPECT_EQ(list()->currentIndex().row(), account); // the current row stays on the header
    frame.key(list(), Qt::Key_Down);
    // The second step is needed because the column titles stand between the account's header and
    // its first line.
    frame.key(list(), Qt::Key_Down);
    EXPECT_EQ(row(list()->currentIndex().row()).kind, LedgerRowsModel::Kind::line);
    frame.key(list(), Qt::Key_Left); // from a line to its account
    EXPECT_EQ(list()->currentIndex().row(), account);
    frame.key(list(), Qt::Key_Left);
    EXPECT_FALSE(vm->expandedAccounts().count(number));
    // On an account already closed, Left goes straight to the class and passes over the family
    // header that lies between them. One more Left then closes the class.
    frame.key(list(), Qt::Key_Left); // to the class
    EXPECT_EQ(list()->currentIndex().row(), tiers);
    frame.key(list(), Qt::Key_Left);
    EXPECT_FALSE(vm->expandedClasses().count(4));
    // Opening and closing is a matter of the view alone and sends no write to the server.
    EXPECT_TRUE(writes().empty());
}

// The letter button stays disabled while the selection cannot be lettered: first with a single
// line, then with two that do not balance. Clicks that must change nothing are checked by the size
// of the selection.
TEST_F(AccountingViewTest, SelectionToolbarGuardsTheLetterButton)
{
    showLedger();
    openAccount(4, "411MAI");
    clickRow(rowOf(1140));
    SelectionToolbar* toolbar = ledger()->selectionToolbar();
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->countLabel()->text(), QStringLiteral("1 ligne(s) sélectionnée(s)"));
    EXPECT_FALSE(toolbar->letterButton()->isEnabled());
    clickRow(rowOf(1227));
    // The toolbar is fetched again after the selection changed, so the test does not depend on the
    // same widget being kept from one selection to the next.
    toolbar = ledger()->selectionToolbar();
    ASSERT_NE(toolbar, nullptr);
    // The invoice less its first instalment leaves 2016.00. That is not zero, so the text turns
    // red and the button stays disabled.
    EXPECT_EQ(toolbar->balanceLabel()->text(), QStringLiteral("Solde : 2016.00 €"));
    EXPECT_EQ(toolbar->balanceLabel()->palette().color(QPalette::WindowText), theme::named(theme::NamedColor::Red));
    EXPECT_FALSE(toolbar->letterButton()->isEnabled());
    // A lettered row is not selectable: clicking it changes nothing.
    const int lettered = letteredRow("411MAI");
    ASSERT_GE(lettered, 0);
    clickRow(lettered);
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    // "Annuler" empties the selection and hides the toolbar.
    frame.click(toolbar->cancelButton());
    waitFor([] { return true; });
    EXPECT_TRUE(vm->selectedLineIds().empty());
    EXPECT_EQ(rows()->toolbarRow(), -1);
}

// Unlike the account's eraser, the badge asks nothing: one click sends the request.
TEST_F(AccountingViewTest, BadgeUnlettersItsLineAtOnce)
{
    showLedger();
    openAccount(4, "411HOT");
    const int r = letteredRow("411HOT");
    ASSERT_GE(r, 0);
    // Taken before the click, because the unlettering changes the line and the list may be read
    // anew by the time the request is compared.
    const auto lineId = row(r).displayLine().line().lineId;
    clickPart(r, LedgerListView::Part::badge);
    // Both conditions are needed. The flag alone is also down before the request has started, and
    // the write alone may be recorded while the answer is still on its way.
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isUnlettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/unletter");
    // The body names the clicked line alone, while the toast counts two lines: one line is enough
    // to undo the whole match it belongs to.
    EXPECT_EQ(writes().back().plainBody(), "{\"line_ids\":[" + std::to_string(lineId) + "]}");
    EXPECT_EQ(lastToast(), QStringLiteral("Lettrage annulé (2 ligne(s)) — 1 facture(s) repassée(s) en impayée."));
}

// The list scrolled while it has not the keyboard (as the wheel does): the
// click that gives it the keyboard selects the line it lands on, and the list
// stays put.
TEST_F(AccountingViewTest, AFirstClickOnAScrolledLedgerSelectsTheLineAimedAt)
{
    showLedger();
    openEveryClassAndAccount();
    ASSERT_FALSE(list()->hasFocus());
    // Asking for the rectangle also brings the row into view, so the scroll position must be read
    // after it and not before.
    const QRect rect = list()->partRect(rowOf(1181), LedgerListView::Part::row);
    const int scrolled = list()->verticalScrollBar()->value();
    // At position 0 a jump back to the top would go unnoticed and the test would prove nothing.
    ASSERT_GT(scrolled, 0);
    frame.click(list()->viewport(), QPoint(rect.left() + 200, rect.center().y()));
    EXPECT_TRUE(list()->hasFocus());
    EXPECT_EQ(list()->verticalScrollBar()->value(), scrolled);
    // The whole set is compared, so a neighbouring line selected by mistake fails as well as a
    // missing one.
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {1181}));
    EXPECT_EQ(list()->currentIndex().row(), rowOf(1181));
}

// ---- Keyboard ----------------------------------------------------------------------------------------

// Moves the list's current row to `target`, with the arrows only.
static void arrowTo(ScreenFrame& frame, LedgerListView* list, int target)
{
    // The direction is chosen again before each key, so rows that appear on the way do not matter.
    // Without a current index row() is -1, and the first key towards a valid row is Down. The
    // limit of 500 keys stops the loop if the current row no longer moves; the caller's next check
    // then fails instead of the test hanging.
    for (int guard = 0; guard < 500 && list->currentIndex().row() != target; ++guard)
        frame.key(list, list->currentIndex().row() < target ? Qt::Key_Down : Qt::Key_Up);
}

// The same lettering as with the mouse, done from the keyboard alone: the arrows choose the line,
// Space or Return selects it, L sends the request and Escape gives the selection up.
TEST_F(AccountingViewTest, KeyboardSelectsAndLettersLines)
{
    showLedger();
    openAccount(4, "411MAI");
    // focusPolicy() is a set of bits, so testing the one for Tab also accepts policies that take
    // clicks or the wheel besides.
    EXPECT_TRUE(list()->focusPolicy() & Qt::TabFocus);
    EXPECT_EQ(list()->accessibleName(), QStringLiteral("Grand livre"));
    EXPECT_FALSE(list()->accessibleDescription().isEmpty());
    list()->setFocus(Qt::TabFocusReason);

    for (const std::int64_t id : {1140, 1227, 1305}) {
        arrowTo(frame, list(), rowOf(id));
        // Return is used for the middle line and Space for the other two, so that both keys are
        // shown to select.
        frame.key(list(), id == 1227 ? Qt::Key_Return : Qt::Key_Space);
    }
    EXPECT_EQ(vm->selectedLineIds(), (std::set<std::int64_t> {1140, 1227, 1305}));
    // Space again unselects, as a second click does.
    frame.key(list(), Qt::Key_Space);
    EXPECT_EQ(vm->selectedLineIds().size(), 2u);
    frame.key(list(), Qt::Key_L); // unbalanced: nothing is sent
    EXPECT_TRUE(writes().empty());
    // Puts 1305 back, so that Escape is tried on a full selection of three lines.
    frame.key(list(), Qt::Key_Space);
    EXPECT_EQ(vm->selectedLineIds().size(), 3u);
    // Escape empties the selection; the lines are selected again for the lettering.
    frame.key(list(), Qt::Key_Escape);
    EXPECT_TRUE(vm->selectedLineIds().empty());
    for (const std::int64_t id : {1140, 1227, 1305}) {
        arrowTo(frame, list(), rowOf(id));
        frame.key(list(), Qt::Key_Space);
    }

    frame.key(list(), Qt::Key_L);
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isManualLettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/manual");
    // The same body as the toolbar's button sends for these lines: key and button lead to one
    // request.
    EXPECT_EQ(writes().back().plainBody(), R"({"line_ids":[1140,1227,1305]})");
}

// A key held down repeats, and a repeat must not send the request a second time. The count of
// writes is therefore compared exactly, after the exchanges have ended.
TEST_F(AccountingViewTest, LAndSupprHeldDownLetterAndUnletterOnce)
{
    showLedger();
    openAccount(4, "411MAI");
    // holdKey is given no widget, so the key goes wherever the keyboard is. The window has to be
    // active and the list focused before it.
    ASSERT_TRUE(activateWindowOf(list()));
    list()->setFocus(Qt::TabFocusReason);
    for (const std::int64_t id : {1140, 1227, 1305}) {
        arrowTo(frame, list(), rowOf(id));
        frame.key(list(), Qt::Key_Space);
    }
    holdKey(Qt::Key_L);
    // Waiting for the exchanges to finish as well gives a second request, had a repeat sent one,
    // the time to show up in the count.
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isManualLettering() && exchangesDone(*rig.api); }));
    ASSERT_EQ(writes().size(), 1u);
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/manual");

    // The line just lettered, Suppr held: unlettered once.
    ASSERT_TRUE(waitFor([&] { return rowOf(1140) >= 0 && row(rowOf(1140)).displayLine().isLettered(); }));
    list()->setFocus(Qt::TabFocusReason);
    arrowTo(frame, list(), rowOf(1140));
    holdKey(Qt::Key_Delete);
    // The wait accepts two writes or more and the check after it demands exactly two, one
    // lettering and one unlettering. An extra write thus fails on the count instead of slipping
    // by.
    ASSERT_TRUE(waitFor([&] { return writes().size() >= 2 && !vm->isUnlettering() && exchangesDone(*rig.api); }));
    EXPECT_EQ(writes().size(), 2u);
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/unletter");
}

// Delete and F2 depend on the state of the current line: a lettered line can be unlettered but not
// moved, an unlettered one can be moved but has nothing to unletter. Both keys are tried on both
// kinds.
TEST_F(AccountingViewTest, KeyboardUnlettersAndOpensTheMovePopover)
{
    showLedger();
    openAccount(4, "411HOT");
    const int lettered = letteredRow("411HOT");
    ASSERT_GE(lettered, 0);
    const auto lineId = row(lettered).displayLine().line().lineId;
    list()->setFocus(Qt::TabFocusReason);
    arrowTo(frame, list(), lettered);
    frame.key(list(), Qt::Key_F2); // a lettered line cannot move
    EXPECT_EQ(ledger()->popover(), nullptr);
    frame.key(list(), Qt::Key_Delete);
    ASSERT_TRUE(waitFor([&] { return !writes().empty() && !vm->isUnlettering(); }));
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/unletter");
    EXPECT_EQ(writes().back().plainBody(), "{\"line_ids\":[" + std::to_string(lineId) + "]}");

    // A line of another account, in class 6, that carries no letter: the counterpart of the
    // lettered one above.
    openAccount(6, "606300");
    list()->setFocus(Qt::TabFocusReason);
    arrowTo(frame, list(), rowOf(1181));
    frame.key(list(), Qt::Key_Delete); // an unlettered line: nothing to unletter
    // The one write is the unlettering of the first account's line; this Delete added none.
    EXPECT_EQ(writes().size(), 1u);
    frame.key(list(), Qt::Key_F2);
    waitFor([] { return true; });
    ASSERT_NE(ledger()->popover(), nullptr);
    EXPECT_EQ(ledger()->popover()->lineId(), 1181);
    EXPECT_EQ(ledger()->popover()->accountField()->text(), QStringLiteral("606300"));
}

TEST_F(AccountingViewTest, ThePencilsPopoverStandsWithinA1280By720WindowAlsoWithItsMessage)
{
    // The size is set before the ledger is shown, so that the popover is placed for the small
    // window from the start.
    frame.resize(QSize(1280, 720));
    showLedger();
    ASSERT_GE(openAccount(6, "606300"), 0);
    ASSERT_GE(rowOf(1181), 0);
    clickPart(rowOf(1181), LedgerListView::Part::pencil);
    waitFor([] { return true; });
    ReclassifyLinePopover* popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    // For top-level windows both geometries are in screen coordinates and can be compared
    // directly. The popover's frameGeometry() counts its window frame too.
    const QRect window = frame.root().geometry();
    EXPECT_TRUE(window.contains(popover->frameGeometry()));
    popover->accountField()->setText(QStringLiteral("999999"));
    frame.click(popover->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine(); }));
    // The message must be there first; otherwise the second check of the position would measure
    // the popover without it and prove nothing new.
    ASSERT_TRUE(popover->errorLabel()->isVisibleTo(popover));
    EXPECT_TRUE(window.contains(popover->frameGeometry()));
    popover->close();
}

// On an account's header Delete stands for the eraser and opens the same question, while on a
// lettered line it acts at once. Rejecting the box must send nothing.
TEST_F(AccountingViewTest, KeyboardReachesTheAccountHeaderActions)
{
    showLedger();
    const int hotel = openAccount(4, "411HOT");
    list()->setFocus(Qt::TabFocusReason);
    arrowTo(frame, list(), hotel);
    frame.key(list(), Qt::Key_Delete);
    ASSERT_NE(ledger()->confirmation(), nullptr);
    EXPECT_EQ(ledger()->confirmation()->text(), QStringLiteral("Délettrer tout le compte 411HOT ?"));
    ledger()->confirmation()->reject();
    waitFor([&] { return ledger()->confirmation() == nullptr; });
    EXPECT_TRUE(writes().empty());
}

// The question is answered twice on the same account, first with "Annuler" and then with the
// button that acts. The order matters: writes() starts empty and is never reset, so the check that
// nothing was sent holds only while the refusal comes first.
TEST_F(AccountingViewTest, EraserAsksBeforeUnletteringTheWholeAccount)
{
    showLedger();
    openAccount(4, "411HOT");
    struct Case {
        QString button;
        bool sends;
    };
    for (const Case& c : {Case {QStringLiteral("Annuler"), false}, Case {QStringLiteral("Délettrer tout le compte"), true}}) {
        // Looked up again in each pass, since row numbers hold only as long as the list does not
        // change.
        const int hotel = rows()->accountRow("411HOT");
        ASSERT_GE(hotel, 0);
        EXPECT_EQ(LedgerRowDelegate::partToolTip(row(hotel), LedgerListView::Part::eraser),
                  QStringLiteral("Délettrer tout le compte (annule tous les rapprochements de ce compte)"));
        clickPart(hotel, LedgerListView::Part::eraser);
        // The box is there as soon as the click returns, so it does not block in a loop of its own
        // and the test can go on to press its buttons.
        QMessageBox* box = ledger()->confirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Délettrer tout le compte 411HOT ?"));
        EXPECT_EQ(box->informativeText(),
                  QStringLiteral("Toutes les lignes lettrées de ce compte seront délettrées et les factures correspondantes "
                                 "repassées en \"Impayée\"."));
        // The button is found by its text, which does not depend on the order the box keeps its
        // buttons in. If no text matches, the pointer stays null and the assertion below stops the
        // test.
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
        // After "Annuler" nothing is running and this returns at once; after the other button it
        // waits for the server's answer.
        waitFor([&] { return !vm->isUnlettering(); });
        EXPECT_EQ(!writes().empty(), c.sends);
    }
    // The whole account has its own address, with the account number in the path, instead of a
    // list of line ids as for a single badge.
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/lettrage/account/411HOT/unletter");
    EXPECT_EQ(lastToast(), QStringLiteral("Compte délettré (8 ligne(s)) — 4 facture(s) repassée(s) en impayée."));
}

// Follows one popover through its life: filled with the line's account, disabled when blank, kept
// open on a refusal, refilled when opened again, and closed by the move that succeeds.
TEST_F(AccountingViewTest, PencilOpensThePopoverThatMovesTheLine)
{
    showLedger();
    ASSERT_GE(openAccount(6, "606300"), 0);
    ASSERT_GE(rowOf(1181), 0);
    EXPECT_EQ(LedgerRowDelegate::partToolTip(row(rowOf(1181)), LedgerListView::Part::pencil),
              QStringLiteral("Reclasser cette ligne sur un autre compte"));
    clickPart(rowOf(1181), LedgerListView::Part::pencil);
    waitFor([] { return true; });
    ReclassifyLinePopover* popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("606300"));
    EXPECT_TRUE(popover->confirmButton()->isEnabled());
    // isVisibleTo() asks whether the label would show within the popover, so the answer does not
    // depend on the popover's own window being visible.
    EXPECT_FALSE(popover->errorLabel()->isVisibleTo(popover));

    // Blank or spaces only: "Valider" is disabled.
    popover->accountField()->setText(QStringLiteral("  \t "));
    EXPECT_FALSE(popover->confirmButton()->isEnabled());

    // A refusal shows the server's message under the field; the popover stays.
    popover->accountField()->setText(QStringLiteral("999999"));
    frame.click(popover->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine(); }));
    // The same object as before the request: the redraw that follows the refusal must not replace
    // the popover, or the typed number and the message would go with it.
    ASSERT_EQ(ledger()->popover(), popover);
    EXPECT_TRUE(popover->errorLabel()->isVisibleTo(popover));
    EXPECT_EQ(popover->errorLabel()->text(), QStringLiteral("Le compte « 999999 » n'existe pas dans le plan comptable."));
    EXPECT_FALSE(testing::saveShot(popover->grab().toImage(), QStringLiteral("accounting-move-popover")).isEmpty());

    // The typed text belongs to the row: it survives closing, and the pencil refills it.
    popover->close();
    settleEvents();
    EXPECT_EQ(ledger()->typedAccountNumber(1181), QStringLiteral("999999"));
    // The stored text is still 999999 at this point, yet the pencil starts afresh from the line's
    // own account, 606300.
    clickPart(rowOf(1181), LedgerListView::Part::pencil);
    waitFor([] { return true; });
    popover = ledger()->popover();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("606300"));
    EXPECT_FALSE(popover->errorLabel()->isVisibleTo(popover)); // cleared by the pencil

    // Return in the field moves nothing: only "Valider" does.
    popover->accountField()->setText(QStringLiteral("626000"));
    // Counted here rather than expected to be zero, because the refused move above was a request
    // as well.
    const std::size_t before = writes().size();
    popover->accountField()->setFocus();
    QTest::keyClick(popover->accountField(), Qt::Key_Return);
    settleEvents();
    EXPECT_EQ(writes().size(), before);
    ASSERT_EQ(ledger()->popover(), popover);
    EXPECT_EQ(popover->accountField()->text(), QStringLiteral("626000"));
    frame.click(popover->confirmButton());
    // Success is told by two things together, the end of the request and the popover gone; after
    // the refusal above the first came without the second.
    ASSERT_TRUE(waitFor([&] { return !vm->isReclassifyingLine() && ledger()->popover() == nullptr; }));
    EXPECT_EQ(writes().back().method, "PUT");
    EXPECT_EQ(writes().back().target, "/api/v1/accounting/entry-lines/1181/account");
    EXPECT_EQ(lastToast(), QStringLiteral("Ligne reclassée sur le compte 626000."));
}

// The account whose merge button was clicked is the one to disappear, and the candidate picked is
// kept, unless the direction is reversed. The sheet must survive a refusal with its choice intact,
// so that the same button can send the merge again.
TEST_F(AccountingViewTest, MergeSheetPicksConfirmsAndReportsARefusal)
{
    showLedger();
    const int duplicate = openAccount(4, "401DURSARL");
    ASSERT_GE(duplicate, 0);
    clickPart(duplicate, LedgerListView::Part::merge);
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
    // The search ignores case, as the capitals above and the small letters here show. Both
    // accounts bear this word, yet one candidate is left: the account being merged is not offered
    // as its own target.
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
    // Back to the default direction, which the body compared at the end relies on: 401DUR kept and
    // 401DURSARL merged.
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
    // The toast puts "Fusion impossible : " before the server's message, while the sheet's error
    // box shows the message alone.
    EXPECT_EQ(lastToast(), QStringLiteral("Fusion impossible : Le compte 401DURSARL porte une facture en cours de paiement."));
    EXPECT_FALSE(testing::saveShot(ledger()->mergeDialog()->grab().toImage(), QStringLiteral("accounting-merge-sheet")).isEmpty());

    // Takes the scripted refusal away, then installs the accounting replies again so that the next
    // request is answered from the book.
    server->clearScripts();
    testing::installAccounting(*server);
    // Confirmed again without picking a target: the choice and its direction outlived the refusal.
    frame.click(sheet->confirmButton());
    ASSERT_TRUE(waitFor([&] { return !vm->isMergingAccounts() && ledger()->mergeDialog() == nullptr; }));
    EXPECT_EQ(writes().back().plainBody(), R"({"keep_account_number":"401DUR","merge_account_number":"401DURSARL"})");
    EXPECT_EQ(rows()->accountRow("401DURSARL"), -1);
}

// The sheet stays as tall as its dialog whenever it is drawn again, also with
// nothing changed (any news of the view model redraws the tab): « Fusionner »
// and « Changer de cible », or « Annuler », stand whole inside it.
TEST_F(AccountingViewTest, TheMergeSheetFitsItsDialogWhenDrawnAgain)
{
    frame.resize(QSize(1280, 720));
    showLedger();
    clickPart(openAccount(4, "401DURSARL"), LedgerListView::Part::merge);
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeSheet() != nullptr; }));
    MergeAccountSheet* sheet = ledger()->mergeSheet();
    QDialog* dialog = ledger()->mergeDialog();
    // The first pass checks the sheet as the last action left it, the second after a redraw with
    // nothing changed. The redraw ending the second pass leaves a freshly drawn sheet for the next
    // action.
    const auto fits = [&](std::initializer_list<const QWidget*> parts) {
        for (int redraw = 0; redraw < 2; ++redraw) {
            // Sheet and dialog must agree in size and origin. The parts are nested deeper, so
            // their corners are mapped into the dialog before being compared with its rectangle.
            EXPECT_EQ(sheet->geometry(), dialog->rect());
            for (const QWidget* part : parts)
                EXPECT_TRUE(dialog->rect().contains(QRect(part->mapTo(dialog, QPoint(0, 0)), part->size())))
                    << part->accessibleName().toStdString();
            ledger()->refresh();
            settleEvents();
        }
    };
    // Two different candidates, since their texts may take different room. "Changer de cible" at
    // the end of a pass leads back to the picking page, where the next pass starts.
    for (const std::size_t candidate : {0u, 3u}) {
        SCOPED_TRACE(candidate);
        fits({sheet->cancelButton()});
        frame.click(sheet->candidateButtons().at(candidate));
        ASSERT_TRUE(sheet->isConfirming());
        fits({sheet->confirmButton(), sheet->changeTargetButton()});
        frame.click(sheet->directionButton());
        // Checked again because the reversed direction gives its button a longer text, "Inverser
        // le sens (revenir au sens par défaut)", which could push the buttons below it out.
        fits({sheet->confirmButton(), sheet->changeTargetButton()});
        frame.click(sheet->changeTargetButton());
        ASSERT_FALSE(sheet->isConfirming());
    }
}

// The steps are handed to checkSheetKeys as functions: how to open the sheet, its dialog, the
// field it opens in, how to make it ready to confirm, the confirm button and the count of its
// requests.
TEST_F(AccountingViewTest, TheMergeSheetOpensInItsSearchWhereReturnSendsNothing)
{
    showLedger();
    ASSERT_TRUE(activateWindowOf(&frame.root()));
    // A function and not a pointer, because the sheet does not exist until the row's first step
    // has opened it.
    const auto sheet = [&] { return ledger()->mergeSheet(); };
    const SheetKeysRow rows[] {
        // Its target chosen by its button, with Space: Return still merges nothing.
        {"merge", [&] { clickPart(openAccount(4, "401DURSARL"), LedgerListView::Part::merge); },
         [&] { return static_cast<QWidget*>(ledger()->mergeDialog()); }, [&] { return sheet()->searchField(); },
         [&] {
             QTest::keyClicks(sheet()->searchField(), QStringLiteral("durand"));
             // An assertion that fails inside this function leaves the function alone, not the
             // test around it.
             ASSERT_TRUE(waitFor([&] { return sheet()->candidateButtons().size() == 1; }));
             sheet()->candidateButtons().front()->setFocus();
             QTest::keyClick(sheet()->candidateButtons().front(), Qt::Key_Space);
             ASSERT_TRUE(waitFor([&] { return sheet()->isConfirming(); }));
         },
         [&] { return static_cast<QAbstractButton*>(sheet()->confirmButton()); },
         [&] { return server->count("POST", "/api/v1/accounting/accounts/merge"); }},
    };
    for (const SheetKeysRow& row : rows)
        checkSheetKeys(row, *rig.api, [&] { return writes().size(); });
    // The view model must have forgotten the account by the end, not just the dialog closed.
    EXPECT_FALSE(vm->mergeSheetAccount().has_value());
}

TEST_F(AccountingViewTest, EscapeDismissesTheMergeSheet)
{
    showLedger();
    // Opened through the view model without a click: the tab follows the model's state and shows
    // the dialog by itself.
    vm->openMergeSheet(*vm->allLedgerAccounts().front());
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeDialog() != nullptr; }));
    QTest::keyClick(ledger()->mergeDialog(), Qt::Key_Escape);
    ASSERT_TRUE(waitFor([&] { return ledger()->mergeDialog() == nullptr; }));
    // Escape has to clear the model's account along with the dialog, since the dialog is shown
    // from that state.
    EXPECT_FALSE(vm->mergeSheetAccount().has_value());
    EXPECT_TRUE(writes().empty());
}

TEST_F(AccountingViewTest, FilterReadsOnlyOnReturnOrFilter)
{
    showLedger();
    // The count before typing, as showing the tab has already read the ledger. The checks below
    // are relative to it: one more read for Return, two for the button.
    const auto reads = server->count("GET", "/api/v1/accounting/ledger");
    QLineEdit* field = ledger()->filterField();
    QTest::keyClicks(field, QStringLiteral("zz9"));
    EXPECT_FALSE(vm->isLoadingLedger()); // a read would be running at once
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/ledger"), reads);
    EXPECT_EQ(vm->ledgerAccountFilter(), QStringLiteral("zz9"));
    QTest::keyClick(field, Qt::Key_Return);
    ASSERT_TRUE(waitFor([&] { return server->count("GET", "/api/v1/accounting/ledger") == reads + 1 && !vm->isLoadingLedger(); }));
    // No account matches zz9, so the answer holds no lines and the empty state takes the list's
    // place.
    EXPECT_TRUE(ledger()->showsEmptyState());
    field->clear();
    // QLineEdit::clear() is not an edit by the user and emits no textEdited(). The filter is
    // emptied in the view model too, so the next read is unfiltered whichever signal the tab
    // listens to.
    vm->setLedgerAccountFilter(QString());
    frame.click(ledger()->filterButton());
    ASSERT_TRUE(waitFor([&] { return server->count("GET", "/api/v1/accounting/ledger") == reads + 2 && !vm->isLoadingLedger(); }));
    EXPECT_FALSE(ledger()->showsEmptyState());
    int classes = 0;
    for (int r = 0; r < rows()->rowCount(); ++r)
        classes += row(r).kind == LedgerRowsModel::Kind::classHeader;
    // The six classes of the full book are back: 1, 2, 4, 5, 6 and 7.
    EXPECT_EQ(classes, 6);
}

TEST_F(AccountingViewTest, AutomaticLetteringButtonSpinsAndReports)
{
    showLedger();
    // The delay of 300 ms keeps the request running while the busy state is checked; both counts
    // in the reply return in the toast.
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
    // Scripted before the tab is shown, because its first showing reads the ledger. One line is
    // sent out of a total of 4200, and the notice names both figures.
    server->reply("GET", "/api/v1/accounting/ledger",
                  FakeReply::json(200, R"({"total": 4200, "lines": [
        {"line_id": 1, "entry_id": 1, "entry_no": 1, "account_number": "512000", "debit": 10, "credit": 0, "running_balance": 10}]})"));
    showLedger();
    ASSERT_TRUE(ledger()->truncationNotice()->isVisibleTo(ledger()));
    EXPECT_EQ(ledger()->truncationNotice()->text(),
              QStringLiteral("Affichage limité aux 1 premières lignes sur 4200 — filtrez par compte pour des soldes complets."));
}


// Most rows are lines inside cards that go on above and below them; there a
// card is filled as a plain rectangle. It must look exactly like the rounded
// shape drawn with its corners out of the row.
TEST(LedgerRowPaint, ACardGoingOnAboveAndBelowLooksLikeItsRoundedShape)
{
    using Span = LedgerRowsModel::Span;
    // An empty family, there so that the row's family pointer is not null in the family case.
    const LedgerFamilyGroup family;
    const QRect item(0, 0, 640, LedgerRowsModel::kLineHeight + LedgerRowsModel::kLineSpacing);
    // The rectangle the delegate gives a card that goes on, as offsets: drawn through the rounded shape.
    const Span beyond {true, -40, std::int16_t(item.height() + 40)};
    // At 1.5 logical edges can fall between device pixels, where antialiasing would reveal a
    // difference that whole scales hide.
    for (const qreal scale : {1.0, 2.0, 1.5}) {
        for (const bool inFamily : {false, true}) {
            SCOPED_TRACE(QStringLiteral("scale %1, %2").arg(scale).arg(inFamily ? "family" : "no family").toStdString());
            LedgerRowsModel::Row through;
            through.height = item.height();
            // kOutside says that the card's edge lies in another row. With both edges outside, the
            // card passes straight through this one, as for a line in the middle of an account.
            through.classCard = {true, LedgerRowsModel::kOutside, LedgerRowsModel::kOutside};
            through.familyFrame = {inFamily, LedgerRowsModel::kOutside, LedgerRowsModel::kOutside};
            through.accountCard = through.classCard;
            through.family = inFamily ? &family : nullptr;
            // A copy that differs in the three spans alone, so a difference between the pictures
            // can come from nothing else. Its edges lie 40 above the row and 40 below it, which
            // puts the rounded corners out of sight.
            LedgerRowsModel::Row rounded = through;
            rounded.classCard = beyond;
            rounded.familyFrame = {inFamily, beyond.top, beyond.bottom};
            rounded.accountCard = beyond;
            const auto render = [&](const LedgerRowsModel::Row& row) {
                // The image is scale times larger in device pixels, and the device pixel ratio set
                // next lets the painter keep using logical coordinates: the same item rectangle
                // serves the three scales.
                QImage image(item.size() * scale, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(scale);
                image.fill(QColor(236, 240, 245));
                QPainter painter(&image);
                // Without the clip the rounded shape would not be cut at the row's edges, as the
                // list's neighbouring rows require.
                painter.setClipRect(item);
                painter.setRenderHint(QPainter::Antialiasing);
                LedgerRowDelegate::paintCards(painter, item, row);
                // The painter must have let go of the image before it is returned.
                painter.end();
                return image;
            };
            const QImage fast = render(through);
            // QImage compares contents pixel by pixel, so the two ways of drawing must agree
            // exactly and not just look alike.
            EXPECT_EQ(fast, render(rounded));
            // The class card's edge is drawn, not only the fills.
            EXPECT_NE(fast.pixel(0, 10), fast.pixel(int(2 * scale), 10));
        }
    }
}

} // namespace
} // namespace vermix::testing
