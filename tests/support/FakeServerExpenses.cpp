/*
 * Serves expense reports, their lines and the vehicles used for mileage from one in-memory state,
 * seeded from fixtures by installExpenses. A report starts as a draft, the one status in which its
 * lines may change, is submitted, then approved or rejected by a manager; approval books a ledger
 * entry and unapproval removes it and returns the report to submitted. Each handler works out who
 * is asking from the company books, refuses bad requests with a status and a French message, and
 * changes the state after its checks. Mileage amounts depend on what the vehicle has already
 * driven in the year, so kmBefore must be read before a new line is stored. The handlers take no
 * lock themselves, while the accessors of FakeExpenses lock the state's mutex and return copies.
 */
#include "support/FakeServerExpenses.hpp"
#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerState.hpp"

#include "Models/AdminModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <map>
#include <mutex>

namespace vermix::testing {

// What the route handlers and the FakeExpenses handle share. The three next-id counters stay above
// the ids in use, so a new record cannot take the id of an existing one.
struct FakeExpenses::State : WriteLog {
    mutable std::mutex mutex;
    std::shared_ptr<CompanyBooks> books; // who is asking, and the members
    ExpenseConfigDto config;
    std::vector<ExpenseReportDto> reports; // newest first, as listed
    // Vehicles of all members together; listVehicles filters them by owner.
    std::vector<ExpenseVehicleDto> vehicles;
    // Kilometres a vehicle had driven in a year before its first line here.
    std::map<std::pair<std::int64_t, int>, double> openingKm;
    std::int64_t nextReportId = 1;
    std::int64_t nextLineId = 1;
    std::int64_t nextVehicleId = 1;

