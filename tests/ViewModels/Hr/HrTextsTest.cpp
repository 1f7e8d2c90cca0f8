// The HR screen's texts, by hand-checked cases: status labels, short dates,
// initials, month names, row subtitles and the workflow buttons by status.

#include "ViewModels/Hr/HrTexts.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

using namespace hrtext;

// Comparing std::string lets a failed check print the readable text. toStdString gives UTF-8, the
// encoding the accented literals below are expected in.
std::string text(const QString& q)
{
    return q.toStdString();
}

TEST(HrTexts, StatusLabelsAreExactMatchesAndOtherValuesShowAsThey)
{
    // The match is on the whole value and case: "Active" is not "active", so it comes back as it
    // went in. An unlisted status and the empty one are echoed too.
    const std::pair<const char*, const char*> cases[] = {
        {"active", "Actif"},        {"pending", "À valider"}, {"approved", "Approuvé"}, {"refused", "Refusé"},
        {"submitted", "Soumis"},    {"validated", "Validé"},  {"paid", "Payé"},         {"draft", "Brouillon"},
        {"Active", "Active"},       {"terminated", "terminated"}, {"", ""},
    };
    for (const auto& [status, label] : cases)
        EXPECT_EQ(text(statusLabel(QString::fromUtf8(status))), label) << status;

    // Employee statuses fall back the other way: a value without its own label, the empty one
    // included, reads "Actif" instead of being echoed.
    const std::pair<const char*, const char*> employee[] = {
        {"on_leave", "En congé"}, {"suspended", "Suspendu"}, {"terminated", "Sorti"},
        {"active", "Actif"},      {"inactive", "Actif"},     {"", "Actif"},
    };
    for (const auto& [status, label] : employee)
        EXPECT_EQ(text(employeeStatusLabel(QString::fromUtf8(status))), label) << status;
}

TEST(HrTexts, ShortDateKeepsTheDatePartOnly)
{
    EXPECT_EQ(text(shortDate(std::nullopt)), "—");
    EXPECT_EQ(text(shortDate(std::string())), "—");
    EXPECT_EQ(text(shortDate(std::string("2025-03-31T08:15:00Z"))), "2025-03-31");
    EXPECT_EQ(text(shortDate(std::string("2025-03-31"))), "2025-03-31");
    // A leading T does not give an empty date: the first non-empty piece around the T's is shown,
    // here "10:00". "TT" has no such piece, so the whole text comes back.
    EXPECT_EQ(text(shortDate(std::string("T10:00"))), "10:00");
    EXPECT_EQ(text(shortDate(std::string("TT"))), "TT");
}

TEST(HrTexts, NamesInitialsAndMonths)
{
    HrEmployeeDto anne;
    anne.firstName = "Anne";
    anne.lastName = "Martin";
    EXPECT_EQ(text(displayName(anne)), "Anne Martin");
    EXPECT_EQ(text(initials(anne)), "AM");
    // A full name on file wins over the joined first and last names.
    anne.fullName = "Anne-Marie Martin";
    EXPECT_EQ(text(displayName(anne)), "Anne-Marie Martin");

    HrEmployeeDto accents;
    accents.firstName = "émilie";
    accents.lastName = "ñuñez";
    EXPECT_EQ(text(initials(accents)), "ÉÑ");
    // "e" and a combining acute accent are one letter.
    accents.firstName = "e\u0301lodie";
    // The expected text holds E followed by the combining accent, not the single character É: the
    // letter is capitalised with its mark and is not recomposed.
    EXPECT_EQ(initials(accents), QStringLiteral("E\u0301Ñ"));
    accents.firstName.clear();
    // One missing name puts "?" in its place, but with both missing there is a single "?", not
    // two.
    EXPECT_EQ(text(initials(accents)), "?Ñ");
    accents.lastName.clear();
    EXPECT_EQ(text(initials(accents)), "?");

    EXPECT_EQ(text(monthName(3)), "Mars");
    // Months outside 1 to 12 are clamped to the nearest end: 0 reads as January and 13 as
    // December.
    EXPECT_EQ(text(monthName(0)), "Janvier");
    EXPECT_EQ(text(monthName(13)), "Décembre");
    EXPECT_EQ(text(monthName(8)), "Août");
}

