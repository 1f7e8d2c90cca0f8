// The dashboard against the fake server over loopback: fiscal-year choice,
// summary and monthly reads with their query, bar heights, and the offline
// fallback on the real cache files and offline log.

#include "ViewModels/Home/DashboardViewModel.hpp"

#include "Models/ApiException.hpp"
#include "Services/LocalCacheService.hpp"
#include "support/FakeServerDashboard.hpp"
#include "support/ModuleRig.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace vermix;
using vermix::testing::FakeReply;
using vermix::testing::FakeServer;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

// These paths carry no query: the fake server counts and lists requests by path alone, and the
// tests then compare the query through `target` or `query`.
const std::string kYears = "/api/v1/fiscal-years";
const std::string kSummary = "/api/v1/dashboard/summary";
const std::string kMonthly = "/api/v1/dashboard/monthly";

// The second card has no "delta", which the reader accepts. The tests that send this body look at
// timing and requests, so its figures are never compared.
const char* kTwoCards = R"({"kpis": [
  {"label": "Chiffre d'affaires", "value": "186 420,00 €", "delta": "+12,4 %"},
  {"label": "Trésorerie", "value": "48 215,30 €"}]})";

// The label "mars 2025" differs from the short month names planted in the cache, so a chart
// showing it must come from a fresh read.
const char* kOneMonth = R"({"months": [{"month": "mars 2025", "revenue": 1000, "expenses": 250, "planned_depreciation": 0}]})";

// Expected texts hold accents and typographic signs, so they are decoded explicitly as UTF-8
// before being compared with the view model's strings.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// A file that cannot be opened gives an empty list, the same result as an empty file. A test that
// must tell the two apart has to ask whether the file exists.
QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString content = QString::fromUtf8(file.readAll());
    QStringList lines = content.split(QLatin1Char('\n'));
    // A log that ends with a newline splits into one empty piece too many: "a\nb\n" gives "a", "b"
    // and "", and dropping the last leaves the two real lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Reduces the cards to their labels in display order, so that a test can compare which cards are
// shown without repeating their amounts.
std::vector<std::string> labels(const std::vector<KpiCard>& cards)
{
    std::vector<std::string> out;
    for (const KpiCard& card : cards)
        out.push_back(card.label);
    return out;
}

// Common ground of the tests that need a server: GoogleTest builds a new fixture for each test, so
// the server, cache folder and toasts never carry over from one test to the next. Declaration
// order matters, since the references below bind to members of `rig` and the cache path is taken
// from `temp`.
class DashboardTest : public ::testing::Test {
protected:
    // Declared before `cache` because the cache path is built from it. Members are destroyed in
    // reverse order, so the folder also outlives the cache service.
    QTemporaryDir temp;
    // The callback installs the dashboard's sample replies on the rig's fake server. A test
    // changes one route with `reply` or `replySequence` and keeps the other routes as installed.
    ModuleRig<DashboardViewModel> rig {[](FakeServer& server) { vermix::testing::installDashboard(server); }};
    // These are references to the rig's own pointers, not to the objects behind them. A test that
    // assigns a new `api` therefore replaces the one the rig holds, and nobody is left with the
    // old object.
    std::unique_ptr<FakeServer>& server = rig.server;
    std::unique_ptr<ApiService>& api = rig.api;
    LocalCacheService cache {temp.path() + QStringLiteral("/Vermix")};
    ToastService& toast = rig.toast;

    std::unique_ptr<ApiService> makeApi(std::chrono::milliseconds timeout) { return rig.makeApi(timeout); }

    // Binds the view model to the object `api` holds at this moment, so a test that wants another
    // service must replace it before calling this. View models made in the same test share the
    // cache and the toasts, which is how a second visit to the screen is played.
    std::unique_ptr<DashboardViewModel> makeViewModel(const QString& firstName = q("Camille"))
    {
        return std::make_unique<DashboardViewModel>(*api, cache, toast, firstName);
    }

    // Stops answering: later requests meet a closed port.
    void stopServer() { rig.stopServer(); }
};

// ---- Loads with the sample data ------------------------------------------------

