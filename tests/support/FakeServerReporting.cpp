/*
 * Answers the reporting endpoints from the company's books, which it reads and does not change. A
 * report request finds its fiscal year, gathers that year's posted lines into a YearBook with one
 * total per account, and passes it to a function that computes one report. Those functions build
 * on one another: the ratios read the balance sheet, which takes its net result from the income
 * statement. Sums are kept in whole cents and turned into euros only for the answer. The saved
 * views and the write log are the state kept here, shared between the routes and the FakeReporting
 * handed to the test.
 */
#include "support/FakeServerReporting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerState.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDateTime>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <mutex>
#include <variant>

namespace vermix::testing {

namespace {

// Quotes a field only when it holds a separator, a quote or a line break, and doubles the quotes
// inside: a;b becomes "a;b" in quotes, while plain text passes unchanged.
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

} // namespace

// Shared by the routes and by FakeReporting. The accessors of FakeReporting take the mutex before
// they read the views or the log, so code that changes either must hold it too.
struct FakeReporting::State : WriteLog {
    std::mutex mutex;
    std::shared_ptr<CompanyBooks> books;
    std::vector<SavedReportViewDto> views;
    // Kept above the highest id in use, so that a new view cannot take the id of a loaded one.
    std::int64_t nextViewId = 1;
};

namespace {

using State = FakeReporting::State;

using money::cents;
using money::euros;

// A ratio rounded to two decimals; none when the divisor is nothing.
std::optional<double> ratio(std::int64_t numerator, std::int64_t denominator, double scale = 1)
{
    if (denominator == 0)
        return std::nullopt;
    // The scale is applied before the rounding, so a percentage keeps two decimals of its own: 1
    // over 3 with scale 100 gives 33.33, not 33.
    return std::round(double(numerator) / double(denominator) * scale * 100.0) / 100.0;
}

bool startsWith(const std::string& text, const char* prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned. An empty prefix matches every text.
    return text.rfind(prefix, 0) == 0;
}

ReportFiscalYearDto yearRecord(const FiscalYearFullDto& year)
{
    return {year.id, year.name, year.startDate, year.endDate};
}

// One account of a year: the opening (the "AN" journal), the movements and the label.
struct AccountYear {
    std::string label;
    // Signed, debit minus credit, in cents. The two fields below are plain column totals of the
    // year's movements.
    std::int64_t opening = 0;
    std::int64_t debit = 0;
    std::int64_t credit = 0;

    // Positive for a debit balance, negative for a credit one: opening 10000, debit 5000 and
    // credit 3000 close at 12000, that is 120.00 euros.
    std::int64_t closing() const { return opening + debit - credit; }
    std::int64_t movement() const { return debit - credit; }
};

// The ledger of one fiscal year, read once per request.
struct YearBook {
    FiscalYearFullDto year;
    PostedLines lines;
    std::map<std::string, AccountYear> accounts;

    // Fills the accounts from the lines already picked for the year, so the lines member must stay
    // declared before the body uses it. An account appears here only if a line of the year names
    // it.
    YearBook(CompanyBooks& books, const FiscalYearFullDto& fiscalYear)
        : year(fiscalYear)
        , lines(linesOf(books.ledger()->postedLines(), fiscalYear))
    {
        for (const auto& l : lines) {
            AccountYear& a = accounts[l.line.accountNumber];
            // Overwritten by each line, so the account ends with the label of the last line read.
            a.label = l.line.accountLabel;
            // Opening entries are kept apart so that the debit and credit columns show only what
            // moved during the year; the closing balance adds them back.
            if (l.journalCode == "AN") {
                a.opening += l.line.debitCents - l.line.creditCents;
            } else {
                a.debit += l.line.debitCents;
                a.credit += l.line.creditCents;
            }
        }
    }

