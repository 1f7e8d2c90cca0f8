#include "support/FakeServerReporting.hpp"
#include "support/FakeServerState.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDateTime>

#include <filesystem>
#include <map>
#include <mutex>

namespace vermix::testing {

namespace {

// The year whose reports the samples hold, and the year it is compared with.
constexpr std::int64_t kReportYear = 3;
constexpr std::int64_t kPreviousYear = 2;

std::string csvField(const std::string& text)
{
    if (text.find_first_of(";\"\n\r") == std::string::npos)
        return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

std::string amount(double value) { return numtext::twoDecimals(value); }

} // namespace

struct FakeReporting::State : WriteLog {
    std::mutex mutex;
    std::map<std::string, std::string> reports; // path name → body of year 3
    GeneralLedgerDto ledger;
    IncomeStatementDto incomeStatement;
    TrialBalanceDto trialBalance;
    std::vector<SavedReportViewDto> views;
    std::int64_t nextViewId = 1;

    std::string exportBytes(const std::string& type) const
    {
        std::string csv;
        if (type == "income-statement") {
            csv = "Section;Compte;Libellé;Montant\n";
            const auto lines = [&csv](const char* section, const std::optional<std::vector<IncomeStatementLineDto>>& list) {
                for (const auto& line : list.value_or(std::vector<IncomeStatementLineDto> {}))
                    csv += std::string(section) + ";" + line.accountNumber + ";" + csvField(line.label.value_or("")) + ";"
                        + amount(line.amount) + "\n";
            };
            lines("Produits", incomeStatement.income);
            lines("Charges", incomeStatement.expense);
            csv += "Total produits;;;" + amount(incomeStatement.totalIncome.value_or(0)) + "\n";
            csv += "Total charges;;;" + amount(incomeStatement.totalExpense.value_or(0)) + "\n";
            csv += "Résultat net;;;" + amount(incomeStatement.netResult.value_or(0)) + "\n";
        } else {
            csv = "Compte;Libellé;Ouverture;Débit;Crédit;Clôture\n";
            for (const auto& row : trialBalance.rows.value_or(std::vector<TrialBalanceRowDto> {}))
                csv += row.accountNumber + ";" + csvField(row.label.value_or("")) + ";" + amount(row.openingBalance) + ";"
                    + amount(row.debit) + ";" + amount(row.credit) + ";" + amount(row.closingBalance) + "\n";
            csv += "Total;;;" + amount(trialBalance.totalDebit.value_or(0)) + ";"
                + amount(trialBalance.totalCredit.value_or(0)) + ";\n";
        }
        return csv;
    }
};

namespace {

using State = FakeReporting::State;

// The fiscal year of a report request: 400 when it does not read, 404 when
// the server holds no report for it.
std::optional<FakeReply> refusedYear(const RecordedRequest& request)
{
    const auto year = numtext::parseInteger(request.queryParam("fiscalYearId").value_or(""));
    if (!year)
        return FakeReply::error(400, "Paramètre fiscalYearId invalide.");
    if (*year != kReportYear)
        return FakeReply::error(404, "Aucun rapport pour cet exercice.");
    return std::nullopt;
}

FakeReply generalLedger(State& state, const RecordedRequest& request)
{
    if (auto refused = refusedYear(request))
        return *refused;
    const std::int64_t perPage =
        std::clamp<std::int64_t>(numtext::parseInteger(request.queryParam("perPage").value_or("50")).value_or(50), 1, 1000);
    const std::string account = request.queryParam("accountNumber").value_or("");
    GeneralLedgerDto page;
    page.page = 1;
    page.perPage = perPage;
    std::vector<GeneralLedgerRowDto> rows;
    std::int64_t total = 0;
    for (const auto& row : state.ledger.rows.value_or(std::vector<GeneralLedgerRowDto> {})) {
        if (!account.empty() && row.accountNumber.rfind(account, 0) != 0)
            continue;
        ++total;
        if (std::int64_t(rows.size()) < perPage)
            rows.push_back(row);
    }
    page.total = total;
    page.rows = std::move(rows);
    return FakeReply::json(200, wire::writeRecord(page));
}

FakeReply comparison(State& state, const RecordedRequest& request)
{
    if (auto refused = refusedYear(request))
        return *refused;
    const auto other = numtext::parseInteger(request.queryParam("compareFiscalYearId").value_or(""));
    if (!other)
        return FakeReply::error(400, "Paramètre compareFiscalYearId invalide.");
    if (*other != kPreviousYear)
        return FakeReply::error(404, "Aucun rapport pour l'exercice de comparaison.");
    return FakeReply::json(200, state.reports["comparison"]);
}

FakeReply exportCsv(State& state, const RecordedRequest& request)
{
    const std::string type = request.queryParam("type").value_or("");
    if (type != "income-statement" && type != "trial-balance")
        return FakeReply::error(400, "Type d'export inconnu.");
    if (auto refused = refusedYear(request))
        return *refused;
    FakeReply reply;
    reply.contentType = "text/csv; charset=utf-8";
    reply.body = state.exportBytes(type);
    return reply;
}

FakeReply listViews(State& state, const RecordedRequest&)
{
    SavedViewsListDto list;
    list.views = state.views;
    return FakeReply::json(200, wire::writeRecord(list));
}

FakeReply saveView(State& state, const RecordedRequest& request)
{
    const auto body = readBody<SavedReportViewBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    if (body->name.empty())
        return FakeReply::error(422, "Le nom de la vue est obligatoire.");
    SavedReportViewDto view;
    view.id = state.nextViewId++;
    view.name = body->name;
    view.reportType = body->reportType;
    view.filters = wire::writeRecord(body->filters);
    view.createdAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
    state.views.push_back(view);
    return FakeReply::json(201, wire::writeRecord(view));
}

} // namespace

FakeReporting::FakeReporting(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::vector<std::string> FakeReporting::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

std::vector<SavedReportViewDto> FakeReporting::savedViews() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->views;
}

std::string FakeReporting::exportBytes(const std::string& type) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->exportBytes(type);
}

std::shared_ptr<FakeReporting> installReporting(FakeServer& server, ReportingFakeOptions options)
{
    auto state = std::make_shared<State>();
    state->writeLog = options.writeLog;
    const std::filesystem::path dir = std::filesystem::path(options.fixturesDir) / "reporting";
    const auto text = [&dir](const std::string& name) { return readFile(dir / (name + ".json")).value_or("null"); };

    const char* const reports[] = {"kpis", "income-statement", "balance-sheet", "trial-balance", "comparison", "ratios", "evolution"};
    for (const char* name : reports)
        state->reports[name] = text(name);
    state->ledger = wire::readRecord<GeneralLedgerDto>(text("general-ledger"));
    state->incomeStatement = wire::readRecord<IncomeStatementDto>(state->reports["income-statement"]);
    state->trialBalance = wire::readRecord<TrialBalanceDto>(state->reports["trial-balance"]);
    state->views = wire::readRecord<SavedViewsListDto>(text("saved-views")).views.value_or(std::vector<SavedReportViewDto> {});
    for (const auto& view : state->views)
        state->nextViewId = std::max(state->nextViewId, view.id + 1);

    const StateRoutes<State> routes(server, state);
    for (const char* name : {"kpis", "income-statement", "balance-sheet", "trial-balance", "ratios", "evolution"}) {
        const std::string key = name;
        routes.read("GET", ("/api/v1/reporting/" + key).c_str(), [key](State& s, const RecordedRequest& request) {
            if (auto refused = refusedYear(request))
                return *refused;
            return FakeReply::json(200, s.reports[key]);
        });
    }
    routes.read("GET", "/api/v1/reporting/general-ledger", generalLedger);
    routes.read("GET", "/api/v1/reporting/comparison", comparison);
    routes.read("GET", "/api/v1/reporting/saved-views", listViews);
    routes.write("POST", "/api/v1/reporting/saved-views", saveView);
    // Exports are reads, logged as the writes are: the try-out shows what was downloaded.
    routes.write("GET", "/api/v1/reporting/export", exportCsv);

    return std::make_shared<FakeReporting>(state);
}

} // namespace vermix::testing