TEST_F(DashboardTest, FirstLoadShowsTheOpenYearsFiguresAndKeepsThemInTheCache)
{
    auto vm = makeViewModel();
    EXPECT_EQ(vm->welcomeMessage(), q("Bonjour, Camille !"));
    runTask(vm->load());

    // The accounting sample lists 2025 (open) and 2024 (closed).
    ASSERT_EQ(vm->fiscalYears().size(), 3u);
    EXPECT_EQ(vm->fiscalYears()[0], (FiscalYearOption {0, "Tous les exercices"}));
    EXPECT_EQ(vm->fiscalYears()[1], (FiscalYearOption {3, "Exercice 2025"}));
    EXPECT_EQ(vm->fiscalYears()[2], (FiscalYearOption {2, "Exercice 2024"}));
    // Year 3 is the open one, and its choice during the load decides the query expected on both
    // reads below.
    EXPECT_EQ(vm->selectedFiscalYear(), (FiscalYearOption {3, "Exercice 2025"}));

    EXPECT_EQ(labels(vm->kpiCards()), (std::vector<std::string> {"Solde bancaire", "Chiffre d'affaires", "Dépenses",
                                                                  "Résultat", "IS prévisionnel", "Factures impayées"}));
    // The ledger's 2025: January to June (the sales invoices up to the company's day); June alone carries
    // the depreciation still to post of those six months, half of the year's 12 662,35 €, the odd cent
    // on the last months.
    EXPECT_EQ(vm->kpiCards()[1].value, "80\u202f910,00 €");
    EXPECT_EQ(vm->kpiCards()[4].delta, std::nullopt);
    ASSERT_EQ(vm->chartBars().size(), 6u);
    EXPECT_EQ(vm->chartBars().front().month, "janv.");
    EXPECT_EQ(vm->chartBars().front().plannedDepreciation, 0);
    EXPECT_EQ(vm->chartBars().back().plannedDepreciation, 6331.15);

    EXPECT_FALSE(vm->isBusy());
    EXPECT_FALSE(vm->isOffline());
    EXPECT_EQ(vm->errorMessage(), std::nullopt);
    EXPECT_TRUE(toast.toasts().empty());

    // One read each, the year chosen without a second load, the same query on both reads.
    EXPECT_EQ(server->count("GET", kYears), 1u);
    ASSERT_EQ(server->count("GET", kSummary), 1u);
    ASSERT_EQ(server->count("GET", kMonthly), 1u);
    // `target` is the path together with its query, so an extra or missing parameter would fail
    // here too.
    EXPECT_EQ(server->requests("GET", kSummary)[0].target, kSummary + "?fiscalYearId=3");
    EXPECT_EQ(server->requests("GET", kMonthly)[0].target, kMonthly + "?fiscalYearId=3");

    const auto cachedCards = cache.get<std::vector<KpiCard>>(DashboardViewModel::kpisCacheKey());
    ASSERT_TRUE(cachedCards);
    EXPECT_EQ(labels(*cachedCards), labels(vm->kpiCards()));
    const auto cachedMonths = cache.get<std::vector<ChartBar>>(DashboardViewModel::monthlyCacheKey());
    ASSERT_TRUE(cachedMonths);
    ASSERT_EQ(cachedMonths->size(), 6u);
    // Index 2 is March. The amount comes back through the cache file, which shows that the figures
    // survive the round trip.
    EXPECT_EQ((*cachedMonths)[2].revenue, 23860.0);
    EXPECT_EQ((*cachedMonths)[2].revenueBarHeight, 0.0); // heights never stored
}

// One first name and the whole greeting expected for it, both as UTF-8 literals.
struct GreetingCase {
    const char* firstName;
    const char* greeting;
};

class Greeting : public DashboardTest, public ::testing::WithParamInterface<GreetingCase> {};

TEST_P(Greeting, NamesTheUserAsGiven)
{
    // No load is run: the greeting is ready as soon as the view model is built and needs no answer
    // from the server.
    EXPECT_EQ(makeViewModel(q(GetParam().firstName))->welcomeMessage(), q(GetParam().greeting));
}

// An empty name drops the comma along with the name. The leading space of " Élodie" is kept, which
// gives two spaces after the comma: the name goes in untrimmed.
INSTANTIATE_TEST_SUITE_P(Names, Greeting,
                         ::testing::Values(GreetingCase {"Camille", "Bonjour, Camille !"}, GreetingCase {"", "Bonjour !"},
                                           GreetingCase {" Élodie", "Bonjour,  Élodie !"}));

// ---- Fiscal-year choice -----------------------------------------------------------

