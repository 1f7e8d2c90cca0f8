// The accounting view model's fiscal years and opening-balance import against
// the fake server: the creation form's request and state, the uploaded file,
// the panel, and the bad files and refusals that keep the earlier result.

#include "ViewModels/Accounting/AccountingRig.hpp"
#include "support/TestFiles.hpp"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace vermix::testing {
namespace {

// ---- Fiscal years -----------------------------------------------------------------------------------

TEST_F(AccountingViewModelTest, CreatingAFiscalYearSendsTrimmedNameAndDays)
{
    runTask(vm->load());
    struct Case {
        QString name;
        std::string body;
    };
    // The body is compared as exact text, so key order and spacing count as well as the values. In
    // the second case the name holds a space and a tab; trimming leaves nothing, and the request
    // then carries no "name" key at all rather than an empty one.
    const std::vector<Case> cases {
        {QStringLiteral("  Exercice 2026 "), R"({"name":"Exercice 2026","start_date":"2026-01-01","end_date":"2026-12-31"})"},
        {QStringLiteral(" \t "), R"({"start_date":"2027-01-01","end_date":"2027-12-31"})"},
    };
    // Raised at the end of each pass, so the first case creates 2026 and the second 2027, as the
    // expected bodies say. Two years with the same dates would overlap, which the fake server
    // refuses, as the next test shows.
    int year = 2026;
    for (const auto& c : cases) {
        vm->setAddFiscalYearOpen(true);
        vm->setNewFiscalYearName(c.name);
        vm->setNewFiscalYearStart(QDate(year, 1, 1));
        vm->setNewFiscalYearEnd(QDate(year, 12, 31));
        // Drops what load() and the previous pass sent, so the two requests counted below belong
        // to this creation alone: the POST, then the read of the list.
        server->clearRequests();
        runTask(vm->createFiscalYear());
        const auto requests = server->requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/api/v1/fiscal-years");
        EXPECT_EQ(requests[0].plainBody(), c.body);
        EXPECT_EQ(requests[1].target, "/api/v1/fiscal-years"); // the list, read again
        EXPECT_EQ(lastToast(), QStringLiteral("Exercice comptable créé."));
        EXPECT_FALSE(vm->isAddFiscalYearOpen());
        EXPECT_TRUE(vm->newFiscalYearName().isEmpty());
        EXPECT_EQ(vm->newFiscalYearStart(), QDate(year, 1, 1)); // the dates stay
        EXPECT_FALSE(vm->isSavingFiscalYear());
        ++year;
    }
    // Two years come from the loaded book and two were created here. The last one was sent without
    // a name, so "Exercice 2027" comes from the server's answer, and its place at the front shows
    // that the list starts with the newest year.
    ASSERT_EQ(vm->fiscalYears().size(), 4u);
    EXPECT_EQ(vm->fiscalYears().front().name, "Exercice 2027");
}

TEST_F(AccountingViewModelTest, RefusedFiscalYearKeepsTheFormOpen)
{
    runTask(vm->load());
    struct Case {
        QDate start;
        QDate end;
        QString toast;
    };
    // The first range ends before it starts. The second, June 2025 to May 2026, shares seven
    // months with the existing 2025 year. The third is valid in itself, so the failure comes from
    // the answer and not from the dates.
    const std::vector<Case> cases {
        {QDate(2026, 12, 31), QDate(2026, 1, 1),
         QStringLiteral("Erreur : La date de fin doit être postérieure à la date de début.")},
        {QDate(2025, 6, 1), QDate(2026, 5, 31), QStringLiteral("Erreur : Cet exercice chevauche l'exercice « Exercice 2025 ».")},
        // An answer without the year's id does not read as a fiscal year.
        {QDate(2027, 1, 1), QDate(2027, 12, 31), QStringLiteral("Erreur : Réponse du serveur illisible")},
    };
    for (const auto& c : cases) {
        // The canned answer is set just for the 2027 case, which runs last, so the two cases
        // before it get the fake server's own handling. Status 201 says created, yet the missing
        // id must still turn the answer into an error.
        if (c.start.year() == 2027)
            server->reply("POST", "/api/v1/fiscal-years", FakeReply::json(201, R"({"name": "Exercice 2027"})"));
        vm->setAddFiscalYearOpen(true);
        vm->setNewFiscalYearName(QStringLiteral("Exercice décalé"));
        vm->setNewFiscalYearStart(c.start);
        vm->setNewFiscalYearEnd(c.end);
        runTask(vm->createFiscalYear());
        // Compared by its beginning, so a message may carry further detail after the expected
        // text; the whole toast is printed when the check fails.
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        EXPECT_TRUE(vm->isAddFiscalYearOpen());
        EXPECT_EQ(vm->newFiscalYearName(), QStringLiteral("Exercice décalé"));
        // Still the two years of the first load: a refused or unreadable creation adds nothing to
        // the list, not even the year whose answer had status 201.
        EXPECT_EQ(vm->fiscalYears().size(), 2u);
        EXPECT_FALSE(vm->isSavingFiscalYear());
    }
}

// ---- Opening-balance import -------------------------------------------------------------------------

class AccountingImportTest : public AccountingViewModelTest {
protected:
    // Removed with its files when the fixture is destroyed. Each test has its own fixture object,
    // so file names such as b.csv can be used again in other tests.
    QTemporaryDir dir;