    // Income (class 7, credit side positive) or expense (class 6) accounts with their amounts.
    std::vector<IncomeStatementLineDto> resultLines(const char* accountClass) const
    {
        std::vector<IncomeStatementLineDto> out;
        for (const auto& [number, a] : accounts) {
            if (!startsWith(number, accountClass))
                continue;
            // Income accounts normally close in credit, which is negative here, so the sign is
            // turned: a class 7 account at -100000 cents is reported as 1000.00. An expense keeps
            // its sign, and a credit balance in class 6 shows as a negative expense.
            const std::int64_t amount = *accountClass == '7' ? -a.closing() : a.closing();
            // Accounts that cancel out to zero are left out, so a year without activity in the
            // class gives an empty list. The map gives the lines in account number order.
            if (amount != 0)
                out.push_back({number, a.label, euros(amount)});
        }
        return out;
    }
};

std::int64_t sum(const std::vector<IncomeStatementLineDto>& lines)
{
    // Goes back to cents for each amount, so that adding many doubles does not build up a rounding
    // error.
    std::int64_t total = 0;
    for (const auto& l : lines)
        total += cents(l.amount);
    return total;
}

// Sets both lists and all three totals even when the year is empty, which is why the callers
// dereference them without a check. A loss gives a negative net result.
IncomeStatementDto incomeStatementOf(const YearBook& book)
{
    IncomeStatementDto out;
    out.income = book.resultLines("7");
    out.expense = book.resultLines("6");
    const std::int64_t income = sum(*out.income), expense = sum(*out.expense);
    out.totalIncome = euros(income);
    out.totalExpense = euros(expense);
    out.netResult = euros(income - expense);
    return out;
}

// The closing balances of classes 1 to 5: fixed assets (their depreciation
// negative) on the assets side, capital and loans on the other, the third
// parties and cash on the side their balance falls.
BalanceSheetDto balanceSheetOf(const YearBook& book)
{
    BalanceSheetDto out;
    out.fiscalYear = yearRecord(book.year);
    out.assets.emplace();
    out.liabilitiesAndEquity.emplace();
    std::int64_t assets = 0, liabilities = 0;
    for (const auto& [number, a] : book.accounts) {
        // An account without a number gets class '0', which the range test below drops, and
        // front() is not called on an empty string.
        const char cls = number.empty() ? '0' : number.front();
        const std::int64_t balance = a.closing();
        if (cls < '1' || cls > '5' || balance == 0)
            continue;
        // Classes 2 and 3 stay on the assets side even when negative, class 1 stays on the other
        // side, and classes 4 and 5 follow their sign. A class 4 account at +1200 is an asset; one
        // at -300 is listed as a liability of 300.
        if (cls == '2' || cls == '3' || (cls != '1' && balance > 0)) {
            out.assets->push_back({number, a.label, euros(balance)});
            assets += balance;
        } else {
            // The sign is turned so that a credit balance reads as a positive amount. A class 1
            // account with a debit balance, such as a loss carried forward, therefore appears as a
            // negative line and lowers the total.
            out.liabilitiesAndEquity->push_back({number, a.label, euros(-balance)});
            liabilities -= balance;
        }
    }
    // Classes 6 and 7 are not in the loop above, so their net result is added to the liabilities
    // total here. It gets no row of its own: the rows add up to the total less the net result.
    const std::int64_t result = cents(*incomeStatementOf(book).netResult);
    out.totalAssets = euros(assets);
    out.netResult = euros(result);
    out.totalLiabilitiesAndEquity = euros(liabilities + result);
    // Compared in cents, so the test is exact. With assets of 1000, liabilities of 700 and a
    // profit of 300 the sheet balances; accounts outside classes 1 to 7 would leave a gap.
    out.isBalanced = assets == liabilities + result;
    return out;
}

ReportingRatiosDto ratiosOf(const YearBook& book)
{
    const BalanceSheetDto sheet = balanceSheetOf(book);
    // Equity starts from the year's result because the sheet has no row for it.
    std::int64_t equity = cents(*sheet.netResult), debt = 0, currentAssets = 0, currentLiabilities = 0;
    for (const auto& line : *sheet.liabilitiesAndEquity) {
        // The narrower prefix must be tested first: 16 also starts with 1, and loans would
        // otherwise count as equity.
        if (startsWith(line.accountNumber, "16"))
            debt += cents(line.amount);
        else if (startsWith(line.accountNumber, "1"))
            equity += cents(line.amount);
        else
            currentLiabilities += cents(line.amount);
    }
    for (const auto& line : *sheet.assets)
        if (!startsWith(line.accountNumber, "2"))
            currentAssets += cents(line.amount);
    const std::int64_t total = cents(*sheet.totalAssets);
    ReportingRatiosDto out;
    // Each ratio is left empty when its divisor is zero, for example the margin of a year without
    // revenue. Negative equity still gives a ratio, with a negative sign.
    out.netMarginPercent = ratio(cents(*sheet.netResult), cents(yearTotals(book.lines).revenue), 100);
    out.currentRatio = ratio(currentAssets, currentLiabilities);
    out.equityRatioPercent = ratio(equity, total, 100);
    out.debtToEquity = ratio(debt, equity);
    out.equity = euros(equity);
    out.financialDebt = euros(debt);
    out.currentAssets = euros(currentAssets);
    out.currentLiabilities = euros(currentLiabilities);
    out.totalAssets = euros(total);
    return out;
}

TrialBalanceDto trialBalanceOf(const YearBook& book)
{
    TrialBalanceDto out;
    out.fiscalYear = yearRecord(book.year);
    out.rows.emplace();
    std::int64_t debit = 0, credit = 0;
    for (const auto& [number, a] : book.accounts) {
        // Accounts that close at zero are listed too, unlike in the balance sheet, because their
        // movements count in the totals.
        out.rows->push_back({number, a.label, euros(a.opening), euros(a.debit), euros(a.credit), euros(a.closing())});
        // The totals cover the movements only; the opening amounts appear in the rows but are not
        // added in.
        debit += a.debit;
        credit += a.credit;
    }
    out.totalDebit = euros(debit);
    out.totalCredit = euros(credit);
    return out;
}

// The indicators: the ledger's figures; as of the company's day, the cash at
// bank, the register's net book value and what the invoices still owe.
ReportingKpisDto kpisOf(CompanyBooks& books, const YearBook& book)
{
    // Only the revenue, expenses and result come from the requested year. The other figures are
    // read from the books without the year, so they are the same whichever year is asked for.
    const YearTotals totals = yearTotals(book.lines);
    const ThirdPartyBalances parties = thirdPartyBalances(books);
    ReportingKpisDto out;
    out.revenue = totals.revenue;
    out.expenses = totals.expenses;
    out.netResult = totals.result;
    out.netTreasury = cashAtBank(books);
    out.fixedAssetsNetBookValue = books.assets()->summary().totalNetBookValue;
    out.supplierBalance = parties.suppliers;
    out.customerBalance = parties.customers;
    return out;
}

const std::map<std::string, std::string>& expenseCategories()
{
    // Built once at the first call and handed out by reference, so callers can compare find() with
    // end() across separate calls.
    static const std::map<std::string, std::string> labels {
        {"60", "Achats"}, {"61", "Services extérieurs"}, {"62", "Autres services extérieurs"}, {"63", "Impôts et taxes"},
        {"64", "Charges de personnel"}, {"65", "Autres charges de gestion courante"}, {"66", "Charges financières"},
        {"67", "Charges exceptionnelles"}, {"68", "Dotations aux amortissements et provisions"}, {"69", "Impôt sur les bénéfices"}};
    return labels;
}

// Month by month from the year's start to its last entry: revenue, the cash's
// net movement; the expenses by two-digit category over the year.
EvolutionDto evolutionOf(const YearBook& book)
{
    EvolutionDto out;
    out.monthlyRevenue.emplace();
    out.monthlyTreasury.emplace();
    out.expenseByCategory.emplace();
    std::map<std::string, std::pair<std::int64_t, std::int64_t>> months; // "yyyy-MM" → revenue, cash
    std::map<std::string, std::int64_t> categories;
    for (const auto& l : book.lines) {
        const std::string& number = l.line.accountNumber;
        const std::int64_t debit = l.line.debitCents - l.line.creditCents;
        // Counted before the opening entries are skipped, so that the categories add up to the
        // same expenses as the income statement, which also includes them.
        if (startsWith(number, "6"))
            categories[number.substr(0, 2)] += debit;
        // Without this, the bank's opening balance would look like cash received in the first
        // month.
        if (l.journalCode == "AN")
            continue;
        // Creates the month for any line, even one that touches neither revenue nor cash, so the
        // last entry of any kind decides where the series ends.
        auto& month = months[l.date.substr(0, 7)];
        // Sales are booked in credit, which makes debit minus credit negative, hence the
        // subtraction. Only accounts starting with 70 count, not the whole of class 7.
        if (startsWith(number, "70"))
            month.first -= debit;
        if (startsWith(number, "5"))
            month.second += debit;
    }
    if (!months.empty()) {
        // Starts at the first month of the fiscal year, or at the first month with an entry when
        // the year has no start date. The text must begin with yyyy-MM, as the parts are cut out
        // by position.
        const std::string first = book.year.startDate.value_or(months.begin()->first).substr(0, 7);
        int year = std::stoi(first.substr(0, 4)), month = std::stoi(first.substr(5, 2));
        for (;;) {
            // Room for seven characters such as 2024-03 and the closing zero.
            char key[8];
            std::snprintf(key, sizeof key, "%04d-%02d", year, month);
            // Zero-padded keys sort as text in calendar order, so this comparison ends the loop
            // just after the last month with an entry.
            if (key > months.rbegin()->first)
                break;
            const auto found = months.find(key);
            // A month without entries is still reported, with zeros, so the series has no gaps.
            const auto [revenue, cash] = found == months.end() ? std::pair<std::int64_t, std::int64_t> {} : found->second;
            out.monthlyRevenue->push_back({year, month, euros(revenue)});
            out.monthlyTreasury->push_back({year, month, euros(cash)});
            // Carries into the next year, which a fiscal year running from July to June needs:
            // 2024-12 is followed by 2025-01.
            if (++month > 12) {
                month = 1;
                ++year;
            }
        }
    }
    for (const auto& [prefix, amount] : categories) {
        const auto label = expenseCategories().find(prefix);
        // A prefix missing from the table keeps its amount and is sent without a label.
        out.expenseByCategory->push_back(
            {prefix, label == expenseCategories().end() ? std::nullopt : std::optional(label->second), euros(amount)});
    }
    return out;
}

std::vector<ComparisonLineDto> compared(const std::vector<IncomeStatementLineDto>& current,
                                        const std::vector<IncomeStatementLineDto>& previous)
{
    // Merges both years by account number, so an account used in only one of them still gets a
    // line, and the result comes out sorted.
    std::map<std::string, ComparisonLineDto> lines;
    for (const auto& l : current) {
        auto& line = lines[l.accountNumber];
        line.accountNumber = l.accountNumber;
        line.label = l.label;
        line.currentAmount = l.amount;
    }
    for (const auto& l : previous) {
        auto& line = lines[l.accountNumber];
        line.accountNumber = l.accountNumber;
        // The current year's label wins; the earlier one serves only when there is none.
        line.label = line.label ? line.label : l.label;
        line.previousAmount = l.amount;
    }
    std::vector<ComparisonLineDto> out;
    for (auto& [number, line] : lines) {
        const std::int64_t delta = cents(line.currentAmount) - cents(line.previousAmount);
        line.delta = euros(delta);
        // Dividing by the absolute value keeps the percentage's sign in step with the change: from
        // -200 to 100 is +150 %. A previous amount of zero gives no percentage.
        line.deltaPercent = ratio(delta, std::llabs(cents(line.previousAmount)), 100);
        out.push_back(line);
    }
    return out;
}

ComparisonDto comparisonOf(const YearBook& current, const YearBook& previous)
{
    const IncomeStatementDto now = incomeStatementOf(current);
    const IncomeStatementDto before = incomeStatementOf(previous);
    ComparisonDto out;
    out.currentFiscalYear = yearRecord(current.year);
    out.previousFiscalYear = yearRecord(previous.year);
    out.incomeLines = compared(*now.income, *before.income);
    out.expenseLines = compared(*now.expense, *before.expense);
    // Subtracts in cents so that the difference of two doubles carries no stray decimals; a
    // missing total counts as zero.
    const auto delta = [](const std::optional<double>& a, const std::optional<double>& b) {
        return euros(cents(a.value_or(0)) - cents(b.value_or(0)));
    };
    out.totalIncomeCurrent = now.totalIncome;
    out.totalIncomePrevious = before.totalIncome;
    out.totalIncomeDelta = delta(now.totalIncome, before.totalIncome);
    out.totalExpenseCurrent = now.totalExpense;
    out.totalExpensePrevious = before.totalExpense;
    out.totalExpenseDelta = delta(now.totalExpense, before.totalExpense);
    out.netResultCurrent = now.netResult;
    out.netResultPrevious = before.netResult;
    out.netResultDelta = delta(now.netResult, before.netResult);
    return out;
}

// The ledger's lines of the year by account, date and entry, with each account's running balance.
GeneralLedgerDto generalLedgerOf(const YearBook& book, const std::string& account, std::int64_t perPage)
{
    PostedLines lines = book.lines;
    // The sort must be stable: it groups the accounts and keeps the lines of each in the order the
    // book holds them, on which the running balances depend.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& a, const auto& b) {
        return a.line.accountNumber < b.line.accountNumber;
    });
    GeneralLedgerDto page;
    page.page = 1;
    page.perPage = perPage;
    page.rows.emplace();
    std::int64_t total = 0;
    std::map<std::string, std::int64_t> running;
    for (const auto& l : lines) {
        // The account filter is a prefix, so 401 also brings in 4010 and 401200. An empty filter
        // keeps every account.
        if (!account.empty() && !startsWith(l.line.accountNumber, account.c_str()))
            continue;
        std::int64_t& balance = running[l.line.accountNumber];
        // Opening entries are included, so an account's balance starts from its opening amount.
        balance += l.line.debitCents - l.line.creditCents;
        // Lines beyond the page are counted but not returned, so the total tells the client how
        // many there are: five matching lines with perPage 2 give two rows and a total of 5.
        if (++total > perPage)
            continue;
        GeneralLedgerRowDto row;
        row.accountNumber = l.line.accountNumber;
        row.accountLabel = l.line.accountLabel;
        row.entryDate = l.date;
        row.entryNo = l.entryNo;
        row.description = l.description;
        row.journalCode = l.journalCode;
        row.thirdPartyName = l.line.thirdPartyName;
        row.lineLabel = l.line.lineLabel;
        row.debit = euros(l.line.debitCents);
        row.credit = euros(l.line.creditCents);
        row.runningBalance = euros(balance);
        page.rows->push_back(std::move(row));
    }
    page.total = total;
    return page;
}