struct YearCase {
    const char* name;
    // Sent as is in place of the sample list of years.
    const char* body;
    // The whole picker in order, including the "Tous les exercices" entry that the view model puts
    // ahead of the server's years.
    std::vector<FiscalYearOption> options;
    // An id of 0 means "Tous les exercices", and the reads then carry no query.
    std::int64_t selectedId;
    const char* query; // of both reads; "" for none
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a failing
// parameter. Without it the struct would appear as a dump of raw bytes.
void PrintTo(const YearCase& c, std::ostream* os)
{
    *os << c.name;
}

class FiscalYearChoice : public DashboardTest, public ::testing::WithParamInterface<YearCase> {};

// The choice is made inside the running load, after the year list and before the two reads. If
// setting it started a load of its own, as a choice by the user does, the counts below would
// exceed one.
TEST_P(FiscalYearChoice, PicksTheLatestOpenYearWithoutASecondLoad)
{
    const YearCase& c = GetParam();
    server->reply("GET", kYears, FakeReply::json(200, c.body));
    auto vm = makeViewModel();
    runTask(vm->load());

    EXPECT_EQ(vm->fiscalYears(), c.options);
    // Must stop the test when nothing is selected, as the next line dereferences the optional.
    ASSERT_TRUE(vm->selectedFiscalYear());
    EXPECT_EQ(vm->selectedFiscalYear()->id, c.selectedId);
    ASSERT_EQ(server->count("GET", kSummary), 1u);
    ASSERT_EQ(server->count("GET", kMonthly), 1u);
    EXPECT_EQ(server->requests("GET", kSummary)[0].query, c.query);
    EXPECT_EQ(server->requests("GET", kMonthly)[0].query, c.query);
}

// In LatestOpen, years 2 and 3 are both open and 2025-01-01 is the later start, so 3 wins. On
// equal starts the first listed stays, hence 8 and not 9. A year without a status, or with "Open"
// in place of "open", does not count as open, and with no open year the choice is 0. A missing
// name is made from the id, "Exercice 7", and a missing start date does not keep an open year from
// being chosen.
INSTANTIATE_TEST_SUITE_P(
    Years, FiscalYearChoice,
    ::testing::Values(
        YearCase {"LatestOpen",
                  R"({"fiscal_years": [
                      {"id": 1, "name": "Exercice 2023", "status": "closed", "start_date": "2023-01-01"},
                      {"id": 2, "name": "Exercice 2024", "status": "open", "start_date": "2024-01-01"},
                      {"id": 3, "name": "Exercice 2025", "status": "open", "start_date": "2025-01-01"}]})",
                  {{0, "Tous les exercices"}, {1, "Exercice 2023"}, {2, "Exercice 2024"}, {3, "Exercice 2025"}}, 3,
                  "fiscalYearId=3"},
        YearCase {"NoneOpen",
                  R"({"fiscal_years": [{"id": 4, "name": "Exercice 2022", "status": "archived", "start_date": "2022-01-01"},
                                       {"id": 5, "name": "Exercice 2023", "start_date": "2023-01-01"}]})",
                  {{0, "Tous les exercices"}, {4, "Exercice 2022"}, {5, "Exercice 2023"}}, 0, ""},
        YearCase {"SameStartFirstListedWins",
                  R"({"fiscal_years": [{"id": 8, "name": "Exercice A", "status": "open", "start_date": "2025-07-01"},
                                       {"id": 9, "name": "Exercice B", "status": "open", "start_date": "2025-07-01"}]})",
                  {{0, "Tous les exercices"}, {8, "Exercice A"}, {9, "Exercice B"}}, 8, "fiscalYearId=8"},
        YearCase {"UnnamedYear", R"({"fiscal_years": [{"id": 7, "status": "open"}]})",
                  {{0, "Tous les exercices"}, {7, "Exercice 7"}}, 7, "fiscalYearId=7"},
        YearCase {"NoYearAtAll", R"({"fiscal_years": []})", {{0, "Tous les exercices"}}, 0, ""},
        YearCase {"StatusIsCaseSensitive", R"({"fiscal_years": [{"id": 6, "name": "Exercice 2025", "status": "Open"}]})",
                  {{0, "Tous les exercices"}, {6, "Exercice 2025"}}, 0, ""}),
    [](const ::testing::TestParamInfo<YearCase>& info) { return std::string(info.param.name); });

TEST_F(DashboardTest, FailedYearListHidesThePickerAndIsTriedAgainUntilItSucceeds)
{
    // The first read of the list gets the 500 and the second gets the good list. The summary and
    // monthly routes keep their sample replies throughout.
    server->replySequence("GET", kYears,
                          {FakeReply::error(500, "Base indisponible"),
                           FakeReply::json(200, R"({"fiscal_years": [{"id": 3, "name": "Exercice 2025", "status": "open"}]})")});
    auto vm = makeViewModel();
    runTask(vm->load());
    EXPECT_TRUE(vm->fiscalYears().empty());
    EXPECT_EQ(vm->selectedFiscalYear(), std::nullopt);
    EXPECT_EQ(vm->errorMessage(), std::nullopt); // silent
    EXPECT_TRUE(toast.toasts().empty());
    // With no list there is no year to ask for, so the load goes on without a query instead of
    // stopping.
    EXPECT_EQ(server->requests("GET", kSummary).back().query, "");
    EXPECT_FALSE(vm->kpiCards().empty());

    runTask(vm->load());
    // "Tous les exercices" plus the one year of the reply.
    EXPECT_EQ(vm->fiscalYears().size(), 2u);
    EXPECT_EQ(server->requests("GET", kSummary).back().query, "fiscalYearId=3");

    runTask(vm->load());
    // Two reads for three loads: the failure, then the success. The third load reuses the list.
    EXPECT_EQ(server->count("GET", kYears), 2u); // read once it has succeeded
}

