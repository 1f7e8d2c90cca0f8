/*
 * Turns HR records into the French texts and buttons of the screen. The small formatters for
 * dates, names, months and amounts are the base, and the subtitles and button captions are joined
 * from them, so a change in one formatter shows in several rows. Missing optional values become a
 * dash or a fixed word instead of an empty gap. The button functions read the record's status and
 * return an empty list when no step is open.
 */
#include "ViewModels/Hr/HrTexts.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/ShellViewModel.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <QLocale>

#include <algorithm>

namespace vermix::hrtext {

namespace {

const QString kDot = QStringLiteral(" · ");
const QString kArrow = QStringLiteral(" → ");

QString orDash(const std::optional<std::string>& value)
{
    return value ? qstr(*value) : QStringLiteral("—");
}

} // namespace

QString statusLabel(const QString& status)
{
    // The codes are compared exactly and with case, so "Active" is not found and comes back
    // unchanged. The labels hold accents, hence the UTF-8 conversion.
    static const std::pair<const char*, const char*> labels[] = {
        {"active", "Actif"},     {"pending", "À valider"}, {"approved", "Approuvé"}, {"refused", "Refusé"},
        {"submitted", "Soumis"}, {"validated", "Validé"},  {"paid", "Payé"},         {"draft", "Brouillon"},
    };
    for (const auto& [code, label] : labels)
        if (status == QLatin1String(code))
            return QString::fromUtf8(label);
    return status;
}

QString employeeStatusLabel(const QString& status)
{
    if (status == QLatin1String("on_leave"))
        return QStringLiteral("En congé");
    if (status == QLatin1String("suspended"))
        return QStringLiteral("Suspendu");
    if (status == QLatin1String("terminated"))
        return QStringLiteral("Sorti");
    // An unknown status also ends here, unlike in statusLabel, which would show the raw code.
    return QStringLiteral("Actif");
}

QString shortDate(const std::string& value)
{
    if (value.empty())
        return QStringLiteral("—");
    const QString text = qstr(value);
    // Empty parts are skipped, so a text made only of "T" gives no piece at all; the next line
    // then returns it whole instead of reading the front of an empty list.
    const QStringList pieces = text.split(QLatin1Char('T'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? text : pieces.front();
}

QString shortDate(const std::optional<std::string>& value)
{
    return value ? shortDate(*value) : QStringLiteral("—");
}

QString displayName(const HrEmployeeDto& employee)
{
    // Presence alone decides: the two separate names are not consulted once the server sent a full
    // name.
    if (employee.fullName)
        return qstr(*employee.fullName);
    return qstr(employee.firstName) + QLatin1Char(' ') + qstr(employee.lastName);
}

QString initials(const HrEmployeeDto& employee)
{
    // An empty last name is left out, because initialsFor would add its own placeholder for it
    // after the first name's letter.
    const QString last = qstr(employee.lastName);
    return ShellViewModel::initialsFor(qstr(employee.firstName))
           + (last.isEmpty() ? QString() : ShellViewModel::initialsFor(last));
}

QString monthName(std::int64_t month)
{
    // Clamping comes before the narrowing to int, so a huge value cannot wrap: 0 gives January and
    // 13 gives December.
    const int index = int(std::clamp<std::int64_t>(month, 1, 12));
    QString name = QLocale(QLocale::French, QLocale::France).monthName(index, QLocale::LongFormat);
    // French month names come in lower case. The flag is set at the start and after each space, so
    // "août" becomes "Août".
    bool wordStart = true;
    for (QChar& c : name) {
        if (wordStart && c.isLetter())
            c = c.toUpper();
        wordStart = c.isSpace();
    }
    return name;
}

QString employeeNameOr(const std::optional<std::string>& name)
{
    return name ? qstr(*name) : QStringLiteral("Collaborateur");
}

QString euros(double amount)
{
    return qstr(numtext::noDecimals(amount)) + QStringLiteral(" €");
}

QString days(double count)
{
    return qstr(numtext::fixed(count, 1)) + QStringLiteral(" j");
}

QString employeeCaption(const HrEmployeeDto& employee)
{
    return qstr(employee.jobTitle) + kDot
           + (employee.department ? qstr(*employee.department) : QStringLiteral("Sans service"));
}

QString contractSubtitle(const HrContractDto& contract)
{
    return qstr(contract.contractType) + kDot + shortDate(contract.startDate) + kArrow + shortDate(contract.endDate);
}

QString leaveSubtitle(const HrLeaveDto& leave)
{
    // An open date shows as a dash through shortDate, and the day count keeps one decimal so half
    // days stay visible.
    return qstr(leave.typeLabel()) + kDot + shortDate(leave.startDate) + kArrow + shortDate(leave.endDate) + kDot
           + days(leave.daysCount);
}

QString timesheetSubtitle(const HrTimesheetDto& entry)
{
    // Each clock time falls back to a dash on its own, so an entry without a clock-out reads
    // "08:45-—"; missing worked hours count as 0.
    return shortDate(entry.workDate) + kDot + orDash(entry.clockIn) + QLatin1Char('-') + orDash(entry.clockOut) + kDot
           + qstr(numtext::twoDecimals(entry.workedHours.value_or(0))) + QStringLiteral(" h");
}

QString payslipSubtitle(const HrPayslipDto& payslip)
{
    return monthName(payslip.periodMonth) + QLatin1Char(' ') + qstr(numtext::integer(payslip.periodYear))
           + QStringLiteral(" · brut ") + euros(payslip.grossSalary) + QStringLiteral(" · net ")
           + euros(payslip.netSalary);
}

std::vector<WorkflowButton> leaveButtons(const HrLeaveDto& leave)
{
    // Only a pending leave can still be decided; the action codes below are what updateLeave puts
    // in the request path.
    if (leave.status != "pending")
        return {};
    const QString whose = QStringLiteral(" le congé de ") + employeeNameOr(leave.employeeName);
    return {{QStringLiteral("approve"), QStringLiteral("Approuver"), WorkflowButton::Tint::green,
             QStringLiteral("Approuver") + whose},
            {QStringLiteral("refuse"), QStringLiteral("Refuser"), WorkflowButton::Tint::red,
             QStringLiteral("Refuser") + whose}};
}

std::vector<WorkflowButton> timesheetButtons(const HrTimesheetDto& entry)
{
    if (entry.status != "submitted")
        return {};
    return {{QStringLiteral("approve"), QStringLiteral("Approuver"), WorkflowButton::Tint::green,
             QStringLiteral("Approuver le pointage de ") + employeeNameOr(entry.employeeName) + QStringLiteral(" du ")
                 + shortDate(entry.workDate)}};
}

std::vector<WorkflowButton> payslipButtons(const HrPayslipDto& payslip)
{
    // The month is lowered again because it stands inside a sentence here: "le bulletin de Sophie
    // Bernard octobre 2025".
    const QString whose = QStringLiteral(" le bulletin de ") + employeeNameOr(payslip.employeeName) + QLatin1Char(' ')
                          + monthName(payslip.periodMonth).toLower() + QLatin1Char(' ')
                          + qstr(numtext::integer(payslip.periodYear));
    // A payslip moves one step at a time: a draft offers validation, a validated one offers
    // payment, and any other status offers nothing.
    if (payslip.status == "draft")
        return {{QStringLiteral("validate"), QStringLiteral("Valider"), WorkflowButton::Tint::accent,
                 QStringLiteral("Valider") + whose}};
    if (payslip.status == "validated")
        return {{QStringLiteral("mark-paid"), QStringLiteral("Marquer payé"), WorkflowButton::Tint::green,
                 QStringLiteral("Marquer payé") + whose}};
    return {};
}

} // namespace vermix::hrtext
