/*
 * Plain data structs carry HR answers in and form contents out as JSON, and the code does almost
 * no work on them. Each struct is followed by a BOOST_DESCRIBE_STRUCT line that makes its fields
 * visible to compile-time reflection, and is also named in the HrRecords list at the end. Records
 * shown as rows add identity(), which gives the value that tells one row from another. Structs
 * ending in Dto nest into each other by value, so a nested type has to be defined above the one
 * that holds it. Structs ending in Body are smaller and hold just what a form sends.
 */
#pragma once

// Human resources records: the HR dashboard summary, employees with their
// current contract and leave balance, contracts, leave requests, time entries
// and payslips. Every count and amount is the server's; the only text worked
// out here is the label of a leave type.

#include "Models/RecordSupport.hpp"

#include <string_view>
#include <utility>

namespace vermix {

struct HrDepartmentCountDto {
    std::string department;
    std::int64_t count = 0;

    // The department name is the key, as the row has no id: two rows with the same name would
    // count as one. The reference points into this record and must not outlive it.
    const std::string& identity() const { return department; }
};
// The empty parentheses mean no base classes. A misspelled field here fails to compile, but a
// field left out compiles silently and stays unknown to code that walks the description, so a new
// field must be added in both places.
BOOST_DESCRIBE_STRUCT(HrDepartmentCountDto, (), (department, count))

struct HrContractTypeCountDto {
    std::string contractType;
    std::int64_t count = 0;

    // Keyed by the type's text, and returned by reference to avoid copying the string; changing
    // contractType changes the row's identity.
    const std::string& identity() const { return contractType; }
};
BOOST_DESCRIBE_STRUCT(HrContractTypeCountDto, (), (contractType, count))

// A contract whose end date is near.
struct HrContractAlertDto {
    std::int64_t id = 0;
    std::int64_t employeeId = 0;
    std::optional<std::string> employeeName;
    std::optional<std::string> contractType;
    std::optional<std::string> endDate;