TEST_F(DashboardTest, ChoosingAnotherYearReloadsAndChoosingTheSameOneDoesNothing)
{
    auto vm = makeViewModel();
    runTask(vm->load());
    ASSERT_EQ(server->count("GET", kSummary), 1u);

    // The setter starts the load itself and hands back no task, so the test has to poll for its
    // end instead of using `runTask`.
    vm->setSelectedFiscalYear(vm->fiscalYears()[0]); // "Tous les exercices"
    // Both conditions are needed. The count alone can reach 2 while the answer is still being
    // applied, and the busy flag alone does not show that a second monthly read took place.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !vm->isBusy() && server->count("GET", kMonthly) == 2; }, 10000));
    EXPECT_EQ(server->requests("GET", kSummary).back().query, "");
    EXPECT_EQ(server->requests("GET", kMonthly).back().query, "");

    // The same year again: no load starts (a load is busy at once).
    vm->setSelectedFiscalYear(vm->fiscalYears()[0]);
    EXPECT_FALSE(vm->isBusy());
    EXPECT_EQ(server->count("GET", kSummary), 2u);
}

TEST_F(DashboardTest, YearChosenDuringALoadIsLoadedRightAfterIt)
{
    // The delay keeps the first load in its summary read long enough for the test to act in the
    // middle of it.
    server->reply("GET", kSummary, FakeReply::json(200, kTwoCards).after(std::chrono::milliseconds(400)));
    auto vm = makeViewModel();
    auto first = vm->load();
    // Once the summary request has reached the server, the first load has already fixed its year,
    // 2025. Choosing another year earlier could change that request instead of being queued behind
    // it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", kSummary) == 1; }, 10000));
    ASSERT_TRUE(vm->isBusy());

    vm->load(); // a second load while one runs changes nothing
    vm->setSelectedFiscalYear(FiscalYearOption {2, "Exercice 2024"});
    // The picker shows the new choice at once, although the figures for it are still to be read.
    EXPECT_EQ(vm->selectedFiscalYear(), (FiscalYearOption {2, "Exercice 2024"}));

    // The running load ends with 2025; one more load then reads 2024.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", kMonthly) == 2 && !vm->isBusy(); }, 10000));
    const auto summaries = server->requests("GET", kSummary);
    // Two reads from three triggers: the first load, the ignored call to `load`, and the year
    // change, which waits for the running load to end.
    ASSERT_EQ(summaries.size(), 2u);
    EXPECT_EQ(summaries[0].query, "fiscalYearId=3");
    EXPECT_EQ(summaries[1].query, "fiscalYearId=2");
    EXPECT_EQ(server->requests("GET", kMonthly).back().query, "fiscalYearId=2");
    // The follow-up load does not read the list of years again.
    EXPECT_EQ(server->count("GET", kYears), 1u);
}

// ---- Bar heights ------------------------------------------------------------------

struct HeightCase {
    const char* name;
    // A JSON array, which the test wraps in the "months" object that the server sends.
    const char* months;
    std::vector<std::pair<double, double>> heights; // revenue, expenses per month
};

void PrintTo(const HeightCase& c, std::ostream* os)
{
    *os << c.name;
}

// Heights are worked out by the view model when it receives months, so the cases go through a
// complete load rather than calling a function.
class BarHeights : public DashboardTest, public ::testing::WithParamInterface<HeightCase> {};

// A bar's height is its amount divided by the largest revenue or expense of all months, times 100.
// A positive amount gets at least 4, while zero and negative amounts get 0.
TEST_P(BarHeights, ScaleToTheLargestAmountWithAFloorForPositiveOnes)
{
    server->reply("GET", kMonthly, FakeReply::json(200, std::string(R"({"months": )") + GetParam().months + "}"));
    auto vm = makeViewModel();
    runTask(vm->load());

    const auto& bars = vm->chartBars();
    // Stops the test on a different number of months, because the loop indexes the expected
    // heights by the position of the bar.
    ASSERT_EQ(bars.size(), GetParam().heights.size());
    for (std::size_t i = 0; i < bars.size(); ++i) {
        SCOPED_TRACE(bars[i].month);
        EXPECT_DOUBLE_EQ(bars[i].revenueBarHeight, GetParam().heights[i].first);
        EXPECT_DOUBLE_EQ(bars[i].expensesBarHeight, GetParam().heights[i].second);
        // A load fills the two separate heights and leaves this one at zero.
        EXPECT_EQ(bars[i].barHeight, 0.0);
    }
}

