/*
 * Drives the HR screen: it reads the summary and the lists, holds the text of each form field, and
 * sends new records and workflow actions. The first load and the refresh after a write share one
 * path, which reads summary and employees together and then the list of the selected tab. Each
 * kind of read has its own token, so only its newest answer is published. Forms check their input
 * locally before posting, and writes are keyed, so one form or record has one write at a time.
 * Changes reach the view through notify, with revision counters marking replaced lists.
 */
#include "ViewModels/Hr/HrViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Services/APIService.hpp"
#include "ViewModels/Hr/HrTexts.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <QDate>
#include <QPointer>
#include <QUrl>

#include <cmath>

namespace vermix {

namespace {

const QString kSummaryPath = QStringLiteral("/api/v1/hr/summary");
const QString kEmployeesPath = QStringLiteral("/api/v1/hr/employees");
const QString kContractsPath = QStringLiteral("/api/v1/hr/contracts");
const QString kLeavesPath = QStringLiteral("/api/v1/hr/leaves");
const QString kTimesheetsPath = QStringLiteral("/api/v1/hr/timesheets");
const QString kPayslipsPath = QStringLiteral("/api/v1/hr/payslips");

const QString kRefusalReason = QStringLiteral("Refusé depuis l'application");
// Used as the starting salary of a contract, and as the gross of a payslip when the employee has
// no active contract.
const QString kDefaultSalary = QStringLiteral("2800");

// The load of the whole screen; apart from the per-list kinds.
constexpr int kScreenLoad = 100;

QString idText(std::int64_t id)
{
    return QString::fromStdString(numtext::integer(id));
}

// Today in the wire format that the date fields hold and the bodies send, so a form can be saved
// without touching its dates.
QString today()
{
    return wireDate(QDate::currentDate());
}

// None when the text is blank (spaces and line breaks); otherwise the text as typed.
std::optional<std::string> nilIfEmpty(const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::nullopt;
    return stdstr(text);
}

// Reads a form's numbers: an empty text keeps its fallback, a text that does
// not read keeps the first refusal and its field, which the save shows
// instead of sending.
struct FormNumbers {
    // A reference to the view model's own texts, not a copy. The struct is meant to live within
    // one save, before the first wait, so the texts cannot change between two readings.
    const std::array<QString, std::size_t(HrText::count)>& texts;
    QString refusal;
    // The count value stands for "no field"; it is replaced together with the refusal text.
    HrText field = HrText::count;

    // Returns the fallback for a refused text too, so the caller can fill the whole body first and
    // test the refusal once at the end. That test must come before sending, or the fallback would
    // go out in place of what was typed.
    double decimal(HrText text, double fallback, const QString& label)
    {
        const TypedNumber number = readTypedAmount(typed(text));
        if (number.empty)
            return fallback;
        if (!number.invalid && number.value)
            return *number.value;
        refuse(text, label, number);
        return fallback;
    }

    // Whole days, minutes, years and months: "12.5" does not read.
    std::int64_t whole(HrText text, std::int64_t fallback, const QString& label)
    {
        const TypedNumber number = readTypedWhole(typed(text));
        if (number.empty)
            return fallback;
        if (!number.invalid && number.value)
            return std::int64_t(*number.value);
        // The conversion above is reached only for a valid whole number, so nothing is cut off by
        // the cast.
        refuse(text, label, number);
        return fallback;
    }

    const QString& typed(HrText text) const { return texts[std::size_t(text)]; }

