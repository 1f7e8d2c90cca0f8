// The general ledger's tab with 100 000 lines and every class and account
// open: the bytes of GET /api/v1/accounting/ledger decoded, grouped by the
// view model and shown, up to the first paint of the list. The anchor is a
// plain QTableView over a QAbstractTableModel fed by the same decoder, in a
// window of the same size; both run in each iteration, in turns going first.
// Then the memory: what the process holds with the whole ledger open and
// painted, above the same screen showing an empty ledger.
// Goals: first paint within 200 ms and no slower than the plain table in the
// middle round of 40; under 100 MB for the open ledger.

#include "FirstPaint.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/Accounting/LedgerListView.hpp"
#include "Views/Accounting/LedgerTab.hpp"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTableView>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <random>

namespace {

using namespace vermix;

constexpr int kLines = 100'000;
constexpr QSize kWindow {1200, 900};
constexpr double kPaintGoalMs = 200;
constexpr double kAnchorGoalRatio = 1.0;
constexpr double kMemoryGoalMb = 100;

const char* const kFixedAccounts[][2] = {
    {"101300", "Capital souscrit, appelé, versé"}, {"164000", "Emprunts auprès des établissements de crédit"},
    {"218300", "Matériel de bureau et informatique"}, {"421000", "Personnel - Rémunérations dues"},
    {"445660", "TVA déductible sur autres biens et services"}, {"445710", "TVA collectée"},
    {"455000", "Associés - Comptes courants"}, {"512000", "Banque du Rhône"}, {"606100", "Fournitures non stockables"},
    {"613200", "Locations immobilières"}, {"626000", "Frais postaux et de télécommunications"},
    {"641000", "Rémunérations du personnel"}, {"706000", "Prestations de services"},
};

// A ledger of kLines lines: fixed accounts plus one customer or supplier per
// 400 lines, accounts and dates in no particular order (the grouping sorts
// them all). Two variants with other line ids, so that each run replaces
// every row.
std::string ledgerBody(int variant)
{
    std::mt19937_64 rng {std::uint64_t(2025 + variant)};
    std::uniform_int_distribution<int> month(1, 12), day(1, 28), cents(1, 500'000), pick(0, 99);
    const int parties = kLines / 400;
    AccountingLedgerDto dto;
    dto.total = kLines;
    dto.page = 1;
    dto.perPage = kLines;
    dto.lines.emplace();
    dto.lines->reserve(kLines);
    for (int i = 0; i < kLines; ++i) {
        AccountingLedgerLineDto line;
        line.lineId = std::int64_t(variant) * kLines + i + 1;
        line.entryId = i / 3 + 1;
        line.entryNo = i / 3 + 1;
        char date[11];
        std::snprintf(date, sizeof date, "2025-%02d-%02d", month(rng), day(rng));
        line.entryDate = date;
        line.journalCode = "OD";
        const int p = pick(rng);
        if (p < 45) {
            const int party = int(rng() % std::uint64_t(parties));
            char number[32];
            std::snprintf(number, sizeof number, "%s%05d", party % 2 ? "401" : "411", party);
            line.accountNumber = number;
            line.accountLabel = std::string(party % 2 ? "Fournisseur " : "Client ") + std::to_string(party);
            line.thirdPartyName = line.accountLabel;
            if (p < 30)
                line.letterCode = "AA";
        } else {
            const auto& account = kFixedAccounts[std::size_t(p) % std::size(kFixedAccounts)];
            line.accountNumber = account[0];
            line.accountLabel = account[1];
        }
        line.description = "Pièce " + std::to_string(line.entryNo);
        (p % 2 ? line.debit : line.credit) = double(cents(rng)) / 100.0;
        dto.lines->push_back(std::move(line));
    }
    return wire::writeRecord(dto);
}

const std::string& body(int variant)
{
    static const std::string bodies[2] = {ledgerBody(0), ledgerBody(1)};
    return bodies[variant];
}

// The anchor: the decoded lines in five plain columns.
class PlainLedgerModel : public QAbstractTableModel {
public:
    void setLines(std::vector<AccountingLedgerLineDto> lines)
    {
        beginResetModel();
        m_lines = std::move(lines);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_lines.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 5; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        const AccountingLedgerLineDto& line = m_lines[std::size_t(index.row())];
        switch (index.column()) {
        case 0: return qstr(line.accountNumber.value_or(""));
        case 1: return qstr(line.entryDate.value_or(""));
        case 2: return qstr(line.labelDisplay());
        case 3: return line.debit;
        default: return line.credit;
        }
    }

private:
    std::vector<AccountingLedgerLineDto> m_lines;
};

struct Screens {
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<AccountingViewModel> vm;
    std::unique_ptr<QScrollArea> window;
    LedgerTab* tab = nullptr;
    FirstPaint watcher;

    std::unique_ptr<QTableView> table;
    PlainLedgerModel plain;
    FirstPaint tableWatcher;

    Screens()
    {
        AppConfig config;
        config.api.baseUrl = "http://127.0.0.1:9";
        api = std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string("bench-salt-13")));
        vm = std::make_unique<AccountingViewModel>(*api, toast);
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        tab = new LedgerTab(*vm);
        QObject::connect(vm.get(), &AccountingViewModel::changed, tab, &LedgerTab::refresh);
        window->setWidget(tab);
        window->resize(kWindow);
        window->show();
        // The tab's first showing reads a ledger from a server that is not there.
        while (vm->isLoadingLedger())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        watcher.exitOnPaint = false;
        watcher.target = tab->list()->viewport();
        qApp->installEventFilter(&watcher);

        table = std::make_unique<QTableView>();
        table->setModel(&plain);
        table->resize(kWindow);
        table->show();
        tableWatcher.exitOnPaint = false;
        tableWatcher.target = table->viewport();
        qApp->installEventFilter(&tableWatcher);
        QCoreApplication::processEvents();
    }