std::string csvAmount(std::int64_t value)
{
    return numtext::twoDecimals(euros(value));
}

// Serves both the export route and FakeReporting::exportBytes, so a test can compare a download
// with the same bytes. Any type other than income-statement gives the trial balance; the route
// refuses unknown types beforehand.
std::string exportBytes(const YearBook& book, const std::string& type)
{
    std::string csv;
    if (type == "income-statement") {
        const IncomeStatementDto statement = incomeStatementOf(book);
        csv = "Section;Compte;Libellé;Montant\n";
        const auto lines = [&csv](const char* section, const std::vector<IncomeStatementLineDto>& list) {
            for (const auto& line : list)
                csv += std::string(section) + ";" + line.accountNumber + ";" + csvField(line.label.value_or("")) + ";"
                    + csvAmount(cents(line.amount)) + "\n";
        };
        lines("Produits", *statement.income);
        lines("Charges", *statement.expense);
        // The empty cells keep the total in the fourth column, under the amounts.
        csv += "Total produits;;;" + csvAmount(cents(*statement.totalIncome)) + "\n";
        csv += "Total charges;;;" + csvAmount(cents(*statement.totalExpense)) + "\n";
        csv += "Résultat net;;;" + csvAmount(cents(*statement.netResult)) + "\n";
    } else {
        const TrialBalanceDto balance = trialBalanceOf(book);
        csv = "Compte;Libellé;Ouverture;Débit;Crédit;Clôture\n";
        for (const auto& row : *balance.rows)
            csv += row.accountNumber + ";" + csvField(row.label.value_or("")) + ";" + csvAmount(cents(row.openingBalance)) + ";"
                + csvAmount(cents(row.debit)) + ";" + csvAmount(cents(row.credit)) + ";" + csvAmount(cents(row.closingBalance))
                + "\n";
        // Only the debit and credit columns are totalled; the opening and closing cells stay
        // empty.
        csv += "Total;;;" + csvAmount(cents(*balance.totalDebit)) + ";" + csvAmount(cents(*balance.totalCredit)) + ";\n";
    }
    return csv;
}