TEST(HrTexts, RowSubtitlesFollowTheScreensFormats)
{
    HrContractDto contract;
    contract.contractType = "CDI";
    contract.startDate = "2020-09-01";
    EXPECT_EQ(text(contractSubtitle(contract)), "CDI · 2020-09-01 → —");

    HrLeaveDto leave;
    leave.leaveType = "rtt";
    leave.startDate = "2025-12-26";
    leave.endDate = "2025-12-26T00:00:00";
    leave.daysCount = 2.5;
    EXPECT_EQ(text(leaveSubtitle(leave)), "RTT · 2025-12-26 → 2025-12-26 · 2.5 j");

    HrTimesheetDto entry;
    entry.workDate = "2025-11-28";
    // Each missing clock time gets its own dash around the hyphen, and unset hours still print
    // with two decimals.
    EXPECT_EQ(text(timesheetSubtitle(entry)), "2025-11-28 · —-— · 0.00 h");
    entry.clockIn = "08:45";
    entry.clockOut = "17:30";
    entry.workedHours = 7.75;
    EXPECT_EQ(text(timesheetSubtitle(entry)), "2025-11-28 · 08:45-17:30 · 7.75 h");

    HrPayslipDto payslip;
    payslip.periodYear = 2025;
    payslip.periodMonth = 3;
    payslip.grossSalary = 2800;
    payslip.netSalary = 2094.46;
    EXPECT_EQ(text(payslipSubtitle(payslip)), "Mars 2025 · brut 2800 € · net 2094 €");
    // Amounts are rounded to whole euros, not cut: 12500.4 gives 12500 and -3.6 gives -4, where
    // cutting would give -3.
    EXPECT_EQ(text(euros(12500.4)), "12500 €");
    EXPECT_EQ(text(euros(-3.6)), "-4 €");
}

TEST(HrTexts, WorkflowButtonsFollowTheStatusExactly)
{
    HrLeaveDto leave;
    leave.employeeName = "Sophie Bernard";
    leave.status = "pending";
    auto buttons = leaveButtons(leave);
    // This check must stop the test, since the lines after it index both buttons.
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(text(buttons[0].action), "approve");
    EXPECT_EQ(text(buttons[0].title), "Approuver");
    EXPECT_EQ(text(buttons[1].action), "refuse");
    EXPECT_EQ(text(buttons[1].menuText), "Refuser le congé de Sophie Bernard");
    leave.status = "approved";
    EXPECT_TRUE(leaveButtons(leave).empty());

    HrTimesheetDto entry;
    entry.status = "draft";
    EXPECT_TRUE(timesheetButtons(entry).empty());
    entry.status = "submitted";
    ASSERT_EQ(timesheetButtons(entry).size(), 1u);
    // The entry has neither name nor date, so the menu text uses the placeholder name and the
    // dash.
    EXPECT_EQ(text(timesheetButtons(entry)[0].menuText), "Approuver le pointage de Collaborateur du —");

    HrPayslipDto payslip;
    payslip.periodYear = 2025;
    payslip.periodMonth = 11;
    payslip.employeeName = "Julien Petit";
    // An empty action stands for no button at all. "Draft" gets none because the status is
    // compared with its case.
    const std::pair<const char*, const char*> cases[] = {
        {"draft", "validate"}, {"validated", "mark-paid"}, {"paid", ""}, {"Draft", ""}};
    for (const auto& [status, action] : cases) {
        payslip.status = status;
        const auto found = payslipButtons(payslip);
        EXPECT_EQ(found.empty() ? std::string() : text(found[0].action), action) << status;
    }
    payslip.status = "validated";
    // Inside a sentence the month is in lower case, unlike the "Mars" that opens a payslip
    // subtitle.
    EXPECT_EQ(text(payslipButtons(payslip)[0].menuText), "Marquer payé le bulletin de Julien Petit novembre 2025");
}

} // namespace
} // namespace vermix