    // Uses the alert's own id rather than employeeId, so two alerts for one employee stay
    // distinct.
    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(HrContractAlertDto, (), (id, employeeId, employeeName, contractType, endDate))

struct HrSummaryDto {
    std::int64_t activeEmployees = 0;
    std::int64_t onLeave = 0;
    std::int64_t pendingLeaves = 0;
    // A double, unlike the counts around it, so that part days fit, for example 12.5.
    double approvedLeaveDays = 0;
    double monthlyPayroll = 0;
    std::int64_t draftPayslips = 0;
    std::int64_t paidPayslips = 0;
    // No value and an empty vector are different states here, so test the optional before going
    // through the rows. The same holds for the two lists below.
    std::optional<std::vector<HrDepartmentCountDto>> departments;
    std::optional<std::vector<HrContractTypeCountDto>> contractTypes;
    std::optional<std::vector<HrContractAlertDto>> upcomingEndDates;
};
BOOST_DESCRIBE_STRUCT(HrSummaryDto, (),
    (activeEmployees, onLeave, pendingLeaves, approvedLeaveDays, monthlyPayroll, draftPayslips, paidPayslips, departments,
     contractTypes, upcomingEndDates))

// Leave balance in days; every field may be missing, so `{}` reads.
struct HrLeaveBalanceDto {
    // A missing figure stays distinct from a balance of 0; reading one with a plain dereference
    // needs a check first.
    std::optional<double> annualLeaveDays;
    std::optional<double> rttDays;
    std::optional<double> usedPaidLeave;
    std::optional<double> usedRtt;
    std::optional<double> sickDays;
    // Held as received: nothing here subtracts usedPaidLeave from annualLeaveDays, so changing one
    // of them leaves this one as it was.
    std::optional<double> remainingPaidLeave;
    std::optional<double> remainingRtt;
};
BOOST_DESCRIBE_STRUCT(HrLeaveBalanceDto, (),
    (annualLeaveDays, rttDays, usedPaidLeave, usedRtt, sickDays, remainingPaidLeave, remainingRtt))

struct HrContractDto {
    std::int64_t id = 0;
    std::int64_t employeeId = 0;
    std::optional<std::string> employeeName;
    std::string contractType;
    std::string startDate;
    // Dates are kept as text in this header, with no parsing or check of their form; no value
    // means no end date was given.
    std::optional<std::string> endDate;
    std::optional<std::string> trialEndDate;
    std::string jobTitle;
    std::optional<std::string> classification;
    // Fractional hours fit, such as 37.5.
    double workHoursPerWeek = 0;
    std::optional<std::string> workSchedule;
    double grossMonthlySalary = 0;
    std::optional<double> annualBonus;
    bool mealVouchers = false;
    std::optional<double> mealVoucherValue;
    std::optional<double> transportAllowance;
    std::int64_t remoteWorkDays = 0;
    std::int64_t annualLeaveDays = 0;
    std::int64_t rttDays = 0;
    std::optional<std::string> collectiveAgreement;
    std::optional<std::string> signedAt;
    std::string status;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(HrContractDto, (),
    (id, employeeId, employeeName, contractType, startDate, endDate, trialEndDate, jobTitle, classification,
     workHoursPerWeek, workSchedule, grossMonthlySalary, annualBonus, mealVouchers, mealVoucherValue, transportAllowance,
     remoteWorkDays, annualLeaveDays, rttDays, collectiveAgreement, signedAt, status))

struct HrEmployeeDto {
    std::int64_t id = 0;
    // Separate from id: an employee record can exist with no user id at all, so the two must not
    // be used for each other.
    std::optional<std::int64_t> userId;
    std::optional<std::string> employeeNumber;
    std::string firstName;
    std::string lastName;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> birthDate;
    std::optional<std::string> birthPlace;
    std::optional<std::string> nationality;
    std::optional<std::string> socialSecurityNumber;
    std::optional<std::string> address;
    std::optional<std::string> postalCode;
    std::optional<std::string> city;
    std::optional<std::string> country;
    std::optional<std::string> emergencyContactName;
    std::optional<std::string> emergencyContactPhone;
    std::optional<std::string> department;
    std::string jobTitle;
    std::optional<std::int64_t> managerId;
    std::string hireDate;
    std::optional<std::string> endDate;
    std::string status;
    std::optional<std::string> bankIban;
    std::optional<std::string> bankBic;
    std::optional<std::string> notes;
    std::optional<std::string> fullName;
    // Held by value inside the optional, which needs the complete type: HrContractDto and
    // HrLeaveBalanceDto must stay defined above this struct. Copying an employee copies both.
    std::optional<HrContractDto> activeContract;
    std::optional<HrLeaveBalanceDto> leaveBalance;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(HrEmployeeDto, (),
    (id, userId, employeeNumber, firstName, lastName, email, phone, birthDate, birthPlace, nationality,
     socialSecurityNumber, address, postalCode, city, country, emergencyContactName, emergencyContactPhone, department,
     jobTitle, managerId, hireDate, endDate, status, bankIban, bankBic, notes, fullName, activeContract, leaveBalance))

struct HrLeaveDto {
    std::int64_t id = 0;
    std::int64_t employeeId = 0;
    std::optional<std::string> employeeName;
    std::string leaveType;
    std::string startDate;
    std::string endDate;
    bool startHalfDay = false;
    bool endHalfDay = false;
    // A double because half days are possible, for example 2.5. It is stored as given and is not
    // worked out from the dates and the two half-day flags.
    double daysCount = 0;
    std::optional<std::string> reason;
    std::string status;
    std::optional<std::string> refusalReason;

    std::int64_t identity() const { return id; }