    void refuse(HrText text, const QString& label, const TypedNumber& number)
    {
        // The first refusal wins, so the order in which a save reads its fields decides which one
        // is marked when several are wrong.
        if (!refusal.isEmpty())
            return;
        refusal = invalidFieldMessage(label, number);
        field = text;
    }
};

// The refusal of a period that ends before it starts; none when either date
// is not a wire date (the server judges those).
std::optional<QString> periodRefusal(const QString& endLabel, const QString& start, const QString& end)
{
    // Start 2025-08-22 with end 2025-08-04 is refused, while equal dates pass as a one-day period.
    // Both trimmed texts must also be exactly 10 characters long, so a longer text that still
    // parses is left to the server. An empty end date does not parse and is therefore accepted as
    // open.
    const auto from = parseWireDate(start.trimmed());
    const auto to = parseWireDate(end.trimmed());
    if (!from || !to || *to >= *from || start.trimmed().size() != 10 || end.trimmed().size() != 10)
        return std::nullopt;
    return endLabel + QStringLiteral(" — la date de fin (") + end.trimmed()
           + QStringLiteral(") précède la date de début (") + start.trimmed() + QStringLiteral(").");
}

QString formKey(HrSheetKind::Kind form)
{
    return HrSheetKind::form(form).id();
}

// The key under which the write of a form is registered; isSaving asks with the same key, so both
// must be built here.
QString saveKey(HrSheetKind::Kind form)
{
    return QStringLiteral("save:") + HrSheetKind::form(form).id();
}

QString actionPath(const QString& list, std::int64_t id, const QString& action)
{
    // Gives for instance "/api/v1/hr/leaves/12/approve". The action is percent-encoded so that it
    // stays a single path segment whatever characters it holds.
    return list + QLatin1Char('/') + idText(id) + QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(action));
}

} // namespace

QString hrTabTitle(HrTab tab)
{
    switch (tab) {
    case HrTab::dashboard: return QStringLiteral("Tableau de bord");
    case HrTab::employees: return QStringLiteral("Collaborateurs");
    case HrTab::leaves: return QStringLiteral("Congés");
    case HrTab::timesheets: return QStringLiteral("Temps");
    case HrTab::payslips: return QStringLiteral("Paie");
    case HrTab::contracts: return QStringLiteral("Contrats");
    }
    // Reached only for a value outside the enumeration; the switch has no default so that the
    // compiler can warn about a tab added without a title.
    return {};
}

std::optional<HrTab> hrTabFromTitle(const QString& title)
{
    // Searches the list of allHrTabs by title, so a tab left out of that list cannot be found and
    // two tabs must not share a title.
    return findTitled(allHrTabs(), hrTabTitle, title);
}

const std::vector<HrTab>& allHrTabs()
{
    static const std::vector<HrTab> tabs {HrTab::dashboard, HrTab::employees, HrTab::leaves,
                                          HrTab::timesheets, HrTab::payslips, HrTab::contracts};
    return tabs;
}

QString HrSheetKind::id() const
{
    switch (kind) {
    case Kind::employeeDetail:
        // The employee's id is part of the text, so the details of two employees count as
        // different sheets. A detail without an employee gets 0.
        return QStringLiteral("employeeDetail-") + idText(employee ? employee->id : 0);
    case Kind::employeeForm: return QStringLiteral("employeeForm");
    case Kind::contractForm: return QStringLiteral("contractForm");
    case Kind::leaveForm: return QStringLiteral("leaveForm");
    case Kind::timesheetForm: return QStringLiteral("timesheetForm");
    case Kind::payslipForm: return QStringLiteral("payslipForm");
    }
    return {};
}

const QStringList& hrContractTypes()
{
    // These are the codes sent to the server, not labels. The first entry is the preselected one
    // in a fresh form, so the order matters; the same holds for the leave types and work locations
    // below.
    static const QStringList values {QStringLiteral("CDI"), QStringLiteral("CDD"), QStringLiteral("apprentice"),
                                     QStringLiteral("internship"), QStringLiteral("freelance")};
    return values;
}

const QStringList& hrLeaveTypes()
{
    static const QStringList values {QStringLiteral("paid"),   QStringLiteral("rtt"),      QStringLiteral("sick"),
                                     QStringLiteral("unpaid"), QStringLiteral("training"), QStringLiteral("other")};
    return values;
}

const QStringList& hrWorkLocations()
{
    static const QStringList values {QStringLiteral("office"), QStringLiteral("remote"), QStringLiteral("client"),
                                     QStringLiteral("other")};
    return values;
}

HrViewModel::HrViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
    const QDate now = QDate::currentDate();
    // Fields not named here start empty. Each open function sets its own fields again, except the
    // payslip's year and month, which get their starting value only here and then keep what the
    // user typed.
    setTexts({
        {HrText::employeeHireDate, today()},
        {HrText::contractType, hrContractTypes().front()},
        {HrText::contractStartDate, today()},
        {HrText::contractSalary, kDefaultSalary},
        {HrText::contractHours, QStringLiteral("35")},
        {HrText::contractAnnualLeave, QStringLiteral("25")},
        {HrText::contractRtt, QStringLiteral("0")},
        {HrText::leaveType, hrLeaveTypes().front()},
        {HrText::leaveStartDate, today()},
        {HrText::leaveEndDate, today()},
        {HrText::timesheetDate, today()},
        {HrText::timesheetClockIn, QStringLiteral("09:00")},
        {HrText::timesheetClockOut, QStringLiteral("18:00")},
        {HrText::timesheetBreak, QStringLiteral("60")},
        {HrText::timesheetLocation, hrWorkLocations().front()},
        {HrText::payslipYear, idText(now.year())},
        {HrText::payslipMonth, idText(now.month())},
        {HrText::payslipBonus, QStringLiteral("0")},
        {HrText::payslipIncomeTax, QStringLiteral("0")},
    });
}

