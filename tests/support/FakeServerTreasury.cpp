/*
 * Plays the bank side of the fake server: it keeps accounts, operations, rules and recurring
 * series in one in-memory State, loaded from the fixtures and moved to the company's day.
 * installTreasury hands that State both to the route handlers and to the FakeTreasuryBank that
 * tests query, so a change made on one side shows on the other. Whether an operation is booked is
 * asked of the company journal, reached through a weak pointer, and not of the operation's own
 * record. Classifying therefore writes the journal first, then the record, then a learned rule.
 * Amounts are summed in whole cents and go back to euros for the answers.
 */
#include "support/FakeServerTreasury.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerCash.hpp"
#include "support/FakeServerState.hpp"
#include "support/FakeServerTreasuryRecords.hpp"

#include "Models/AccountingModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/TreasuryModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <ostream>

namespace vermix::testing {

using namespace treasuryfake;

// The lookups below take no lock themselves; the public methods of FakeTreasuryBank take the mutex
// before they touch a field. Code that adds a method there has to do the same, and must not call
// another locking method while it holds the lock, since std::mutex is not recursive.
struct FakeTreasuryBank::State : WriteLog {
    mutable std::mutex mutex;
    SampleShift shift; // how the sample moved to the company's day
    bool connected = true;
    std::string bridgeEmail;
    std::vector<BridgeAccountDto> accounts;
    std::vector<TransactionRecord> transactions; // newest first per account once sorted
    std::vector<AnomalyRecord> anomalies;
    std::vector<SuggestionRecord> suggestions;
    // Operations held back until synchronise moves them into `transactions`. Until then neither
    // the lists nor the balances show them, but record already counts their ids as taken.
    std::vector<TransactionRecord> incoming;
    std::vector<AnomalyRecord> incomingAnomalies;
    std::vector<BankRuleDto> rules;
    std::vector<RecurringSeriesDto> recurring;
    // Learned rules take their id from here and the counter only goes up, so the id of a deleted
    // learned rule is not handed out again.
    std::int64_t nextRuleId = 100;
    // Bounds the grouped list when a year is asked for. The closed-year check in classify reads
    // the journal's own years instead.
    std::vector<FiscalYearFullDto> fiscalYears;
    std::map<std::string, std::string> chart; // account number → label
    // The company's books, whose journal holds the bank's entries (set once the routes are installed).
    std::weak_ptr<CompanyBooks> books;

    // First operation with this bridge id, or null. The pointer aims into the vector, so it must
    // not be kept across a push_back such as those in synchronise and record.
    TransactionRecord* transaction(std::int64_t bridgeId)
    {
        for (auto& t : transactions)
            if (t.bridgeTransactionId == bridgeId)
                return &t;
        return nullptr;
    }

    // Null for an unknown id; the same caution about a kept pointer applies if accounts are ever
    // added.
    const BridgeAccountDto* account(std::int64_t id) const
    {
        for (const auto& a : accounts)
            if (a.id == id)
                return &a;
        return nullptr;
    }

