// The reporting tables with 100 000 lines: the bytes of the trial balance and
// of the general ledger decoded and shown on the reporting screen, up to the
// table's first paint. The anchor of each is a plain QTableView over a
// QAbstractTableModel fed by the same decoder, in a window of the same size;
// both run in each round, in turns going first.
// Goals: first paint within 200 ms, and within 1.1 times the plain table in
// the middle round of 30.

#include "FirstPaint.hpp"

#include "Models/NumberText.hpp"
#include "Models/ReportingModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "ViewModels/Reporting/ReportingViewModel.hpp"
#include "Views/Reporting/GeneralLedgerReportView.hpp"
#include "Views/Reporting/ReportTable.hpp"
#include "Views/Reporting/ReportingView.hpp"
#include "Views/Reporting/TrialBalanceReportView.hpp"

#include <QAbstractTableModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QTableView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <random>

namespace {

using namespace vermix;

constexpr int kLines = 100'000;
constexpr QSize kWindow {1200, 900};
constexpr double kPaintGoalMs = 200;
constexpr double kAnchorGoalRatio = 1.1;

// Draws one number from 0 to 99 to choose the kind of account. Below 50 it makes a numbered
// third-party account, 401 when odd and 411 when even; the rest index the fixed list, so 57 gives
// 57 % 9 = 3, "445660".
std::string accountOf(std::mt19937_64& rng)
{
    static const char* const fixed[] = {"101300", "164000", "218300", "445660", "445710", "512000", "606100", "613200", "706000"};
    const auto pick = rng() % 100;
    if (pick < 50)
        return std::string(pick % 2 ? "401" : "411") + numtext::integer(std::int64_t(rng() % 50'000));
    return fixed[pick % std::size(fixed)];
}

// Two variants of each body, so that every round replaces every row.
std::string trialBalanceBody(int variant)
{
    // A fixed seed per variant, 7 or 8, gives the same sequence on every run, so results from
    // separate runs compare the same data.
    std::mt19937_64 rng {std::uint64_t(7 + variant)};
    TrialBalanceDto dto;
    dto.rows.emplace();
    dto.rows->reserve(kLines);
    double debit = 0, credit = 0;
    for (int i = 0; i < kLines; ++i) {
        TrialBalanceRowDto row;
        // The line index as suffix keeps account numbers distinct within a body, since accountOf
        // repeats itself over this many lines.
        row.accountNumber = accountOf(rng) + "-" + numtext::integer(i);
        row.label = "Compte " + numtext::integer(i) + (variant ? " bis" : "");
        // The cast to a signed type comes before the subtraction; in unsigned arithmetic a
        // negative balance would wrap round. A draw of 250,000 becomes -750,000 cents, that is
        // -7500.00.
        row.openingBalance = double(std::int64_t(rng() % 2'000'000) - 1'000'000) / 100;
        row.debit = double(rng() % 5'000'000) / 100;
        row.credit = double(rng() % 5'000'000) / 100;
        row.closingBalance = row.openingBalance + row.debit - row.credit;
        debit += row.debit;
        credit += row.credit;
        dto.rows->push_back(std::move(row));
    }
    dto.totalDebit = debit;
    dto.totalCredit = credit;
    return wire::writeRecord(dto);
}

std::string ledgerBody(int variant)
{
    std::mt19937_64 rng {std::uint64_t(11 + variant)};
    GeneralLedgerDto dto;
    // Total and page size both equal the line count, so page 1 describes the whole ledger.
    dto.total = kLines;
    dto.page = 1;
    dto.perPage = kLines;
    dto.rows.emplace();
    dto.rows->reserve(kLines);
    double balance = 0;
    for (int i = 0; i < kLines; ++i) {
        GeneralLedgerRowDto row;
        row.accountNumber = accountOf(rng);
        row.entryNo = i / 3 + 1 + variant;
        // Months run from 01 to 09 and days from 10 to 18, so each text is a valid date of fixed
        // width; draws of 4 and 8 give 2025-05-18.
        row.entryDate = "2025-0" + std::to_string(1 + rng() % 9) + "-1" + std::to_string(rng() % 9);
        row.description = "Pièce " + numtext::integer(row.entryNo);
        if (rng() % 2)
            row.thirdPartyName = "Tiers " + numtext::integer(std::int64_t(rng() % 5000));
        (rng() % 2 ? row.debit : row.credit) = double(rng() % 500'000) / 100;
        // The balance runs over all lines in row order, whatever their account; it does not
        // restart when the account changes.
        balance += row.debit - row.credit;
        row.runningBalance = balance;
        dto.rows->push_back(std::move(row));
    }
    return wire::writeRecord(dto);
}

// The anchors: the decoded rows in plain columns.
template <class Row>
class PlainModel : public QAbstractTableModel {
public:
    using Cell = QVariant (*)(const Row&, int);
    PlainModel(int columns, Cell cell) : m_columns(columns), m_cell(cell) {}
    void setRows(std::vector<Row> rows)
    {
        // The reset makes the attached view drop what it knew of the old rows and repaint, which
        // is the paint showPlain waits for. The swap has to stay between the two calls.
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
    }
    // A valid parent has no children, as Qt expects of a flat table.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_columns; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Fonts, colours and alignment stay at the view's defaults, which keeps the anchor's cost
        // per cell to the text alone.
        if (role != Qt::DisplayRole)
            return {};
        return m_cell(m_rows[std::size_t(index.row())], index.column());
    }

private:
    int m_columns;
    Cell m_cell;
    std::vector<Row> m_rows;
};

QVariant trialCell(const TrialBalanceRowDto& row, int column)
{
    switch (column) {
    case 0: return qstr(row.accountNumber);
    case 1: return row.openingBalance;
    case 2: return row.debit;
    case 3: return row.credit;
    // Column 4, the last of the five the model is built with in Screens.
    default: return row.closingBalance;
    }
}

QVariant ledgerCell(const GeneralLedgerRowDto& row, int column)
{
    switch (column) {
    case 0: return qstr(row.entryDate.value_or(""));
    case 1: return qstr(row.accountNumber);
    // Shows the third party, else the description, else an empty text; about half the generated
    // lines have no third party.
    case 2: return qstr(row.thirdPartyName.value_or(row.description.value_or("")));
    case 3: return row.debit;
    case 4: return row.credit;
    default: return row.runningBalance;
    }
}

// Both windows with all they depend on, built once and shared by the two benchmarks. Member order
// matters: destruction runs backwards, so the table goes before its models, and the scroll area
// with its screen before the view model, which goes before the toast and API services it was
// given.
struct Screens {
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<ReportingViewModel> vm;
    std::unique_ptr<QScrollArea> window;
    // Not owned here: the scroll area takes ownership in setWidget and deletes it.
    ReportingView* screen = nullptr;
    FirstPaint watcher;

    PlainModel<TrialBalanceRowDto> trialModel {5, &trialCell};
    PlainModel<GeneralLedgerRowDto> ledgerModel {6, &ledgerCell};
    std::unique_ptr<QTableView> table;
    FirstPaint tableWatcher;

    Screens()
    {
        AppConfig config;
        config.api.baseUrl = "http://127.0.0.1:9";
        api = std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string("bench-salt-13")));
        vm = std::make_unique<ReportingViewModel>(*api, toast);
        window = std::make_unique<QScrollArea>();
        window->setWidgetResizable(true);
        screen = new ReportingView(*vm);
        window->setWidget(screen);
        window->resize(kWindow);
        window->show();
        // The process must outlive many paints here, so the watcher only records them in its
        // painted flag.
        watcher.exitOnPaint = false;
        qApp->installEventFilter(&watcher);

        table = std::make_unique<QTableView>();
        table->resize(kWindow);
        table->show();
        tableWatcher.exitOnPaint = false;
        // An item view paints its cells on the viewport, so that is the widget to watch.
        tableWatcher.target = table->viewport();
        qApp->installEventFilter(&tableWatcher);
        // Lets both windows handle their show events before anything is loaded into them.
        QCoreApplication::processEvents();
    }

    // Shows a kind on the screen; its table's viewport is the one watched.
    void showKind(ReportKind kind)
    {
        vm->setSelectedReport(kind); // no year selected: nothing is asked of the server
        QCoreApplication::processEvents();
        screen->refresh();
        auto* view = screen->reportView(kind);
        watcher.target = kind == ReportKind::trialBalance
            ? static_cast<TrialBalanceReportView*>(view)->table()->viewport()
            : static_cast<GeneralLedgerReportView*>(view)->table()->viewport();
        table->setModel(kind == ReportKind::trialBalance ? static_cast<QAbstractItemModel*>(&trialModel)
                                                         : static_cast<QAbstractItemModel*>(&ledgerModel));
    }

    // Decodes the bytes, hands the result to the view model and pumps events until the report
    // table's viewport paints. The caller's clock therefore covers decoding, model update, layout
    // and paint.
    void showOurs(ReportKind kind, const std::string& bytes)
    {
        // Cleared before the data is stored, so that an earlier paint cannot end the wait and one
        // caused by the store is not lost.
        watcher.painted = false;
        if (kind == ReportKind::trialBalance)
            vm->storeTrialBalance(wire::readOptional<TrialBalanceDto>(bytes));
        else
            vm->storeGeneralLedger(wire::readOptional<GeneralLedgerDto>(bytes));
        // Each call handles pending events for up to 5 ms and returns at once when there are none,
        // so the flag is checked again without sleeping.
        while (!watcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }

    void showPlain(ReportKind kind, const std::string& bytes)
    {
        tableWatcher.painted = false;
        // A body without rows yields an empty table.
        if (kind == ReportKind::trialBalance)
            trialModel.setRows(wire::readRecord<TrialBalanceDto>(bytes).rows.value_or(std::vector<TrialBalanceRowDto> {}));
        else
            ledgerModel.setRows(wire::readRecord<GeneralLedgerDto>(bytes).rows.value_or(std::vector<GeneralLedgerRowDto> {}));
        while (!tableWatcher.painted)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

// The holder is separate from screens() so that main can destroy the widgets itself without
// creating them first.
std::unique_ptr<Screens>& screensHolder()
{
    static std::unique_ptr<Screens> s;
    return s;
}

// Built on first use, which must come after the QApplication exists, since it creates widgets.
Screens& screens()
{
    if (!screensHolder())
        screensHolder() = std::make_unique<Screens>();
    return *screensHolder();
}

// Sums in milliseconds over the timed rounds, plus one ours/plain ratio per round for the median.
struct Totals {
    double ours = 0;
    double plain = 0;
    double runs = 0;
    std::vector<double> ratios;
};
Totals g_totals[2];

// Called outside the clock after each showing, so that events left over from one table are not
// charged to the next.
void settle() { QCoreApplication::processEvents(); }

void run(benchmark::State& state, ReportKind kind, const std::string (&bodies)[2], Totals& totals)
{
    Screens& s = screens();
    s.showKind(kind);
    // One untimed round of both: the first read after the setup finds the process cold.
    s.showOurs(kind, bodies[1]);
    settle();
    s.showPlain(kind, bodies[1]);
    settle();
    int variant = 0;
    bool oursFirst = true;
    for (auto _ : state) {
        const std::string& bytes = bodies[variant];
        // Flips 0 and 1 for the next round; both tables of this round still read the body already
        // chosen.
        variant ^= 1;
        const auto timed = [](auto&& show) {
            QElapsedTimer clock;
            clock.start();
            show();
            return double(clock.nsecsElapsed()) / 1e6;
        };
        double ours = 0, plain = 0;
        const auto runOurs = [&] {
            ours = timed([&] { s.showOurs(kind, bytes); });
            settle();
        };
        const auto runPlain = [&] {
            plain = timed([&] { s.showPlain(kind, bytes); });
            settle();
        };
        if (oursFirst) {
            runOurs();
            runPlain();
        } else {
            runPlain();
            runOurs();
        }
        // Alternating the order spreads any advantage of going second evenly over both tables.
        oursFirst = !oursFirst;
        // Google Benchmark expects seconds: 180 ms is passed as 0.18. Only our screen counts as
        // the benchmark's time; the plain table appears as a counter.
        state.SetIterationTime(ours / 1000.0);
        totals.ours += ours;
        totals.plain += plain;
        totals.runs += 1;
        // Dividing within a round compares two measurements taken moments apart, so a slow spell
        // of the machine weighs on both.
        totals.ratios.push_back(ours / plain);
    }
    state.counters["table_ms"] = totals.runs > 0 ? totals.plain / totals.runs : 0;
}

// Returns a reference to the array, built on the first call. main makes that call for its heading,
// so generation is over before the benchmarks start.
const std::string (&trialBodies())[2]
{
    static const std::string bodies[2] = {trialBalanceBody(0), trialBalanceBody(1)};
    return bodies;
}

const std::string (&ledgerBodies())[2]
{
    static const std::string bodies[2] = {ledgerBody(0), ledgerBody(1)};
    return bodies;
}

void BM_TrialBalanceBytesToFirstPaint(benchmark::State& state)
{
    run(state, ReportKind::trialBalance, trialBodies(), g_totals[0]);
}
void BM_GeneralLedgerBytesToFirstPaint(benchmark::State& state)
{
    run(state, ReportKind::generalLedger, ledgerBodies(), g_totals[1]);
}

BENCHMARK(BM_TrialBalanceBytesToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_GeneralLedgerBytesToFirstPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// The time goal is judged on the mean, the comparison with the plain table on the median ratio,
// which a few disturbed rounds hardly move. Sorts the ratios in place, so their round order is
// lost.
void report(const char* name, Totals& totals)
{
    const double ours = totals.runs > 0 ? totals.ours / totals.runs : 0;
    const double plain = totals.runs > 0 ? totals.plain / totals.runs : 0;
    std::sort(totals.ratios.begin(), totals.ratios.end());
    // With 30 rounds this is index 15, the upper of the two middle values.
    const double ratio = totals.ratios.empty() ? 0 : totals.ratios[totals.ratios.size() / 2];
    std::printf("%s: ours %.1f ms, plain QTableView %.1f ms; per round, ours / table: lowest %.3f, middle %.3f, highest %.3f\n",
                name, ours, plain, totals.ratios.empty() ? 0 : totals.ratios.front(), ratio,
                totals.ratios.empty() ? 0 : totals.ratios.back());
    std::printf("goal %s first paint: %.1f ms (goal %.0f ms) %s\n", name, ours, kPaintGoalMs,
                ours <= kPaintGoalMs ? "met" : "missed");
    std::printf("goal %s first paint vs plain QTableView: %.2f x, middle round (goal %.1f x) %s\n", name, ratio,
                kAnchorGoalRatio, ratio <= kAnchorGoalRatio ? "met" : "missed");
}

} // namespace

int main(int argc, char** argv)
{
    // The platform is chosen when QApplication is constructed, so the variable must be set before
    // it; a value set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    std::printf("reporting tables: %d lines each, %.1f MB (trial balance) and %.1f MB (general ledger) of JSON, window %dx%d\n",
                kLines, trialBodies()[0].size() / 1e6, ledgerBodies()[0].size() / 1e6, kWindow.width(), kWindow.height());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("\n");
    report("trial balance", g_totals[0]);
    report("general ledger", g_totals[1]);
    std::fflush(stdout);
    // Widgets must be destroyed while the QApplication still exists. Left to the static holder,
    // they would go only after main has returned and app is gone.
    screensHolder().reset();
    return 0;
}