HrViewModel::~HrViewModel() = default;

void HrViewModel::setTexts(std::initializer_list<std::pair<HrText, QString>> texts)
{
    // Writes without notifying, so that a form opening with many fields causes one notification,
    // sent by openSheet, instead of one per field.
    for (const auto& [field, text] : texts)
        m_texts[std::size_t(field)] = text;
}

void HrViewModel::setText(HrText field, const QString& text)
{
    QString& held = m_texts[std::size_t(field)];
    // An unchanged text sends no notification, which keeps a view that writes back what it has
    // just been shown from looping.
    if (held == text)
        return;
    held = text;
    notify();
}

void HrViewModel::setFormEmployee(HrForm form, std::optional<std::int64_t> employeeId)
{
    auto& held = m_formEmployees[std::size_t(form)];
    if (held == employeeId)
        return;
    held = employeeId;
    notify();
}

void HrViewModel::setSelectedTab(HrTab tab)
{
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    notify();
    // The task is not awaited: it runs on by itself and reports its own failure with a toast. The
    // tab must already be set, because loadTab reads it to choose the list.
    loadTab();
}

void HrViewModel::setActiveSheet(std::optional<HrSheetKind> sheet)
{
    // Closing when nothing is open is silent, but setting a sheet notifies even if the same one is
    // already shown.
    if (!sheet && !m_activeSheet)
        return;
    m_activeSheet = std::move(sheet);
    notify();
}

// ---- Reads ---------------------------------------------------------------------------------

QCoro::Task<std::optional<QString>> HrViewModel::readSummaryAndEmployees()
{
    QPointer<HrViewModel> self(this);
    // Both tokens are taken before the first wait. The single-list reads in loadTab use the same
    // kinds, so whichever read of a list started last is the one that is published, wherever it
    // came from.
    const auto summaryToken = loads().begin(kSummaryLoad);
    const auto employeesToken = loads().begin(kEmployeesLoad);
    // Both start now; their answers are published in this order.
    auto summaryRead = attempt(api().get<HrSummaryDto>(kSummaryPath));
    auto employeesRead = attempt(api().get<HrEmployeesListDto>(kEmployeesPath));

    auto summary = co_await summaryRead;
    // None also means the view model is gone, so each caller tests its own guarded pointer before
    // taking the result as a success.
    if (!self)
        co_return std::nullopt;
    if (!summary.ok()) {
        // The second request is already running, so it is waited for before leaving. No member is
        // touched afterwards; the error returned is a local value, which stays valid even if the
        // view model has gone in the meantime.
        co_await employeesRead; // its answer is dropped
        co_return summary.error;
    }
    // An outdated answer is skipped without being an error, and the employees are still awaited.
    if (loads().isCurrent(summaryToken, kSummaryLoad)) {
        m_summary = std::move(*summary.value);
        ++m_summaryRevision;
        notify();
    }

    auto employees = co_await employeesRead;
    if (!self)
        co_return std::nullopt;
    // The summary published above stays in place when only the employees fail.
    if (!employees.ok())
        co_return employees.error;
    if (loads().isCurrent(employeesToken, kEmployeesLoad)) {
        // A response without the list becomes an empty list, so the screen shows no rows rather
        // than the old ones.
        m_employees = std::move(employees.value->employees).value_or(std::vector<HrEmployeeDto> {});
        ++m_employeesRevision;
        notify();
    }
    co_return std::nullopt;
}

