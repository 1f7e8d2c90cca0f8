#pragma once

// The texts of the HR screen worked out from the server's records: status
// labels, short dates, names and initials, month names, the row subtitles and
// the workflow buttons each status calls for. Pure functions, no widgets.

#include "Models/HrModels.hpp"

#include <QString>

#include <optional>
#include <string>
#include <vector>

namespace vermix::hrtext {

// "active" → "Actif", "pending" → "À valider", …; any other value as it is.
QString statusLabel(const QString& status);
// The employee capsule: "En congé", "Suspendu", "Sorti", else "Actif".
QString employeeStatusLabel(const QString& status);
// The date part of a server date-time ("2025-03-31T00:00:00" → "2025-03-31"), "—" when none.
QString shortDate(const std::optional<std::string>& value);
QString shortDate(const std::string& value);
// `fullName` when present, else first and last name joined by a space.
QString displayName(const HrEmployeeDto& employee);
// The avatar text: the first letters of both names, upper-cased; "?" without a first name.
QString initials(const HrEmployeeDto& employee);
// The French month name, capitalised ("Mars"); months below 1 and above 12 clamp.
QString monthName(std::int64_t month);
// A record's employee name, "Collaborateur" when the server sent none.
QString employeeNameOr(const std::optional<std::string>& name);

// "%.0f €", "%.1f j" and "%.2f h" of the screen.
QString euros(double amount);
QString days(double count);

QString employeeCaption(const HrEmployeeDto& employee);   // "Architecte associé · Études"
QString contractSubtitle(const HrContractDto& contract);  // "CDI · 2020-09-01 → —"
QString leaveSubtitle(const HrLeaveDto& leave);           // "Congés payés · 2025-08-04 → 2025-08-22 · 15.0 j"
QString timesheetSubtitle(const HrTimesheetDto& entry);   // "2025-11-03 · 08:45-17:30 · 7.75 h"
QString payslipSubtitle(const HrPayslipDto& payslip);     // "Octobre 2025 · brut 3600 € · net 2716 €"

// A workflow button of a row: the action sent, its title and its tint.
struct WorkflowButton {
    enum class Tint { green, red, accent };
    QString action;
    QString title;
    Tint tint;
    // What the keyboard menu says it does ("Approuver le congé de Sophie Bernard").
    QString menuText;
};
std::vector<WorkflowButton> leaveButtons(const HrLeaveDto& leave);
std::vector<WorkflowButton> timesheetButtons(const HrTimesheetDto& entry);
std::vector<WorkflowButton> payslipButtons(const HrPayslipDto& payslip);

} // namespace vermix::hrtext