    QString write(const QString& name, const QByteArray& bytes) { return writeTestFile(dir, name, bytes); }
};

TEST_F(AccountingImportTest, CsvAndFecFilesAreUploadedAsOneFilePart)
{
    struct Case {
        QString name;
        QByteArray content;
        std::int64_t accounts;
    };
    // Both files balance. The CSV has 36700 debit against 20000 + 16700 credit; the FEC has 36700
    // + 300 debit against 20000 + 17000 credit. Each row names a different account, which gives
    // the expected counts of 3 and 4. The CSV also mixes plain amounts with decimal commas, and
    // both hold accented text.
    const std::vector<Case> cases {
        {QStringLiteral("balance-2024.csv"),
         "CompteNum;CompteLib;Debit;Credit\n101300;Capital souscrit, appelé, versé;0;20000\n"
         "512000;Banque du Rhône;36700,00;0\n455000;Associés - Comptes courants;0;16700\n",
         3},
        {QStringLiteral("FEC-2024.txt"),
         "JournalCode\tJournalLib\tEcritureNum\tEcritureDate\tCompteNum\tCompteLib\tCompAuxNum\tCompAuxLib\tPieceRef\t"
         "PieceDate\tEcritureLib\tDebit\tCredit\tEcritureLet\tDateLet\tValidDate\tMontantdevise\tIdevise\n"
         "AN\tA-nouveaux\t1\t20250101\t101300\tCapital\t\t\tAN1\t20250101\tCapital\t0,00\t20000,00\t\t\t20250101\t\t\n"
         "AN\tA-nouveaux\t1\t20250101\t512000\tBanque\t\t\tAN1\t20250101\tBanque\t36700,00\t0,00\t\t\t20250101\t\t\n"
         "AN\tA-nouveaux\t1\t20250101\t411DUP\tBoulangerie Dupont\t\t\tAN1\t20250101\tClient\t300,00\t0,00\t\t\t20250101\t\t\n"
         "AN\tA-nouveaux\t1\t20250101\t455000\tAssociés\t\t\tAN1\t20250101\tCCA\t0,00\t17000,00\t\t\t20250101\t\t\n",
         4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        server->clearRequests();
        const QString path = write(c.name, c.content);
        // The panel holds a reference to this pass's path, so it is set anew in each pass and must
        // not be used after the pass ends. It also checks the title it is opened with.
        vm->setOpenPanel(answeringPanel([&](const QString& title) -> std::optional<QString> {
            EXPECT_EQ(title, QStringLiteral("Sélectionner le fichier de balance (FEC/CSV)"));
            return path;
        }));
        // The task is kept in a variable to look at the busy flag before the event loop runs. A
        // QCoro task starts when it is called, so the flag is already up here; runTask then takes
        // the task over and drives it to its end.
        auto importing = vm->pickAndImportOpeningBalance();
        EXPECT_TRUE(vm->isImportingBalance());
        runTask(std::move(importing));
        EXPECT_FALSE(vm->isImportingBalance());

        const auto requests = server->requests();
        // One upload and three reads, checked below in that order. The size is asserted because
        // the indexes that follow would otherwise run past the end.
        ASSERT_EQ(requests.size(), 4u);
        const auto& upload = requests[0];
        EXPECT_EQ(upload.method, "POST");
        EXPECT_EQ(upload.target, "/api/v1/accounting/fec/import-opening");
        ASSERT_EQ(upload.parts.size(), 1u);
        EXPECT_EQ(upload.parts[0].name, "file");
        // The part carries the bare file name, not the path in the temporary folder, and the
        // content must arrive byte for byte: tabs, line ends and accented letters included.
        EXPECT_EQ(upload.parts[0].filename, c.name.toStdString());
        EXPECT_EQ(upload.parts[0].content, c.content.toStdString());
        // Then the whole screen is read again.
        EXPECT_EQ(requests[1].path, "/api/v1/accounting/entries");
        EXPECT_EQ(requests[2].path, "/api/v1/accounting/third-parties");
        EXPECT_EQ(requests[3].path, "/api/v1/fiscal-years");
        ASSERT_TRUE(vm->lastImportResult().has_value());
        EXPECT_EQ(vm->lastImportResult()->importedAccounts, c.accounts);
        // Entry number 178 is expected in both passes, although the second is another import into
        // the same book: the opening entry is not given a new number.
        EXPECT_EQ(lastToast(), QStringLiteral("Reprise de balance importée : %1 compte(s), écriture #178.").arg(c.accounts));
        EXPECT_EQ(lastToastType(), ToastType::success);
    }
}

TEST_F(AccountingImportTest, EmptyAnswerReadsAsZeros)
{
    // The canned answer decides the outcome here, so the header-only file just has to be readable.
    // Missing counts and numbers read as 0, while the missing difference stays empty, which keeps
    // "not given" apart from a difference of zero.
    server->reply("POST", "/api/v1/accounting/fec/import-opening", FakeReply::json(200, "{}"));
    runTask(vm->importOpeningBalance(write(QStringLiteral("b.csv"), "CompteNum;CompteLib;Debit;Credit\n")));
    EXPECT_EQ(lastToast(), QStringLiteral("Reprise de balance importée : 0 compte(s), écriture #0."));
    ASSERT_TRUE(vm->lastImportResult().has_value());
    EXPECT_FALSE(vm->lastImportResult()->difference.has_value());
}

TEST_F(AccountingImportTest, BadFilesAndRefusalsKeepTheEarlierResult)
{
    runTask(vm->importOpeningBalance(write(QStringLiteral("ok.csv"),
                                           "CompteNum;CompteLib;Debit;Credit\n512000;Banque;100;0\n101300;Capital;0;100\n")));
    ASSERT_TRUE(vm->lastImportResult().has_value());
    // A copy, so that the comparison after each failure is against the first import's values and
    // not against the view model's current result.
    const auto earlier = *vm->lastImportResult();

    struct Case {
        const char* name;
        // A function rather than a ready path, since it runs when its case is reached. The
        // damaged-answer case sets a canned reply in it; done while the table is built, that reply
        // would also replace the server's refusals in the cases before it.
        std::function<QString()> file;
        QString toast;
        bool sent;
    };
    const std::vector<Case> cases {
        {"an image", [&] { return write(QStringLiteral("photo.png"), QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16)); },
         QStringLiteral("Échec de l'import : Fichier non reconnu : importez un FEC ou un CSV avec les colonnes CompteNum, "
                        "CompteLib, Debit, Credit."),
         true},
        {"a text without the columns",
         [&] { return write(QStringLiteral("notes.txt"), "Liste de courses ; terreau ; bulbes\n"); },
         QStringLiteral("Échec de l'import : Fichier non reconnu : importez un FEC ou un CSV avec les colonnes CompteNum, "
                        "CompteLib, Debit, Credit."),
         true},
        {"an unreadable amount",
         [&] { return write(QStringLiteral("b.csv"), "CompteNum;CompteLib;Debit;Credit\n512000;Banque;douze;0\n"); },
         QStringLiteral("Échec de l'import : Montant illisible ligne 2."), true},
        {"a damaged answer",
         [&] {
             server->reply("POST", "/api/v1/accounting/fec/import-opening", FakeReply::json(200, "[]"));
             return write(QStringLiteral("ok2.csv"), "CompteNum;CompteLib;Debit;Credit\n512000;Banque;1;0\n");
         },
         QStringLiteral("Échec de l'import : Réponse du serveur illisible"), true},
        {"a missing file", [&] { return dir.filePath(QStringLiteral("absent.csv")); },
         QStringLiteral("Impossible de lire le fichier sélectionné."), false},
        {"a folder", [&] { return dir.path(); }, QStringLiteral("Impossible de lire le fichier sélectionné."), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server->clearRequests();
        runTask(vm->importOpeningBalance(c.file()));
        EXPECT_TRUE(lastToast().startsWith(c.toast)) << lastToast().toStdString();
        EXPECT_EQ(lastToastType(), ToastType::error);
        // A file that cannot be read locally stops the import before any request. A refusal or a
        // damaged answer comes after the upload, so one request is seen, against four for a
        // successful import.
        EXPECT_EQ(server->requests().size(), c.sent ? 1u : 0u); // no reload after a failure
        ASSERT_TRUE(vm->lastImportResult().has_value());
        EXPECT_EQ(vm->lastImportResult()->entryNo, earlier.entryNo);
        EXPECT_FALSE(vm->isImportingBalance());
    }
}

TEST_F(AccountingImportTest, OnlyRegularFilesWithinTheLimitAreReadAndOffTheInterfaceThread)
{
    // A FIFO would block the reading forever; a huge file would freeze the window.
    const QString fifo = dir.filePath(QStringLiteral("balance.fifo"));
    // The POSIX call needs the path as bytes in the file system's encoding, which encodeName
    // gives. Nobody opens the FIFO for writing, so a plain blocking open for reading would never
    // return.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString big = dir.filePath(QStringLiteral("grand-livre.csv"));
    {
        // The block closes the file before the import looks at it. One byte over the limit is the
        // smallest size that has to be refused.
        QFile file(big);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kMaxUploadFileBytes + 1)); // sparse: no disk used
    }
    const std::pair<QString, QString> cases[] = {
        {fifo, QStringLiteral("Impossible de lire le fichier sélectionné.")},
        {big, QStringLiteral("Fichier trop volumineux : « grand-livre.csv » dépasse 50 Mo.")},
    };
    for (const auto& [path, toast] : cases) {
        SCOPED_TRACE(path.toStdString());
        server->clearRequests();
        runTask(vm->importOpeningBalance(path));
        EXPECT_EQ(lastToast(), toast);
        EXPECT_TRUE(server->requests().empty());
        EXPECT_FALSE(vm->isImportingBalance());
    }