QCoro::Task<> HrViewModel::load()
{
    QPointer<HrViewModel> self(this);
    // This token covers the whole sequence and only decides who ends the loading state; the data
    // has its own tokens.
    const auto token = loads().begin(kScreenLoad);
    m_isLoading = true;
    m_errorMessage.reset();
    notify();

    const std::optional<QString> failure = co_await readSummaryAndEmployees();
    if (!self)
        co_return;
    if (failure) {
        // A failure here goes to the error message of the screen and skips the tab's list, whereas
        // reloadAll shows a toast and leaves the loading state and the message alone.
        m_errorMessage = QStringLiteral("Impossible de charger les ressources humaines : ") + *failure;
    } else {
        co_await loadTab();
        if (!self)
            co_return;
    }
    // With two overlapping loads the older one leaves the flag set, and the newer one clears it
    // when it finishes.
    if (loads().isCurrent(token, kScreenLoad))
        m_isLoading = false;
    notify();
}

QCoro::Task<> HrViewModel::reloadAll()
{
    QPointer<HrViewModel> self(this);
    const std::optional<QString> failure = co_await readSummaryAndEmployees();
    if (!self)
        co_return;
    if (failure) {
        showToast(QStringLiteral("Rafraîchissement RH impossible : ") + *failure, ToastType::error);
        co_return;
    }
    co_await loadTab();
}

// The common course of a single-list read: take a token, wait, drop an outdated answer, report a
// failure, or apply and notify. The path and the callback are taken by value because the coroutine
// uses them across its wait, when the caller's own objects may be gone.
template <class T, class Apply>
QCoro::Task<> HrViewModel::readList(LoadKind kind, QString path, Apply apply)
{
    QPointer<HrViewModel> self(this);
    const auto token = loads().begin(kind);
    auto result = co_await attempt(api().get<T>(path));
    // The view model is tested before apply runs, which is why the callbacks in loadTab may
    // capture a plain this. An outdated failure is dropped as well and shows no toast; a current
    // failure keeps the list already on screen.
    if (!self || !loads().isCurrent(token, kind))
        co_return; // a newer read of this list publishes instead
    if (!result.ok()) {
        showToast(QStringLiteral("Chargement RH impossible : ") + result.error, ToastType::error);
        co_return;
    }
    apply(std::move(*result.value));
    notify();
}

QCoro::Task<> HrViewModel::loadTab()
{
    // The tab is read once, when the call starts. If the user changes tab during the wait, this
    // read still fills its own list, and the change starts another read of a different kind.
    switch (m_selectedTab) {
    case HrTab::dashboard:
        // Read as an optional, so a null body clears the summary here instead of counting as a
        // failed read.
        co_await readList<std::optional<HrSummaryDto>>(kSummaryLoad, kSummaryPath, [this](auto summary) {
            m_summary = std::move(summary);
            ++m_summaryRevision;
        });
        break;
    case HrTab::employees:
        co_await readList<HrEmployeesListDto>(kEmployeesLoad, kEmployeesPath, [this](HrEmployeesListDto list) {
            m_employees = std::move(list.employees).value_or(std::vector<HrEmployeeDto> {});
            ++m_employeesRevision;
        });
        break;
    case HrTab::leaves:
        co_await readList<HrLeavesListDto>(kLeavesLoad, kLeavesPath, [this](HrLeavesListDto list) {
            m_leaves = std::move(list.leaves).value_or(std::vector<HrLeaveDto> {});
            ++m_leavesRevision;
        });
        break;
    case HrTab::timesheets:
        co_await readList<HrTimesheetsListDto>(kTimesheetsLoad, kTimesheetsPath, [this](HrTimesheetsListDto list) {
            m_timesheets = std::move(list.timesheets).value_or(std::vector<HrTimesheetDto> {});
            ++m_timesheetsRevision;
        });
        break;
    case HrTab::payslips:
        co_await readList<HrPayslipsListDto>(kPayslipsLoad, kPayslipsPath, [this](HrPayslipsListDto list) {
            m_payslips = std::move(list.payslips).value_or(std::vector<HrPayslipDto> {});
            ++m_payslipsRevision;
        });
        break;
    case HrTab::contracts:
        co_await readList<HrContractsListDto>(kContractsLoad, kContractsPath, [this](HrContractsListDto list) {
            m_contracts = std::move(list.contracts).value_or(std::vector<HrContractDto> {});
            ++m_contractsRevision;
        });
        break;
    }
}

// ---- Forms ---------------------------------------------------------------------------------