// The fiscal year a request names in `parameter`: 400 when it does not read,
// 404 when the ledger holds no such year.
std::variant<FiscalYearFullDto, FakeReply> yearOf(CompanyBooks& books, const RecordedRequest& request,
                                                  const char* parameter = "fiscalYearId")
{
    const auto id = numtext::parseInteger(request.queryParam(parameter).value_or(""));
    if (!id)
        return FakeReply::error(400, std::string("Paramètre ") + parameter + " invalide.");
    if (auto year = fiscalYearOf(books, *id))
        return *year;
    return FakeReply::error(404, "Aucun rapport pour cet exercice.");
}

// A report of the requested year, computed from the company's ledger.
template <class Compute>
FakeReply report(CompanyBooks& books, const RecordedRequest& request, Compute compute)
{
    // The error reply travels in the same variant as the year, so a refused request returns before
    // any ledger line is read.
    auto year = yearOf(books, request);
    if (auto* refused = std::get_if<FakeReply>(&year))
        return *refused;
    // The YearBook lives only for this statement, so the compute function must return a record
    // that owns its data and not a reference into the book.
    return FakeReply::json(200, wire::writeRecord(compute(YearBook(books, std::get<FiscalYearFullDto>(year)))));
}

FakeReply comparison(CompanyBooks& books, const RecordedRequest& request)
{
    // The current year is checked first, so when both parameters are wrong the answer concerns
    // fiscalYearId.
    auto current = yearOf(books, request);
    if (auto* refused = std::get_if<FakeReply>(&current))
        return *refused;
    auto previous = yearOf(books, request, "compareFiscalYearId");
    if (auto* refused = std::get_if<FakeReply>(&previous))
        return *refused;
    return FakeReply::json(200, wire::writeRecord(comparisonOf(YearBook(books, std::get<FiscalYearFullDto>(current)),
                                                               YearBook(books, std::get<FiscalYearFullDto>(previous)))));
}

