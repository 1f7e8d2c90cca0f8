#pragma once

// The human-resources screen's one view model: the dashboard summary, the
// employees, contracts, leave requests, time entries and payslips the server
// sends, the five creation forms (kept as typed texts until their save), the
// leave, time-entry and payslip workflow actions and the employee detail.
//
// Every figure is the server's. Reads are latest-wins per list; writes go
// through runWrite(), so a save or an action started twice is sent once.
// Numbers typed in a form that do not read are refused with a French message
// naming the field, and a form whose end date precedes its start date is not
// sent either: the sheet stays open with what was typed, the keyboard in the
// field at fault (a sheet's form key is its sheet id, a field's fieldKey()).

#include "Models/HrModels.hpp"
// The base class's inline api() needs the whole client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

// The tabs of the screen, in tab-bar order; their raw values are the titles.
enum class HrTab { dashboard, employees, leaves, timesheets, payslips, contracts };

QString hrTabTitle(HrTab tab);
std::optional<HrTab> hrTabFromTitle(const QString& title);
const std::vector<HrTab>& allHrTabs();

// Which sheet is open. The detail carries the employee clicked; it only
// names the sheet, whose content is the loaded detail record.
struct HrSheetKind {
    enum class Kind { employeeDetail, employeeForm, contractForm, leaveForm, timesheetForm, payslipForm };
    Kind kind = Kind::employeeForm;
    std::optional<HrEmployeeDto> employee;

    // "employeeDetail-42", "employeeForm", "contractForm", …
    QString id() const;
    static HrSheetKind form(Kind kind) { return HrSheetKind {kind, std::nullopt}; }
    static HrSheetKind detail(HrEmployeeDto employee) { return HrSheetKind {Kind::employeeDetail, std::move(employee)}; }
};

// The texts of the five forms.
enum class HrText {
    employeeFirstName, employeeLastName, employeeEmail, employeePhone, employeeDepartment, employeeJobTitle,
    employeeHireDate, employeeNotes,
    contractType, contractStartDate, contractEndDate, contractJobTitle, contractSalary, contractHours,
    contractAnnualLeave, contractRtt, contractAgreement,
    leaveType, leaveStartDate, leaveEndDate, leaveReason,
    timesheetDate, timesheetClockIn, timesheetClockOut, timesheetBreak, timesheetTask, timesheetLocation,
    payslipYear, payslipMonth, payslipGross, payslipBonus, payslipIncomeTax, payslipNotes,
    count
};

// The four forms that belong to an employee chosen in a picker.
enum class HrForm { contract, leave, timesheet, payslip };

// Wire codes offered by the forms' pickers; the first is each form's default.
const QStringList& hrContractTypes();
const QStringList& hrLeaveTypes();
const QStringList& hrWorkLocations();

class HrViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    HrViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~HrViewModel() override;

    // --- State --------------------------------------------------------------------
    HrTab selectedTab() const { return m_selectedTab; }
    // A change loads the new tab; choosing the tab shown does nothing.
    void setSelectedTab(HrTab tab);
    bool isLoading() const { return m_isLoading; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<HrSheetKind>& activeSheet() const { return m_activeSheet; }
    // The sheet presenter's dismissal (none) and the opening operations.
    void setActiveSheet(std::optional<HrSheetKind> sheet);

    const std::optional<HrSummaryDto>& summary() const { return m_summary; }
    const std::vector<HrEmployeeDto>& employees() const { return m_employees; }
    const std::vector<HrContractDto>& contracts() const { return m_contracts; }
    const std::vector<HrLeaveDto>& leaves() const { return m_leaves; }
    const std::vector<HrTimesheetDto>& timesheets() const { return m_timesheets; }
    const std::vector<HrPayslipDto>& payslips() const { return m_payslips; }
    const std::optional<HrEmployeeDetailDto>& selectedEmployeeDetail() const { return m_selectedEmployeeDetail; }

    // Bumped each time the matching value is replaced, so views rebuild only then.
    std::uint64_t summaryRevision() const { return m_summaryRevision; }
    std::uint64_t employeesRevision() const { return m_employeesRevision; }
    std::uint64_t contractsRevision() const { return m_contractsRevision; }
    std::uint64_t leavesRevision() const { return m_leavesRevision; }
    std::uint64_t timesheetsRevision() const { return m_timesheetsRevision; }
    std::uint64_t payslipsRevision() const { return m_payslipsRevision; }
    std::uint64_t detailRevision() const { return m_detailRevision; }

    // --- Forms --------------------------------------------------------------------
    const QString& text(HrText field) const { return m_texts[std::size_t(field)]; }
    void setText(HrText field, const QString& text);
    const std::optional<std::int64_t>& formEmployee(HrForm form) const { return m_formEmployees[std::size_t(form)]; }
    void setFormEmployee(HrForm form, std::optional<std::int64_t> employeeId);

    void openEmployeeForm();
    void openContractForm(const std::optional<HrEmployeeDto>& employee = std::nullopt);
    void openLeaveForm(const std::optional<HrEmployeeDto>& employee = std::nullopt);
    void openTimesheetForm(const std::optional<HrEmployeeDto>& employee = std::nullopt);
    void openPayslipForm(const std::optional<HrEmployeeDto>& employee = std::nullopt);

    QCoro::Task<> saveEmployee();
    QCoro::Task<> saveContract();
    QCoro::Task<> saveLeave();
    QCoro::Task<> saveTimesheet();
    QCoro::Task<> savePayslip();
    // Whether the form of that sheet is being sent (its button waits).
    bool isSaving(HrSheetKind::Kind form) const;

    // --- Workflow and detail ------------------------------------------------------
    QCoro::Task<> openDetail(HrEmployeeDto employee);
    // The display name of an employee on file, "Collaborateur" when unknown.
    QString employeeName(std::int64_t id) const;
    // action: "approve" or "refuse".
    QCoro::Task<> updateLeave(HrLeaveDto leave, QString action);
    // action: "approve".
    QCoro::Task<> updateTimesheet(HrTimesheetDto entry, QString action);
    // action: "validate" or "mark-paid".
    QCoro::Task<> updatePayslip(HrPayslipDto payslip, QString action);
    bool isActing(const char* kind, std::int64_t id) const;

    // --- Reads --------------------------------------------------------------------
    // The first load: summary and employees together, then the selected tab.
    QCoro::Task<> load();
    // The same after a write or "Actualiser", reporting through a toast.
    QCoro::Task<> reloadAll();
    QCoro::Task<> loadTab();

private:
    enum LoadKind { kSummaryLoad, kEmployeesLoad, kContractsLoad, kLeavesLoad, kTimesheetsLoad, kPayslipsLoad,
                    kDetailLoad };

    // Reads summary and employees concurrently and publishes them in that
    // order; answers the error text of the first failure in that order.
    QCoro::Task<std::optional<QString>> readSummaryAndEmployees();
    template <class T, class Apply>
    QCoro::Task<> readList(LoadKind kind, QString path, Apply apply);
    std::optional<std::int64_t> preselected(const std::optional<HrEmployeeDto>& employee) const;
    void setTexts(std::initializer_list<std::pair<HrText, QString>> texts);
    void openSheet(HrSheetKind::Kind kind);
    template <class Answer, class Body>
    QCoro::Task<> save(HrSheetKind::Kind form, QString path, Body body, QString success, QString failurePrefix);
    template <class Body>
    QCoro::Task<> act(const char* kind, std::int64_t id, QString path, Body body, QString success);

    HrTab m_selectedTab = HrTab::dashboard;
    bool m_isLoading = false;
    std::optional<QString> m_errorMessage;
    std::optional<HrSheetKind> m_activeSheet;
    std::optional<HrSummaryDto> m_summary;
    std::vector<HrEmployeeDto> m_employees;
    std::vector<HrContractDto> m_contracts;
    std::vector<HrLeaveDto> m_leaves;
    std::vector<HrTimesheetDto> m_timesheets;
    std::vector<HrPayslipDto> m_payslips;
    std::optional<HrEmployeeDetailDto> m_selectedEmployeeDetail;
    std::array<QString, std::size_t(HrText::count)> m_texts;
    std::array<std::optional<std::int64_t>, 4> m_formEmployees;

    std::uint64_t m_summaryRevision = 0;
    std::uint64_t m_employeesRevision = 0;
    std::uint64_t m_contractsRevision = 0;
    std::uint64_t m_leavesRevision = 0;
    std::uint64_t m_timesheetsRevision = 0;
    std::uint64_t m_payslipsRevision = 0;
    std::uint64_t m_detailRevision = 0;
};

} // namespace vermix