std::optional<std::int64_t> HrViewModel::preselected(const std::optional<HrEmployeeDto>& employee) const
{
    // The employee the form was opened from wins, then the first one loaded. With no employees
    // loaded the choice stays empty, and the save functions then return without sending.
    if (employee)
        return employee->id;
    if (m_employees.empty())
        return std::nullopt;
    return m_employees.front().id;
}

void HrViewModel::openSheet(HrSheetKind::Kind kind)
{
    // Called last by the open functions, after the fields are filled, so the sheet appears with
    // its starting values in the same notification.
    m_activeSheet = HrSheetKind::form(kind);
    notify();
}

void HrViewModel::openEmployeeForm()
{
    setTexts({{HrText::employeeFirstName, {}},
              {HrText::employeeLastName, {}},
              {HrText::employeeEmail, {}},
              {HrText::employeePhone, {}},
              {HrText::employeeDepartment, {}},
              {HrText::employeeJobTitle, {}},
              {HrText::employeeHireDate, today()},
              {HrText::employeeNotes, {}}});
    openSheet(HrSheetKind::Kind::employeeForm);
}

void HrViewModel::openContractForm(const std::optional<HrEmployeeDto>& employee)
{
    // Written directly rather than through setFormEmployee, which would notify before the texts
    // are reset.
    m_formEmployees[std::size_t(HrForm::contract)] = preselected(employee);
    setTexts({{HrText::contractType, hrContractTypes().front()},
              {HrText::contractStartDate, today()},
              {HrText::contractEndDate, {}},
              {HrText::contractJobTitle, employee ? qstr(employee->jobTitle) : QString()},
              {HrText::contractSalary, kDefaultSalary},
              {HrText::contractHours, QStringLiteral("35")},
              {HrText::contractAnnualLeave, QStringLiteral("25")},
              {HrText::contractRtt, QStringLiteral("0")},
              {HrText::contractAgreement, {}}});
    openSheet(HrSheetKind::Kind::contractForm);
}

void HrViewModel::openLeaveForm(const std::optional<HrEmployeeDto>& employee)
{
    m_formEmployees[std::size_t(HrForm::leave)] = preselected(employee);
    setTexts({{HrText::leaveType, hrLeaveTypes().front()},
              {HrText::leaveStartDate, today()},
              {HrText::leaveEndDate, today()},
              {HrText::leaveReason, {}}});
    openSheet(HrSheetKind::Kind::leaveForm);
}

void HrViewModel::openTimesheetForm(const std::optional<HrEmployeeDto>& employee)
{
    m_formEmployees[std::size_t(HrForm::timesheet)] = preselected(employee);
    setTexts({{HrText::timesheetDate, today()},
              {HrText::timesheetClockIn, QStringLiteral("09:00")},
              {HrText::timesheetClockOut, QStringLiteral("18:00")},
              {HrText::timesheetBreak, QStringLiteral("60")},
              {HrText::timesheetTask, {}},
              {HrText::timesheetLocation, hrWorkLocations().front()}});
    openSheet(HrSheetKind::Kind::timesheetForm);
}

void HrViewModel::openPayslipForm(const std::optional<HrEmployeeDto>& employee)
{
    m_formEmployees[std::size_t(HrForm::payslip)] = preselected(employee);
    // Follows the same choice as preselected, so the proposed gross belongs to the employee shown
    // in the form. The pointer refers to the argument or to the loaded list and is used only
    // before this function returns.
    const HrEmployeeDto* subject = employee ? &*employee : (m_employees.empty() ? nullptr : &m_employees.front());
    const QString gross = subject && subject->activeContract
                              ? qstr(numtext::noDecimals(subject->activeContract->grossMonthlySalary))
                              : kDefaultSalary;
    // The period keeps what was last typed.
    setTexts({{HrText::payslipGross, gross},
              {HrText::payslipBonus, QStringLiteral("0")},
              {HrText::payslipIncomeTax, QStringLiteral("0")},
              {HrText::payslipNotes, {}}});
    openSheet(HrSheetKind::Kind::payslipForm);
}

bool HrViewModel::isSaving(HrSheetKind::Kind form) const
{
    return isWriting(saveKey(form));
}

