// The ledger list at scale and its reads: one request per first showing of
// the tab, and a ledger of 100 000 lines with every account open shown by
// the same few widgets, in a list no taller than the screen.

#include "Views/Accounting/AccountingViewRig.hpp"

#include <QAccessible>
#include <QLineEdit>
#include <QGuiApplication>
#include <QScopeGuard>
#include <QScrollArea>
#include <QStyleHints>
#include <QScrollBar>
#include <QSignalSpy>

namespace vermix::testing {
namespace {

TEST_F(AccountingViewTest, FirstShowingOfTheLedgerReadsItOnce)
{
    showLedger();
    settleEvents();
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/ledger"), 1u);
    // Back to the journal and again to the ledger: the switch reads it once more, the showing does not.
    clickTab(AccountingTab::entries);
    waitFor([&] { return !vm->isBusy(); });
    showLedger();
    settleEvents();
    EXPECT_EQ(server->count("GET", "/api/v1/accounting/ledger"), 2u);
}

// A ledger of `count` lines over 200 customer and supplier accounts and a few others.
SharedLedgerLines bigLedger(int count)
{
    auto lines = std::make_shared<LedgerLines>();
    lines->reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        AccountingLedgerLineDto line;
        line.lineId = i + 1;
        line.entryId = i / 2 + 1;
        line.entryNo = i / 2 + 1;
        const int account = i % 210;
        line.accountNumber = account < 200 ? (account % 2 ? "401" : "411") + std::to_string(10'000 + account)
                                           : std::to_string(600'000 + account * 100);
        line.accountLabel = "Compte " + std::to_string(account);
        line.entryDate = "2025-0" + std::to_string(1 + i % 9) + "-1" + std::to_string(i % 10);
        line.description = "Pièce " + std::to_string(line.entryNo);
        (i % 2 ? line.debit : line.credit) = double(100 + i % 5000) / 4.0;
        if (i % 7 == 0)
            line.letterCode = "AA";
        lines->push_back(std::move(line));
    }
    return lines;
}

TEST_F(AccountingViewTest, AHundredThousandOpenLinesCostNoWidgetPerRow)
{
    showLedger();
    const auto widgetsBefore = list()->findChildren<QWidget*>().size();

    const SharedLedgerLines lines = bigLedger(100'000);
    vm->applyLedger(lines, groupLedger(lines), std::nullopt);
    openEveryClassAndAccount();

    // Every line is a row, with a header per class, family and account and column titles per account.
    std::size_t families = 0;
    for (const LedgerClassGroup& group : vm->ledgerClassGroups())
        for (const LedgerFamilyGroup& family : group.families)
            families += family.label.has_value();
    const std::size_t accounts = vm->allLedgerAccounts().size();
    EXPECT_EQ(accounts, 210u);
    EXPECT_EQ(std::size_t(rows()->rowCount()), vm->ledgerClassGroups().size() + families + 2 * accounts + 100'000);

    // The last line reads as the grouping made it, far below the first screen.
    const int last = rows()->rowCount() - 1;
    ASSERT_EQ(row(last).kind, LedgerRowsModel::Kind::line);
    const LedgerAccountGroup& account = *row(last).account;
    EXPECT_EQ(&row(last).displayLine(), &account.lines.back());
    EXPECT_TRUE(rows()->index(last).data(Qt::AccessibleTextRole).toString().contains(
        QStringLiteral("solde ") + LedgerRowsModel::lineCellTexts(account.lines.back())[4]));
    EXPECT_GT(rows()->contentHeight(), 100'000 * LedgerRowsModel::kLineHeight);

    // Shown, scrolled to the end and back: no widget was made for a row, and
    // neither the list nor the glass panel around it grew with the rows.
    list()->scrollToBottom();
    settleEvents();
    EXPECT_TRUE(list()->viewport()->rect().intersects(list()->visualRect(rows()->index(last))));
    list()->scrollToTop();
    settleEvents();
    EXPECT_EQ(list()->findChildren<QWidget*>().size(), widgetsBefore);
    EXPECT_LE(list()->height(), frame.scrollArea()->viewport()->height());
    for (GlassPanel* panel : ledger()->findChildren<GlassPanel*>())
        EXPECT_LE(panel->height(), frame.root().height());

    // Keys move over the big list as over a small one.
    list()->setFocus(Qt::TabFocusReason);
    list()->setCurrentIndex(rows()->index(0));
    frame.key(list(), Qt::Key_End);
    EXPECT_EQ(list()->currentIndex().row(), last);
    frame.key(list(), Qt::Key_Home);
    EXPECT_EQ(list()->currentIndex().row(), 0);
    // A page down lands on the row a list's height below, shown; a page up comes back.
    frame.key(list(), Qt::Key_PageDown);
    const int paged = list()->currentIndex().row();
    const std::int64_t page = list()->viewport()->height();
    EXPECT_LE(rows()->rowTop(paged), page);
    EXPECT_GT(rows()->rowTop(paged) + row(paged).height, page);
    EXPECT_TRUE(list()->viewport()->rect().contains(list()->visualRect(list()->currentIndex())));
    frame.key(list(), Qt::Key_PageUp);
    EXPECT_EQ(list()->currentIndex().row(), 0);
}

// A reload frees the ledger it replaces, but only once the list has painted
// the new one and a moment has passed: until then the rows on screen may still
// point into the old records, and freeing a large ledger takes milliseconds
// that the first paint of the new one does not wait for.
TEST_F(AccountingViewTest, AReplacedLedgerIsFreedOnceTheNewOneIsPainted)
{
    showLedger();
    SharedLedgerLines first = bigLedger(3000);
    vm->applyLedger(first, groupLedger(first), std::nullopt);
    openEveryClassAndAccount();
    const std::weak_ptr<const LedgerLines> oldLines = first;
    const std::weak_ptr<const std::vector<LedgerClassGroup>> oldGroups = vm->sharedLedgerClassGroups();
    first.reset();

    const SharedLedgerLines second = bigLedger(2000);
    vm->applyLedger(second, groupLedger(second), std::nullopt);
    EXPECT_FALSE(oldGroups.expired());
    EXPECT_FALSE(oldLines.expired());

    list()->viewport()->repaint();
    EXPECT_TRUE(waitFor([&] { return oldGroups.expired() && oldLines.expired(); }));
    EXPECT_FALSE(rows()->holdsRetired());
    // The new ledger is whole and shown.
    ASSERT_EQ(vm->ledgerLines().size(), 2000u);
    const int last = rows()->rowCount() - 1;
    ASSERT_EQ(row(last).kind, LedgerRowsModel::Kind::line);
    const AccountingLedgerLineDto* record = row(last).displayLine().record;
    EXPECT_TRUE(record >= vm->ledgerLines().data() && record < vm->ledgerLines().data() + vm->ledgerLines().size());
}

// Counts the paints of one widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        return false;
    }
};

// The tab alone in a scrolling area taller than its toolbar and a full list
// need: reloads leave the list where it stands, filling the room below the
// toolbar, and repaint it once each (not the toolbar and panel around it).
TEST_F(AccountingViewTest, ReloadsRepaintTheListOnceWhereItStands)
{
    // Paints are counted: no timer may paint meanwhile. A focused line edit's
    // blinking cursor would repaint the toolbar at any moment.
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    QGuiApplication::styleHints()->setCursorFlashTime(0);
    const auto restoreFlash = qScopeGuard([flash] { QGuiApplication::styleHints()->setCursorFlashTime(flash); });
    QScrollArea area;
    area.setWidgetResizable(true);
    auto* tab = new LedgerTab(*vm);
    QObject::connect(vm.get(), &AccountingViewModel::changed, tab, &LedgerTab::refresh);
    area.setWidget(tab);
    area.resize(1200, 900);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    waitFor([&] { return !vm->isLoadingLedger(); });
    const SharedLedgerLines ledgers[2] = {bigLedger(3000), bigLedger(3001)};
    vm->applyLedger(ledgers[0], groupLedger(ledgers[0]), std::nullopt);
    openEveryClassAndAccount();
    LedgerListView* shown = tab->list();
    const QRect placed = shown->geometry();
    // The room below the toolbar, less the panel's padding.
    EXPECT_EQ(placed.height(), area.viewport()->height() - placed.top() - 2 * 24);

    PaintCounter listPaints;
    shown->viewport()->installEventFilter(&listPaints);
    PaintCounter toolbarPaints;
    tab->findChild<QLineEdit*>(QStringLiteral("ledgerFilter"))->installEventFilter(&toolbarPaints);
    for (int reload = 1; reload <= 4; ++reload) {
        SCOPED_TRACE(reload);
        listPaints.paints = 0;
        toolbarPaints.paints = 0;
        const SharedLedgerLines& next = ledgers[reload % 2];
        vm->applyLedger(next, groupLedger(next), std::nullopt);
        ASSERT_TRUE(waitFor([&] { return listPaints.paints > 0; }));
        settleEvents();
        EXPECT_EQ(shown->y(), placed.y());
        EXPECT_EQ(shown->height(), placed.height());
        EXPECT_EQ(listPaints.paints, 1);
        EXPECT_EQ(toolbarPaints.paints, 0);
    }
}

// A line of an account opened a moment ago scrolls into view at once, before
// the list has been laid out again (opening an account and then its line's
// move popover, say).
TEST_F(AccountingViewTest, ALineOfAnAccountJustOpenedScrollsIntoViewAtOnce)
{
    showLedger();
    const SharedLedgerLines lines = bigLedger(3000);
    vm->applyLedger(lines, groupLedger(lines), std::nullopt);
    settleEvents();
    const LedgerClassGroup& last = vm->ledgerClassGroups().back();
    const std::string number = last.accounts().back()->accountNumber;
    list()->activate(rows()->classRow(last.classCode), LedgerListView::Part::toggle);
    list()->activate(rows()->accountRow(number), LedgerListView::Part::toggle);
    const std::vector<int> shown = lineRows(number);
    ASSERT_FALSE(shown.empty());
    for (const int r : {shown.front(), shown.back()}) {
        const QRect rect = list()->partRect(r, LedgerListView::Part::row);
        EXPECT_TRUE(list()->viewport()->rect().contains(rect)) << r;
        EXPECT_EQ(list()->indexAt(rect.center()).row(), r);
    }
}

// Open lines are rows made on demand: read in any order they read alike, they
// walk each account's lines in order, and their heights add up to the list's.
// A reload that keeps the lines keeps their rows and the scroll position and
// shows the new amounts; a line gone takes exactly its row with it.
TEST_F(AccountingViewTest, OpenLinesReadAlikeInAnyOrderAndKeepTheirRowsThroughReloads)
{
    showLedger();
    const SharedLedgerLines lines = bigLedger(3000);
    vm->applyLedger(lines, groupLedger(lines), std::nullopt);
    openEveryClassAndAccount();

    const int count = rows()->rowCount();
    std::vector<LedgerRowsModel::Row> inOrder;
    std::int64_t height = 0;
    for (int r = 0; r < count; ++r) {
        inOrder.push_back(row(r));
        height += inOrder.back().height;
    }
    EXPECT_EQ(height, rows()->contentHeight());
    const auto same = [](const LedgerRowsModel::Row& a, const LedgerRowsModel::Row& b) {
        return a.kind == b.kind && a.line == b.line && a.alternate == b.alternate && a.height == b.height
            && a.contentTop == b.contentTop && a.account == b.account && a.accountCard.top == b.accountCard.top
            && a.accountCard.bottom == b.accountCard.bottom && a.classCard.bottom == b.classCard.bottom
            && a.familyFrame.bottom == b.familyFrame.bottom;
    };
    for (int r = count - 1; r >= 0; r -= 7)
        EXPECT_TRUE(same(row(r), inOrder[std::size_t(r)])) << "row " << r;
    for (const int r : {count / 2, 3, count - 1, 0, count / 3})
        EXPECT_TRUE(same(row(r), inOrder[std::size_t(r)])) << "row " << r;
    std::size_t linesSeen = 0;
    for (int r = 0; r < count; ++r) {
        const LedgerRowsModel::Row& at = inOrder[std::size_t(r)];
        if (at.kind != LedgerRowsModel::Kind::line)
            continue;
        ++linesSeen;
        const bool first = inOrder[std::size_t(r - 1)].kind == LedgerRowsModel::Kind::columnHeader;
        EXPECT_EQ(at.line, first ? 0 : inOrder[std::size_t(r - 1)].line + 1) << "row " << r;
        EXPECT_EQ(at.alternate, at.line % 2 == 1);
        EXPECT_EQ(at.contentTop, first ? 0 : LedgerRowsModel::kLineSpacing);
        const bool last = std::size_t(at.line) + 1 == at.account->lines.size();
        EXPECT_EQ(at.accountCard.bottom != LedgerRowsModel::kOutside, last) << "row " << r;
    }
    EXPECT_EQ(linesSeen, lines->size());

    // The same lines again, one amount changed: no row leaves or comes, the list stays where it was.
    list()->verticalScrollBar()->setValue(list()->verticalScrollBar()->maximum() / 2);
    settleEvents();
    const int scrolled = list()->verticalScrollBar()->value();
    const int top = list()->indexAt(QPoint(10, 10)).row();
    auto changed = std::make_shared<LedgerLines>(*lines);
    // Taken before the reload: the groups holding this line go with it.
    const LedgerDisplayLine& lastLine = row(count - 1).displayLine();
    const auto changedAt = std::size_t(&lastLine.line() - lines->data());
    const std::int64_t lastBalance = lastLine.balanceCents;
    (*changed)[changedAt].debit += 1000;
    QSignalSpy removed(rows(), &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(rows(), &QAbstractItemModel::rowsInserted);
    vm->applyLedger(changed, groupLedger(changed), std::nullopt);
    waitFor([] { return true; });
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(list()->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(list()->indexAt(QPoint(10, 10)).row(), top);
    EXPECT_EQ(&row(count - 1).displayLine().line(), &(*changed)[changedAt]);
    EXPECT_TRUE(rows()->index(count - 1).data(Qt::AccessibleTextRole).toString().endsWith(
        QStringLiteral(", solde ") + LedgerRowsModel::lineCellTexts(row(count - 1).displayLine())[4]));
    EXPECT_EQ(row(count - 1).displayLine().balanceCents, lastBalance + 100'000);

    // One line gone: its row alone leaves.
    const int goneRow = top + 5;
    ASSERT_EQ(row(goneRow).kind, LedgerRowsModel::Kind::line);
    const std::int64_t goneId = row(goneRow).displayLine().line().lineId;
    auto fewer = std::make_shared<LedgerLines>();
    for (const AccountingLedgerLineDto& line : *changed)
        if (line.lineId != goneId)
            fewer->push_back(line);
    vm->applyLedger(fewer, groupLedger(fewer), std::nullopt);
    waitFor([] { return true; });
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed[0][1].toInt(), goneRow);
    EXPECT_EQ(removed[0][2].toInt(), goneRow);
    EXPECT_EQ(inserted.count(), 0);
    EXPECT_EQ(rows()->rowCount(), count - 1);
    EXPECT_EQ(rows()->lineRow(goneId), -1);
}

} // namespace
} // namespace vermix::testing
