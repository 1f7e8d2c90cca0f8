/*
 * Serves the HR endpoints of the fake server from lists kept in memory: employees, contracts,
 * leaves, time entries and payslips. installHr fills one shared State from the sample files, moved
 * to the day of the company's books, then registers the routes; the FakeHr it returns looks at the
 * same State, so a test sees what the requests changed. A write goes through the permission check,
 * then a create or update function that validates everything before it touches a list. Contracts
 * live only in their own list and are joined to an employee when he is served. Records move
 * through fixed statuses, and an update asked for out of turn answers 409.
 */
#include "support/FakeServerHr.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerState.hpp"

#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <mutex>
#include <ostream>

namespace vermix::testing {

// Shared by the route handlers and FakeHr. The handlers below take no lock themselves, while the
// accessors of FakeHr hold `mutex` as they copy a record out.
struct FakeHr::State : WriteLog {
    mutable std::mutex mutex;
    QDate today; // the day HR's figures are computed on
    std::vector<HrEmployeeDto> employees; // without their contract, which lives in `contracts`
    std::vector<HrContractDto> contracts;
    std::vector<HrLeaveDto> leaves;         // newest start first
    std::vector<HrTimesheetDto> timesheets; // newest day first
    std::vector<HrPayslipDto> payslips;
    // Each counter stays above the ids of its list: installHr raises it past the samples, and a
    // create function takes the value and increments it.
    std::int64_t nextEmployeeId = 1;
    std::int64_t nextContractId = 1;
    std::int64_t nextLeaveId = 1;
    std::int64_t nextTimesheetId = 1;
    std::int64_t nextPayslipId = 1;