FakeReply exportCsv(State& state, const RecordedRequest& request)
{
    const std::string type = request.queryParam("type").value_or("");
    // The type is checked before the year, so an unknown type answers 400 even when the year does
    // not exist either.
    if (type != "income-statement" && type != "trial-balance")
        return FakeReply::error(400, "Type d'export inconnu.");
    auto year = yearOf(*state.books, request);
    if (auto* refused = std::get_if<FakeReply>(&year))
        return *refused;
    FakeReply reply;
    reply.contentType = "text/csv; charset=utf-8";
    reply.body = exportBytes(YearBook(*state.books, std::get<FiscalYearFullDto>(year)), type);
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
    // Both refusals come before the id is taken, so a rejected request leaves the state unchanged
    // and uses up no number. Names are not compared with existing views, so two views may share
    // one.
    const auto body = readBody<SavedReportViewBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête invalide.");
    if (body->name.empty())
        return FakeReply::error(422, "Le nom de la vue est obligatoire.");
    SavedReportViewDto view;
    view.id = state.nextViewId++;
    view.name = body->name;
    view.reportType = body->reportType;
    // The filters are kept in their written form, not as the record that was read from the body.
    view.filters = wire::writeRecord(body->filters);
    view.createdAt = companyNow(*state.books);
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
    // The list is copied while the lock is held, so the caller can go through it while the server
    // handles further requests.
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

std::vector<SavedReportViewDto> FakeReporting::savedViews() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->views;
}