// With a largest amount of 1000, an expense of 10 would be 1 high and is raised to 4. With 2000 as
// the largest, 500 gives 25, 1500 gives 75 and 1000 gives 50, across both months. A planned
// depreciation of 5000 next to a revenue of 800 changes nothing: 800 is still drawn at 100. When
// no amount is positive the scale is 1, which avoids a division by zero.
INSTANTIATE_TEST_SUITE_P(
    Months, BarHeights,
    ::testing::Values(
        HeightCase {"SmallAmountRaisedToTheFloor",
                    R"([{"month": "janv.", "revenue": 1000, "expenses": 10, "planned_depreciation": 0}])", {{100, 4}}},
        HeightCase {"AllZero",
                    R"([{"month": "janv.", "revenue": 0, "expenses": 0, "planned_depreciation": 0},
                        {"month": "févr.", "revenue": 0, "expenses": 0, "planned_depreciation": 0}])",
                    {{0, 0}, {0, 0}}},
        HeightCase {"NegativeRevenueDrawsNothing",
                    R"([{"month": "janv.", "revenue": -300, "expenses": 600, "planned_depreciation": 0}])", {{0, 100}}},
        HeightCase {"ScaleIsTheLargestOfAllMonths",
                    R"([{"month": "janv.", "revenue": 500, "expenses": 2000, "planned_depreciation": 0},
                        {"month": "févr.", "revenue": 1500, "expenses": 1000, "planned_depreciation": 0}])",
                    {{25, 100}, {75, 50}}},
        HeightCase {"PlannedDepreciationTakesNoPartInTheScale",
                    R"([{"month": "déc.", "revenue": 800, "expenses": 400, "planned_depreciation": 5000}])", {{100, 50}}},
        HeightCase {"OnlyNegativeAmountsUseScaleOne",
                    R"([{"month": "janv.", "revenue": -2, "expenses": -1, "planned_depreciation": 0}])", {{0, 0}}}),
    [](const ::testing::TestParamInfo<HeightCase>& info) { return std::string(info.param.name); });

TEST_F(DashboardTest, EmptyMonthsLeaveNoChartAndNullMonthlyFallsBackToTheCache)
{
    // An empty list is a valid answer and replaces what is cached. A null body is not, and sends
    // the view model to the cache.
    server->replySequence("GET", kMonthly, {FakeReply::json(200, R"({"months": []})"), FakeReply::json(200, "null")});
    // Planted so that the first load has something to overwrite. If the empty list were treated as
    // a failure, these two months would show up in the chart.
    cache.set(DashboardViewModel::monthlyCacheKey(),
              std::vector<ChartBar> {{"nov.", 900, 300, 0, 0, 0, 0}, {"déc.", 450, 600, 120, 0, 0, 0}});
    auto vm = makeViewModel();
    runTask(vm->load());
    EXPECT_TRUE(vm->chartBars().empty()); // the empty list was stored over the cached one

    // Planted again because the first load has just replaced the file with an empty list.
    cache.set(DashboardViewModel::monthlyCacheKey(),
              std::vector<ChartBar> {{"nov.", 900, 300, 0, 0, 0, 0}, {"déc.", 450, 600, 120, 0, 0, 0}});
    runTask(vm->load());
    ASSERT_EQ(vm->chartBars().size(), 2u);
    EXPECT_DOUBLE_EQ(vm->chartBars()[0].revenueBarHeight, 100);
    // The largest amount is November's 900, so December's 600 comes to about 66.7. The planted
    // heights are 0, so the view model works heights out for cached months as well.
    EXPECT_DOUBLE_EQ(vm->chartBars()[1].expensesBarHeight, 600.0 / 900.0 * 100);
    EXPECT_FALSE(vm->isOffline()); // a monthly fallback raises nothing
    EXPECT_TRUE(toast.toasts().empty());
}

// ---- Offline fallback -------------------------------------------------------------

TEST_F(DashboardTest, ServerDownWithoutCacheShowsTheBannerTheToastAndLogsOneLine)
{
    // Done before the first load, so nothing has been cached and every read of this test meets a
    // closed port.
    stopServer();
    auto vm = makeViewModel();
    runTask(vm->load());

    EXPECT_TRUE(vm->isOffline());
    EXPECT_EQ(vm->offlineReason(), q("serveur injoignable"));
    EXPECT_TRUE(vm->kpiCards().empty());
    EXPECT_TRUE(vm->chartBars().empty());
    EXPECT_TRUE(vm->fiscalYears().empty());
    EXPECT_FALSE(vm->isBusy());
    // A single toast for the whole load: the summary's failure raises it, while the year list and
    // the months fail silently.
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].message, q("Mode hors-ligne (serveur injoignable) — données du cache"));
    EXPECT_EQ(toast.toasts()[0].type, ToastType::warning);

    const QStringList lines = readLines(cache.offlineLogPath());
    ASSERT_EQ(lines.size(), 1);
    // Anchored at both ends, so the line may hold nothing else. The time is written with a +0000
    // offset, the transport code is a number and the message may not be empty.
    const QRegularExpression shape(
        q(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d \+0000\] dashboard/summary a échoué : TransportError\(code: \d+, message: ".+"\)$)"));
    EXPECT_TRUE(shape.match(lines[0]).hasMatch()) << lines[0].toStdString();
}