// Posts one form and, on success, closes its sheet, shows the toast and refreshes the screen. All
// arguments are taken by value since the request and the callbacks outlive the calling statement.
// Failures are reported with the given prefix, and the sheet and its texts are not touched then,
// so the user can correct and send again.
template <class Answer, class Body>
QCoro::Task<> HrViewModel::save(HrSheetKind::Kind form, QString path, Body body, QString success,
                                QString failurePrefix)
{
    QPointer<HrViewModel> self(this);
    WriteSteps<Answer> steps;
    steps.failurePrefix = std::move(failurePrefix);
    steps.successMessage = [success](const Answer&) { return success; };
    steps.toastBeforeReload = true; // a failed refresh reports itself after the success
    steps.onSuccess = [this, form](const Answer&) {
        // The user may have closed this form or opened another while the request ran; only a sheet
        // of the same form is closed.
        if (m_activeSheet && m_activeSheet->kind == form)
            m_activeSheet.reset();
    };
    // The reload comes after a wait, so it tests the guarded pointer before calling a member.
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (self)
            co_await reloadAll();
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<Answer>()> request = [this, path, body] { return api().post<Answer>(path, body); };
    // The key matches the one in isSaving, which is how the save functions detect that this form
    // is already being sent.
    auto write = runWrite<Answer>(saveKey(form), std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<> HrViewModel::saveEmployee()
{
    if (isSaving(HrSheetKind::Kind::employeeForm))
        co_return;
    // Checked in this order, and only the first empty field is marked, though the message names
    // all three. With first name and job title both empty, the first name is marked.
    for (const HrText required : {HrText::employeeFirstName, HrText::employeeLastName, HrText::employeeJobTitle}) {
        if (text(required).isEmpty()) {
            refuseField(formKey(HrSheetKind::Kind::employeeForm), fieldKey(required),
                        QStringLiteral("Nom, prénom et poste sont requis."));
            co_return;
        }
    }
    HrEmployeeBody body;
    body.firstName = stdstr(text(HrText::employeeFirstName));
    body.lastName = stdstr(text(HrText::employeeLastName));
    body.jobTitle = stdstr(text(HrText::employeeJobTitle));
    body.hireDate = stdstr(text(HrText::employeeHireDate));
    // Blank optional texts are sent as absent, so the server does not receive a string of spaces.
    body.email = nilIfEmpty(text(HrText::employeeEmail));
    body.phone = nilIfEmpty(text(HrText::employeePhone));
    body.department = nilIfEmpty(text(HrText::employeeDepartment));
    body.notes = nilIfEmpty(text(HrText::employeeNotes));
    co_await save<HrEmployeeDto>(HrSheetKind::Kind::employeeForm, kEmployeesPath, std::move(body),
                                 QStringLiteral("Collaborateur créé."), QStringLiteral("Création impossible : "));
}

QCoro::Task<> HrViewModel::saveContract()
{
    const auto employeeId = formEmployee(HrForm::contract);
    if (!employeeId || isSaving(HrSheetKind::Kind::contractForm))
        co_return;
    // Comes before the number checks, so a wrong period is reported first even when a number is
    // wrong too.
    if (const auto refusal = periodRefusal(QStringLiteral("Fin éventuelle"), text(HrText::contractStartDate),
                                           text(HrText::contractEndDate))) {
        refuseField(formKey(HrSheetKind::Kind::contractForm), fieldKey(HrText::contractEndDate), *refusal);
        co_return;
    }
    FormNumbers numbers {m_texts};
    HrContractBody body;
    body.employeeId = *employeeId;
    body.contractType = stdstr(text(HrText::contractType));
    body.startDate = stdstr(text(HrText::contractStartDate));
    const QString& jobTitle = text(HrText::contractJobTitle);
    body.jobTitle = stdstr(jobTitle.isEmpty() ? employeeName(*employeeId) : jobTitle);
    body.endDate = nilIfEmpty(text(HrText::contractEndDate));
    // The hours are read before the salary, so hours are marked first if both are wrong. An
    // emptied field is not an error: it sends 35 hours, a salary of 0, 25 leave days or 0 RTT
    // days.
    body.workHoursPerWeek = numbers.decimal(HrText::contractHours, 35.0, QStringLiteral("Heures / semaine"));
    body.grossMonthlySalary = numbers.decimal(HrText::contractSalary, 0.0, QStringLiteral("Salaire brut mensuel"));
    body.annualLeaveDays = numbers.whole(HrText::contractAnnualLeave, 25, QStringLiteral("Congés annuels"));
    body.rttDays = numbers.whole(HrText::contractRtt, 0, QStringLiteral("RTT"));
    body.collectiveAgreement = nilIfEmpty(text(HrText::contractAgreement));
    body.status = "active";
    // Nothing has been sent yet at this point; the filled body is simply dropped.
    if (!numbers.refusal.isEmpty()) {
        refuseField(formKey(HrSheetKind::Kind::contractForm), fieldKey(numbers.field), numbers.refusal);
        co_return;
    }
    co_await save<HrContractDto>(HrSheetKind::Kind::contractForm, kContractsPath, std::move(body),
                                 QStringLiteral("Contrat créé."), QStringLiteral("Contrat impossible : "));
}

QCoro::Task<> HrViewModel::saveLeave()
{
    const auto employeeId = formEmployee(HrForm::leave);
    if (!employeeId || isSaving(HrSheetKind::Kind::leaveForm))
        co_return;
    // Leave from 2025-08-04 to 2025-08-04 passes as one day. Texts that are not full wire dates
    // pass too, and the server's answer then decides.
    if (const auto refusal =
            periodRefusal(QStringLiteral("Fin"), text(HrText::leaveStartDate), text(HrText::leaveEndDate))) {
        refuseField(formKey(HrSheetKind::Kind::leaveForm), fieldKey(HrText::leaveEndDate), *refusal);
        co_return;
    }
    HrLeaveBody body;
    body.employeeId = *employeeId;
    body.leaveType = stdstr(text(HrText::leaveType));
    body.startDate = stdstr(text(HrText::leaveStartDate));
    body.endDate = stdstr(text(HrText::leaveEndDate));
    body.reason = nilIfEmpty(text(HrText::leaveReason));
    co_await save<HrLeaveDto>(HrSheetKind::Kind::leaveForm, kLeavesPath, std::move(body),
                              QStringLiteral("Demande de congé créée."), QStringLiteral("Congé impossible : "));
}

QCoro::Task<> HrViewModel::saveTimesheet()
{
    const auto employeeId = formEmployee(HrForm::timesheet);
    if (!employeeId || isSaving(HrSheetKind::Kind::timesheetForm))
        co_return;
    FormNumbers numbers {m_texts};
    HrTimesheetBody body;
    body.employeeId = *employeeId;
    body.workDate = stdstr(text(HrText::timesheetDate));
    body.clockIn = stdstr(text(HrText::timesheetClockIn));
    body.clockOut = stdstr(text(HrText::timesheetClockOut));
    // An emptied break means 0 minutes, not the 60 the form opens with; "12.5" is refused because
    // minutes are read as a whole number.
    body.breakMinutes = numbers.whole(HrText::timesheetBreak, 0, QStringLiteral("Pause (minutes)"));
    body.taskDescription = nilIfEmpty(text(HrText::timesheetTask));
    body.location = stdstr(text(HrText::timesheetLocation));
    body.status = "submitted";
    if (!numbers.refusal.isEmpty()) {
        refuseField(formKey(HrSheetKind::Kind::timesheetForm), fieldKey(numbers.field), numbers.refusal);
        co_return;
    }
    co_await save<HrTimesheetDto>(HrSheetKind::Kind::timesheetForm, kTimesheetsPath, std::move(body),
                                  QStringLiteral("Temps saisi."), QStringLiteral("Pointage impossible : "));
}

QCoro::Task<> HrViewModel::savePayslip()
{
    const auto employeeId = formEmployee(HrForm::payslip);
    if (!employeeId || isSaving(HrSheetKind::Kind::payslipForm))
        co_return;
    const QDate now = QDate::currentDate();
    FormNumbers numbers {m_texts};
    HrPayslipBody body;
    body.employeeId = *employeeId;
    // An emptied year or month falls back to the current one at the time of saving, not to the
    // value the form had when it opened.
    body.periodYear = numbers.whole(HrText::payslipYear, now.year(), QStringLiteral("Année"));
    body.periodMonth = numbers.whole(HrText::payslipMonth, now.month(), QStringLiteral("Mois"));
    body.grossSalary = numbers.decimal(HrText::payslipGross, 0.0, QStringLiteral("Brut"));
    body.bonuses = numbers.decimal(HrText::payslipBonus, 0.0, QStringLiteral("Prime"));
    body.incomeTax = numbers.decimal(HrText::payslipIncomeTax, 0.0, QStringLiteral("Prélèvement à la source"));
    body.notes = nilIfEmpty(text(HrText::payslipNotes));
    if (!numbers.refusal.isEmpty()) {
        refuseField(formKey(HrSheetKind::Kind::payslipForm), fieldKey(numbers.field), numbers.refusal);
        co_return;
    }
    co_await save<HrPayslipDto>(HrSheetKind::Kind::payslipForm, kPayslipsPath, std::move(body),
                                QStringLiteral("Bulletin préparé."), QStringLiteral("Bulletin impossible : "));
}

// ---- Workflow and detail -------------------------------------------------------------------

QCoro::Task<> HrViewModel::openDetail(HrEmployeeDto employee)
{
    // The sheet opens only once the answer is here, so a failed read leaves the current sheet and
    // detail as they were. The employee is taken by value because the loaded list may be replaced
    // during the wait.
    QPointer<HrViewModel> self(this);
    const auto token = loads().begin(kDetailLoad);
    auto result = co_await attempt(api().get<std::optional<HrEmployeeDetailDto>>(kEmployeesPath + QLatin1Char('/')
                                                                                 + idText(employee.id)));
    if (!self || !loads().isCurrent(token, kDetailLoad))
        co_return; // a later click decides which employee is shown
    if (!result.ok()) {
        showToast(QStringLiteral("Détail impossible : ") + result.error, ToastType::error);
        co_return;
    }
    // The detail is stored before the sheet is set, and one notification covers both, so the sheet
    // is not shown with the previous employee's detail. A null body clears the detail but still
    // opens the sheet.
    m_selectedEmployeeDetail = std::move(*result.value);
    ++m_detailRevision;
    m_activeSheet = HrSheetKind::detail(std::move(employee));
    notify();
}

QString HrViewModel::employeeName(std::int64_t id) const
{
    // Searches the loaded employees only; an id that is not among them gets the generic word.
    for (const auto& employee : m_employees) {
        if (employee.id == id)
            return hrtext::displayName(employee);
    }
    return QStringLiteral("Collaborateur");
}

bool HrViewModel::isActing(const char* kind, std::int64_t id) const
{
    // Must build the same key as act, for example "leave:12"; the kind keeps a leave and a payslip
    // with the same id apart.
    return isWriting(QString::fromLatin1(kind) + QLatin1Char(':') + idText(id));
}

// Sends one workflow step and refreshes the screen after a success. It differs from save in its
// key, which names a record instead of a form, and in leaving the open sheet alone.
template <class Body>
QCoro::Task<> HrViewModel::act(const char* kind, std::int64_t id, QString path, Body body, QString success)
{
    QPointer<HrViewModel> self(this);
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Action impossible : ");
    steps.successMessage = [success](const EmptyResponse&) { return success; };
    // The success is announced first, so a refresh that then fails shows its own toast after it
    // and does not hide that the action went through.
    steps.toastBeforeReload = true;
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (self)
            co_await reloadAll();
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, body] {
        return api().post<EmptyResponse>(path, body);
    };
    // One action at a time per record: a second click, or the other button, waits for the answer.
    const QString key = QString::fromLatin1(kind) + QLatin1Char(':') + idText(id);
    auto write = runWrite<EmptyResponse>(key, std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<> HrViewModel::updateLeave(HrLeaveDto leave, QString action)
{
    HrLeaveActionBody body;
    // A refusal carries a fixed reason; for another action the field keeps its default.
    if (action == QStringLiteral("refuse"))
        body.refusalReason = stdstr(kRefusalReason);
    co_await act("leave", leave.id, actionPath(kLeavesPath, leave.id, action), std::move(body),
                 QStringLiteral("Congé mis à jour."));
}

QCoro::Task<> HrViewModel::updateTimesheet(HrTimesheetDto entry, QString action)
{
    // No body data is needed here or for payslips, since the path already names the record and the
    // action.
    co_await act("timesheet", entry.id, actionPath(kTimesheetsPath, entry.id, action), EmptyResponse {},
                 QStringLiteral("Pointage mis à jour."));
}

QCoro::Task<> HrViewModel::updatePayslip(HrPayslipDto payslip, QString action)
{
    co_await act("payslip", payslip.id, actionPath(kPayslipsPath, payslip.id, action), EmptyResponse {},
                 QStringLiteral("Bulletin mis à jour."));
}

} // namespace vermix