    // The journal; none once the server is gone.
    std::shared_ptr<FakeAccountingBook> ledger() const
    {
        const auto held = books.lock();
        return held ? held->ledger() : nullptr;
    }
};

namespace {

using State = FakeTreasuryBank::State;

// Declared early because classify and synchronise call them before their definitions further down;
// lastSeen is defined in the second unnamed namespace, which is the same one within a translation
// unit.
void learnRule(State& s, const std::string& label, const BookedRecord& booked);
void lastSeen(std::vector<RecurringSeriesDto>& recurring, const std::vector<TransactionRecord>& transactions);

// Indexed by month number minus one, so "2025-06-14" reads entry 5, "juin".
const char* const kMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                               "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Rounds to the nearest cent rather than cutting: 19.99 * 100.0 comes out just under 1999 in
// binary, and a plain cast would give 1998. Sums are done on these integers so that long histories
// do not drift.
std::int64_t cents(double euros)
{
    return std::llround(euros * 100.0);
}

// For the way out only; adding up its results would bring back the rounding errors that cents
// avoids.
double euros(std::int64_t cents)
{
    return double(cents) / 100.0;
}

// A missing parameter and one that does not parse both come back as none, so callers cannot tell
// them apart and answer both alike.
std::optional<std::int64_t> intParam(const RecordedRequest& request, const char* name)
{
    const auto text = request.queryParam(name);
    if (!text)
        return std::nullopt;
    return numtext::parseInteger(*text);
}

// Case and accent folding is the real service's; the fake compares case-insensitively.
bool containsText(const std::optional<std::string>& haystack, const std::string& needle)
{
    // Has to come before the check for a missing text: with no search typed, an operation without
    // a description must still be listed.
    if (needle.empty())
        return true;
    if (!haystack)
        return false;
    return QString::fromStdString(*haystack).contains(QString::fromStdString(needle), Qt::CaseInsensitive);
}

// `min` and `max` bound the size of an amount, not its signed value. `valid` turns false when a
// bound was given but could not be read, which is not the same as a bound left out.
struct Filters {
    std::string search;
    std::optional<double> min;
    std::optional<double> max;
    bool valid = true;
};

// search, minAmount and maxAmount; a bound that does not read is refused as the service does.
Filters filtersOf(const RecordedRequest& request)
{
    Filters f;
    f.search = request.queryParam("search").value_or("");
    // Each pair ties a parameter name to the field it fills. `valid` is combined with its earlier
    // value so that a good maxAmount cannot hide a bad minAmount.
    for (auto [name, bound] : {std::pair {"minAmount", &f.min}, std::pair {"maxAmount", &f.max}}) {
        if (const auto text = request.queryParam(name)) {
            *bound = numtext::parseNumber(*text);
            f.valid = f.valid && bound->has_value();
        }
    }
    return f;
}

// Both bounds are inclusive and ignore the sign: with min 50 and max 100, a payment of -75 and a
// receipt of 100 pass, while -120 does not.
bool passes(const Filters& f, const std::optional<std::string>& description, double amount)
{
    const double size = std::fabs(amount);
    return containsText(description, f.search) && (!f.min || size >= *f.min) && (!f.max || size <= *f.max);
}

FakeReply status(const State& s)
{
    TreasuryStatusDto dto;
    dto.connected = s.connected;
    // Without a connection the answer carries the flag alone; the identifier, the e-mail and the
    // account count stay unset.
    if (s.connected) {
        dto.bridgeUuid = "3f9c2a7e-5b1d-4c8e-9a62-0d4e7b1f8c35";
        dto.bridgeEmail = s.bridgeEmail;
        dto.accountCount = std::int64_t(s.accounts.size());
    }
    return FakeReply::json(200, wire::writeRecord(dto));
}

FakeReply accounts(const State& s)
{
    TreasuryAccountsDto dto;
    // Being disconnected is not an error here: the answer is a 200 with an empty list, unlike the
    // per-account lists, which answer 404.
    dto.accounts = s.connected ? s.accounts : std::vector<BridgeAccountDto> {};
    return FakeReply::json(200, wire::writeRecord(dto));
}

// Goes through the operations twice: once over the account's whole history for the month-end
// balances, once over the rows that pass the filters for the groups. Mixing the two passes would
// make a balance depend on the search typed.
FakeReply grouped(State& s, const RecordedRequest& request)
{
    const auto accountId = intParam(request, "accountId");
    const BridgeAccountDto* account = accountId ? s.account(*accountId) : nullptr;
    // A lost connection is answered like an unknown account, so the stored accounts stay hidden
    // until the flag is set again.
    if (!s.connected || !account)
        return FakeReply::error(404, "Compte bancaire introuvable.");
    std::optional<FiscalYearFullDto> year;
    // A year that is given but unreadable or unknown ends in a 404 just below; it is not dropped
    // in silence, which would return operations from outside the year asked for.
    if (const auto yearText = request.queryParam("fiscalYearId")) {
        const auto yearId = numtext::parseInteger(*yearText);
        for (const auto& y : s.fiscalYears)
            if (yearId && y.id == *yearId)
                year = y;
        if (!year)
            return FakeReply::error(404, "Exercice introuvable.");
    }
    const Filters filters = filtersOf(request);
    if (!filters.valid)
        return FakeReply::error(400, "Montant de filtre invalide.");

    // End-of-month balances come from the whole history, newest month first.
    std::map<std::pair<int, int>, std::int64_t, std::greater<>> monthNet;
    // Net movement of each month in signed cents. The substr calls rely on dates written
    // "yyyy-MM-dd"; std::stoi throws on a text with no number there.
    for (const auto& t : s.transactions)
        if (t.accountId == account->id)
            monthNet[{std::stoi(t.transactionDate.substr(0, 4)), std::stoi(t.transactionDate.substr(5, 2))}] += cents(t.amount);
    std::map<std::pair<int, int>, std::int64_t, std::greater<>> endBalance;
    // Walks back from today's balance, newest month first, which is why the maps are ordered with
    // std::greater. With a balance of 1000, a June net of +200 and a May net of -50, June ends at
    // 1000, May at 800 and the month before at 850.
    std::int64_t running = cents(account->balance.value_or(0));
    for (const auto& [month, net] : monthNet) {
        endBalance[month] = running;
        running -= net;
    }

    std::map<std::pair<int, int>, MonthGroupDto, std::greater<>> months;
    for (const auto& t : s.transactions) {
        if (t.accountId != account->id || !passes(filters, t.description, t.amount))
            continue;
        // ISO dates sort as text, so plain string comparison is enough and both ends of the year
        // are included. A missing start becomes "", below any date, and a missing end "9999",
        // above the dates of earlier years.
        if (year && (t.transactionDate < year->startDate.value_or("") || t.transactionDate > year->endDate.value_or("9999")))
            continue;
        const std::pair<int, int> key {std::stoi(t.transactionDate.substr(0, 4)), std::stoi(t.transactionDate.substr(5, 2))};
        // Creates the group on the first row kept for the month, so a month whose rows were all
        // filtered out does not appear at all.
        MonthGroupDto& group = months[key];
        group.year = key.first;
        group.month = key.second;
        group.label = std::string(kMonths[key.second - 1]) + " " + std::to_string(key.first);
        if (!group.transactions)
            group.transactions.emplace();
        BridgeTransactionDto tx;
        tx.id = t.id;
        tx.bridgeTransactionId = t.bridgeTransactionId;
        tx.transactionDate = t.transactionDate;
        tx.description = t.description;
        tx.amount = t.amount;
        tx.currency = t.currency;
        tx.categoryName = t.categoryName;
        tx.isFuture = false;
        group.transactions->push_back(std::move(tx));
    }
    TreasuryGroupedDto dto;
    dto.accountId = account->id;
    dto.currentBalance = account->balance;
    dto.currency = account->currency;
    if (year) {
        FiscalYearDto fy;
        fy.id = year->id;
        fy.name = year->name;
        fy.status = year->status;
        fy.startDate = year->startDate;
        dto.fiscalYear = fy;
    }
    // Set even when no row passed, so that the answer holds an empty list rather than none.
    dto.months.emplace();
    for (auto& [key, group] : months) {
        std::int64_t credits = 0, debits = 0;
        // Newest first by date alone; std::sort is not stable, so the order of operations on the
        // same day is not guaranteed.
        std::sort(group.transactions->begin(), group.transactions->end(),
                  [](const auto& a, const auto& b) { return a.transactionDate > b.transactionDate; });
        // Both totals are kept positive: rows of +300 and -120 give credits 300, debits 120 and
        // net 180. They cover the filtered rows only, so under a filter the net need not match the
        // step between two month-end balances.
        for (const auto& tx : *group.transactions)
            (tx.amount >= 0 ? credits : debits) += std::llabs(cents(tx.amount));
        group.credits = euros(credits);
        group.debits = euros(debits);
        group.net = euros(credits - debits);
        group.count = std::int64_t(group.transactions->size());
        // The key is present because each row kept here was also counted in the first pass, which
        // looks at the same account without filters.
        group.endBalance = euros(endBalance[key]);
        dto.months->push_back(std::move(group));
    }
    return FakeReply::json(200, wire::writeRecord(dto));
}

// An absent, unreadable or unknown account and a lost connection share the same 404. An account
// with nothing to report gets a 200 and an empty list.
FakeReply anomalies(const State& s, const RecordedRequest& request)
{
    const auto accountId = intParam(request, "accountId");
    if (!s.connected || !accountId || !s.account(*accountId))
        return FakeReply::error(404, "Compte bancaire introuvable.");
    TreasuryAnomaliesDto dto;
    dto.anomalies.emplace();
    for (const auto& a : s.anomalies) {
        if (a.accountId != *accountId)
            continue;
        AnomalyDto anomaly;
        anomaly.type = a.type;
        anomaly.transactionId = a.transactionId;
        anomaly.message = a.message;
        anomaly.transactionDate = a.transactionDate;
        anomaly.amount = a.amount;
        dto.anomalies->push_back(std::move(anomaly));
    }
    return FakeReply::json(200, wire::writeRecord(dto));
}

// The label is put in upper case but the keyword is compared as stored, so the sample's keywords
// have to be in capitals to match. The first rule that matches wins, which makes their order in
// the fixture count; no match answers 200 with a JSON null.
FakeReply suggest(const State& s, const RecordedRequest& request)
{
    const auto body = readBody<SuggestBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    const QString label = QString::fromStdString(body->label).toUpper();
    for (const auto& rule : s.suggestions) {
        if (!label.contains(QString::fromStdString(rule.keyword)))
            continue;
        AccountingSuggestDto dto;
        dto.partyType = rule.partyType;
        dto.thirdPartyName = rule.thirdPartyName;
        dto.chargeFamily = rule.chargeFamily;
        dto.suggestionConfidence = rule.suggestionConfidence;
        dto.suggestionSource = rule.suggestionSource;
        return FakeReply::json(200, wire::writeRecord(dto));
    }
    return FakeReply::json(200, "null");
}

// A family as typed, compared without case, accents or extra blanks.
QString familyKey(const std::string& family)
{
    // Form D splits an accented letter into the letter and a combining mark, and the loop drops
    // the marks: "Énergie" becomes "Energie".
    const QString decomposed = QString::fromStdString(family).normalized(QString::NormalizationForm_D);
    QString key;
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            key += c;
    // simplified trims the ends and reduces inner runs of blanks to one space, so "  Petit
    // équipement " and "petit equipement" share a key.
    return key.simplified().toLower();
}

// The account of the sample's chart each family its suggestions, rules,
// invoices and expense reports name is booked on: the charges on their class
// 6 account, the salaries and the VAT paid on what the payroll and the
// returns leave owed, the income on its class 7 account.
std::optional<std::string> familyAccount(const std::string& family)
{
    // Built once, on the first call. The names go through familyKey just as the lookup does; a key
    // stored in any other form would never be found.
    static const std::map<QString, std::string> accounts = [] {
        const std::pair<const char*, const char*> families[] = {
            {"Achats", "607000"},
            {"Achats de végétaux", "607000"},
            {"Achats divers", "606800"},
            {"Énergie", "606100"},
            {"Carburant", "606140"},
            {"Carburants", "606140"},
            {"Fournitures", "606300"},
            {"Petites fournitures", "606300"},
            {"Petit équipement", "606300"},
            {"Loyer", "613200"},
            {"Entretien véhicules", "615500"},
            {"Assurances", "616000"},
            {"Honoraires", "622600"},
            {"Déplacements", "625100"},
            {"Repas", "625100"},
            {"Hébergement", "625100"},
            {"Indemnités kilométriques", "625100"},
            {"Transport (train, avion, taxi)", "625100"},
            {"Péage et stationnement", "625100"},
            {"Télécommunications", "626000"},
            {"Téléphone et internet", "626000"},
            {"Frais bancaires", "627000"},
            {"Charges sociales", "645100"},
            {"Salaires", "421000"},
            {"TVA", "445510"},
            {"Ventes", "706000"},
            {"Encaissements divers", "758000"},
        };
        std::map<QString, std::string> out;
        for (const auto& [name, account] : families)
            out.emplace(familyKey(name), account);
        return out;
    }();
    // None for an unknown family, and also for an empty one, since no entry has an empty key; the
    // caller picks the fallback.
    const auto found = accounts.find(familyKey(family));
    return found == accounts.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// The account named, else the customers' or suppliers' collective one, else
// the family's (the one the sample suggests for the label when none is
// named); a family the sample does not know waits on the suspense account.
std::string counterpartAccount(const State& s, const ClassifyBody& body)
{
    // An explicit account wins over the party type. It is not looked up in the chart here:
    // classify has already refused an unknown one.
    if (!body.accountNumber.empty())
        return body.accountNumber;
    if (body.partyType == "customer")
        return "411000";
    if (body.partyType == "supplier")
        return "401000";
    std::string family = body.chargeFamily;
    const QString label = QString::fromStdString(body.label).toUpper();
    // The test on an empty family sits inside the loop, so it does two jobs: a family typed by the
    // user is never replaced, and once a rule has supplied one the later rules are passed over.
    for (const auto& rule : s.suggestions)
        if (familyKey(family).isEmpty() && label.contains(QString::fromStdString(rule.keyword)))
            family = rule.chargeFamily;
    return familyAccount(family).value_or("471000");
}

// Runs its refusals before it changes anything, then books in the journal, marks the operation and
// learns a rule, in that order. A refused request thus leaves the journal, the operation and the
// rules as they were.
FakeReply classify(State& s, const RecordedRequest& request)
{
    const auto body = readBody<ClassifyBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    TransactionRecord* t = s.transaction(body->bridgeTransactionId);
    if (!t)
        return FakeReply::error(404, "Opération bancaire introuvable.");
    // The reference must name the same operation as the id: for 42 it is "bridge:42". It is stored
    // on the entry, and reclassify later reads the id back out of it.
    if (body->sourceRef != "bridge:" + numtext::integer(body->bridgeTransactionId))
        return FakeReply::error(422, "Référence de source incohérente.");
    if (body->partyType != "customer" && body->partyType != "supplier" && body->partyType != "other")
        return FakeReply::error(422, "Type de tiers inconnu : " + body->partyType + ".");
    // A named account is enough to identify the party; otherwise a customer or supplier operation
    // needs a name. Operations of type "other" need neither and fall back on their family.
    if (body->partyType != "other" && body->thirdPartyName.empty() && body->accountNumber.empty())
        return FakeReply::error(422, "Indiquez le tiers de cette opération.");
    // Fees equal to the gross amount are accepted, as are two zeros.
    if (body->grossAmount < 0 || body->feeAmount < 0 || body->feeAmount > body->grossAmount)
        return FakeReply::error(422, "Les frais ne peuvent pas dépasser le montant brut.");
    if (!body->accountNumber.empty() && !s.chart.contains(body->accountNumber))
        return FakeReply::error(422, "Compte comptable inconnu : " + body->accountNumber + ".");

    // Filled before the journal is consulted, so that the answer for an operation already booked
    // has the same fields as a fresh one. The amount is given without its sign.
    AccountingClassifyResultDto result;
    result.journalCode = "BQ";
    result.amount = std::fabs(t->amount);
    result.partyType = body->partyType;
    result.thirdPartyName = body->thirdPartyName;
    result.chargeFamily = body->chargeFamily;
    result.feeAmount = body->feeAmount;
    result.grossAmount = body->grossAmount;
    // ledger locks the weak pointer to the books; null means that the server, or its journal, is
    // gone.
    const auto ledger = s.ledger();
    if (!ledger)
        return FakeReply::error(503, "Comptabilité indisponible.");
    // A closed year's books take no more entries.
    for (const auto& year : ledger->fiscalYears())
        if (year.status == std::optional<std::string>("closed") && year.startDate && year.endDate
            && t->transactionDate >= *year.startDate && t->transactionDate <= *year.endDate)
            return FakeReply::error(409, "L'exercice " + year.startDate->substr(0, 4)
                                             + " est clôturé : cette opération ne peut plus être classée.");
    // Makes a repeated request harmless: the existing entry is returned with alreadyClassified
    // set, nothing is booked twice and no rule is learned from the new choice. The closed-year
    // check comes first, so in a closed year a repeat is refused with 409 as well.
    if (const auto booked = ledger->bankEntryFor(t->bridgeTransactionId)) {
        result.entryId = booked->id;
        result.entryNo = booked->entryNo;
        result.alreadyClassified = true;
        return FakeReply::json(200, wire::writeRecord(result));
    }
    BookedRecord booked;
    booked.partyType = body->partyType;
    booked.thirdPartyName = body->thirdPartyName;
    booked.chargeFamily = body->chargeFamily;
    booked.accountNumber = counterpartAccount(s, *body);

    // The journal books the operation: the bank against the account chosen.
    const std::string description = t->description.value_or("(sans libellé)");
    // Keeps its sign, which decides the side of the two lines below.
    const std::int64_t amount = cents(t->amount);
    FakeAccountingBook::NewEntry entry;
    entry.date = t->transactionDate;
    entry.journalCode = "BQ";
    const BridgeAccountDto* account = s.account(t->accountId);
    entry.journalLabel = account && account->bankName ? *account->bankName : "Banque";
    entry.description = description;
    entry.sourceType = "bank";
    entry.sourceRef = body->sourceRef;
    // The two lines carry opposite amounts, so the entry balances: a payment of 120.00 puts -12000
    // cents on 512000 and +12000 on the counterpart.
    const FakeAccountingBook::Line bank = FakeAccountingBook::Line::of("512000", amount, description);
    FakeAccountingBook::Line other = FakeAccountingBook::Line::of(booked.accountNumber, -amount, description);
    // The chart may lack the counterpart when it comes from a default such as 411000 or 471000,
    // because only an account named in the request was checked. The label is then left empty;
    // calling at without the test would throw.
    other.accountLabel = s.chart.contains(booked.accountNumber) ? s.chart.at(booked.accountNumber) : std::string();
    if (!booked.thirdPartyName.empty())
        other.thirdPartyName = booked.thirdPartyName;
    entry.lines = {bank, other};
    // The entry is read back after booking because the answer needs the number the journal gave
    // it. If either step yields nothing, the request stops with 422.
    const auto entryId = ledger->book(entry);
    const auto bookedEntry = entryId ? ledger->entry(*entryId) : std::nullopt;
    if (!bookedEntry)
        return FakeReply::error(422, "Une opération sans montant ne se comptabilise pas.");
    // Reached only once the entry exists, so a refused booking neither marks the operation nor
    // teaches a rule.
    t->booked = booked;
    learnRule(s, description, booked);
    result.entryId = bookedEntry->id;
    result.entryNo = bookedEntry->entryNo;
    // Money coming in debits the bank and credits the counterpart; money going out swaps the two.
    result.debitAccount = t->amount >= 0 ? "512000" : booked.accountNumber;
    result.creditAccount = t->amount >= 0 ? booked.accountNumber : "512000";
    result.alreadyClassified = false;
    return FakeReply::json(200, wire::writeRecord(result));
}

// The number in the path segment after `prefix` ("/api/v1/x/{id}/y").
std::optional<std::int64_t> pathId(const RecordedRequest& request, std::string_view prefix)
{
    // The prefix must end with its slash. For "/api/v1/accounting/entries/12/reconciled" the rest
    // is "12/reconciled", cut at the slash to 12; with no further slash the whole rest is parsed.
    if (!request.path.starts_with(prefix))
        return std::nullopt;
    const std::string rest = request.path.substr(prefix.size());
    return numtext::parseInteger(rest.substr(0, rest.find('/')));
}

// A classification or a correction teaches the service a rule for the label's keyword.
void learnRule(State& s, const std::string& text, const BookedRecord& booked)
{
    // Updates the rule whose keyword the label contains, or creates one. Keywords are compared
    // with a label in capitals, and new ones are cut from such a label, so the same text finds its
    // own rule the next time.
    const QString label = QString::fromStdString(text).toUpper();
    BankRuleDto* rule = nullptr;
    // There is no early exit, so when several keywords match, the last rule in the list is the one
    // updated. Rules with an empty keyword are skipped, as an empty text is contained in every
    // label.
    for (auto& r : s.rules)
        if (r.keyword && !r.keyword->empty() && label.contains(QString::fromStdString(*r.keyword)))
            rule = &r;
    if (!rule) {
        BankRuleDto fresh;
        fresh.id = s.nextRuleId++;
        QString keyword = label;
        // The longer prefix has to come first: "PRLV SEPA LOYER MAI" gives "LOYER MAI", whereas
        // stripping "PRLV " first would leave "SEPA LOYER MAI". The loop goes on after a match, so
        // a second prefix that then leads the text is removed too.
        for (const char* prefix : {"PRLV SEPA ", "PRLV ", "VIR ", "CB "})
            if (keyword.startsWith(QLatin1String(prefix)))
                keyword = keyword.mid(int(std::strlen(prefix)));
        // Cut to 24 characters, then trimmed in case the cut falls on a space. The result is still
        // a piece of the label, which the lookup above depends on.
        fresh.keyword = keyword.left(24).trimmed().toStdString();
        fresh.priority = 1;
        fresh.isActive = true;
        fresh.createdAt = s.shift.day().toString(Qt::ISODate).toStdString() + "T10:00:00Z";
        s.rules.push_back(fresh);
        // Taken after the push_back, which may move the vector's elements; `fresh` itself was
        // copied, so writing to it from here on would be lost.
        rule = &s.rules.back();
    }
    rule->accountNumber = booked.accountNumber;
    rule->thirdPartyType = booked.partyType;
    // Clears a name learned earlier when the new booking has none; otherwise a rule moved to a
    // plain account would go on suggesting the old party.
    if (booked.thirdPartyName.empty())
        rule->thirdPartyName.reset();
    else
        rule->thirdPartyName = booked.thirdPartyName;
}

FakeReply reconcile(State& s, const RecordedRequest& request)
{
    const auto body = readBody<ReconciledBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    // The number in this path is the journal entry's id, not the bank operation's. An unreadable
    // id, a missing journal and an entry that setReconciled does not accept all end in the same
    // 404.
    const auto id = pathId(request, "/api/v1/accounting/entries/");
    const auto ledger = s.ledger();
    if (!id || !ledger || !ledger->setReconciled(*id, body->reconciled))
        return FakeReply::error(404, "Écriture introuvable.");
    return FakeReply::json(200, "{}");
}

// Moves an entry already booked to another counterpart. The journal changes first; the operation's
// record and the learned rule follow only if it accepts.
FakeReply reclassify(State& s, const RecordedRequest& request)
{
    const auto body = readBody<ReclassifyBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    const auto id = pathId(request, "/api/v1/accounting/bank/entries/");
    const auto ledger = s.ledger();
    const auto entry = id && ledger ? ledger->entry(*id) : std::nullopt;
    // Entries from other sources, such as a VAT return, are answered as not found, so this route
    // cannot alter them.
    if (!entry || entry->sourceType != std::optional<std::string>("bank"))
        return FakeReply::error(404, "Écriture bancaire introuvable.");
    if (body->partyType != "customer" && body->partyType != "supplier" && body->partyType != "other")
        return FakeReply::error(422, "Type de tiers inconnu : " + body->partyType + ".");
    // A reconciled entry is locked until reconcile clears the mark.
    if (entry->reconciled)
        return FakeReply::error(409, "Cette écriture est pointée : retirez le pointage avant de la modifier.");
    std::string current;
    // Remembers the first line on a 401 or 411 account, that is the party account now in use, if
    // there is one.
    for (const auto& l : entry->lines)
        if (current.empty() && (l.accountNumber.starts_with("401") || l.accountNumber.starts_with("411")))
            current = l.accountNumber;
    std::string account;
    if (body->partyType == "other") {
        // Unlike classify, there is no fallback on a family or on the suspense account: "other"
        // needs an account, and one the chart holds.
        if (body->accountNumber.empty())
            return FakeReply::error(422, "Choisissez un compte comptable.");
        if (!s.chart.contains(body->accountNumber))
            return FakeReply::error(422, "Compte comptable inconnu : " + body->accountNumber + ".");
        account = body->accountNumber;
    } else {
        if (body->thirdPartyName.empty())
            return FakeReply::error(422, "Indiquez le tiers de cette opération.");
        // A party account of the right kind is kept; otherwise the collective one.
        const std::string prefix = body->partyType == "customer" ? "411" : "401";
        // An entry on 411007 that stays a customer's keeps 411007; turned into a supplier's, it
        // goes to 401000. An empty `current` fails the prefix test and also gets the collective
        // account.
        account = current.starts_with(prefix) ? current : prefix + "000";
    }
    // reassign returns the text of its refusal, or none when the change is made. It has to run
    // before the record is touched, or journal and operation could disagree.
    if (const auto refusal = ledger->reassign(entry->id, account, body->thirdPartyName))
        return FakeReply::error(409, *refusal);
    // The fields are, in order, party type, third party, charge family and account. The family is
    // left empty because this request carries none.
    BookedRecord booked {body->partyType, body->thirdPartyName, "", account};
    // 7 is the length of "bridge:", so "bridge:42" gives 42.
    const auto bridgeId = entry->sourceRef && entry->sourceRef->starts_with("bridge:")
        ? numtext::parseInteger(entry->sourceRef->substr(7))
        : std::nullopt;
    if (TransactionRecord* t = bridgeId ? s.transaction(*bridgeId) : nullptr) {
        // Keeps the family chosen at classification, which replacing the whole record would
        // otherwise erase.
        if (t->booked)
            booked.chargeFamily = t->booked->chargeFamily;
        t->booked = booked;
    }
    // Runs even when no stored operation answers to the reference; the entry's description is
    // enough to learn from.
    learnRule(s, entry->description, booked);
    return FakeReply::json(200, "{}");
}

FakeReply bankRules(const State& s)
{
    BankRulesListDto dto;
    dto.rules = s.rules;
    return FakeReply::json(200, wire::writeRecord(dto));
}

// A partial update: fields absent from the body keep their value, while an empty text that is
// present is stored as such.
FakeReply updateRule(State& s, const RecordedRequest& request)
{
    const auto body = readBody<BankRuleUpdateBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    const auto id = pathId(request, "/api/v1/accounting/bank-rules/");
    for (auto& rule : s.rules) {
        if (!id || rule.id != *id)
            continue;
        // Checked before the first assignment, so a refused account leaves the other fields
        // untouched. An empty account skips the chart, which lets a rule be cleared of its
        // account.
        if (body->accountNumber && !body->accountNumber->empty() && !s.chart.contains(*body->accountNumber))
            return FakeReply::error(422, "Compte comptable inconnu : " + *body->accountNumber + ".");
        if (body->accountNumber)
            rule.accountNumber = *body->accountNumber;
        if (body->thirdPartyName)
            rule.thirdPartyName = *body->thirdPartyName;
        if (body->thirdPartyType)
            rule.thirdPartyType = *body->thirdPartyType;
        if (body->isActive)
            rule.isActive = *body->isActive;
        return FakeReply::json(200, "{}");
    }
    return FakeReply::error(404, "Règle introuvable.");
}

FakeReply deleteRule(State& s, const RecordedRequest& request)
{
    const auto id = pathId(request, "/api/v1/accounting/bank-rules/");
    // The size is compared before and after to learn whether a rule was removed; an unreadable id
    // removes nothing and so ends in the 404.
    const auto before = s.rules.size();
    if (id)
        std::erase_if(s.rules, [&](const BankRuleDto& rule) { return rule.id == *id; });
    if (s.rules.size() == before)
        return FakeReply::error(404, "Règle introuvable.");
    return FakeReply::json(200, "{}");
}

FakeReply setThreshold(State& s, const RecordedRequest& request)
{
    const auto body = readBody<ThresholdBody>(request);
    if (!body)
        return FakeReply::error(400, "Requête invalide.");
    const auto id = pathId(request, "/api/v1/treasury/accounts/");
    for (auto& account : s.accounts)
        if (id && account.id == *id) {
            // Changes the account held in the state, so the next read of the accounts shows the
            // new threshold.
            account.lowBalanceThreshold = body->threshold;
            return FakeReply::json(200, "{}");
        }
    return FakeReply::error(404, "Compte bancaire introuvable.");
}

// The aggregator's new operations join their accounts; the balances follow,
// and so do the recurring operations they continue and the anomalies found
// among them (the ratios and the forecast are computed from all of these).
FakeReply synchronise(State& s, const RecordedRequest&)
{
    if (!s.connected)
        return FakeReply::error(409, "Aucune banque connectée.");
    // Balance and history must move together, since grouped works its month-end balances back from
    // the current one. A balance of 500.00 with incoming operations of -80.00 and +30.00 ends at
    // 450.00; a missing balance starts from zero.
    for (auto& t : s.incoming) {
        for (auto& account : s.accounts)
            if (account.id == t.accountId)
                account.balance = euros(cents(account.balance.value_or(0)) + cents(t.amount));
        s.transactions.push_back(std::move(t));
    }
    // The records were moved from but still sit in the vector; without this a second
    // synchronisation would add them again. As it is, a repeat brings nothing new.
    s.incoming.clear();
    // Has to follow the loop above, so that the operations just added can push a series' last date
    // forward.
    lastSeen(s.recurring, s.transactions);
    for (auto& anomaly : s.incomingAnomalies)
        s.anomalies.push_back(std::move(anomaly));
    s.incomingAnomalies.clear();
    return FakeReply::json(200, "{}");
}

// The selected tab's operations as the service exports them: UTF-8 with its
// mark, ";" between fields, CRLF line ends, amounts with a decimal comma.
FakeReply exportCsv(State& s, const RecordedRequest& request)
{
    // The refusals come before any text is built, and the filters are those of the grouped list,
    // so a search keeps the same rows in both.
    const auto accountId = intParam(request, "accountId");
    const std::string tab = request.queryParam("tab").value_or("");
    if (!accountId || !s.account(*accountId))
        return FakeReply::error(404, "Compte bancaire introuvable.");
    if (tab != "classified" && tab != "unclassified")
        return FakeReply::error(400, "Onglet inconnu.");
    const Filters filters = filtersOf(request);
    if (!filters.valid)
        return FakeReply::error(400, "Montant de filtre invalide.");
    const auto ledger = s.ledger();
    // The journal decides which tab an operation belongs to. With no journal the set is empty, and
    // everything counts as unclassified.
    const std::set<std::int64_t> booked = ledger ? ledger->bookedBridgeIds() : std::set<std::int64_t> {};
    std::vector<const TransactionRecord*> rows;
    // The equality keeps a row when "this is the classified tab" and "this row is booked" agree:
    // both true for one tab, both false for the other.
    for (const auto& t : s.transactions)
        if (t.accountId == *accountId && (tab == "classified") == booked.contains(t.bridgeTransactionId)
            && passes(filters, t.description, t.amount))
            rows.push_back(&t);
    std::sort(rows.begin(), rows.end(), [](const auto* a, const auto* b) { return a->transactionDate > b->transactionDate; });
    // The byte-order mark stands in its own literal because a hexadecimal escape takes in as many
    // hex digits as follow, and the "D" and "a" of "Date" are such digits.
    std::string csv = "\xEF\xBB\xBF" "Date;Libellé;Montant;Catégorie\r\n";
    for (const auto* t : rows) {
        std::string amount = numtext::twoDecimals(t->amount);
        // Done on the amount alone, before the line is put together, so that full stops inside a
        // description stay as they are.
        std::replace(amount.begin(), amount.end(), '.', ',');
        csv += t->transactionDate + ";" + t->description.value_or("") + ";" + amount + ";" + t->categoryName.value_or("") + "\r\n";
    }
    // Reuses the JSON helper for the status and the body, then replaces the content type; the text
    // itself is not JSON.
    FakeReply reply = FakeReply::json(200, std::move(csv));
    reply.contentType = "text/csv; charset=utf-8";
    return reply;
}

} // namespace

// Shares the state instead of copying it, which is how installTreasury lets the object and the
// routes see the same data.
FakeTreasuryBank::FakeTreasuryBank(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::vector<std::string> FakeTreasuryBank::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

// Flips the flag and keeps the data, so reconnecting brings back the same accounts, operations and
// balances.
void FakeTreasuryBank::setConnected(bool connected)
{
    std::lock_guard lock(m_state->mutex);
    m_state->connected = connected;
}

bool FakeTreasuryBank::isConnected() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->connected;
}

// Reads the journal and not the operation's `booked` field, so an entry taken out of the journal
// counts as unbooked again. Without a journal the answer is false.
bool FakeTreasuryBank::isBooked(std::int64_t bridgeTransactionId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto ledger = m_state->ledger();
    return ledger && ledger->bankEntryFor(bridgeTransactionId).has_value();
}

std::size_t FakeTreasuryBank::transactionCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->transactions.size();
}

// Counts the ids the journal knows, whereas transactionCount counts the operations stored here;
// the two come from different places.
std::size_t FakeTreasuryBank::bookedCount() const
{
    std::lock_guard lock(m_state->mutex);
    const auto ledger = m_state->ledger();
    return ledger ? ledger->bookedBridgeIds().size() : 0;
}

// Counts over all accounts, with both dates included and compared as ISO text. While disconnected
// both counts stay at their initial values.
FakeTreasuryBank::Classified FakeTreasuryBank::classifiedBetween(const std::string& from, const std::string& to) const
{
    std::lock_guard lock(m_state->mutex);
    Classified out;
    if (!m_state->connected)
        return out;
    const auto ledger = m_state->ledger();
    const std::set<std::int64_t> booked = ledger ? ledger->bookedBridgeIds() : std::set<std::int64_t> {};
    for (const auto& t : m_state->transactions)
        if (t.transactionDate >= from && t.transactionDate <= to) {
            ++out.total;
            out.booked += booked.contains(t.bridgeTransactionId) ? 1 : 0;
        }
    return out;
}

// None means that the entry or the journal was not found, which callers must keep apart from
// false, an entry that is not reconciled.
std::optional<bool> FakeTreasuryBank::isReconciled(std::int64_t entryId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto ledger = m_state->ledger();
    const auto entry = ledger ? ledger->entry(entryId) : std::nullopt;
    return entry ? std::optional(entry->reconciled) : std::nullopt;
}

std::vector<BankRuleDto> FakeTreasuryBank::rules() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->rules;
}