TEST_F(DashboardTest, ServerDownAfterAVisitShowsTheLastFiguresAndAppendsOneLine)
{
    {
        // This first view model lives in its own block and is gone before the server stops. What
        // the second one shows can then come from nothing but the cache files.
        auto vm = makeViewModel();
        runTask(vm->load());
        ASSERT_EQ(vm->kpiCards().size(), 6u);
    }
    // A line from an earlier day, planted so that a log rewritten from scratch would be told apart
    // from one that is appended to.
    cache.appendOfflineLog("[2025-03-01 08:00:00 +0000] dashboard/summary a échoué : ligne précédente\n");
    stopServer();

    auto vm = makeViewModel();
    runTask(vm->load());
    EXPECT_TRUE(vm->isOffline());
    EXPECT_EQ(labels(vm->kpiCards()), (std::vector<std::string> {"Solde bancaire", "Chiffre d'affaires", "Dépenses",
                                                                  "Résultat", "IS prévisionnel", "Factures impayées"}));
    ASSERT_EQ(vm->chartBars().size(), 6u);
    EXPECT_DOUBLE_EQ(vm->chartBars()[2].revenueBarHeight, 100); // mars, the largest amount
    // June's planned depreciation is stored with the month, unlike the bar heights, which are
    // worked out again.
    EXPECT_EQ(vm->chartBars()[5].plannedDepreciation, 6331.15);

    const QStringList lines = readLines(cache.offlineLogPath());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], q("[2025-03-01 08:00:00 +0000] dashboard/summary a échoué : ligne précédente"));
    EXPECT_TRUE(lines[1].contains(q("] dashboard/summary a échoué : TransportError(")));
}

struct SummaryFailureCase {
    const char* name;
    int status;
    const char* body;
    // The short reason, shown both in the banner and between the brackets of the toast.
    const char* reason;
    const char* logged; // expected in the log line
};