    // Decodes, groups and shows one body, up to the list's first paint.
    void showLedger(const std::string& bytes)
    {
        watcher.painted = false;
        auto dto = wire::readRecord<AccountingLedgerDto>(bytes);
        auto lines = std::make_shared<const LedgerLines>(std::move(dto.lines).value_or(LedgerLines {}));
        auto groups = groupLedger(lines);
        vm->applyLedger(std::move(lines), std::move(groups), dto.total); // redraws the tab
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void showTable(const std::string& bytes)
    {
        tableWatcher.painted = false;
        auto dto = wire::readRecord<AccountingLedgerDto>(bytes);
        plain.setLines(std::move(dto.lines).value_or(LedgerLines {}));
        while (!tableWatcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    // Every class and account of the shown ledger open, as it stays for the next reads.
    void openEverything()
    {
        for (const LedgerClassGroup& group : vm->ledgerClassGroups())
            if (!vm->expandedClasses().count(group.classCode))
                vm->toggleClass(group.classCode);
        for (const LedgerAccountGroup* account : vm->allLedgerAccounts())
            if (!vm->expandedAccounts().count(account->accountNumber))
                vm->toggleAccount(account->accountNumber);
        watcher.painted = false;
        tab->list()->viewport()->update();
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

std::unique_ptr<Screens>& screensHolder()
{
    static std::unique_ptr<Screens> s;
    return s;
}

Screens& screens()
{
    if (!screensHolder())
        screensHolder() = std::make_unique<Screens>();
    return *screensHolder();
}

double residentMb()
{
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return double(resident) * double(::sysconf(_SC_PAGESIZE)) / 1e6;
}

// Between timed runs: work left for after the paint (a replaced ledger freed
// once the screen has settled, pending events) ends before the other side is timed.
void settle(Screens& s)
{
    while (s.tab->list()->rowsModel()->holdsRetired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
}

double g_ledgerMs = 0;
double g_tableMs = 0;
double g_runs = 0;
std::vector<double> g_roundRatios; // ledger / table, per round
double g_memoryMb = 0;

void BM_BytesToFirstPaint(benchmark::State& state)
{
    Screens& s = screens();
    // Both sides start from the same ledger shown (the memory measurement left
    // it in the list), so that every timed read replaces every row on both.
    s.showTable(body(0));
    settle(s);
    // One untimed round of both: whichever side reads first after the setup
    // finds the process cold (up to 4 times a later round), and with the turns
    // fixed that would always be the same side.
    s.showLedger(body(1));
    settle(s);
    s.showTable(body(1));
    settle(s);
    int variant = 0;
    bool ledgerFirst = true;
    for (auto _ : state) {
        const std::string& bytes = body(variant);
        variant ^= 1;
        // Each side goes first every other time: whichever runs second finds
        // the heap and the caches as the first one left them.
        double ledgerMs = 0;
        double tableMs = 0;
        const auto timed = [](auto&& show) {
            QElapsedTimer clock;
            clock.start();
            show();
            return double(clock.nsecsElapsed()) / 1e6;
        };
        const auto runLedger = [&] {
            ledgerMs = timed([&] { s.showLedger(bytes); });
            settle(s);
        };
        const auto runTable = [&] {
            tableMs = timed([&] { s.showTable(bytes); });
            settle(s);
        };
        if (ledgerFirst) {
            runLedger();
            runTable();
        } else {
            runTable();
            runLedger();
        }
        ledgerFirst = !ledgerFirst;
        state.SetIterationTime(ledgerMs / 1000.0);
        g_ledgerMs += ledgerMs;
        g_tableMs += tableMs;
        g_runs += 1;
        g_roundRatios.push_back(ledgerMs / tableMs);
    }
    state.counters["rows"] = double(s.tab->list()->rowsModel()->rowCount());
    state.counters["table_ms"] = g_runs > 0 ? g_tableMs / g_runs : 0;
}

BENCHMARK(BM_BytesToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// The open ledger's memory, measured first, on a fresh heap.
void measureMemory()
{
    Screens& s = screens();
    ::malloc_trim(0);
    const double empty = residentMb();
    s.showLedger(body(0));
    s.openEverything();
    s.tab->list()->scrollToBottom();
    s.tab->list()->viewport()->repaint();
    const double open = residentMb();
    g_memoryMb = open - empty;
    std::printf("memory: %.1f MB with an empty ledger, %.1f MB with %d lines open (%d rows)\n", empty, open, kLines,
                s.tab->list()->rowsModel()->rowCount());
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    body(0);
    body(1);
    std::printf("general ledger: %d lines, every account open, %.1f MB of JSON, window %dx%d\n", kLines, body(0).size() / 1e6,
                kWindow.width(), kWindow.height());
    measureMemory();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const double ledger = g_runs > 0 ? g_ledgerMs / g_runs : 0;
    const double table = g_runs > 0 ? g_tableMs / g_runs : 0;
    std::printf("\nplain QTableView anchor: %.1f ms\n", table);
    // The goal's figure is the middle round: each round runs both sides back
    // to back, and a burst of load on the machine during one side's run (a
    // round of 0.4 or of 3.4 on this kind of machine) moves the ratio of the
    // means by up to 0.06 from one run of the same build to the next, the
    // middle round by about 0.02. The means are printed with it.
    std::sort(g_roundRatios.begin(), g_roundRatios.end());
    const double ratio = g_roundRatios.empty() ? 0 : g_roundRatios[g_roundRatios.size() / 2];
    if (!g_roundRatios.empty())
        std::printf("per round, ours / table: lowest %.3f, middle %.3f, highest %.3f; ratio of the means %.3f\n",
                    g_roundRatios.front(), ratio, g_roundRatios.back(), table > 0 ? ledger / table : 0);
    std::printf("goal ledger first paint: %.1f ms (goal %.0f ms) %s\n", ledger, kPaintGoalMs, ledger <= kPaintGoalMs ? "met" : "missed");
    std::printf("goal ledger first paint vs plain QTableView: %.2f x, middle round (goal %.1f x) %s\n", ratio,
                kAnchorGoalRatio, ratio <= kAnchorGoalRatio ? "met" : "missed");
    std::printf("goal open ledger memory: %.1f MB (goal < %.0f MB) %s\n", g_memoryMb, kMemoryGoalMb,
                g_memoryMb < kMemoryGoalMb ? "met" : "missed");
    std::fflush(stdout);
    screensHolder().reset();
    return 0;
}