std::string FakeReporting::exportBytes(const std::string& type, std::int64_t fiscalYearId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto year = fiscalYearOf(*m_state->books, fiscalYearId);
    // The full name is needed because this method hides the free function of the same name. A year
    // the ledger does not hold gives an empty string instead of an error.
    return year ? vermix::testing::exportBytes(YearBook(*m_state->books, *year), type) : std::string();
}

std::shared_ptr<FakeReporting> installReporting(FakeServer& server, ReportingFakeOptions options)
{
    // The state is filled before any route is registered, so no request can see it half loaded.
    auto state = std::make_shared<State>();
    state->writeLog = options.writeLog;
    state->books = server.books();
    const auto views = readSample(std::filesystem::path(options.fixturesDir) / "reporting" / "saved-views.json",
                                  server.books()->shift());
    // An unreadable sample is treated as the text null, which leaves the list of views empty.
    state->views = wire::readRecord<SavedViewsListDto>(views.value_or("null")).views.value_or(std::vector<SavedReportViewDto> {});
    // With loaded ids 3 and 7 the next view gets 8; with none it gets 1.
    for (const auto& view : state->views)
        state->nextViewId = std::max(state->nextViewId, view.id + 1);

    // The reports read the company's books, not this module's state: they hold no lock.
    const auto reportRoute = [&server](const char* path, auto compute) {
        // The handler outlives this function, so it holds its own shared pointer to the books; the
        // reference to the server is used only during registration.
        server.route("GET", path, [books = server.books(), compute](const RecordedRequest& request) {
            return report(*books, request, compute);
        });
    };
    // This report needs the books besides the year's lines, so a lambda brings them along; the
    // other functions fit the one-argument form as they are.
    reportRoute("/api/v1/reporting/kpis", [books = server.books()](const YearBook& book) { return kpisOf(*books, book); });
    reportRoute("/api/v1/reporting/income-statement", incomeStatementOf);
    reportRoute("/api/v1/reporting/balance-sheet", balanceSheetOf);
    reportRoute("/api/v1/reporting/trial-balance", trialBalanceOf);
    reportRoute("/api/v1/reporting/ratios", ratiosOf);
    reportRoute("/api/v1/reporting/evolution", evolutionOf);
    server.route("GET", "/api/v1/reporting/general-ledger", [books = server.books()](const RecordedRequest& request) {
        // A missing or unreadable perPage falls back to 50, and the rest is kept within 1 to 1000:
        // 0 becomes 1 and 5000 becomes 1000.
        const std::int64_t perPage = std::clamp<std::int64_t>(
            numtext::parseInteger(request.queryParam("perPage").value_or("50")).value_or(50), 1, 1000);
        const std::string account = request.queryParam("accountNumber").value_or("");
        // Capturing by reference is enough here, as report() runs the lambda before it returns.
        return report(*books, request, [&](const YearBook& book) { return generalLedgerOf(book, account, perPage); });
    });
    server.route("GET", "/api/v1/reporting/comparison",
                 [books = server.books()](const RecordedRequest& request) { return comparison(*books, request); });

    const StateRoutes<State> routes(server, state);
    routes.read("GET", "/api/v1/reporting/saved-views", listViews);
    routes.write("POST", "/api/v1/reporting/saved-views", saveView);
    // Exports are reads, logged as the writes are: the try-out shows what was downloaded.
    routes.write("GET", "/api/v1/reporting/export", exportCsv);

    // Shares the state with the routes, so views saved through the server show up in savedViews().
    return std::make_shared<FakeReporting>(state);
}

} // namespace vermix::testing