void PrintTo(const SummaryFailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class SummaryFailure : public DashboardTest, public ::testing::WithParamInterface<SummaryFailureCase> {};

// The summary fails and the months succeed in the same load, which shows that the two reads are
// handled apart: one falls back to the cache while the other refreshes it.
TEST_P(SummaryFailure, ShowsTheCachedCardsWithTheShortReason)
{
    const SummaryFailureCase& c = GetParam();
    // This card's label is not among the six of the sample summary, so finding it alone proves
    // that the cards were read from the cache.
    cache.set(DashboardViewModel::kpisCacheKey(),
              std::vector<KpiCard> {{"Trésorerie", "12 000,00 €", std::string("+2 %")}});
    server->reply("GET", kSummary, FakeReply::json(c.status, c.body));
    server->reply("GET", kMonthly, FakeReply::json(200, kOneMonth));
    auto vm = makeViewModel();
    runTask(vm->load());

    EXPECT_TRUE(vm->isOffline());
    EXPECT_EQ(vm->offlineReason(), q(c.reason));
    EXPECT_EQ(labels(vm->kpiCards()), std::vector<std::string> {"Trésorerie"});
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_EQ(toast.toasts()[0].message, q("Mode hors-ligne (") + q(c.reason) + q(") — données du cache"));

    // The monthly read succeeded: fresh chart, written to the cache.
    ASSERT_EQ(vm->chartBars().size(), 1u);
    EXPECT_EQ(vm->chartBars()[0].month, "mars 2025");
    const auto cachedMonths = cache.get<std::vector<ChartBar>>(DashboardViewModel::monthlyCacheKey());
    ASSERT_TRUE(cachedMonths);
    EXPECT_EQ((*cachedMonths)[0].month, "mars 2025");

    const QStringList lines = readLines(cache.offlineLogPath());
    ASSERT_EQ(lines.size(), 1);
    // Compared by content because the line starts with the time of the failure, which changes from
    // run to run.
    EXPECT_TRUE(lines[0].contains(q(c.logged))) << lines[0].toStdString();
}

// The line break in the 503 message is kept in the reason and the toast, but becomes a space in
// the log, where one failure must stay one line. A 200 whose body has no "kpis" counts as a
// failure too: the user sees a general reason and the log names the missing path.
INSTANTIATE_TEST_SUITE_P(
    Failures, SummaryFailure,
    ::testing::Values(
        SummaryFailureCase {"ServerError", 500, R"({"message": "Base de données indisponible"})",
                            "HTTP 500 : Base de données indisponible",
                            R"(a échoué : ApiException(statusCode: 500, message: "Base de données indisponible"))"},
        SummaryFailureCase {"MultiLineMessageStaysOnOneLine", 503, R"({"message": "Maintenance\nen cours"})",
                            "HTTP 503 : Maintenance\nen cours",
                            R"(a échoué : ApiException(statusCode: 503, message: "Maintenance en cours"))"},
        SummaryFailureCase {"BodyWithoutKpis", 200, R"({"cards": []})", "réponse serveur inattendue",
                            R"(path: "kpis", message: "Réponse du serveur illisible : )"}),
    [](const ::testing::TestParamInfo<SummaryFailureCase>& info) { return std::string(info.param.name); });

TEST_F(DashboardTest, ExpiredSessionIsNotOfflineAndTheChartFallsBackQuietly)
{
    // Cached cards are available and must still not be shown: a 401 on the summary ends in the
    // session message, not in the offline fallback.
    cache.set(DashboardViewModel::kpisCacheKey(), std::vector<KpiCard> {{"Trésorerie", "12 000,00 €", std::nullopt}});
    cache.set(DashboardViewModel::monthlyCacheKey(), std::vector<ChartBar> {{"févr.", 400, 100, 0, 0, 0, 0}});
    server->reply("GET", kSummary, FakeReply::error(401, "Jeton expiré"));
    server->reply("GET", kMonthly, FakeReply::error(401, "Jeton expiré"));
    auto vm = makeViewModel();
    runTask(vm->load());

    EXPECT_EQ(vm->errorMessage(), q("Session expirée. Veuillez vous reconnecter."));
    EXPECT_FALSE(vm->isOffline());
    EXPECT_EQ(vm->offlineReason(), std::nullopt);
    EXPECT_TRUE(vm->kpiCards().empty());
    EXPECT_TRUE(toast.toasts().empty());
    // Asks for the file itself, since `readLines` would give the same empty list for a missing log
    // and an empty one.
    EXPECT_FALSE(QFile::exists(cache.offlineLogPath()));
    ASSERT_EQ(vm->chartBars().size(), 1u);
    // The months treat the 401 like another failed read and take the cached ones, without a toast.
    EXPECT_EQ(vm->chartBars()[0].month, "févr.");
}

TEST_F(DashboardTest, SlowServerReadsAsTimedOut)
{
    // Replaced before the view model is built, because the view model keeps the service it was
    // given. The limit of 300 ms is far below the three-second answer set next.
    api = makeApi(std::chrono::milliseconds(300));
    server->reply("GET", kSummary, FakeReply::json(200, kTwoCards).after(std::chrono::seconds(3)));
    server->reply("GET", kMonthly, FakeReply::json(200, kOneMonth));
    auto vm = makeViewModel();
    runTask(vm->load());
    EXPECT_TRUE(vm->isOffline());
    EXPECT_EQ(vm->offlineReason(), q("délai dépassé"));
}

struct DamageCase {
    const char* name;
    // Raw bytes rather than text, since a damaged file need not be valid UTF-8.
    QByteArray kpis;
    QByteArray months;
};

void PrintTo(const DamageCase& c, std::ostream* os)
{
    *os << c.name;
}

class DamagedCache : public DashboardTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    // Writes the damaged bytes straight over the two cache files, going round the cache service.
    // It returns void because a fatal GoogleTest assertion needs that. Such a failure leaves this
    // helper, not the calling test.
    void damage()
    {
        for (const auto& [key, bytes] : {std::pair {DashboardViewModel::kpisCacheKey(), GetParam().kpis},
                                         std::pair {DashboardViewModel::monthlyCacheKey(), GetParam().months}}) {
            QFile file(cache.filePath(key));
            // `QFile` creates no folders, so the cache folder must already exist at this point.
            // Truncating leaves nothing of an earlier file behind the damaged bytes.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            file.write(bytes);
        }
    }
};

// A file that cannot be read has the same effect as no file: no cards, no bars and the one usual
// offline toast.
TEST_P(DamagedCache, IsIgnoredWhenOffline)
{
    damage();
    stopServer();
    auto vm = makeViewModel();
    runTask(vm->load());
    EXPECT_TRUE(vm->isOffline());
    EXPECT_TRUE(vm->kpiCards().empty());
    EXPECT_TRUE(vm->chartBars().empty());
    EXPECT_EQ(toast.toasts().size(), 1u);
}

TEST_P(DamagedCache, DoesNotStopALoadAndIsReplaced)
{
    damage();
    auto vm = makeViewModel();
    runTask(vm->load());
    EXPECT_FALSE(vm->isOffline());
    EXPECT_EQ(vm->kpiCards().size(), 6u);
    EXPECT_EQ(vm->chartBars().size(), 6u);
    // Read back through the cache service, which could not decode the damaged bytes: six cards
    // mean that the load has rewritten the file.
    const auto cards = cache.get<std::vector<KpiCard>>(DashboardViewModel::kpisCacheKey());
    ASSERT_TRUE(cards);
    EXPECT_EQ(cards->size(), 6u);
}

// In WrongFields one card lacks its "value", and that rejects the whole list, including the valid
// first card. Its month holds the four fields that suffice in a server reply but not in the cache
// file. NotJson gives its length explicitly because the bytes begin with a zero, where a plain C
// string would end. A cached "null" is valid JSON and still yields no chart.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedCache,
    ::testing::Values(DamageCase {"Truncated", R"([{"label": "Trésorerie", "val)", R"([{"month": "janv.", "reven)"},
                      DamageCase {"WrongFields", R"([{"label": "A", "value": "1"}, {"label": "B"}])",
                                  R"([{"month": "janv.", "revenue": 1, "expenses": 2, "planned_depreciation": 0}])"},
                      DamageCase {"NotJson", QByteArray("\x00\xff\xfe garbage", 12), "null"},
                      DamageCase {"Empty", "", ""}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return std::string(info.param.name); });

// ---- Reasons and lifetime ---------------------------------------------------------

struct ReasonCase {
    const char* name;
    // A callable that throws, so that one table can hold exceptions of unrelated types.
    std::function<void()> raise;
    const char* reason;
};

void PrintTo(const ReasonCase& c, std::ostream* os)
{
    *os << c.name;
}

// Needs neither server nor cache, because `describe` is static and works on the exception alone.
class ShortReason : public ::testing::TestWithParam<ReasonCase> {};

TEST_P(ShortReason, MatchesTheKindOfFailure)
{
    std::exception_ptr error;
    try {
        GetParam().raise();
    } catch (...) {
        // Keeps the exception with its real type, which `describe` needs to tell the kinds apart.
        // Catching a base class by value would lose it.
        error = std::current_exception();
    }
    EXPECT_EQ(DashboardViewModel::describe(error), q(GetParam().reason));
}

// Well-known transport codes have a fixed short phrase, and another code, such as the missing
// proxy, falls back to the error's own message. An API error joins its status and message, even
// for status 0. A decoding error hides its path behind a general phrase, and another standard
// exception gives its `what()` text.
INSTANTIATE_TEST_SUITE_P(
    Errors, ShortReason,
    ::testing::Values(
        ReasonCase {"ClientSideApiError", [] { throw ApiException(0, "Adresse de requête invalide."); },
                    "HTTP 0 : Adresse de requête invalide."},
        ReasonCase {"NoNetwork", [] { throw TransportError(QNetworkReply::NetworkSessionFailedError); },
                    "pas de connexion internet"},
        ReasonCase {"TimedOut", [] { throw TransportError(QNetworkReply::TimeoutError); }, "délai dépassé"},
        ReasonCase {"HostNotFound", [] { throw TransportError(QNetworkReply::HostNotFoundError); }, "serveur injoignable"},
        ReasonCase {"ConnectionLost", [] { throw TransportError(QNetworkReply::RemoteHostClosedError); }, "connexion perdue"},
        ReasonCase {"Tls", [] { throw TransportError(QNetworkReply::SslHandshakeFailedError); }, "erreur TLS"},
        ReasonCase {"OtherTransport", [] { throw TransportError(QNetworkReply::ProxyNotFoundError); },
                    "Le proxy n'a pas permis de joindre le serveur."},
        ReasonCase {"Decoding", [] { throw wire::WireReadError(wire::ReadErrorKind::Missing, "kpis"); },
                    "réponse serveur inattendue"},
        ReasonCase {"Anything", [] { throw std::runtime_error("Disque plein"); }, "Disque plein"}),
    [](const ::testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

TEST_F(DashboardTest, LeavingTheScreenDuringALoadIsHarmless)
{
    server->reply("GET", kSummary, FakeReply::json(200, kTwoCards).after(std::chrono::milliseconds(300)));
    auto vm = makeViewModel();
    // The task is kept so that it can still be run to its end after the view model has gone.
    auto running = vm->load();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server->count("GET", kSummary) == 1; }, 10000));
    // Destroys the view model while its load waits for the summary. Whatever the coroutine does
    // once it resumes must no longer touch the members.
    vm.reset();
    runTask(std::move(running));
    EXPECT_TRUE(toast.toasts().empty());
    // The answer that came after the screen left was not stored either.
    EXPECT_EQ(cache.get<std::vector<KpiCard>>(DashboardViewModel::kpisCacheKey()), std::nullopt);
}

} // namespace