    // Answers the first record with this id, or null. The pointer goes into the vector, so it must
    // not be used after an insertion into the same list; the create functions only keep one into
    // `employees` while they add to another list.
    template <class T>
    static T* find(std::vector<T>& records, std::int64_t id)
    {
        for (auto& r : records)
            if (r.id == id)
                return &r;
        return nullptr;
    }
};

namespace {

using State = FakeHr::State;

// Employer contributions, as a share of gross pay, and the employee's share.
constexpr double kEmployerRate = 0.42;
constexpr double kEmployeeRate = 0.22;

// Rounds to the nearest cent, halves away from zero: 1234.567 gives 123457 cents, then 1234.57.
double cents(double amount)
{
    return double(std::llround(amount * 100)) / 100;
}

// Splits on every slash and keeps the empty pieces, so the leading slash yields an empty first
// segment: "/api/v1/hr/leaves/7/approve" gives "", "api", "v1", "hr", "leaves", "7", "approve".
// Callers count from the end, which that first piece doesn't disturb.
std::vector<std::string> segmentsOf(const std::string& path)
{
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        out.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return out;
}

// The numeric segment `fromEnd` places before the last one.
std::optional<std::int64_t> idSegment(const RecordedRequest& request, std::size_t fromEnd)
{
    const auto segments = segmentsOf(request.path);
    // Checked before the subtraction below, which is unsigned and would wrap round on a path too
    // short. With the seven segments of "/api/v1/hr/leaves/7/approve", `fromEnd` 1 reads index 5,
    // the "7"; a path ending in its id uses 0.
    if (segments.size() <= fromEnd)
        return std::nullopt;
    // Only digits pass, so a sign or a letter gives none, which the handlers answer as not found.
    // Fifteen digits at most fit a 64-bit integer, so stoll can't throw here.
    const std::string& text = segments[segments.size() - 1 - fromEnd];
    if (text.empty() || text.size() > 15
        || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

// None for anything but a real day written in full: "2025-02-30" has the right length but is no
// valid date. The length test keeps the stored text at ten characters, which the summary relies on
// when it appends a time to an end date.
std::optional<QDate> isoDate(const std::string& text)
{
    if (text.size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

// Accepts "09:05" and refuses "9:05" or "24:00": five characters and a time that exists.
std::optional<QTime> clockTime(const std::string& text)
{
    const QTime time = QTime::fromString(QString::fromStdString(text), QStringLiteral("HH:mm"));
    if (text.size() != 5 || !time.isValid())
        return std::nullopt;
    return time;
}

// An empty text counts as blank too, since all_of holds on an empty range.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t' || c == '\n'; });
}

FakeReply unreadable()
{
    return FakeReply::error(400, "Corps de requête illisible.");
}

FakeReply employeeNotFound()
{
    return FakeReply::error(404, "Collaborateur introuvable.");
}

// The creates copy this name into the record they add, so contracts, leaves, time entries and
// payslips can be listed without looking the employee up.
std::string nameOf(const HrEmployeeDto& e)
{
    return e.fullName.value_or(e.firstName + " " + e.lastName);
}

// Scans to the end instead of stopping at the first match, because new contracts are appended.
// Null when the employee has no active contract; the pointer goes into `contracts` and holds until
// that list grows.
const HrContractDto* activeContractOf(const State& state, std::int64_t employeeId)
{
    const HrContractDto* found = nullptr;
    for (const auto& c : state.contracts)
        if (c.employeeId == employeeId && c.status == "active")
            found = &c; // the latest one signed
    return found;
}

// Works on a copy, so the joined contract never gets into the stored employee, where it would go
// stale once the contract is replaced.
HrEmployeeDto listed(const State& state, const HrEmployeeDto& stored)
{
    HrEmployeeDto out = stored;
    if (const HrContractDto* contract = activeContractOf(state, stored.id))
        out.activeContract = *contract;
    return out;
}

// Copies the employee's records in the order of the list, so the detail shows them as the full
// lists do.
template <class T>
std::vector<T> ofEmployee(const std::vector<T>& records, std::int64_t employeeId)
{
    std::vector<T> out;
    for (const auto& r : records)
        if (r.employeeId == employeeId)
            out.push_back(r);
    return out;
}

// Recomputed from the lists at each call, so it needs no upkeep when a write changes them.
HrSummaryDto summaryOf(const State& state)
{
    HrSummaryDto out;
    // Set even when nothing is counted, so the answer holds empty lists rather than absent ones.
    out.departments.emplace();
    out.contractTypes.emplace();
    out.upcomingEndDates.emplace();
    // Terminated employees count nowhere. The others count in their department whatever their
    // status, and a true comparison adds 1 to the total: two active and one on leave in the same
    // department give 2, 1 and a department count of 3.
    for (const auto& e : state.employees) {
        if (e.status == "terminated")
            continue;
        out.activeEmployees += e.status == "active";
        out.onLeave += e.status == "on_leave";
        const std::string department = e.department.value_or("Sans service");
        auto d = std::find_if(out.departments->begin(), out.departments->end(),
                              [&](const auto& entry) { return entry.department == department; });
        if (d == out.departments->end())
            out.departments->push_back({department, 1});
        else
            ++d->count;
    }
    for (const auto& c : state.contracts) {
        if (c.status != "active")
            continue;
        auto t = std::find_if(out.contractTypes->begin(), out.contractTypes->end(),
                              [&](const auto& entry) { return entry.contractType == c.contractType; });
        if (t == out.contractTypes->end())
            out.contractTypes->push_back({c.contractType, 1});
        else
            ++t->count;
        // Keeps active contracts ending from today to 60 days ahead, both included: on 1 March, an
        // end on 30 April is 60 days away and is listed, 1 May is not. A contract without an end
        // date, or with one that can't be read, is left out.
        const auto end = c.endDate ? isoDate(*c.endDate) : std::nullopt;
        if (end && *end >= state.today && state.today.daysTo(*end) <= 60)
            out.upcomingEndDates->push_back({c.id, c.employeeId, c.employeeName, c.contractType, *c.endDate + "T00:00:00"});
    }
    // Added up in whole tenths of a day so that fractions don't drift: 2.5 and 0.5 become 25 and
    // 5, then 30, which gives 3.0.
    std::int64_t approvedTenths = 0;
    for (const auto& l : state.leaves) {
        out.pendingLeaves += l.status == "pending";
        if (l.status == "approved")
            approvedTenths += std::llround(l.daysCount * 10);
    }
    out.approvedLeaveDays = double(approvedTenths) / 10;
    // The cost of the latest month prepared: gross pay and employer contributions.
    std::int64_t latest = 0;
    // Year and month make one number that sorts by time: December 2024 is 202412, before January
    // 2025 at 202501. Without payslips it stays 0 and the cost is 0.
    for (const auto& p : state.payslips)
        latest = std::max(latest, p.periodYear * 100 + p.periodMonth);
    // Summed in cents for the same reason as the leave days. Only the latest month enters the
    // cost, with payslips of any status, whereas the draft and paid counts below run over all
    // months.
    std::int64_t payrollCents = 0;
    for (const auto& p : state.payslips) {
        if (p.periodYear * 100 + p.periodMonth == latest)
            payrollCents += std::llround((p.grossSalary + p.overtimeAmount + p.bonuses + p.employerContributions) * 100);
        out.draftPayslips += p.status == "draft";
        out.paidPayslips += p.status == "paid";
    }
    out.monthlyPayroll = double(payrollCents) / 100;
    return out;
}

// Weekdays from `from` to `to`, both included.
double workingDays(const QDate& from, const QDate& to)
{
    // Qt numbers the days from Monday, 1, to Sunday, 7, so 5 is Friday. From a Friday to the next
    // Monday makes 2 days. Public holidays count as working days, and a reversed range gives 0.
    double days = 0;
    for (QDate d = from; d <= to; d = d.addDays(1))
        days += d.dayOfWeek() <= 5;
    return days;
}

// Answers 400 for a body that can't be read, 422 for a missing name or job title or a bad hire
// date, else 201 with the stored record. The id is taken only after the checks, so a refused
// request uses none up.
FakeReply createEmployee(State& state, const RecordedRequest& request)
{
    const auto body = readBody<HrEmployeeBody>(request);
    if (!body)
        return unreadable();
    if (blank(body->firstName) || blank(body->lastName) || blank(body->jobTitle))
        return FakeReply::error(422, "Le prénom, le nom et le poste sont obligatoires.");
    if (!isoDate(body->hireDate))
        return FakeReply::error(422, "Date d'entrée invalide : « " + body->hireDate + " » (attendu AAAA-MM-JJ).");
    HrEmployeeDto e;
    e.id = state.nextEmployeeId++;
    // Built from the id: 7 gives "AV-0007", 12 gives "AV-0012".
    e.employeeNumber = "AV-" + std::string(e.id < 10 ? "000" : "00") + std::to_string(e.id);
    e.firstName = body->firstName;
    e.lastName = body->lastName;
    e.email = body->email;
    e.phone = body->phone;
    e.department = body->department;
    e.jobTitle = body->jobTitle;
    e.hireDate = body->hireDate;
    e.notes = body->notes;
    e.status = "active";
    e.fullName = body->firstName + " " + body->lastName;
    e.leaveBalance = HrLeaveBalanceDto {};
    state.employees.push_back(e);
    return FakeReply::json(201, wire::writeRecord(e));
}

// Gives an existing employee a new contract and ends his active one. All checks come first: a
// refused contract must leave the one in force untouched.
FakeReply createContract(State& state, const RecordedRequest& request)
{
    const auto body = readBody<HrContractBody>(request);
    if (!body)
        return unreadable();
    HrEmployeeDto* employee = State::find(state.employees, body->employeeId);
    if (!employee)
        return employeeNotFound();
    static const char* const types[] = {"CDI", "CDD", "apprentice", "internship", "freelance"};
    if (std::none_of(std::begin(types), std::end(types), [&](const char* t) { return body->contractType == t; }))
        return FakeReply::error(422, "Type de contrat inconnu : « " + body->contractType + " ».");
    const auto start = isoDate(body->startDate);
    if (!start)
        return FakeReply::error(422, "Date de début invalide : « " + body->startDate + " » (attendu AAAA-MM-JJ).");
    // An end on the start day is accepted. Without an end date, only a CDD or an apprentice
    // contract is refused; the other types may stay open.
    if (body->endDate) {
        const auto end = isoDate(*body->endDate);
        if (!end)
            return FakeReply::error(422, "Date de fin invalide : « " + *body->endDate + " » (attendu AAAA-MM-JJ).");
        if (*end < *start)
            return FakeReply::error(422, "La date de fin précède la date de début.");
    } else if (body->contractType == "CDD" || body->contractType == "apprentice") {
        return FakeReply::error(422, "Un contrat " + body->contractType + " doit avoir une date de fin.");
    }
    if (body->grossMonthlySalary <= 0)
        return FakeReply::error(422, "Le salaire brut mensuel doit être supérieur à zéro.");
    if (body->workHoursPerWeek <= 0 || body->workHoursPerWeek > 48)
        return FakeReply::error(422, "La durée hebdomadaire doit être comprise entre 1 et 48 heures.");
    if (body->annualLeaveDays < 0 || body->rttDays < 0)
        return FakeReply::error(422, "Les jours de congés et de RTT ne peuvent pas être négatifs.");
    // The new contract replaces the one in force.
    for (auto& c : state.contracts)
        if (c.employeeId == employee->id && c.status == "active")
            c.status = "ended";
    // Added after the loop that ends the active contracts; the other way round, the loop would end
    // the new one as well. The switch takes effect at once, whatever the start date, and the
    // signing day is the company's day.
    HrContractDto c;
    c.id = state.nextContractId++;
    c.employeeId = employee->id;
    c.employeeName = nameOf(*employee);
    c.contractType = body->contractType;
    c.startDate = body->startDate;
    c.endDate = body->endDate;
    c.jobTitle = body->jobTitle;
    c.workHoursPerWeek = body->workHoursPerWeek;
    c.grossMonthlySalary = body->grossMonthlySalary;
    c.annualLeaveDays = body->annualLeaveDays;
    c.rttDays = body->rttDays;
    c.collectiveAgreement = body->collectiveAgreement;
    c.signedAt = state.today.toString(Qt::ISODate).toStdString();
    c.status = "active";
    state.contracts.push_back(c);
    return FakeReply::json(201, wire::writeRecord(c));
}

// Whether the leave or time entry asked for is the member's own: the employee
// it names is linked to `memberId`.
bool ownRequest(const State& state, const RecordedRequest& request, std::int64_t memberId)
{
    // The leave and time routes share this check, so the body is tried as a leave first, then as a
    // time entry. A body that reads as neither, or an employee who isn't in the list, gives false,
    // hence a refusal.
    std::optional<std::int64_t> employeeId;
    if (const auto leave = readBody<HrLeaveBody>(request))
        employeeId = leave->employeeId;
    else if (const auto time = readBody<HrTimesheetBody>(request))
        employeeId = time->employeeId;
    for (const auto& e : state.employees)
        if (employeeId && e.id == *employeeId)
            return e.userId == memberId;
    return false;
}

// Records a pending request. The balance isn't looked at or charged here: updateLeave does it on
// approval, with the `daysCount` worked out now.
FakeReply createLeave(State& state, const RecordedRequest& request)
{
    const auto body = readBody<HrLeaveBody>(request);
    if (!body)
        return unreadable();
    const HrEmployeeDto* employee = State::find(state.employees, body->employeeId);
    if (!employee)
        return employeeNotFound();
    const auto start = isoDate(body->startDate);
    const auto end = isoDate(body->endDate);
    if (!start || !end)
        return FakeReply::error(422, "Dates de congé invalides (attendu AAAA-MM-JJ).");
    if (*end < *start)
        return FakeReply::error(422, "La date de fin précède la date de début.");
    // Counts weekdays only, so a period that falls on a Saturday and Sunday comes to 0 and is
    // refused below.
    const double days = workingDays(*start, *end);
    if (days == 0)
        return FakeReply::error(422, "La période demandée ne compte aucun jour ouvré.");
    HrLeaveDto l;
    l.id = state.nextLeaveId++;
    l.employeeId = employee->id;
    l.employeeName = nameOf(*employee);
    l.leaveType = body->leaveType;
    l.startDate = body->startDate;
    l.endDate = body->endDate;
    l.daysCount = days;
    l.reason = body->reason;
    l.status = "pending";
    // New requests go to the front, and the lists are served in stored order.
    state.leaves.insert(state.leaves.begin(), l);
    return FakeReply::json(201, wire::writeRecord(l));
}

FakeReply createTimesheet(State& state, const RecordedRequest& request)
{
    const auto body = readBody<HrTimesheetBody>(request);
    if (!body)
        return unreadable();
    const HrEmployeeDto* employee = State::find(state.employees, body->employeeId);
    if (!employee)
        return employeeNotFound();
    if (!isoDate(body->workDate))
        return FakeReply::error(422, "Date invalide : « " + body->workDate + " » (attendu AAAA-MM-JJ).");
    const auto in = clockTime(body->clockIn);
    const auto out = clockTime(body->clockOut);
    if (!in || !out)
        return FakeReply::error(422, "Heures d'arrivée et de départ attendues au format HH:mm.");
    // From 09:00 to 17:30 with a 60-minute break: 30600 seconds make 510 minutes, less 60 leaves
    // 450.
    const std::int64_t minutes = in->secsTo(*out) / 60 - body->breakMinutes;
    // Three separate cases: a departure at or before the arrival, which also rules out a shift
    // past midnight; a negative break, which would lengthen the day; and a break that takes up the
    // whole time.
    if (in->secsTo(*out) <= 0 || body->breakMinutes < 0 || minutes <= 0)
        return FakeReply::error(422, "Le départ doit suivre l'arrivée, pause déduite.");
    HrTimesheetDto t;
    t.id = state.nextTimesheetId++;
    t.employeeId = employee->id;
    t.employeeName = nameOf(*employee);
    t.workDate = body->workDate;
    t.clockIn = body->clockIn;
    t.clockOut = body->clockOut;
    t.breakMinutes = body->breakMinutes;
    // Continuing the example, 450 minutes are 7.5 hours worked, of which 0.5 is overtime beyond 7
    // hours a day. A shorter day gives a negative difference, which max brings back to 0.
    t.workedHours = cents(double(minutes) / 60);
    t.overtimeHours = std::max(0.0, cents(double(minutes) / 60 - 7));
    t.taskDescription = body->taskDescription;
    t.location = body->location;
    // Taken from the request as it stands; updateTimesheet approves an entry only when this is
    // "submitted".
    t.status = body->status;
    state.timesheets.insert(state.timesheets.begin(), t);
    return FakeReply::json(201, wire::writeRecord(t));
}

// Prepares a draft payslip, at most one for an employee and month: a second answers 409 whatever
// the status of the first.
FakeReply createPayslip(State& state, const RecordedRequest& request)
{
    const auto body = readBody<HrPayslipBody>(request);
    if (!body)
        return unreadable();
    const HrEmployeeDto* employee = State::find(state.employees, body->employeeId);
    if (!employee)
        return employeeNotFound();
    if (body->periodMonth < 1 || body->periodMonth > 12 || body->periodYear < 2000 || body->periodYear > 2100)
        return FakeReply::error(422, "Période de paie invalide.");
    if (body->grossSalary <= 0 || body->bonuses < 0 || body->incomeTax < 0)
        return FakeReply::error(422, "Le brut doit être positif, la prime et le prélèvement ne peuvent pas être négatifs.");
    const bool exists = std::any_of(state.payslips.begin(), state.payslips.end(), [&](const HrPayslipDto& p) {
        return p.employeeId == employee->id && p.periodYear == body->periodYear && p.periodMonth == body->periodMonth;
    });
    if (exists)
        return FakeReply::error(409, "Un bulletin existe déjà pour ce collaborateur et cette période.");
    HrPayslipDto p;
    p.id = state.nextPayslipId++;
    p.employeeId = employee->id;
    p.employeeName = nameOf(*employee);
    // An employee without an active contract still gets his payslip, with `contractId` left unset.
    if (const HrContractDto* contract = activeContractOf(state, employee->id))
        p.contractId = contract->id;
    p.periodYear = body->periodYear;
    p.periodMonth = body->periodMonth;
    p.grossSalary = body->grossSalary;
    p.bonuses = body->bonuses;
    // Contributions are taken on gross and bonuses together, each rounded before the net is
    // derived, so the amounts shown add up. A gross of 3000 and a bonus of 200 make 3200: employee
    // share 704, employer share 1344, net before tax 2496, and with 150 of income tax a net of
    // 2346. The employer share doesn't lower the net; it goes into the cost in summaryOf.
    const double base = body->grossSalary + body->bonuses;
    p.employeeContributions = cents(base * kEmployeeRate);
    p.employerContributions = cents(base * kEmployerRate);
    p.netBeforeTax = cents(base - p.employeeContributions);
    p.incomeTax = body->incomeTax;
    p.netSalary = cents(p.netBeforeTax - body->incomeTax);
    p.paymentMethod = "virement";
    p.status = "draft";
    p.notes = body->notes;
    state.payslips.insert(state.payslips.begin(), p);
    return FakeReply::json(201, wire::writeRecord(p));
}

FakeReply alreadyHandled()
{
    return FakeReply::error(409, "Cette demande a déjà été traitée.");
}

// Approves or refuses the leave whose id comes just before the action in the path. The lookup
// comes first, then the body, the action and the status, so an unknown leave answers 404 even with
// a bad body, and an approval too needs a body that can be read.
FakeReply updateLeave(State& state, const RecordedRequest& request)
{
    const auto id = idSegment(request, 1);
    HrLeaveDto* leave = id ? State::find(state.leaves, *id) : nullptr;
    if (!leave)
        return FakeReply::error(404, "Demande de congé introuvable.");
    const auto body = readBody<HrLeaveActionBody>(request);
    if (!body)
        return unreadable();
    const std::string action = segmentsOf(request.path).back();
    if (action != "approve" && action != "refuse")
        return FakeReply::error(404, "Action inconnue : « " + action + " ».");
    // A leave is decided once. Without this, a second approval would charge the same days to the
    // balance again.
    if (leave->status != "pending")
        return alreadyHandled();
    if (action == "refuse") {
        leave->status = "refused";
        leave->refusalReason = body->refusalReason;
        return FakeReply::json(200, "{\"success\":true}");
    }
    leave->status = "approved";
    if (HrEmployeeDto* employee = State::find(state.employees, leave->employeeId)) {
        // An employee may have no balance yet; an empty one is created in place, so the changes
        // below go to the stored employee.
        HrLeaveBalanceDto& balance = employee->leaveBalance ? *employee->leaveBalance : employee->leaveBalance.emplace();
        if (leave->leaveType == "paid") {
            // What remains is worked out again from the entitlement rather than reduced: with 25
            // days a year and 10 used, a 3-day leave gives 13 used and 12 left. Absent figures
            // count as 0. Sick leave only adds up, and other leave types don't move the balance.
            balance.usedPaidLeave = balance.usedPaidLeave.value_or(0) + leave->daysCount;
            balance.remainingPaidLeave = balance.annualLeaveDays.value_or(0) - *balance.usedPaidLeave;
        } else if (leave->leaveType == "rtt") {
            balance.usedRtt = balance.usedRtt.value_or(0) + leave->daysCount;
            balance.remainingRtt = balance.rttDays.value_or(0) - *balance.usedRtt;
        } else if (leave->leaveType == "sick") {
            balance.sickDays = balance.sickDays.value_or(0) + leave->daysCount;
        }
    }
    return FakeReply::json(200, "{\"success\":true}");
}

// Approves a submitted time entry, the one action it knows. The body isn't read, and an entry
// already approved answers 409.
FakeReply updateTimesheet(State& state, const RecordedRequest& request)
{
    const auto id = idSegment(request, 1);
    HrTimesheetDto* entry = id ? State::find(state.timesheets, *id) : nullptr;
    if (!entry)
        return FakeReply::error(404, "Pointage introuvable.");
    const std::string action = segmentsOf(request.path).back();
    if (action != "approve")
        return FakeReply::error(404, "Action inconnue : « " + action + " ».");
    if (entry->status != "submitted")
        return FakeReply::error(409, "Seul un pointage soumis peut être approuvé.");
    entry->status = "approved";
    return FakeReply::json(200, "{\"success\":true}");
}

// Moves a payslip from draft to validated, then to paid; no step can be skipped or repeated. The
// payment date is the company's day, set at the moment it is marked paid.
FakeReply updatePayslip(State& state, const RecordedRequest& request)
{
    const auto id = idSegment(request, 1);
    HrPayslipDto* payslip = id ? State::find(state.payslips, *id) : nullptr;
    if (!payslip)
        return FakeReply::error(404, "Bulletin introuvable.");
    const std::string action = segmentsOf(request.path).back();
    if (action == "validate") {
        if (payslip->status != "draft")
            return FakeReply::error(409, "Seul un bulletin en brouillon peut être validé.");
        payslip->status = "validated";
    } else if (action == "mark-paid") {
        if (payslip->status != "validated")
            return FakeReply::error(409, "Le bulletin doit être validé avant d'être payé.");
        payslip->status = "paid";
        payslip->paymentDate = state.today.toString(Qt::ISODate).toStdString();
    } else {
        return FakeReply::error(404, "Action inconnue : « " + action + " ».");
    }
    return FakeReply::json(200, "{\"success\":true}");
}

} // namespace

FakeHr::FakeHr(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

// Answers a copy made under the lock, as the other accessors do, so the caller can keep it while
// requests go on changing the state.
std::vector<std::string> FakeHr::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

std::optional<HrLeaveDto> FakeHr::leave(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    const HrLeaveDto* found = State::find(m_state->leaves, id);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<HrPayslipDto> FakeHr::payslip(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    const HrPayslipDto* found = State::find(m_state->payslips, id);
    return found ? std::optional(*found) : std::nullopt;
}

std::optional<HrTimesheetDto> FakeHr::timesheet(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    const HrTimesheetDto* found = State::find(m_state->timesheets, id);
    return found ? std::optional(*found) : std::nullopt;
}

std::size_t FakeHr::employeeCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->employees.size();
}

// Call it once the server's books are set to the wanted day: the day is read here, and later
// changes of it don't reach `state->today`. The lists and id counters are filled before the routes
// that use them are registered.
std::shared_ptr<FakeHr> installHr(FakeServer& server, HrFakeOptions options)
{
    auto state = std::make_shared<State>();
    state->writeLog = options.writeLog;
    const std::filesystem::path root = std::filesystem::path(options.fixturesDir) / "hr";
    state->today = QDate::fromString(QString::fromStdString(server.books()->today()), Qt::ISODate);
    // Moves the dates of the sample texts by the gap between the day they were written for and the
    // company's day, so pending leaves or contracts about to end keep their place relative to
    // today.
    const SampleShift shift(kHrSampleDay, server.books()->today());
    const auto text = [&root, &shift](const char* name) { return readSample(root / name, shift).value_or(std::string()); };

    state->employees = wire::readRecord<HrEmployeesListDto>(text("employees.json")).employees.value_or(std::vector<HrEmployeeDto> {});
    for (auto& e : state->employees) {
        // Dropped because `listed` fills it only when an active contract exists: a sample one left
        // here would still be served after that contract had ended.
        e.activeContract.reset();
        state->nextEmployeeId = std::max(state->nextEmployeeId, e.id + 1);
    }
    state->contracts = wire::readRecord<HrContractsListDto>(text("contracts.json")).contracts.value_or(std::vector<HrContractDto> {});
    state->leaves = wire::readRecord<HrLeavesListDto>(text("leaves.json")).leaves.value_or(std::vector<HrLeaveDto> {});
    state->timesheets =
        wire::readRecord<HrTimesheetsListDto>(text("timesheets.json")).timesheets.value_or(std::vector<HrTimesheetDto> {});
    state->payslips = wire::readRecord<HrPayslipsListDto>(text("payslips.json")).payslips.value_or(std::vector<HrPayslipDto> {});
    // A payslip's month moves by whole months (its year alone moved with the texts).
    for (auto& p : state->payslips) {
        // Takes the year's shift back out, then moves the month as a whole: with a shift of one
        // year, a payslip read as 2025 returns to 2024 before shift.month places it. The first of
        // the month is used because every month has one.
        const QDate month = shift.month(QDate(int(p.periodYear) - shift.years(), int(p.periodMonth), 1));
        p.periodYear = month.year();
        p.periodMonth = month.month();
    }
    // Puts a counter past the highest id of the samples, in whatever order they come; an empty
    // list leaves it at 1. The employees got theirs in the loop above.
    const auto nextId = [](const auto& records, std::int64_t& next) {
        for (const auto& r : records)
            next = std::max(next, r.id + 1);
    };
    nextId(state->contracts, state->nextContractId);
    nextId(state->leaves, state->nextLeaveId);
    nextId(state->timesheets, state->nextTimesheetId);
    nextId(state->payslips, state->nextPayslipId);

    const StateRoutes<State> routes(server, state);
    const auto json = [](const auto& record) { return FakeReply::json(200, wire::writeRecord(record)); };

    // The read routes aren't wrapped in `allowed`, so no role is checked here for them.
    routes.read("GET", "/api/v1/hr/summary", [json](State& s, const RecordedRequest&) { return json(summaryOf(s)); });
    routes.read("GET", "/api/v1/hr/employees", [json](State& s, const RecordedRequest&) {
        HrEmployeesListDto out;
        out.employees.emplace();
        for (const auto& e : s.employees)
            out.employees->push_back(listed(s, e));
        return json(out);
    });
    // Gathers the employee with his active contract and his records from the four other lists,
    // ended contracts included. An id that isn't a number answers 404 like an unknown one.
    routes.read("GET", "/api/v1/hr/employees/{id}", [json](State& s, const RecordedRequest& request) {
        const auto id = idSegment(request, 0);
        const HrEmployeeDto* employee = id ? State::find(s.employees, *id) : nullptr;
        if (!employee)
            return employeeNotFound();
        HrEmployeeDetailDto out;
        out.employee = listed(s, *employee);
        out.contracts = ofEmployee(s.contracts, employee->id);
        out.leaves = ofEmployee(s.leaves, employee->id);
        out.timesheets = ofEmployee(s.timesheets, employee->id);
        out.payslips = ofEmployee(s.payslips, employee->id);
        return json(out);
    });
    routes.read("GET", "/api/v1/hr/contracts", [json](State& s, const RecordedRequest&) {
        return json(HrContractsListDto {s.contracts});
    });
    routes.read("GET", "/api/v1/hr/leaves", [json](State& s, const RecordedRequest&) { return json(HrLeavesListDto {s.leaves}); });
    routes.read("GET", "/api/v1/hr/timesheets", [json](State& s, const RecordedRequest&) {
        return json(HrTimesheetsListDto {s.timesheets});
    });
    routes.read("GET", "/api/v1/hr/payslips", [json](State& s, const RecordedRequest&) {
        return json(HrPayslipsListDto {s.payslips});
    });

    // Writes as the service allows them: the owner and administrators make
    // every one; another member only asks for leave or enters time, for himself.
    enum class Who { managers, managersOrSelf };
    // Wraps a write so that the caller is resolved on each request and refused before the handler
    // runs. `books` is captured by value because the wrapper is called after installHr has
    // returned.
    const auto allowed = [books = server.books()](Who who, StateRoutes<State>::Answer answer) {
        return [books, who, answer](State& s, const RecordedRequest& request) {
            const Caller caller = books->callerOf(request);
            // The order matters: a manager passes without his body being read, and `memberId` is
            // tested before it is used. Member 5 may ask for leave for the employee whose `userId`
            // is 5, but gets 403 for a colleague. For a body that can't be read or an unknown
            // employee he also gets 403, where a manager gets 400 or 404.
            if (!caller.manages() && !(who == Who::managersOrSelf && caller.memberId && ownRequest(s, request, *caller.memberId)))
                return FakeReply::error(403, kManagersOnly);
            return answer(s, request);
        };
    };
    routes.write("POST", "/api/v1/hr/employees", allowed(Who::managers, createEmployee));
    routes.write("POST", "/api/v1/hr/contracts", allowed(Who::managers, createContract));
    routes.write("POST", "/api/v1/hr/leaves", allowed(Who::managersOrSelf, createLeave));
    routes.write("POST", "/api/v1/hr/timesheets", allowed(Who::managersOrSelf, createTimesheet));
    routes.write("POST", "/api/v1/hr/payslips", allowed(Who::managers, createPayslip));
    // Decisions stay with the managers, even on a member's own leave or time entry: he can ask but
    // not approve.
    routes.write("POST", "/api/v1/hr/leaves/{id}/{action}", allowed(Who::managers, updateLeave));
    routes.write("POST", "/api/v1/hr/timesheets/{id}/{action}", allowed(Who::managers, updateTimesheet));
    routes.write("POST", "/api/v1/hr/payslips/{id}/{action}", allowed(Who::managers, updatePayslip));

    // Shares the state held by the routes, so the accessors see each later write.
    return std::make_shared<FakeHr>(state);
}

} // namespace vermix::testing