// Returns a copy, so the caller can read it after the lock is released. It ignores the connection
// flag, unlike accounts below.
std::optional<BridgeAccountDto> FakeTreasuryBank::account(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (const BridgeAccountDto* found = m_state->account(id))
        return *found;
    return std::nullopt;
}

// Despite the word "first", picks the newest unbooked operation of the account. The comparison is
// strict, so of several on that day the earliest in the list is kept. Returns 0 when nothing is
// pending.
std::int64_t FakeTreasuryBank::firstPendingTransaction(std::int64_t accountId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto ledger = m_state->ledger();
    const std::set<std::int64_t> booked = ledger ? ledger->bookedBridgeIds() : std::set<std::int64_t> {};
    const TransactionRecord* newest = nullptr;
    for (const auto& t : m_state->transactions)
        if (t.accountId == accountId && !booked.contains(t.bridgeTransactionId)
            && (!newest || t.transactionDate > newest->transactionDate))
            newest = &t;
    return newest ? newest->bridgeTransactionId : 0;
}

namespace {

// The words of a text, split on spaces.
std::set<std::string> wordsOf(const std::string& text)
{
    std::set<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        // min turns a failed search into the end of the text, so the last word is taken too. In
        // "LOYER  MAI" the second space gives an empty piece, where end equals start, and it is
        // skipped.
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start)
            out.insert(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Each recurring operation last seen on the newest of the sample's operations
// whose label holds every word of its own.
void lastSeen(std::vector<RecurringSeriesDto>& recurring, const std::vector<TransactionRecord>& transactions)
{
    for (auto& series : recurring) {
        // Sets, because std::includes needs both ranges sorted. Words are compared with their case
        // and without regard to order: a series "LOYER SERRE" matches "PRLV SERRE LOYER MAI".
        const std::set<std::string> words = wordsOf(series.label.value_or(""));
        for (const auto& t : transactions) {
            const std::set<std::string> label = wordsOf(t.description.value_or(""));
            // The guard on empty words matters because an empty set is included in any label. The
            // date only moves forward, so the operations may come in any order and a second run
            // changes nothing.
            if (!words.empty() && std::includes(label.begin(), label.end(), words.begin(), words.end())
                && t.transactionDate > series.lastDate.value_or(""))
                series.lastDate = t.transactionDate;
        }
    }
}

// The recurring operations on the company's day: each one next expected at
// its first turn after the day.
std::vector<RecurringSeriesDto> recurringOf(const State& s)
{
    // Works on a copy, so the stored series keep what the fixture and lastSeen gave them and the
    // next date is computed afresh on each call.
    std::vector<RecurringSeriesDto> out = s.recurring;
    const QDate today = s.shift.day();
    for (auto& series : out) {
        const std::string frequency = series.frequency.value_or("");
        // Zero stands for a frequency not handled here; such a series, like one without a readable
        // last date, keeps the next date it was loaded with.
        const int months = frequency == "monthly" ? 1 : frequency == "quarterly" ? 3 : frequency == "yearly" || frequency == "annual" ? 12 : 0;
        const QDate last = QDate::fromString(QString::fromStdString(series.lastDate.value_or("")), Qt::ISODate);
        if (months == 0 || !last.isValid() || !today.isValid())
            continue;
        QDate next = last.addMonths(months);
        // Counts from `last` each time because addMonths shortens to the month's end: from 31
        // January, one month gives 28 February and two give 31 March, while stepping from February
        // would give 28 March. A turn that falls on the day itself is passed over, so the result
        // is strictly later.
        for (int turn = 2; next <= today; ++turn)
            next = last.addMonths(months * turn);
        series.nextExpectedDate = next.toString(Qt::ISODate).toStdString();
    }
    return out;
}

// Leaves `books` and `writeLog` for installTreasury to set; until then ledger returns null.
std::shared_ptr<State> loadState(const std::string& fixturesDir, const SampleShift& shift)
{
    auto state = std::make_shared<State>();
    state->shift = shift;
    const std::filesystem::path dir(fixturesDir);
    // Each sample is read through the same shift, which keeps operations, fiscal years and series
    // on the same calendar. A sample that readSample does not return becomes an empty text.
    const auto text = [&dir, &shift](const char* name) { return readSample(dir / name, shift).value_or(std::string()); };

    const auto book = wire::readRecord<BankBookRecord>(text("treasury/bank-book.json"));
    state->bridgeEmail = book.bridgeEmail;
    state->accounts = book.accounts;
    state->transactions = book.transactions;
    state->anomalies = book.anomalies;
    state->suggestions = book.suggestions;
    state->incoming = book.incoming.value_or(std::vector<TransactionRecord> {});
    state->incomingAnomalies = book.incomingAnomalies.value_or(std::vector<AnomalyRecord> {});
    state->rules = wire::readRecord<BankRulesListDto>(text("treasury/bank-rules.json")).rules.value_or(std::vector<BankRuleDto> {});
    state->recurring = wire::readRecord<TreasuryRecurringDto>(text("treasury/recurring.json")).series.value_or(std::vector<RecurringSeriesDto> {});
    // Looks at the stored operations only; those in `incoming` count once synchronise has brought
    // them in.
    lastSeen(state->recurring, state->transactions);
    state->fiscalYears = sampleFiscalYears(fixturesDir, shift);
    const auto chart = wire::readRecord<AccountingAccountListDto>(text("accounting/accounts.json"));
    // Items without a number are skipped, and emplace keeps the first label if a number comes
    // twice.
    for (const auto& account : chart.accounts.value_or(std::vector<AccountingAccountItemDto> {}))
        if (account.accountNumber)
            state->chart.emplace(*account.accountNumber, account.label.value_or(""));

    return state;
}

} // namespace

std::vector<BridgeAccountDto> FakeTreasuryBank::accounts() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->connected ? m_state->accounts : std::vector<BridgeAccountDto> {};
}

