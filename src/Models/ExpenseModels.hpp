/*
 * Defines the expense data exchanged with the server as plain structs, each paired with a
 * description macro that names the fields to carry. Data coming in uses the Dto records, where
 * lists sit inside a wrapper object and reports may hold their lines. Data going out uses the
 * separate Body records, which omit ids and the values the server works out. The only logic is the
 * row identity used by lists and the wording of a report's status. The type list at the end
 * gathers all these records for code that must handle each of them.
 */
#pragma once

// Expense-report records: reports with their lines, the vehicles declared for
// mileage allowances, the module's configuration and the server's preview of
// a mileage line. Totals, allowances and kilometre counts are the server's.

#include "Models/RecordSupport.hpp"

namespace vermix {

struct ExpenseLineDto {
    std::int64_t id = 0;
    std::int64_t reportId = 0;
    std::string category;
    std::string expenseDate;
    std::optional<std::string> description;
    double amount = 0;
    // Optional because only a mileage line has a vehicle and a distance; an empty value differs
    // from a vehicle id or a distance of 0.
    std::optional<std::int64_t> vehicleId;
    std::optional<double> distanceKm;
    // Has no counterpart in ExpenseLineBody, so the client reads it but cannot send it.
    std::optional<double> cumulativeKmBefore;
    std::optional<double> vatRate;
    std::optional<double> vatAmount;
    std::optional<std::string> expenseAccountNumber;

    std::int64_t identity() const { return id; }
};
// Conversion sees only the fields named here. Forgetting a new field still compiles, but it then
// keeps its default on reading and is missing on writing.
BOOST_DESCRIBE_STRUCT(ExpenseLineDto, (),
    (id, reportId, category, expenseDate, description, amount, vehicleId, distanceKm, cumulativeKmBefore, vatRate,
     vatAmount, expenseAccountNumber))

struct ExpenseReportDto {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string userName;
    std::string periodLabel;
    std::string status;
    double totalAmount = 0;
    std::optional<std::string> notes;
    std::optional<std::string> submittedAt;
    std::optional<std::string> approvedAt;
    std::optional<std::string> rejectedReason;
    std::optional<std::int64_t> accountingEntryId;
    // Keeps two cases apart: no value means the lines were not supplied, while an empty vector
    // means a report with none. Test it before iterating.
    std::optional<std::vector<ExpenseLineDto>> lines;

    std::int64_t identity() const { return id; }

    // French label of the four known states; any other value is shown as it
    // came, the empty text included.
    std::string statusLabel() const
    {
        // The match is exact and case-sensitive: "draft" gives "Brouillon", whereas "Draft" falls
        // through and is shown as "Draft".
        if (status == "draft")
            return "Brouillon";
        if (status == "submitted")
            return "Soumise";
        if (status == "approved")
            return "Approuvée";
        if (status == "rejected")
            return "Rejetée";
        return status;
    }
};
// Carries the raw status; the French label is a method, so it never enters the JSON.
BOOST_DESCRIBE_STRUCT(ExpenseReportDto, (),
    (id, userId, userName, periodLabel, status, totalAmount, notes, submittedAt, approvedAt, rejectedReason,
     accountingEntryId, lines))

struct ExpenseReportsListDto {
    std::vector<ExpenseReportDto> reports;
};
BOOST_DESCRIBE_STRUCT(ExpenseReportsListDto, (), (reports))

struct ExpenseVehicleDto {
    std::int64_t id = 0;
    std::int64_t userId = 0;
    std::string label;
    std::int64_t fiscalPower = 0;
    std::string fuelType;
    std::string vehicleType;
    // ExpenseVehicleBody has no such flag, so saving a vehicle through that body cannot change it.
    bool isActive = false;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(ExpenseVehicleDto, (), (id, userId, label, fiscalPower, fuelType, vehicleType, isActive))

struct ExpenseVehiclesListDto {
    std::vector<ExpenseVehicleDto> vehicles;
};
BOOST_DESCRIBE_STRUCT(ExpenseVehiclesListDto, (), (vehicles))

struct ExpenseCategoryOptionDto {
    std::string value;
    std::string label;
    std::string defaultAccount;

    const std::string& identity() const { return value; }
};
BOOST_DESCRIBE_STRUCT(ExpenseCategoryOptionDto, (), (value, label, defaultAccount))

// A fuel type or a vehicle type.
struct ExpenseOptionDto {
    std::string value;
    std::string label;

    // Unique only within one list: fuel types and vehicle types share this record, so the same
    // value could occur in both.
    const std::string& identity() const { return value; }
};
BOOST_DESCRIBE_STRUCT(ExpenseOptionDto, (), (value, label))

struct ExpenseConfigDto {
    std::vector<ExpenseCategoryOptionDto> categories;
    std::vector<ExpenseOptionDto> fuelTypes;
    std::vector<ExpenseOptionDto> vehicleTypes;
    std::int64_t baremeYear = 0;
    std::string baremeNote;
};
BOOST_DESCRIBE_STRUCT(ExpenseConfigDto, (), (categories, fuelTypes, vehicleTypes, baremeYear, baremeNote))

struct MileagePreviewDto {
    double cumulativeKmBefore = 0;
    double cumulativeKmAfter = 0;
    double amount = 0;
};
BOOST_DESCRIBE_STRUCT(MileagePreviewDto, (), (cumulativeKmBefore, cumulativeKmAfter, amount))

// Request bodies. Absent optional values leave their key out.
struct ExpenseVehicleBody {
    std::string label;
    std::int64_t fiscalPower = 0;
    std::string fuelType;
    std::optional<std::string> vehicleType;
};
BOOST_DESCRIBE_STRUCT(ExpenseVehicleBody, (), (label, fiscalPower, fuelType, vehicleType))

struct ExpenseReportBody {
    // Not optional, so a body left unfilled still sends 0; set it before sending.
    std::int64_t userId = 0;
    std::string periodLabel;
    std::optional<std::string> notes;
};
BOOST_DESCRIBE_STRUCT(ExpenseReportBody, (), (userId, periodLabel, notes))

// A mileage line carries the vehicle and distance, any other line its amount.
struct ExpenseLineBody {
    std::string category;
    std::string expenseDate;
    std::optional<std::string> description;
    // An amount of 0 is still sent, while an empty one is left out. The struct does not enforce
    // the split between mileage and other lines; whoever fills it must.
    std::optional<double> amount;
    std::optional<std::int64_t> vehicleId;
    std::optional<double> distanceKm;
    std::optional<double> vatRate;
    std::optional<double> vatAmount;
};
BOOST_DESCRIBE_STRUCT(ExpenseLineBody, (),
    (category, expenseDate, description, amount, vehicleId, distanceKm, vatRate, vatAmount))

struct ExpenseRejectBody {
    std::string reason;
};
BOOST_DESCRIBE_STRUCT(ExpenseRejectBody, (), (reason))

// Records of this header that travel as JSON.
using ExpenseRecords =
    boost::mp11::mp_list<ExpenseReportsListDto, ExpenseReportDto, ExpenseLineDto, ExpenseVehiclesListDto,
                         ExpenseVehicleDto, ExpenseConfigDto, ExpenseCategoryOptionDto, ExpenseOptionDto,
                         MileagePreviewDto, ExpenseVehicleBody, ExpenseReportBody, ExpenseLineBody,
                         ExpenseRejectBody>;

} // namespace vermix