    // Points into `reports`, or is null for an unknown id. Inserting or erasing a report makes the
    // pointer stale, so it must not be kept across such a change.
    ExpenseReportDto* report(std::int64_t id)
    {
        for (auto& r : reports)
            if (r.id == id)
                return &r;
        return nullptr;
    }
    // Same rule as report(): the pointer lasts until `vehicles` changes.
    ExpenseVehicleDto* vehicle(std::int64_t id)
    {
        for (auto& v : vehicles)
            if (v.id == id)
                return &v;
        return nullptr;
    }
};

namespace {

using State = FakeExpenses::State;

// The moment the service records a submission or an approval: the company's day.
std::string now(const CompanyBooks& books)
{
    // The time of day is fixed and no clock is read, so the timestamps depend on the books' day
    // alone.
    return books.today() + "T09:30:00Z";
}

const char* const kForbidden = "Accès refusé.";
const char* const kBadRequest = "Requête invalide.";

Caller callerOf(const State& s, const RecordedRequest& request)
{
    return s.books->callerOf(request);
}

// Accepts digits and nothing else, so "-3", "+3", "12a" and " 7" give no number. The empty text
// needs its own test because all_of is true for it.
std::optional<std::int64_t> wholeNumber(const std::optional<std::string>& text)
{
    if (!text || text->empty() || !std::all_of(text->begin(), text->end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return numtext::parseInteger(*text);
}

// Reads a path segment as a number, counting from 0 after the leading slash. In
// /api/v1/expenses/reports/7/lines/3, index 3 is "reports", index 4 gives 7 and index 6 gives 3. A
// missing or non-numeric segment gives nothing, which the handlers answer with 404.
std::optional<std::int64_t> segment(const RecordedRequest& request, std::size_t index)
{
    std::vector<std::string> parts;
    std::size_t start = 1;
    while (start <= request.path.size()) {
        const std::size_t end = request.path.find('/', start);
        parts.push_back(request.path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    // /api/v1/expenses/<3>/<4>/<5>/<6>
    if (index >= parts.size())
        return std::nullopt;
    return wholeNumber(parts[index]);
}

// The length test holds the text to the full ten characters, and an impossible day such as
// 2025-02-30 is refused too.
std::optional<QDate> isoDate(const std::string& text)
{
    const QDate date = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (text.size() != 10 || !date.isValid())
        return std::nullopt;
    return date;
}

FakeReply json(int status, const auto& record)
{
    return FakeReply::json(status, wire::writeRecord(record));
}

// Rounds an amount in euros to two decimals and keeps it in euros: 41.666 becomes 41.67.
double cents(double value)
{
    return double(std::llround(value * 100)) / 100;
}

// Adds in whole cents so that binary fractions do not drift: 0.10 and 0.20 are summed as 10 + 20
// and give 0.30. Must run after each change to the lines, since totalAmount is stored and not
// worked out on reading.
void recomputeTotal(ExpenseReportDto& report)
{
    std::int64_t total = 0;
    for (const auto& line : report.lines.value_or(std::vector<ExpenseLineDto> {}))
        total += std::llround(line.amount * 100);
    report.totalAmount = double(total) / 100;
}

// The vehicle's kilometres of `year` already declared here.
double kmBefore(const State& s, std::int64_t vehicleId, int year)
{
    // Starts from the opening figure, or 0 when there is none, then adds the lines of that vehicle
    // and year across the reports, whatever their status or member. With an opening of 4200 km and
    // lines of 50 and 30 km the result is 4280.
    const auto opening = s.openingKm.find({vehicleId, year});
    double km = opening == s.openingKm.end() ? 0 : opening->second;
    for (const auto& report : s.reports)
        for (const auto& line : report.lines.value_or(std::vector<ExpenseLineDto> {}))
            if (line.vehicleId == vehicleId && line.distanceKm)
                if (const auto date = isoDate(line.expenseDate); date && date->year() == year)
                    km += *line.distanceKm;
    return km;
}

// The access rule for reports and vehicles: managers reach everyone's, other members their own.
// `userId` is a sign-in account id, not a member id.
bool ownsOrManages(const Caller& caller, std::int64_t userId)
{
    return caller.manages() || caller.accountId == userId;
}

// ---- Reports ---------------------------------------------------------------------------------

FakeReply listReports(State& s, const RecordedRequest& request)
{
    const Caller caller = callerOf(s, request);
    const std::optional<std::string> userText = request.queryParam("userId");
    const std::optional<std::string> status = request.queryParam("status");
    std::optional<std::int64_t> userId;
    if (userText) {
        // A userId that is present but not a number is refused; treating it as absent would widen
        // the list for a manager.
        userId = wholeNumber(userText);
        if (!userId)
            return FakeReply::error(400, kBadRequest);
    }
    // Naming a user is allowed for oneself or for a manager. Filtering by status without naming a
    // user is for managers; with no filter at all, a plain member simply gets their own reports.
    if (userId && !ownsOrManages(caller, *userId))
        return FakeReply::error(403, kForbidden);
    if (status && !userId && !caller.manages())
        return FakeReply::error(403, kManagersOnly);
    ExpenseReportsListDto out;
    for (const auto& report : s.reports) {
        if (userId && report.userId != *userId)
            continue;
        // Without a userId this line narrows a plain member's list to their own reports, while a
        // manager goes on to see the whole team's.
        if (!userId && !caller.manages() && report.userId != caller.accountId)
            continue;
        if (status && report.status != *status)
            continue;
        out.reports.push_back(report);
    }
    return json(200, out);
}

FakeReply readReport(State& s, const RecordedRequest& request)
{
    const auto id = segment(request, 4);
    ExpenseReportDto* report = id ? s.report(*id) : nullptr;
    // Another member's report is answered exactly like a missing one, so the reply does not tell
    // the caller that it exists.
    if (!report || !ownsOrManages(callerOf(s, request), report->userId))
        return FakeReply::error(404, "Note de frais introuvable.");
    return json(200, *report);
}

FakeReply createReport(State& s, const RecordedRequest& request)
{
    const auto body = readBody<ExpenseReportBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    const Caller caller = callerOf(s, request);
    if (!ownsOrManages(caller, body->userId))
        return FakeReply::error(403, kManagersOnly);
    // The user is looked up by sign-in account. A pending member has no such account yet and so
    // cannot be given a report.
    const auto members = s.books->members()->members();
    const auto member = std::find_if(members.begin(), members.end(),
                                     [&](const UserItemDto& m) { return m.authUserId == body->userId; });
    if (member == members.end())
        return FakeReply::error(422, "Membre inconnu.");
    if (QString::fromStdString(body->periodLabel).trimmed().isEmpty())
        return FakeReply::error(422, "La période est requise.");
    // Reached once every check has passed, so a refused request uses up no id.
    ExpenseReportDto report;
    report.id = s.nextReportId++;
    report.userId = body->userId;
    report.userName = member->firstName + " " + member->lastName;
    report.periodLabel = body->periodLabel;
    report.status = "draft";
    report.notes = body->notes;
    report.lines.emplace();
    // Inserted at the front to keep the list newest first. This shifts the vector, so pointers
    // taken from State::report before it are no longer valid.
    s.reports.insert(s.reports.begin(), report);
    return json(201, report);
}

// The report a write acts on, when the caller may touch it.
ExpenseReportDto* writable(State& s, const RecordedRequest& request, FakeReply& refusal)
{
    // On failure fills `refusal` and returns null; the calling handler must test the pointer and
    // return `refusal` before anything else. The status is left to the handler, as each write
    // allows a different one.
    const auto id = segment(request, 4);
    ExpenseReportDto* report = id ? s.report(*id) : nullptr;
    if (!report || !ownsOrManages(callerOf(s, request), report->userId)) {
        refusal = FakeReply::error(404, "Note de frais introuvable.");
        return nullptr;
    }
    return report;
}

FakeReply deleteReport(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = writable(s, request, refusal);
    if (!report)
        return refusal;
    if (report->status != "draft")
        return FakeReply::error(409, "Seul un brouillon peut être supprimé.");
    // The id is copied first because `report` points into the vector: remove_if moves elements
    // over each other, and reading report->id during the move could yield another report's id.
    const std::int64_t id = report->id;
    s.reports.erase(std::remove_if(s.reports.begin(), s.reports.end(), [id](const auto& r) { return r.id == id; }),
                    s.reports.end());
    return FakeReply::json(200, "{}");
}

// Adds one expense to a draft. For mileage the amount is worked out from the vehicle and the
// distance, and any amount sent is ignored; for other categories the amount sent is used. The
// ledger account comes from the category, not from the client.
FakeReply addLine(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = writable(s, request, refusal);
    if (!report)
        return refusal;
    if (report->status != "draft")
        return FakeReply::error(409, "Seul un brouillon peut être modifié.");
    const auto body = readBody<ExpenseLineBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    const auto& categories = s.config.categories;
    const auto category = std::find_if(categories.begin(), categories.end(),
                                       [&](const auto& c) { return c.value == body->category; });
    if (category == categories.end())
        return FakeReply::error(422, "Catégorie inconnue.");
    const auto date = isoDate(body->expenseDate);
    if (!date)
        return FakeReply::error(422, "Date de dépense invalide.");

    ExpenseLineDto line;
    // The id is taken before the checks on vehicle, distance and amount, so a line refused there
    // leaves a gap in the numbering.
    line.id = s.nextLineId++;
    line.reportId = report->id;
    line.category = body->category;
    line.expenseDate = body->expenseDate;
    line.description = body->description;
    line.expenseAccountNumber = category->defaultAccount;
    if (body->category == "mileage") {
        const ExpenseVehicleDto* vehicle = body->vehicleId ? s.vehicle(*body->vehicleId) : nullptr;
        if (!vehicle)
            return FakeReply::error(422, "Véhicule inconnu.");
        // Written as a negated comparison so that NaN is refused along with zero and negative
        // distances.
        if (!body->distanceKm || !(*body->distanceKm > 0))
            return FakeReply::error(422, "La distance doit être positive.");
        line.vehicleId = vehicle->id;
        line.distanceKm = body->distanceKm;
        // Read before the line is stored; afterwards the line's own distance would count as
        // already driven and could push the amount into the next band.
        line.cumulativeKmBefore = kmBefore(s, vehicle->id, date->year());
        line.amount = mileageAllowance(vehicle->vehicleType, vehicle->fiscalPower, vehicle->fuelType,
                                       *line.cumulativeKmBefore, *body->distanceKm);
    } else {
        if (!body->amount || !(*body->amount > 0))
            return FakeReply::error(422, "Le montant doit être positif.");
        // The amount includes VAT: bookReport later takes vatAmount out of it to find the expense.
        line.amount = cents(*body->amount);
        line.vatAmount = body->vatAmount;
    }
    // The line list is optional in the record, so it is created when absent before anything is
    // added.
    if (!report->lines)
        report->lines.emplace();
    report->lines->push_back(line);
    recomputeTotal(*report);
    return json(201, line);
}

FakeReply deleteLine(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = writable(s, request, refusal);
    if (!report)
        return refusal;
    if (report->status != "draft")
        return FakeReply::error(409, "Seul un brouillon peut être modifié.");
    const auto lineId = segment(request, 6);
    if (!report->lines)
        report->lines.emplace();
    auto& lines = *report->lines;
    // A segment that is not a number leaves lineId empty, which equals no line's id and so ends in
    // the 404 below.
    const auto found = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.id == lineId; });
    if (found == lines.end())
        return FakeReply::error(404, "Dépense introuvable.");
    lines.erase(found);
    recomputeTotal(*report);
    return FakeReply::json(200, "{}");
}

// Moves a draft with at least one line to submitted. From here addLine, deleteLine and
// deleteReport refuse the report, and no handler turns it back into a draft.
FakeReply submit(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = writable(s, request, refusal);
    if (!report)
        return refusal;
    if (report->status != "draft")
        return FakeReply::error(409, "Cette note de frais a déjà été soumise.");
    if (!report->lines || report->lines->empty())
        return FakeReply::error(409, "Ajoutez au moins une dépense avant de soumettre.");
    report->status = "submitted";
    report->submittedAt = now(*s.books);
    report->rejectedReason.reset();
    return FakeReply::json(200, "{}");
}

// A decision on a submitted or approved report: managers only.
ExpenseReportDto* decidable(State& s, const RecordedRequest& request, FakeReply& refusal)
{
    // The role is tested before the report is looked up, so a plain member gets 403 even for an id
    // that does not exist.
    if (!callerOf(s, request).manages()) {
        refusal = FakeReply::error(403, kManagersOnly);
        return nullptr;
    }
    return writable(s, request, refusal);
}

// The approved report's entry: each expense account for the amounts without
// VAT, the recoverable VAT, against what the company owes the member (421000,
// in their name), on the company's day or the report's last expense when later.
std::optional<std::int64_t> bookReport(CompanyBooks& books, const ExpenseReportDto& report)
{
    // Lines that share an account are merged into one sum. A line of 120.00 with 20.00 of VAT
    // gives 10000 cents on its expense account, 2000 on 445660 and -12000 on 421000, which add up
    // to zero.
    std::map<std::string, std::int64_t> expenses; // account → cents without VAT
    std::int64_t vat = 0, total = 0;
    std::string day = books.today();
    for (const auto& line : report.lines.value_or(std::vector<ExpenseLineDto> {})) {
        const std::int64_t amount = std::llround(line.amount * 100);
        const std::int64_t recoverable = std::llround(line.vatAmount.value_or(0) * 100);
        expenses[line.expenseAccountNumber.value_or("625100")] += amount - recoverable;
        vat += recoverable;
        total += amount;
        // Dates are ISO text, so comparing them as strings gives the later day.
        day = std::max(day, line.expenseDate);
    }
    FakeAccountingBook::NewEntry entry;
    entry.date = day;
    entry.journalCode = "OD";
    entry.journalLabel = "Opérations diverses";
    entry.description = "Note de frais " + report.periodLabel + " " + report.userName;
    entry.sourceType = "expense_report";
    entry.sourceRef = std::to_string(report.id);
    const auto line = &FakeAccountingBook::Line::of;
    // Zero sums are left out, here and for the VAT and the debt, so the entry has no empty lines.
    for (const auto& [account, amount] : expenses)
        if (amount != 0)
            entry.lines.push_back(line(account, amount, "Note de frais " + report.periodLabel));
    if (vat != 0)
        entry.lines.push_back(line("445660", vat, "TVA récupérable"));
    if (total != 0) {
        // The negative sign puts the debt on the opposite side from the expenses and the VAT. The
        // label and third party are set on back(), so they must directly follow this push_back.
        entry.lines.push_back(line("421000", -total, "Remboursement de frais"));
        entry.lines.back().accountLabel = "Personnel - Rémunérations dues";
        entry.lines.back().thirdPartyName = report.userName;
    }
    // A report whose sums are all zero books nothing and has no entry id.
    return entry.lines.empty() ? std::nullopt : books.ledger()->book(entry);
}

FakeReply approve(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = decidable(s, request, refusal);
    if (!report)
        return refusal;
    if (report->status != "submitted")
        return FakeReply::error(409, "Seule une note soumise peut être approuvée.");
    report->status = "approved";
    report->approvedAt = now(*s.books);
    // The entry id is kept on the report because unapprove needs it to find the entry to remove.
    report->accountingEntryId = bookReport(*s.books, *report);
    return FakeReply::json(200, "{}");
}

FakeReply unapprove(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = decidable(s, request, refusal);
    if (!report)
        return refusal;
    if (report->status != "approved")
        return FakeReply::error(409, "Cette note de frais n'est pas approuvée.");
    // The entry is removed; the report waits for a new decision.
    report->status = "submitted";
    report->approvedAt.reset();
    // The entry is removed before the id is cleared, since the id is the one link to it. A report
    // without an entry, such as one that booked nothing, skips this step.
    if (report->accountingEntryId)
        s.books->ledger()->unbook(*report->accountingEntryId);
    report->accountingEntryId.reset();
    return FakeReply::json(200, "{}");
}

FakeReply reject(State& s, const RecordedRequest& request)
{
    FakeReply refusal;
    ExpenseReportDto* report = decidable(s, request, refusal);
    if (!report)
        return refusal;
    // The body is read before the status is checked, so an unreadable body gives 400 even for a
    // report that could not be rejected.
    const auto body = readBody<ExpenseRejectBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    if (report->status != "submitted")
        return FakeReply::error(409, "Seule une note soumise peut être rejetée.");
    // Nothing was booked for a submitted report, so there is no entry to undo here.
    report->status = "rejected";
    report->rejectedReason = body->reason;
    return FakeReply::json(200, "{}");
}

// ---- Vehicles and the scale ------------------------------------------------------------------

FakeReply listVehicles(State& s, const RecordedRequest& request)
{
    const Caller caller = callerOf(s, request);
    ExpenseVehiclesListDto out;
    for (const auto& v : s.vehicles)
        if (ownsOrManages(caller, v.userId))
            out.vehicles.push_back(v);
    return json(200, out);
}

// Adds a vehicle for the caller. Fuel and vehicle type must be among the values of the loaded
// configuration, and a missing type counts as "car".
FakeReply createVehicle(State& s, const RecordedRequest& request)
{
    const auto body = readBody<ExpenseVehicleBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    if (QString::fromStdString(body->label).trimmed().isEmpty())
        return FakeReply::error(422, "Le libellé est requis.");
    if (body->fiscalPower < 1 || body->fiscalPower > 20)
        return FakeReply::error(422, "Puissance fiscale invalide.");
    const auto known = [](const std::vector<ExpenseOptionDto>& options, const std::string& value) {
        return std::any_of(options.begin(), options.end(), [&](const auto& o) { return o.value == value; });
    };
    if (!known(s.config.fuelTypes, body->fuelType))
        return FakeReply::error(422, "Motorisation inconnue.");
    const std::string type = body->vehicleType.value_or("car");
    if (!known(s.config.vehicleTypes, type))
        return FakeReply::error(422, "Type de véhicule inconnu.");
    ExpenseVehicleDto vehicle;
    vehicle.id = s.nextVehicleId++;
    // The owner is the caller, a manager included; the request has no say in it.
    vehicle.userId = callerOf(s, request).accountId;
    vehicle.label = body->label;
    vehicle.fiscalPower = body->fiscalPower;
    vehicle.fuelType = body->fuelType;
    vehicle.vehicleType = type;
    vehicle.isActive = true;
    s.vehicles.push_back(vehicle);
    return json(201, vehicle);
}

FakeReply deleteVehicle(State& s, const RecordedRequest& request)
{
    const auto id = segment(request, 4);
    const ExpenseVehicleDto* vehicle = id ? s.vehicle(*id) : nullptr;
    if (!vehicle || !ownsOrManages(callerOf(s, request), vehicle->userId))
        return FakeReply::error(404, "Véhicule introuvable.");
    // Compares with the id parsed from the path, not with vehicle->id, since `vehicle` points into
    // the vector being rearranged. Expense lines that name the vehicle keep their id and amount.
    s.vehicles.erase(std::remove_if(s.vehicles.begin(), s.vehicles.end(), [&](const auto& v) { return v.id == *id; }),
                     s.vehicles.end());
    return FakeReply::json(200, "{}");
}

// Shows what a mileage line would be worth without storing anything. It uses the same kmBefore and
// mileageAllowance as addLine, so the two agree as long as no other line for that vehicle and year
// is added or removed in between.
FakeReply preview(State& s, const RecordedRequest& request)
{
    const auto vehicleId = wholeNumber(request.queryParam("vehicleId"));
    const auto dateText = request.queryParam("expenseDate");
    const auto distanceText = request.queryParam("distanceKm");
    const auto date = dateText ? isoDate(*dateText) : std::nullopt;
    std::optional<double> distance;
    if (distanceText)
        distance = numtext::parseNumber(*distanceText);
    // Absent and unreadable parameters are refused together, before the vehicle is looked up; here
    // an unknown vehicle gives 404, where addLine answers 422.
    if (!vehicleId || !date || !distance || !(*distance > 0))
        return FakeReply::error(400, "Paramètres invalides.");
    const ExpenseVehicleDto* vehicle = s.vehicle(*vehicleId);
    if (!vehicle)
        return FakeReply::error(404, "Véhicule introuvable.");
    MileagePreviewDto out;
    out.cumulativeKmBefore = kmBefore(s, vehicle->id, date->year());
    out.cumulativeKmAfter = out.cumulativeKmBefore + *distance;
    out.amount = mileageAllowance(vehicle->vehicleType, vehicle->fiscalPower, vehicle->fuelType, out.cumulativeKmBefore,
                                  *distance);
    return json(200, out);
}

} // namespace

// Values a trip as the allowance for the year's kilometres with it minus the allowance without it,
// so a trip that crosses a band limit is priced correctly. For a 4 CV car at 4900 km driving 200
// more: 5100 × 0.340 + 1330 = 3064.00, less 4900 × 0.606 = 2969.40, gives 94.60.
double mileageAllowance(const std::string& vehicleType, std::int64_t fiscalPower, const std::string& fuelType,
                        double kmBefore, double distanceKm)
{
    struct Band {
        double upTo; // kilometres of the year, inclusive
        double perKm;
        double fixed;
    };
    using Scale = std::array<Band, 3>;
    // Larger than any real distance, so the last band takes whatever the first two do not.
    static constexpr double kOpen = 1e300;
    // Barème kilométrique 2025: cars by fiscal horsepower.
    static constexpr Scale kCars[] = {
        {{{5000, 0.529, 0}, {20000, 0.316, 1065}, {kOpen, 0.370, 0}}}, // 3 CV and less
        {{{5000, 0.606, 0}, {20000, 0.340, 1330}, {kOpen, 0.407, 0}}}, // 4 CV
        {{{5000, 0.636, 0}, {20000, 0.357, 1395}, {kOpen, 0.427, 0}}}, // 5 CV
        {{{5000, 0.665, 0}, {20000, 0.374, 1457}, {kOpen, 0.447, 0}}}, // 6 CV
        {{{5000, 0.697, 0}, {20000, 0.394, 1515}, {kOpen, 0.470, 0}}}, // 7 CV and more
    };
    // Motorcycles over 50 cm³.
    static constexpr Scale kMotorcycles[] = {
        {{{3000, 0.395, 0}, {6000, 0.099, 891}, {kOpen, 0.248, 0}}},  // 1 or 2 CV
        {{{3000, 0.468, 0}, {6000, 0.082, 1158}, {kOpen, 0.275, 0}}}, // 3 to 5 CV
        {{{3000, 0.606, 0}, {6000, 0.079, 1583}, {kOpen, 0.343, 0}}}, // more than 5 CV
    };
    // Powers outside the car table use its nearest row: 2 CV is raised to 3 and takes row 0, 9 CV
    // is lowered to 7 and takes row 4. A vehicle type other than "moto" is priced as a car.
    const Scale& scale = vehicleType == "moto"
        ? kMotorcycles[fiscalPower <= 2 ? 0 : fiscalPower <= 5 ? 1 : 2]
        : kCars[std::clamp<std::int64_t>(fiscalPower, 3, 7) - 3];
    // The band found applies to the whole distance, not just to the part above its lower limit;
    // the fixed sum makes up the difference. For 3 CV, 5000 km gives 2645 by either of the first
    // two bands.
    const auto yearly = [&scale](double km) {
        for (const Band& band : scale)
            if (km <= band.upTo)
                return band.perKm * km + band.fixed;
        return 0.0;
    };
    double amount = yearly(kmBefore + distanceKm) - yearly(kmBefore);
    // The increase comes before the rounding, so the result is rounded once: 94.60 becomes 113.52
    // for an electric vehicle.
    if (fuelType == "electrique")
        amount *= 1.2;
    return cents(amount);
}

FakeExpenses::FakeExpenses(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::vector<std::string> FakeExpenses::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

// Returns a copy taken under the lock, so a later request does not change what the test holds.
std::optional<ExpenseReportDto> FakeExpenses::report(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (const auto* r = m_state->report(id))
        return *r;
    return std::nullopt;
}

std::vector<ExpenseVehicleDto> FakeExpenses::vehicles() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->vehicles;
}

// Loads the fixtures, repairs what they leave open (duplicates, order, entry ids, counters,
// opening kilometres), then registers the routes. The handle returned shares the handlers' state,
// so a test sees a write as soon as its request is done.
std::shared_ptr<FakeExpenses> installExpenses(FakeServer& server, ExpensesFakeOptions options)
{
    auto state = std::make_shared<State>();
    state->writeLog = options.writeLog;
    state->books = server.books();
    state->books->setDefaultAccount(options.defaultAccountId);
    const std::filesystem::path root(options.fixturesDir);
    const SampleShift shift(kExpensesSampleDay, state->books->today());
    const auto text = [&root, &shift](const char* module, const char* name) {
        return readSample(root / module / name, shift).value_or(std::string());
    };

    // The configuration must load, as it is dereferenced at once. addLine takes its categories
    // from it, createVehicle its fuel and vehicle types.
    state->config = *wire::readOptional<ExpenseConfigDto>(text("expenses", "config.json"));
    state->vehicles = wire::readRecord<ExpenseVehiclesListDto>(text("expenses", "vehicles.json")).vehicles;
    // The sample list, its reports whole where a detail exists, then the team's other reports.
    state->reports = wire::readRecord<ExpenseReportsListDto>(text("expenses", "reports.json")).reports;
    const auto detail = wire::readRecord<ExpenseReportDto>(text("expenses", "report-detail.json"));
    for (const auto& team : {std::vector<ExpenseReportDto> {detail},
                             wire::readRecord<ExpenseReportsListDto>(text("expenses", "team-reports.json")).reports})
        for (const auto& r : team) {
            // A report already in the list is replaced by the fuller copy, so no id appears twice;
            // a new one goes to the end, which is why the list is sorted afterwards.
            if (ExpenseReportDto* known = state->report(r.id))
                *known = r;
            else
                state->reports.push_back(r);
        }
    std::stable_sort(state->reports.begin(), state->reports.end(),
                     [](const auto& a, const auto& b) { return a.id > b.id; });
    // A report approved after the journal's last day names no entry of it.
    const auto ledger = state->books->ledger();
    for (auto& r : state->reports) {
        if (!r.lines)
            r.lines.emplace();
        if (r.accountingEntryId && !ledger->entry(*r.accountingEntryId))
            r.accountingEntryId.reset();
        // Ends one above the highest id loaded: with reports up to 12, the next is 13. Line ids
        // are handled the same way below.
        state->nextReportId = std::max(state->nextReportId, r.id + 1);
        for (const auto& line : *r.lines) {
            state->nextLineId = std::max(state->nextLineId, line.id + 1);
            if (!line.vehicleId || !line.cumulativeKmBefore)
                continue;
            const auto date = isoDate(line.expenseDate);
            if (!date)
                continue;
            // The year's first line tells how far the vehicle had gone before.
            const auto key = std::make_pair(*line.vehicleId, date->year());
            // Keeps the lowest reading for the vehicle and year. If two lines say 1200 and 1350 km
            // before, the opening is 1200, and kmBefore adds the distances of both lines itself;
            // keeping 1350 would count the first trip twice.
            const auto known = state->openingKm.find(key);
            if (known == state->openingKm.end() || *line.cumulativeKmBefore < known->second)
                state->openingKm[key] = *line.cumulativeKmBefore;
        }
    }
    for (const auto& v : state->vehicles)
        state->nextVehicleId = std::max(state->nextVehicleId, v.id + 1);
    // New vehicles are numbered from 10 at the lowest: with sample ids up to 2, the first one
    // created is still 10.
    state->nextVehicleId = std::max<std::int64_t>(state->nextVehicleId, 10);

    const StateRoutes<State> routes(server, state);
    // Serves the members list next to the reports; createReport checks its user against those same
    // members.
    routeMembers(server);
    // The handlers find their ids by position, the report or vehicle at segment 4 and the line at
    // segment 6, so a change in the depth of these paths must be matched in their segment() calls.
    routes.read("GET", "/api/v1/expenses/reports", listReports);
    routes.read("GET", "/api/v1/expenses/reports/{id}", readReport);
    routes.read("GET", "/api/v1/expenses/vehicles", listVehicles);
    routes.read("GET", "/api/v1/expenses/mileage-preview", preview);
    routes.write("POST", "/api/v1/expenses/reports", createReport);
    routes.write("DELETE", "/api/v1/expenses/reports/{id}", deleteReport);
    routes.write("POST", "/api/v1/expenses/reports/{id}/lines", addLine);
    routes.write("DELETE", "/api/v1/expenses/reports/{id}/lines/{line}", deleteLine);
    routes.write("POST", "/api/v1/expenses/reports/{id}/submit", submit);
    routes.write("POST", "/api/v1/expenses/reports/{id}/approve", approve);
    routes.write("POST", "/api/v1/expenses/reports/{id}/unapprove", unapprove);
    routes.write("POST", "/api/v1/expenses/reports/{id}/reject", reject);
    routes.write("POST", "/api/v1/expenses/vehicles", createVehicle);
    routes.write("DELETE", "/api/v1/expenses/vehicles/{id}", deleteVehicle);

    return std::make_shared<FakeExpenses>(state);
}

} // namespace vermix::testing
