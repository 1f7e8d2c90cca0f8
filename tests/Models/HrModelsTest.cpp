/*
 * Tests that HR bodies survive reading and writing, and that a fault anywhere inside one rejects
 * the whole body. Much of it concerns optional members: an absent list or object stays absent when
 * written, while an empty one keeps its key. The remaining tests fix the leave labels and the
 * identities of rows. Sample files supply realistic bodies, and short JSON texts supply the
 * faults.
 */
#include "Models/HrModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::roundTrips;
using vermix::testing::Shape;

namespace {

TEST(HrModels, SampleBodiesReadAndWriteBack)
{
    // Only the employee detail is checked as optional, since null there means that there is no
    // such employee.
    vermix::testing::checkSampleBodies("hr", "/api/v1/hr/",
        {
            {"summary.json", roundTrips<HrSummaryDto, Shape::Record>},
            {"employees.json", roundTrips<HrEmployeesListDto, Shape::Record>},
            {"employee-detail.json", roundTrips<HrEmployeeDetailDto, Shape::Optional>},
            {"contracts.json", roundTrips<HrContractsListDto, Shape::Record>},
            {"leaves.json", roundTrips<HrLeavesListDto, Shape::Record>},
            {"timesheets.json", roundTrips<HrTimesheetsListDto, Shape::Record>},
            {"payslips.json", roundTrips<HrPayslipsListDto, Shape::Record>},
            {"employee-created.json", roundTrips<HrEmployeeDto, Shape::Record>},
            {"contract-created.json", roundTrips<HrContractDto, Shape::Record>},
            {"leave-created.json", roundTrips<HrLeaveDto, Shape::Record>},
            {"timesheet-created.json", roundTrips<HrTimesheetDto, Shape::Record>},
            {"payslip-created.json", roundTrips<HrPayslipDto, Shape::Record>},
        });
}

TEST(HrModels, SampleEmployeesKeepAbsentAndEmptyApart)
{
    const auto list = readRecord<HrEmployeesListDto>(vermix::testing::readSampleBody("hr", "employees.json"));
    ASSERT_TRUE(list.employees);
    // Stops the test unless all eight employees are present, as the fixed indexes 0, 2 and 3 below
    // are not range-checked.
    ASSERT_EQ(list.employees->size(), 8u);
    const HrEmployeeDto& julien = (*list.employees)[0];
    ASSERT_TRUE(julien.activeContract);
    EXPECT_EQ(julien.activeContract->grossMonthlySalary, 3600.0);
    EXPECT_EQ(julien.leaveBalance->remainingRtt, 3.5);

    // Karim has no display name; Léa's balance arrives as an empty object.
    const HrEmployeeDto& karim = (*list.employees)[2];
    EXPECT_FALSE(karim.fullName);
    EXPECT_EQ(karim.status, "on_leave");
    const HrEmployeeDto& lea = (*list.employees)[3];
    ASSERT_TRUE(lea.leaveBalance);
    // The balance is present but equals a default one, which is how an empty object differs from a
    // missing balance.
    EXPECT_TRUE(vermix::testing::sameValue(*lea.leaveBalance, HrLeaveBalanceDto {}));
    EXPECT_FALSE(lea.employeeNumber);
    // Writing keeps that difference: the key comes back with {} and is not dropped.
    EXPECT_NE(writeRecord(lea).find(R"("leave_balance":{})"), std::string::npos);
}

TEST(HrModels, LeaveTypeLabels)
{
    // Matching is exact, so a capital letter, a trailing blank or an empty type falls back to
    // "Autre", the same label as the known type "other". "RTT" is a label but not a type: only
    // "rtt" gives it.
    const std::pair<const char*, const char*> cases[] = {
        {"paid", "Congés payés"},   {"rtt", "RTT"},           {"sick", "Maladie"},
        {"unpaid", "Sans solde"},   {"training", "Formation"}, {"maternity", "Maternité"},
        {"paternity", "Paternité"}, {"other", "Autre"},       {"Paid", "Autre"},
        {"paid ", "Autre"},         {"RTT", "Autre"},         {"", "Autre"},
    };
    for (const auto& [type, label] : cases) {
        HrLeaveDto leave;
        leave.leaveType = type;
        EXPECT_EQ(leave.typeLabel(), label) << '"' << type << '"';
    }

    // The sample leaves, as the list shows them.
    const auto leaves = readRecord<HrLeavesListDto>(vermix::testing::readSampleBody("hr", "leaves.json"));
    std::vector<std::string> labels;
    for (const HrLeaveDto& leave : leaves.leaves.value())
        labels.push_back(leave.typeLabel());
    // Compares the whole vector, so the number and order of the sample leaves matter as well as
    // their labels.
    EXPECT_EQ(labels, (std::vector<std::string> {"Congés payés", "RTT", "Congés payés", "Formation", "Congés payés",
                                                 "RTT", "Formation", "Congés payés", "Maladie", "Maladie",
                                                 "Congés payés", "Sans solde"}));
}

TEST(HrModels, SummaryWithoutItsListsWritesNoKeyForThem)
{
    // Written without blanks and in the writer's key order, because the result is compared as
    // plain text further down.
    const std::string body = R"({"active_employees":3,"on_leave":1,"pending_leaves":0,"approved_leave_days":3,)"
                             R"("monthly_payroll":14200.5,"draft_payslips":0,"paid_payslips":12})";
    const auto summary = readRecord<HrSummaryDto>(body);
    EXPECT_FALSE(summary.departments);
    EXPECT_FALSE(summary.contractTypes);
    EXPECT_FALSE(summary.upcomingEndDates);
    EXPECT_EQ(summary.approvedLeaveDays, 3.0);
    // Exact text equality shows that no key appears for the three absent lists, and that the whole
    // amount 3 is written without a decimal part.
    EXPECT_EQ(writeRecord(summary), body);

    HrSummaryDto empty = summary;
    // emplace() makes the list present but empty, so its key must now be written.
    empty.departments.emplace();
    EXPECT_NE(writeRecord(empty).find(R"("departments":[])"), std::string::npos);
}

TEST(HrModels, NullDetailIsNoEmployee)
{
    EXPECT_FALSE(readOptional<HrEmployeeDetailDto>("null"));
    // Null gives no record for the summary too, although its sample is checked as a plain record:
    // the choice lies in calling readOptional.
    EXPECT_FALSE(readOptional<HrSummaryDto>("null"));
}

// One bad member deep inside rejects the whole response.
TEST(HrModels, InnerFailuresRejectTheWholeBody)
{
    // Holds the contract's members without braces and without a status, so each case can complete
    // the object or leave the status out.
    const std::string contract = R"("id":11,"employee_id":1,"contract_type":"CDI","start_date":"2020-09-01",)"
                                 R"("job_title":"Architecte paysagiste","work_hours_per_week":35,)"
                                 R"("gross_monthly_salary":3600,"meal_vouchers":true,"remote_work_days":2,)"
                                 R"("annual_leave_days":25,"rtt_days":10)";
    // The extra text goes straight after the status value, so it must be empty or begin with a
    // comma.
    const auto employee = [](const std::string& id, const std::string& extra) {
        return R"({"id":)" + id + R"(,"first_name":"Julien","last_name":"Petit","job_title":"Architecte",)"
               R"("hire_date":"2020-09-01","status":"active")" + extra + "}";
    };
    const std::string goodContract = ",\"active_contract\":{" + contract + ",\"status\":\"active\"}";

    struct Case {
        const char* what;
        std::function<void()> read;
        ReadErrorKind kind;
        const char* path;
    };
    // Each case holds a single fault, and the path must name it through the lists and objects
    // around it. In the first, employee 1 has a whole contract, so the error has to point to
    // employees[1].
    const Case cases[] = {
        {"contract without status",
         [&] { (void)readRecord<HrEmployeesListDto>(R"({"employees":[)" + employee("1", goodContract) + "," +
                                                    employee("2", ",\"active_contract\":{" + contract + "}") + "]}"); },
         ReadErrorKind::Missing, "employees[1].activeContract.status"},
        {"balance as text",
         [&] { (void)readRecord<HrEmployeesListDto>(R"({"employees":[)" +
                                                    employee("1", R"(,"leave_balance":{"remaining_rtt":"3.5"})") + "]}"); },
         ReadErrorKind::WrongType, "employees[0].leaveBalance.remainingRtt"},
        {"detail without employee", [] { (void)readOptional<HrEmployeeDetailDto>(R"({"contracts":[]})"); },
         ReadErrorKind::Missing, "employee"},
        {"meal vouchers as 1",
         [&] { (void)readRecord<HrContractsListDto>(R"({"contracts":[{)" + contract + R"(,"status":"active","meal_vouchers":1}]})"); },
         ReadErrorKind::WrongType, "contracts[0].mealVouchers"},
        {"fractional count", [] {
             (void)readRecord<HrSummaryDto>(R"({"active_employees":3.5,"on_leave":1,"pending_leaves":0,)"
                                            R"("approved_leave_days":3,"monthly_payroll":1,"draft_payslips":0,"paid_payslips":0})");
         },
         ReadErrorKind::WrongType, "activeEmployees"},
        {"payslip month null",
         [] { (void)readRecord<HrPayslipsListDto>(R"({"payslips":[{"id":1,"employee_id":1,"period_year":2025,"period_month":null}]})"); },
         ReadErrorKind::Null, "payslips[0].periodMonth"},
    };
    // The trace adds the case's description to a failure, since the check inside the helper is the
    // same for all of them.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectReadError(c.read, c.kind, c.path);
    }
    // The same employee with a whole contract reads.
    EXPECT_NO_THROW((void)readRecord<HrEmployeeDto>(employee("1", goodContract)));
}

TEST(HrModels, RowsAreKeptApartByTheirStoredIdentity)
{
    const HrDepartmentCountDto a {"Conception", 2};
    const HrDepartmentCountDto b {"Conception", 5};
    // The counts differ (2 and 5) but the identities match, so a department keeps its identity
    // when its count changes.
    EXPECT_EQ(a.identity(), b.identity());

    HrLeaveDto first;
    first.id = 41;
    HrLeaveDto second = first;
    // Two leaves that are alike except for their id must still count as different rows.
    second.id = 42;
    EXPECT_NE(first.identity(), second.identity());

    const auto summary = readRecord<HrSummaryDto>(vermix::testing::readSampleBody("hr", "summary.json"));
    // at() throws when the sample has fewer entries, but the optional list itself must be present
    // before it is followed.
    EXPECT_EQ(summary.contractTypes->at(2).identity(), "apprentice");
    EXPECT_EQ(summary.upcomingEndDates->at(0).identity(), 13);
}

} // namespace