std::vector<RecurringSeriesDto> FakeTreasuryBank::recurringSeries() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->connected ? recurringOf(*m_state) : std::vector<RecurringSeriesDto> {};
}

// Signed amounts from all accounts together, in the order stored and not sorted by date; empty
// while disconnected.
std::vector<std::pair<std::string, double>> FakeTreasuryBank::movements() const
{
    std::lock_guard lock(m_state->mutex);
    std::vector<std::pair<std::string, double>> out;
    if (m_state->connected)
        for (const auto& t : m_state->transactions)
            out.emplace_back(t.transactionDate, t.amount);
    return out;
}

// Adds a movement made elsewhere in the fake company straight to the bank and returns its new
// bridge id. It writes no journal entry, so isBooked stays false until the journal holds one for
// that id.
std::int64_t FakeTreasuryBank::record(const BankMovement& movement)
{
    std::lock_guard lock(m_state->mutex);
    State& s = *m_state;
    TransactionRecord t;
    // Goes to the first account; with no account at all, id 1 is used and no balance changes.
    t.accountId = s.accounts.empty() ? 1 : s.accounts.front().id;
    // Past every operation, those the next synchronisation brings included.
    for (const auto* list : {&s.transactions, &s.incoming})
        for (const auto& other : *list) {
            // With stored ids up to 41 and an incoming 44, the new one is 45. Leaving out
            // `incoming` would give 42 and risk two operations with one id after a
            // synchronisation, of which transaction would find only the first.
            t.id = std::max(t.id, other.id + 1);
            t.bridgeTransactionId = std::max(t.bridgeTransactionId, other.bridgeTransactionId + 1);
        }
    t.transactionDate = movement.date;
    t.description = movement.description;
    t.amount = movement.amount;
    t.currency = "EUR";
    const char* family = movement.partyType == "customer" ? "Ventes" : "Fournisseurs";
    t.categoryName = family;
    t.booked = BookedRecord {movement.partyType, movement.thirdPartyName, family, movement.accountNumber};
    // Keeps the current balance in step with the history, as synchronise does, because the
    // month-end balances are derived from it.
    for (auto& account : s.accounts)
        if (account.id == t.accountId)
            account.balance = euros(cents(account.balance.value_or(0)) + cents(movement.amount));
    s.transactions.push_back(t);
    return t.bridgeTransactionId;
}