    // The interface keeps running while the file is read: the import is busy at once.
    auto importing = vm->importOpeningBalance(write(QStringLiteral("b.csv"), "CompteNum;CompteLib;Debit;Credit\n512000;Banque;1;0\n"));
    EXPECT_TRUE(vm->isImportingBalance());
    // The first import is still under way, so this call must return without sending anything. The
    // FIFO and the big file uploaded nothing either, so the single POST counted below is that of
    // b.csv.
    runTask(vm->importOpeningBalance(write(QStringLiteral("c.csv"), "x"))); // a second start is ignored
    runTask(std::move(importing));
    EXPECT_EQ(server->count("POST", "/api/v1/accounting/fec/import-opening"), 1u);
}

TEST_F(AccountingImportTest, TheJournalCountIsReadAgainAfterAnImport)
{
    runTask(vm->load());
    ASSERT_EQ(vm->entriesCountText(), QStringLiteral("100 écriture(s) sur 177"));
    // A server that adds the opening entry rather than replace one.
    server->reply("GET", "/api/v1/accounting/entries",
                  FakeReply::json(200, R"({"entries":[],"total":178,"page":1,"per_page":100})"));
    runTask(vm->importOpeningBalance(write(QStringLiteral("b.csv"), "CompteNum;CompteLib;Debit;Credit\n512000;Banque;100;0\n101300;Capital;0;100\n")));
    EXPECT_EQ(lastToastType(), ToastType::success);
    EXPECT_EQ(vm->entriesTotal(), 178);
    // 0 and not 100: the first page read again replaces the loaded entries instead of adding to
    // them. With 0 of 178 on hand, there is more to load.
    EXPECT_EQ(vm->entriesCountText(), QStringLiteral("0 écriture(s) sur 178"));
    EXPECT_TRUE(vm->hasMoreEntries());
}