    // French label of the leave type; any code not listed, the empty one
    // included, reads "Autre".
    std::string typeLabel() const
    {
        // Built at compile time and shared by all calls; the views point at string literals, which
        // live as long as the program.
        static constexpr std::pair<std::string_view, std::string_view> labels[] = {
            {"paid", "Congés payés"}, {"rtt", "RTT"},
            {"sick", "Maladie"},      {"unpaid", "Sans solde"},
            {"training", "Formation"}, {"maternity", "Maternité"},
            {"paternity", "Paternité"},
        };
        // Tries the pairs in order and compares exactly, case included: "rtt" matches the second
        // pair and gives "RTT", while "Rtt" matches none and falls through to the default. A new
        // code needs just a new pair in the table.
        for (const auto& [code, label] : labels)
            if (leaveType == code)
                return std::string(label);
        return "Autre";
    }
};
// typeLabel is not listed, so the description carries the raw leaveType code and not the French
// label.
BOOST_DESCRIBE_STRUCT(HrLeaveDto, (),
    (id, employeeId, employeeName, leaveType, startDate, endDate, startHalfDay, endHalfDay, daysCount, reason, status,
     refusalReason))

// One day's time entry.
struct HrTimesheetDto {
    std::int64_t id = 0;
    std::int64_t employeeId = 0;
    std::optional<std::string> employeeName;
    std::string workDate;
    std::optional<std::string> clockIn;
    std::optional<std::string> clockOut;
    std::int64_t breakMinutes = 0;
    // May be absent while overtimeHours is a plain number starting at 0, so a missing total must
    // not be read as zero hours worked.
    std::optional<double> workedHours;
    double overtimeHours = 0;
    std::optional<std::string> taskDescription;
    std::string location;
    std::string status;
    std::optional<std::string> notes;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(HrTimesheetDto, (),
    (id, employeeId, employeeName, workDate, clockIn, clockOut, breakMinutes, workedHours, overtimeHours,
     taskDescription, location, status, notes))

// A payslip prepared for one month (`periodMonth` 1 is January).
struct HrPayslipDto {
    std::int64_t id = 0;
    std::int64_t employeeId = 0;
    std::optional<std::string> employeeName;
    std::optional<std::int64_t> contractId;
    std::int64_t periodYear = 0;
    // The default 0 is no month, so check the range before using this as an index into month
    // names.
    std::int64_t periodMonth = 0;
    double grossSalary = 0;
    double overtimeAmount = 0;
    double bonuses = 0;
    double deductions = 0;
    double employerContributions = 0;
    double employeeContributions = 0;
    double netBeforeTax = 0;
    double incomeTax = 0;
    // The amounts are independent fields: no code here derives the net from the gross, so editing
    // one does not update the others.
    double netSalary = 0;
    std::optional<double> workedDays;
    std::optional<double> leaveDays;
    std::optional<double> sickDays;
    std::int64_t mealVouchersCount = 0;
    double transportReimbursement = 0;
    double expenseReimbursement = 0;
    std::optional<std::string> paymentDate;
    std::string paymentMethod;
    std::string status;
    std::optional<std::string> notes;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(HrPayslipDto, (),
    (id, employeeId, employeeName, contractId, periodYear, periodMonth, grossSalary, overtimeAmount, bonuses, deductions,
     employerContributions, employeeContributions, netBeforeTax, incomeTax, netSalary, workedDays, leaveDays, sickDays,
     mealVouchersCount, transportReimbursement, expenseReimbursement, paymentDate, paymentMethod, status, notes))

// Everything about one employee, for the detail sheet.
struct HrEmployeeDetailDto {
    // The one part that is not optional; each list below may be missing on its own.
    HrEmployeeDto employee;
    std::optional<std::vector<HrContractDto>> contracts;
    std::optional<std::vector<HrLeaveDto>> leaves;
    std::optional<std::vector<HrTimesheetDto>> timesheets;
    std::optional<std::vector<HrPayslipDto>> payslips;
};
BOOST_DESCRIBE_STRUCT(HrEmployeeDetailDto, (), (employee, contracts, leaves, timesheets, payslips))

// The five list responses; an absent list is shown as an empty one.
struct HrEmployeesListDto {
    // The field name is part of the description, so renaming it changes the name under which
    // reflection sees the list.
    std::optional<std::vector<HrEmployeeDto>> employees;
};
BOOST_DESCRIBE_STRUCT(HrEmployeesListDto, (), (employees))

struct HrContractsListDto {
    std::optional<std::vector<HrContractDto>> contracts;
};
BOOST_DESCRIBE_STRUCT(HrContractsListDto, (), (contracts))

struct HrLeavesListDto {
    std::optional<std::vector<HrLeaveDto>> leaves;
};
BOOST_DESCRIBE_STRUCT(HrLeavesListDto, (), (leaves))

struct HrTimesheetsListDto {
    std::optional<std::vector<HrTimesheetDto>> timesheets;
};
BOOST_DESCRIBE_STRUCT(HrTimesheetsListDto, (), (timesheets))

struct HrPayslipsListDto {
    std::optional<std::vector<HrPayslipDto>> payslips;
};
BOOST_DESCRIBE_STRUCT(HrPayslipsListDto, (), (payslips))

// Request bodies of the HR forms; an absent optional leaves its key out.
struct HrEmployeeBody {
    // The plain strings in this struct have no absent state: one left unset is an empty string,
    // not a missing value. Required fields have to be filled before sending.
    std::string firstName;
    std::string lastName;
    std::string jobTitle;
    std::string hireDate;
    std::optional<std::string> email;
    std::optional<std::string> phone;
    std::optional<std::string> department;
    std::optional<std::string> notes;
};
BOOST_DESCRIBE_STRUCT(HrEmployeeBody, (), (firstName, lastName, jobTitle, hireDate, email, phone, department, notes))

struct HrContractBody {
    std::int64_t employeeId = 0;
    std::string contractType;
    std::string startDate;
    std::string jobTitle;
    std::optional<std::string> endDate;
    // A body left untouched carries 35 hours, 25 leave days and the status "active"; code that
    // fills the form must overwrite these when the user chooses otherwise.
    double workHoursPerWeek = 35;
    double grossMonthlySalary = 0;
    std::int64_t annualLeaveDays = 25;
    std::int64_t rttDays = 0;
    std::optional<std::string> collectiveAgreement;
    std::string status = "active";
};
BOOST_DESCRIBE_STRUCT(HrContractBody, (),
    (employeeId, contractType, startDate, jobTitle, endDate, workHoursPerWeek, grossMonthlySalary, annualLeaveDays,
     rttDays, collectiveAgreement, status))

struct HrLeaveBody {
    std::int64_t employeeId = 0;
    std::string leaveType;
    std::string startDate;
    // Unlike HrLeaveDto, the request has no half-day flags and no day count, just the two dates.
    std::string endDate;
    std::optional<std::string> reason;
};
BOOST_DESCRIBE_STRUCT(HrLeaveBody, (), (employeeId, leaveType, startDate, endDate, reason))

struct HrTimesheetBody {
    std::int64_t employeeId = 0;
    std::string workDate;
    // Plain text here but optional in HrTimesheetDto: an entry sent without a time carries an
    // empty string.
    std::string clockIn;
    std::string clockOut;
    std::int64_t breakMinutes = 0;
    std::optional<std::string> taskDescription;
    std::string location;
    std::string status = "submitted";
};
BOOST_DESCRIBE_STRUCT(HrTimesheetBody, (),
    (employeeId, workDate, clockIn, clockOut, breakMinutes, taskDescription, location, status))

struct HrPayslipBody {
    std::int64_t employeeId = 0;
    std::int64_t periodYear = 0;
    // Year and month both start at 0, which names no real period, so the caller has to set them.
    std::int64_t periodMonth = 0;
    // Of the payslip's amounts, just gross, bonuses and income tax are sent; the net and the
    // contributions have no field here.
    double grossSalary = 0;
    double bonuses = 0;
    double incomeTax = 0;
    std::optional<std::string> notes;
};
BOOST_DESCRIBE_STRUCT(HrPayslipBody, (), (employeeId, periodYear, periodMonth, grossSalary, bonuses, incomeTax, notes))

// A leave request's approval ("{}") or refusal (with its reason).
struct HrLeaveActionBody {
    // Leave it without a value to approve. An empty string is still a value, so it does not give
    // the same body as none.
    std::optional<std::string> refusalReason;
};
BOOST_DESCRIBE_STRUCT(HrLeaveActionBody, (), (refusalReason))

// Records of this header that travel as JSON.
using HrRecords = boost::mp11::mp_list<HrSummaryDto, HrDepartmentCountDto, HrContractTypeCountDto, HrContractAlertDto,
                                       HrEmployeeDetailDto, HrEmployeesListDto, HrContractsListDto, HrLeavesListDto,
                                       HrTimesheetsListDto, HrPayslipsListDto, HrEmployeeDto, HrLeaveBalanceDto,
                                       HrContractDto, HrLeaveDto, HrTimesheetDto, HrPayslipDto, HrEmployeeBody,
                                       HrContractBody, HrLeaveBody, HrTimesheetBody, HrPayslipBody,
                                       HrLeaveActionBody>;

} // namespace vermix