// A bank without routes or books: the operations, accounts and series can be read, but the methods
// that ask the journal find nothing booked.
std::shared_ptr<FakeTreasuryBank> loadTreasuryBank(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakeTreasuryBank>(loadState(fixturesDir, SampleShift(kSampleToday, today)));
}

// The server must already have its company books, since their shift is needed to load the samples.
// Nothing is read again afterwards: the routes work on this one state.
std::shared_ptr<FakeTreasuryBank> installTreasury(FakeServer& server, TreasuryFakeOptions options)
{
    auto state = loadState(options.fixturesDir, server.books()->shift());
    state->writeLog = options.writeLog;
    // Held weakly because the bank, which owns this state, is attached to those same books below;
    // a strong pointer here could keep the two alive through each other.
    state->books = server.books();
    const StateRoutes<State> routes(server, state);

    routeJournal(server);
    routeTreasuryFigures(server);
    routes.read("GET", "/api/v1/treasury/recurring", [](State& s, const RecordedRequest&) {
        TreasuryRecurringDto dto;
        dto.series = recurringOf(s);
        return FakeReply::json(200, wire::writeRecord(dto));
    });
    routes.read("GET", "/api/v1/treasury/status", [](State& s, const RecordedRequest&) { return status(s); });
    routes.read("GET", "/api/v1/treasury/accounts", [](State& s, const RecordedRequest&) { return accounts(s); });
    routes.read("GET", "/api/v1/treasury/transactions-grouped", grouped);
    routes.read("GET", "/api/v1/treasury/anomalies", anomalies);
    // Accepted and answered with an empty object; the bank's state does not change.
    routes.write("POST", "/api/v1/accounting/bootstrap-phase1",
          [](State&, const RecordedRequest&) { return FakeReply::json(200, "{}"); });
    routes.write("POST", "/api/v1/accounting/bank/suggest", suggest);
    routes.write("POST", "/api/v1/accounting/bank/classify", classify);
    routes.write("PUT", "/api/v1/accounting/entries/{id}/reconciled", reconcile);
    routes.write("PUT", "/api/v1/accounting/bank/entries/{id}/reclassify", reclassify);
    routes.read("GET", "/api/v1/accounting/bank-rules", [](State& s, const RecordedRequest&) { return bankRules(s); });
    routes.write("PUT", "/api/v1/accounting/bank-rules/{id}", updateRule);
    routes.write("DELETE", "/api/v1/accounting/bank-rules/{id}", deleteRule);
    routes.write("PUT", "/api/v1/treasury/accounts/{id}/threshold", setThreshold);
    routes.write("POST", "/api/v1/treasury/sync", synchronise);
    routes.read("GET", "/api/v1/treasury/export", exportCsv);
    // A switch for the fake itself, outside the /api/v1 paths: it sets the flag that setConnected
    // sets, for a caller that can reach the server only over HTTP.
    routes.write("POST", "/fake/treasury/connection", [](State& s, const RecordedRequest& request) {
        const auto body = readBody<ConnectionSwitch>(request);
        if (!body)
            return FakeReply::error(400, "Requête invalide.");
        s.connected = body->connected;
        return FakeReply::json(200, "{}");
    });
    auto bank = std::make_shared<FakeTreasuryBank>(state);
    // Gives the books access to the same bank that is returned to the caller, so both look at the
    // one state.
    server.books()->attach(bank);
    return bank;
}

} // namespace vermix::testing