// The opening entry moves every account it names: the trial balance or the
// ledger on screen shows it as soon as the import is done, as a fresh read does.
TEST_F(AccountingImportTest, TheTabOnScreenShowsTheImportedBalance)
{
    const QByteArray balance = "CompteNum;CompteLib;Debit;Credit\n512000;Banque;12345,67;0\n101300;Capital;0;12345,67\n";
    // Searches the current lines at each call and hands out a copy, so a line found before an
    // import stays usable after the view model has replaced its lines.
    const auto bankLine = [this]() -> std::optional<AccountingBalanceLineDto> {
        for (const auto& line : vm->balanceLines())
            if (line.accountNumber == std::optional<std::string>("512000"))
                return line;
        return std::nullopt;
    };
    // The description of an opening line holds the name of the imported file, so the name tells
    // which import a line on screen came from.
    const auto openingLines = [this] {
        std::size_t found = 0;
        for (const auto& line : vm->ledgerLines())
            found += line.description == std::optional<std::string>("Reprise de balance (reprise.csv)");
        return found;
    };

    {
        SCOPED_TRACE("the trial balance");
        vm->setSelectedTab(AccountingTab::balance);
        // Choosing the tab starts the loading by itself, with no task to run here. Waiting for the
        // bank line as well as for the idle flag keeps the wait from ending before any line has
        // come.
        ASSERT_TRUE(waitFor([&] { return !vm->isLoadingBalance() && bankLine(); }));
        const double before = bankLine()->debitTotal;
        runTask(vm->importOpeningBalance(write(QStringLiteral("reprise.csv"), balance)));
        ASSERT_EQ(lastToastType(), ToastType::success);
        ASSERT_TRUE(bankLine());
        // Taken before the explicit read that follows. The import must already have changed the
        // figure, and the fresh read must then give the very same one.
        const double shown = bankLine()->debitTotal;
        EXPECT_NE(shown, before);
        runTask(vm->loadBalance());
        EXPECT_EQ(shown, bankLine()->debitTotal);
    }
    {
        SCOPED_TRACE("the ledger");
        vm->setLedgerAccountFilter(QStringLiteral("512000"));
        vm->setSelectedTab(AccountingTab::ledger);
        ASSERT_TRUE(waitFor([&] { return !vm->isLoadingLedger() && !vm->ledgerLines().empty(); }));
        // This line was left by the import of reprise.csv in the block above, so the two blocks
        // must run in this order.
        ASSERT_EQ(openingLines(), 1u);
        runTask(vm->importOpeningBalance(write(QStringLiteral("ailleurs.csv"), balance)));
        ASSERT_EQ(lastToastType(), ToastType::success);
        EXPECT_EQ(openingLines(), 0u); // the new import replaced the one of reprise.csv
        runTask(vm->importOpeningBalance(write(QStringLiteral("reprise.csv"), balance)));
        // One line again, not two: importing the same file name once more replaces the opening
        // entry rather than adding to it.
        EXPECT_EQ(openingLines(), 1u);
    }
}

TEST_F(AccountingImportTest, CancelledPanelDoesNothing)
{
    vm->setOpenPanel(answeringPanel([](const QString&) { return std::optional<QString>(); }));
    runTask(vm->pickAndImportOpeningBalance());
    EXPECT_FALSE(vm->isImportingBalance());
    // No load() has run in this test, so an empty request log and an empty toast list show that
    // cancelling has no effect at all, not even a message.
    EXPECT_TRUE(server->requests().empty());
    EXPECT_TRUE(toast.toasts().empty());
}


} // namespace
} // namespace vermix::testing
