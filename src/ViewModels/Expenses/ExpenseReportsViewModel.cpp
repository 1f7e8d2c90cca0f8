/*
 * Drives the expense screen: the member's own reports, the reports to approve, the vehicles, the
 * open sheet and the forms for a report, its lines and a vehicle. A read takes a token for its
 * kind and drops its answer once a newer read of that kind has begun. A write runs under a key
 * made of the operation and usually a record id, and then reads the affected lists or report again
 * instead of changing them locally. Line and workflow methods act on m_selectedReport, so
 * openReportDetail() must have succeeded before them. load() fetches the member's id first because
 * the own reports are asked for by that id.
 */
#include "ViewModels/Expenses/ExpenseReportsViewModel.hpp"

#include "Models/NumberText.hpp"
#include "Services/TextTrim.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <QPointer>
#include <algorithm>
#include <QUrl>

#include <memory>

namespace vermix {

namespace {

const QString kUsersPath = QStringLiteral("/api/v1/users");
const QString kConfigPath = QStringLiteral("/api/v1/expenses/config");
const QString kReportsPath = QStringLiteral("/api/v1/expenses/reports");
// The member's id is appended directly, so this text has to end at the equals sign.
const QString kMyReportsPath = QStringLiteral("/api/v1/expenses/reports?userId=");
const QString kPendingReportsPath = QStringLiteral("/api/v1/expenses/reports?status=submitted");
const QString kVehiclesPath = QStringLiteral("/api/v1/expenses/vehicles");
const QString kPreviewPath = QStringLiteral("/api/v1/expenses/mileage-preview");

// Shared by two reads: the list itself, and the team read that provides the id the list is asked
// for with.
const QString kMyReportsFailure = QStringLiteral("Impossible de charger vos notes de frais : ");

QString idText(std::int64_t id)
{
    return QString::fromStdString(numtext::integer(id));
}

QString reportPath(std::int64_t id)
{
    return kReportsPath + QLatin1Char('/') + idText(id);
}

// The key of one write on one record: the same key never runs twice at once.
QString writeKey(const char* operation, std::int64_t id)
{
    // The id keeps records apart: "deleteLine:7" and "deleteLine:8" can run together. The queries
    // that look a write up have to spell the operation exactly as the write does.
    return QString::fromLatin1(operation) + QLatin1Char(':') + idText(id);
}

bool isBlank(const QString& text)
{
    return trimSpacesAndTabs(text).isEmpty();
}

// A positive number typed in a line field; nothing for an empty, unreadable,
// zero or negative text.
std::optional<double> positiveNumber(const QString& text)
{
    // The reader's reason is not passed on, so callers show one message of their own. "0" reads as
    // a number and still gives nothing.
    const TypedNumber typed = readTypedAmount(text);
    if (!typed.value || *typed.value <= 0)
        return std::nullopt;
    return typed.value;
}

} // namespace

// These titles are also what expenseTabFromTitle() searches by, so they have to stay distinct.
QString expenseTabTitle(ExpenseTab tab)
{
    switch (tab) {
    case ExpenseTab::mine: return QStringLiteral("Mes notes de frais");
    case ExpenseTab::toApprove: return QStringLiteral("À valider");
    case ExpenseTab::vehicles: return QStringLiteral("Véhicules");
    }
    // Reached by a value outside the enum. The switch has no default, so a compiler that warns
    // about unhandled cases can point out a new tab.
    return {};
}

std::optional<ExpenseTab> expenseTabFromTitle(const QString& title)
{
    return findTitled(allExpenseTabs(), expenseTabTitle, title);
}

// The order here is the order visibleExpenseTabs() returns. The vector is built at the first call
// and kept, so the reference stays valid.
const std::vector<ExpenseTab>& allExpenseTabs()
{
    static const std::vector<ExpenseTab> tabs {ExpenseTab::mine, ExpenseTab::toApprove, ExpenseTab::vehicles};
    return tabs;
}

// The comparison is exact: "Owner" with a capital is not a manager, and neither is an empty role.
bool isManagerRole(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

std::vector<ExpenseTab> visibleExpenseTabs(const QString& role)
{
    std::vector<ExpenseTab> tabs;
    // Only the approval tab depends on the role: "viewer" gets mine and vehicles, "admin" gets all
    // three.
    for (const ExpenseTab tab : allExpenseTabs())
        if (tab != ExpenseTab::toApprove || isManagerRole(role))
            tabs.push_back(tab);
    return tabs;
}

// The report's id makes two reports two different sheets: report 12 gives "reportDetail-12", and a
// detail sheet without a report gives "reportDetail-0".
QString ExpenseSheetKind::id() const
{
    switch (kind) {
    case Kind::reportDetail: return QStringLiteral("reportDetail-") + idText(report ? report->id : 0);
    case Kind::newReport: return QStringLiteral("newReport");
    case Kind::vehicleForm: return QStringLiteral("vehicleForm");
    }
    return {};
}

ExpenseReportsViewModel::ExpenseReportsViewModel(ApiService& api, ToastService& toast, QObject* parent)
    : ModuleViewModel(api, toast, parent)
{
}

ExpenseReportsViewModel::~ExpenseReportsViewModel() = default;

// ---- Screen state --------------------------------------------------------------------------

void ExpenseReportsViewModel::setActiveSheet(std::optional<ExpenseSheetKind> sheet)
{
    m_activeSheet = std::move(sheet);
    notify();
}

void ExpenseReportsViewModel::setSelectedTab(ExpenseTab tab)
{
    // Choosing the tab already shown does nothing, so this is no way to refresh it.
    if (tab == m_selectedTab)
        return;
    m_selectedTab = tab;
    notify();
    // Not awaited: the tab changes at once and its list follows. If the user moves on before the
    // answer, it still lands in its own list.
    loadForSelectedTab();
}

// ---- Reads ---------------------------------------------------------------------------------

QCoro::Task<> ExpenseReportsViewModel::load()
{
    // Three waits follow, and the view model may be destroyed during any of them, hence the test
    // after each.
    QPointer<ExpenseReportsViewModel> self(this);
    m_isBusy = true;
    m_errorMessage.reset();
    notify();
    // In order: the member's id is needed before their own reports are asked for.
    co_await loadTeamAndRole();
    if (!self)
        co_return;
    // Reached even when the team read failed. The role and the member's id then keep their earlier
    // values.
    co_await loadConfig();
    if (!self)
        co_return;
    co_await loadForSelectedTab();
    if (!self)
        co_return;
    // The reads handle their own failures, so the busy state ends here whether or not they
    // succeeded.
    m_isBusy = false;
    notify();
}

QCoro::Task<> ExpenseReportsViewModel::loadTeamAndRole()
{
    QPointer<ExpenseReportsViewModel> self(this);
    const auto token = loads().begin(kTeamLoad);
    auto result = co_await attempt(api().get<std::optional<UsersListDto>>(kUsersPath));
    if (!self || !loads().isCurrent(token, kTeamLoad))
        co_return;
    if (!result.ok()) {
        // Without the member's id their own list cannot be asked for: say so
        // rather than show an empty list.
        showToast(kMyReportsFailure + result.error, ToastType::error);
        co_return;
    }
    // A null answer is not treated as a failure: team, role and id stay as they were, without a
    // toast.
    if (!*result.value)
        co_return;
    UsersListDto& list = **result.value;
    m_teamMembers.clear();
    // value_or() on this list returns a copy that lives until the loop ends, so moving members out
    // of it is allowed. An answer without users gives an empty team.
    for (auto& member : list.users.value_or(std::vector<UserItemDto> {}))
        if (member.authUserId)
            m_teamMembers.push_back(std::move(member));
    // An answer that names no role counts as "viewer", which isManagerRole() does not accept, so
    // the approval tab stays out of visibleExpenseTabs().
    m_currentUserRole = list.currentUserRole ? qstr(*list.currentUserRole) : QStringLiteral("viewer");
    m_currentUserId = list.currentUserId;
    // Fills a gap and nothing more: a person already chosen for the new report is not replaced
    // when the team is read again.
    if (!m_newReportUserId)
        m_newReportUserId = m_currentUserId;
    notify();
}

QCoro::Task<> ExpenseReportsViewModel::loadConfig()
{
    QPointer<ExpenseReportsViewModel> self(this);
    const auto token = loads().begin(kConfigLoad);
    auto result = co_await attempt(api().get<std::optional<ExpenseConfigDto>>(kConfigPath));
    if (!self || !loads().isCurrent(token, kConfigLoad))
        co_return;
    // A failure and a null answer both clear the config, without a toast; the earlier one is not
    // kept.
    m_config = result.ok() ? std::move(*result.value) : std::nullopt;
    notify();
}

QCoro::Task<> ExpenseReportsViewModel::loadForSelectedTab()
{
    // The tab is looked at when the call is made. A tab chosen during the wait gets its own read
    // from setSelectedTab().
    switch (m_selectedTab) {
    case ExpenseTab::mine: co_await loadMyReports(); break;
    case ExpenseTab::toApprove: co_await loadPendingReports(); break;
    case ExpenseTab::vehicles: co_await loadVehicles(); break;
    }
}

// One body for the three list reads: T is the answer's type, `busy` points to the flag of that
// list, and `apply` stores the rows and raises their revision. After a failure `apply` is not
// called, so the earlier rows stay beside the toast. The strings and `apply` are taken by value
// because loadPendingReports() and loadVehicles() return this task without waiting for it, and
// their own temporaries are gone while it still runs.
template <class T, class Apply>
QCoro::Task<> ExpenseReportsViewModel::loadList(LoadKind kind, QString path, bool ExpenseReportsViewModel::*busy,
                                                QString failurePrefix, Apply apply)
{
    QPointer<ExpenseReportsViewModel> self(this);
    const auto token = loads().begin(kind);
    // Set again by a newer load of the same kind, which is why an overtaken one may return without
    // clearing it.
    this->*busy = true;
    notify();
    auto result = co_await attempt(api().get<T>(path));
    if (!self || !loads().isCurrent(token, kind))
        co_return; // a newer load finishes the work
    if (result.ok())
        apply(std::move(*result.value));
    else
        showToast(failurePrefix + result.error, ToastType::error);
    this->*busy = false;
    notify();
}

QCoro::Task<> ExpenseReportsViewModel::loadMyReports()
{
    if (!m_currentUserId) {
        loads().begin(kMineLoad); // an older answer no longer applies either
        // A read overtaken by the token above returns without touching its flag, so the flag has
        // to be cleared here.
        m_isLoadingMine = false;
        notify();
        co_return;
    }
    co_await loadList<ExpenseReportsListDto>(kMineLoad, kMyReportsPath + idText(*m_currentUserId),
                                             &ExpenseReportsViewModel::m_isLoadingMine, kMyReportsFailure,
                                             [this](ExpenseReportsListDto list) {
                                                 m_myReports = std::move(list.reports);
                                                 ++m_myReportsRevision;
                                             });
}

QCoro::Task<> ExpenseReportsViewModel::loadPendingReports()
{
    // Not a coroutine: it passes on the task of loadList(), which guards against the view model's
    // destruction itself.
    return loadList<ExpenseReportsListDto>(kPendingLoad, kPendingReportsPath,
                                           &ExpenseReportsViewModel::m_isLoadingPending,
                                           QStringLiteral("Impossible de charger les notes à valider : "),
                                           [this](ExpenseReportsListDto list) {
                                               m_pendingReports = std::move(list.reports);
                                               ++m_pendingReportsRevision;
                                           });
}

QCoro::Task<> ExpenseReportsViewModel::loadVehicles()
{
    return loadList<ExpenseVehiclesListDto>(kVehiclesLoad, kVehiclesPath, &ExpenseReportsViewModel::m_isLoadingVehicles,
                                            QStringLiteral("Impossible de charger les véhicules : "),
                                            [this](ExpenseVehiclesListDto list) {
                                                m_vehicles = std::move(list.vehicles);
                                                ++m_vehiclesRevision;
                                            });
}

// ---- Vehicles ------------------------------------------------------------------------------

void ExpenseReportsViewModel::setVehicleFormLabel(const QString& text)
{
    m_vehicleFormLabel = text;
    notify();
}

void ExpenseReportsViewModel::setVehicleFormFiscalPower(int power)
{
    // A value outside the range is moved to the nearest limit instead of being refused, and no
    // message is shown.
    m_vehicleFormFiscalPower = std::clamp(power, kMinFiscalPower, kMaxFiscalPower);
    notify();
}

void ExpenseReportsViewModel::setVehicleFormFuelType(const QString& value)
{
    m_vehicleFormFuelType = value;
    notify();
}

void ExpenseReportsViewModel::setVehicleFormVehicleType(const QString& value)
{
    m_vehicleFormVehicleType = value;
    notify();
}

bool ExpenseReportsViewModel::isSavingVehicle() const
{
    return isWriting(QStringLiteral("saveVehicle"));
}

bool ExpenseReportsViewModel::isDeletingVehicle(std::int64_t id) const
{
    return isWriting(writeKey("deleteVehicle", id));
}

void ExpenseReportsViewModel::resetVehicleForm()
{
    m_vehicleFormLabel.clear();
    // Set directly, past the clamp in setVehicleFormFiscalPower(), so this default has to stay
    // within kMinFiscalPower and kMaxFiscalPower.
    m_vehicleFormFiscalPower = 5;
    m_vehicleFormFuelType = QStringLiteral("essence");
    m_vehicleFormVehicleType = QStringLiteral("car");
    notify();
}

// Checks the label, sends the form, and on success closes the sheet and reads the vehicles again.
// The label test comes before the test for a running save, so a blank label is reported even while
// an earlier save is under way.
QCoro::Task<> ExpenseReportsViewModel::saveVehicle()
{
    if (isBlank(m_vehicleFormLabel)) {
        refuseField(QStringLiteral("vehicle"), QStringLiteral("label"), QStringLiteral("Le libellé du véhicule est requis."));
        co_return;
    }
    if (isSavingVehicle())
        co_return;
    QPointer<ExpenseReportsViewModel> self(this);
    ExpenseVehicleBody body;
    // The label goes out as typed, outer blanks included; the trim served the test alone.
    body.label = stdstr(m_vehicleFormLabel);
    body.fiscalPower = m_vehicleFormFiscalPower;
    body.fuelType = stdstr(m_vehicleFormFuelType);
    body.vehicleType = stdstr(m_vehicleFormVehicleType);

    WriteSteps<ExpenseVehicleDto> steps;
    steps.failurePrefix = QStringLiteral("Enregistrement impossible : ");
    steps.successMessage = [](const ExpenseVehicleDto&) { return QStringLiteral("Véhicule ajouté."); };
    steps.toastBeforeReload = true;
    // After a failure the sheet stays open with its values. On success the sheet is cleared first,
    // so that the notify() in resetVehicleForm() announces both changes.
    steps.onSuccess = [this](const ExpenseVehicleDto&) {
        m_activeSheet.reset();
        resetVehicleForm();
    };
    // `self` travels beside `this` because the reload runs after the request, when the view model
    // may be gone. A coroutine lambda reads its captures from the closure, so the closure has to
    // stay alive until the reload has ended.
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (self)
            co_await loadVehicles();
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<ExpenseVehicleDto>()> request = [this, body] {
        return api().post<ExpenseVehicleDto>(kVehiclesPath, body);
    };
    // isSavingVehicle() looks up this same text; the two have to change together.
    auto write = runWrite<ExpenseVehicleDto>(QStringLiteral("saveVehicle"), std::move(request), std::move(steps));
    co_await write;
}

// Takes the vehicle by value, since the reload replaces m_vehicles and a reference into that list
// would not survive it.
QCoro::Task<> ExpenseReportsViewModel::deleteVehicle(ExpenseVehicleDto vehicle)
{
    QPointer<ExpenseReportsViewModel> self(this);
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Véhicule supprimé."); };
    steps.toastBeforeReload = true;
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (self)
            co_await loadVehicles();
    };
    const QString path = kVehiclesPath + QLatin1Char('/') + idText(vehicle.id);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path] { return api().del<EmptyResponse>(path); };
    auto write = runWrite<EmptyResponse>(writeKey("deleteVehicle", vehicle.id), std::move(request), std::move(steps));
    co_await write;
}

// ---- Reports -------------------------------------------------------------------------------

void ExpenseReportsViewModel::setNewReportUserId(std::optional<std::int64_t> id)
{
    m_newReportUserId = id;
    notify();
}

void ExpenseReportsViewModel::setNewReportPeriodLabel(const QString& text)
{
    m_newReportPeriodLabel = text;
    notify();
}

void ExpenseReportsViewModel::setNewReportNotes(const QString& text)
{
    m_newReportNotes = text;
    notify();
}

bool ExpenseReportsViewModel::isSavingReport() const
{
    return isWriting(QStringLiteral("createReport"));
}

void ExpenseReportsViewModel::openNewReportForm()
{
    // Opening the form starts a fresh draft for the current member, even if another person was
    // chosen last time. The members are set directly so that the draft and the sheet appear under
    // one notify().
    m_newReportPeriodLabel.clear();
    m_newReportNotes.clear();
    m_newReportUserId = m_currentUserId;
    m_activeSheet = ExpenseSheetKind::newReport();
    notify();
}

// Creates the report, reads the member's own list again and then opens the new report. Nothing
// closes the new-report sheet explicitly: openReportDetail() puts the detail sheet in its place.
QCoro::Task<> ExpenseReportsViewModel::createReport()
{
    if (!m_newReportUserId)
        co_return;
    if (isBlank(m_newReportPeriodLabel)) {
        refuseField(QStringLiteral("newReport"), QStringLiteral("periodLabel"),
                    QStringLiteral("La période est requise (ex: \"Juillet 2026\")."));
        co_return;
    }
    if (isSavingReport())
        co_return;
    QPointer<ExpenseReportsViewModel> self(this);
    ExpenseReportBody body;
    body.userId = *m_newReportUserId;
    body.periodLabel = stdstr(m_newReportPeriodLabel);
    // Empty notes are left out of the body instead of being sent as an empty text.
    if (!m_newReportNotes.isEmpty())
        body.notes = stdstr(m_newReportNotes);

    // Shared by two closures: onSuccess writes the new report's id and reload reads it, which
    // relies on onSuccess running first. The zero is a placeholder until then.
    auto created = std::make_shared<std::int64_t>(0);
    WriteSteps<ExpenseReportDto> steps;
    steps.failurePrefix = QStringLiteral("Création impossible : ");
    steps.successMessage = [](const ExpenseReportDto&) { return QStringLiteral("Note de frais créée."); };
    steps.toastBeforeReload = true;
    steps.onSuccess = [created](const ExpenseReportDto& report) { *created = report.id; };
    steps.reload = [this, self, created]() -> QCoro::Task<> {
        if (!self)
            co_return;
        co_await loadMyReports();
        if (self)
            co_await openReportDetail(*created);
    };
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<ExpenseReportDto>()> request = [this, body] {
        return api().post<ExpenseReportDto>(kReportsPath, body);
    };
    auto write = runWrite<ExpenseReportDto>(QStringLiteral("createReport"), std::move(request), std::move(steps));
    co_await write;
}

// Reads one report, selects it and shows its sheet. A failed read leaves the earlier selection and
// sheet in place. All detail reads are of one kind: if report 8 is opened while report 5 is still
// loading, the answer for 5 is dropped.
QCoro::Task<> ExpenseReportsViewModel::openReportDetail(std::int64_t reportId)
{
    QPointer<ExpenseReportsViewModel> self(this);
    const auto token = loads().begin(kDetailLoad);
    m_isLoadingDetail = true;
    notify();
    auto result = co_await attempt(api().get<ExpenseReportDto>(reportPath(reportId)));
    if (!self || !loads().isCurrent(token, kDetailLoad))
        co_return;
    if (result.ok()) {
        // Copied here and moved into the sheet on the next line. The other way round, the
        // selection would get what the move left behind.
        m_selectedReport = *result.value;
        m_activeSheet = ExpenseSheetKind::reportDetail(std::move(*result.value));
        ++m_detailRevision;
        // Reloads after a line or a workflow step pass here too, so a line being typed is dropped
        // then.
        resetLineForm();
    } else {
        showToast(QStringLiteral("Impossible de charger la note de frais : ") + result.error, ToastType::error);
    }
    m_isLoadingDetail = false;
    notify();
}

QCoro::Task<> ExpenseReportsViewModel::deleteReport(ExpenseReportDto report)
{
    QPointer<ExpenseReportsViewModel> self(this);
    const std::int64_t id = report.id;
    // This also stops a second removal of the same report, because "deleteReport" is among the
    // operations checked.
    if (isChangingReport(id))
        co_return; // its status is on its way to another
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    steps.successMessage = [](const EmptyResponse&) { return QStringLiteral("Brouillon supprimé."); };
    steps.toastBeforeReload = true;
    steps.onSuccess = [this, id](const EmptyResponse&) {
        if (m_activeSheet && m_activeSheet->kind == ExpenseSheetKind::Kind::reportDetail && m_activeSheet->report
            && m_activeSheet->report->id == id)
            m_activeSheet.reset();
        m_selectedReport.reset();
        ++m_detailRevision;
    };
    // Reads the list of the tab shown when the write ends, which may not be the tab the removal
    // was started from.
    steps.reload = [this, self]() -> QCoro::Task<> {
        if (self)
            co_await loadForSelectedTab();
    };
    const QString path = reportPath(id);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path] { return api().del<EmptyResponse>(path); };
    auto write = runWrite<EmptyResponse>(writeKey("deleteReport", id), std::move(request), std::move(steps));
    co_await write;
}

// ---- Line form -----------------------------------------------------------------------------

void ExpenseReportsViewModel::setLineCategory(const QString& value)
{
    // Without this return, choosing the same category again would discard the mileage estimate.
    if (value == m_lineCategory)
        return;
    m_lineCategory = value;
    // The estimate belongs to the mileage fields: drop it and any answer on its way.
    loads().begin(kPreviewLoad);
    m_mileagePreview.reset();
    // The read made out of date above will not clear its flag, so it is cleared here.
    m_isPreviewingMileage = false;
    notify();
}

void ExpenseReportsViewModel::setLineDate(const QDate& date)
{
    // The date, the vehicle and the distance all go into the mileage estimate, but their setters
    // do not ask for a new one: previewMileage() has to be called after a change.
    if (date == m_lineDate)
        return;
    m_lineDate = date;
    notify();
}

void ExpenseReportsViewModel::setLineDescription(const QString& text)
{
    m_lineDescription = text;
    notify();
}

void ExpenseReportsViewModel::setLineAmountText(const QString& text)
{
    m_lineAmountText = text;
    notify();
}

void ExpenseReportsViewModel::setLineVehicleId(std::optional<std::int64_t> id)
{
    if (id == m_lineVehicleId)
        return;
    m_lineVehicleId = id;
    notify();
}

void ExpenseReportsViewModel::setLineDistanceKmText(const QString& text)
{
    if (text == m_lineDistanceKmText)
        return;
    m_lineDistanceKmText = text;
    notify();
}

void ExpenseReportsViewModel::setLineVatAmountText(const QString& text)
{
    m_lineVatAmountText = text;
    notify();
}

// Makes up for a line form that was reset before any vehicles were loaded, when resetLineForm()
// had none to choose. A vehicle already chosen is kept.
void ExpenseReportsViewModel::chooseFirstVehicleIfNone()
{
    if (m_lineVehicleId || m_vehicles.empty())
        return;
    m_lineVehicleId = m_vehicles.front().id;
    notify();
}

// Sets the members directly so the whole form changes under one notify(). The category returns to
// mileage, so a vehicle is preselected when there is one.
void ExpenseReportsViewModel::resetLineForm()
{
    m_lineCategory = kMileage;
    m_lineDate = QDate::currentDate();
    m_lineDescription.clear();
    m_lineAmountText.clear();
    m_lineVehicleId = m_vehicles.empty() ? std::nullopt : std::optional<std::int64_t>(m_vehicles.front().id);
    m_lineDistanceKmText.clear();
    m_lineVatAmountText.clear();
    // Taking a token without starting a read discards an estimate still on its way, which would
    // otherwise appear in the emptied form.
    loads().begin(kPreviewLoad);
    m_mileagePreview.reset();
    m_isPreviewingMileage = false;
    notify();
}

// The key holds the report's id because a new line has none yet, so one line at a time is added to
// a report.
bool ExpenseReportsViewModel::isAddingLine() const
{
    return m_selectedReport && isWriting(writeKey("addLine", m_selectedReport->id));
}

bool ExpenseReportsViewModel::isDeletingLine(std::int64_t lineId) const
{
    return isWriting(writeKey("deleteLine", lineId));
}

QCoro::Task<> ExpenseReportsViewModel::previewMileage()
{
    QPointer<ExpenseReportsViewModel> self(this);
    // Every call is the newest question: an older answer no longer applies.
    const auto token = loads().begin(kPreviewLoad);
    const std::optional<double> distance = positiveNumber(m_lineDistanceKmText);
    // With no report, no vehicle or no positive distance, nothing is asked, and the old estimate
    // goes because it no longer matches the form. The token was taken before this test, so an
    // answer under way is dropped as well.
    if (!m_selectedReport || !m_lineVehicleId || !distance) {
        m_mileagePreview.reset();
        m_isPreviewingMileage = false;
        notify();
        co_return;
    }
    m_isPreviewingMileage = true;
    notify();
    // Vehicle 3 and a distance of 12.5 end up as vehicleId=3 and distanceKm=12.5. The encoding
    // matters if the number's text holds a plus sign, which a query may read as a space.
    const QString path = kPreviewPath + QStringLiteral("?vehicleId=") + idText(*m_lineVehicleId)
                         + QStringLiteral("&expenseDate=") + wireDate(m_lineDate) + QStringLiteral("&distanceKm=")
                         + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(numtext::shortest(*distance))));
    auto result = co_await attempt(api().get<std::optional<MileagePreviewDto>>(path));
    if (!self || !loads().isCurrent(token, kPreviewLoad))
        co_return;
    // A failed estimate is cleared without a toast. addLine() does not use the estimate, so the
    // line can still be sent.
    m_mileagePreview = result.ok() ? *result.value : std::nullopt;
    m_isPreviewingMileage = false;
    notify();
}

// Fills the body from the mileage fields or from the amount fields, depending on the category, so
// leftovers typed for the other kind are not sent. A refusal leaves before anything is sent and
// keeps the form as typed.
QCoro::Task<> ExpenseReportsViewModel::addLine()
{
    if (!m_selectedReport || isAddingLine() || isChangingReport())
        co_return;
    QPointer<ExpenseReportsViewModel> self(this);
    // Fixed now because another report may be selected during the request. The path, the key and
    // the reload all refer to the report the line was added to.
    const std::int64_t reportId = m_selectedReport->id;

    ExpenseLineBody body;
    body.category = stdstr(m_lineCategory);
    body.expenseDate = stdstr(wireDate(m_lineDate));
    if (!m_lineDescription.isEmpty())
        body.description = stdstr(m_lineDescription);
    if (m_lineCategory == kMileage) {
        const std::optional<double> distance = positiveNumber(m_lineDistanceKmText);
        if (!m_lineVehicleId || !distance) {
            // With both missing, the keyboard goes to the vehicle first; the message names both.
            refuseField(QStringLiteral("line"), m_lineVehicleId ? QStringLiteral("distance") : QStringLiteral("vehicle"),
                        QStringLiteral("Sélectionnez un véhicule et une distance en km."));
            co_return;
        }
        body.vehicleId = m_lineVehicleId;
        body.distanceKm = distance;
    } else {
        // The amount has to be above zero: an empty text, "0" and an unreadable text all end in
        // the same refusal.
        const std::optional<double> amount = positiveNumber(m_lineAmountText);
        if (!amount) {
            refuseField(QStringLiteral("line"), QStringLiteral("amount"), QStringLiteral("Le montant de la dépense est requis."));
            co_return;
        }
        body.amount = amount;
        // Read without positiveNumber(), so a VAT of 0 is accepted and sent as 0, while an empty
        // text leaves the VAT out of the line.
        const TypedNumber vat = readTypedAmount(m_lineVatAmountText);
        if (vat.invalid) {
            // Sending the line without the VAT typed would lose it unnoticed.
            refuseField(QStringLiteral("line"), QStringLiteral("vatAmount"),
                        invalidFieldMessage(QStringLiteral("Dont TVA récupérable"), vat));
            co_return;
        }
        body.vatAmount = vat.value;
    }

    WriteSteps<ExpenseLineDto> steps;
    steps.failurePrefix = QStringLiteral("Ajout impossible : ");
    steps.successMessage = [](const ExpenseLineDto&) { return QStringLiteral("Dépense ajoutée."); };
    steps.toastBeforeReload = true;
    steps.onSuccess = [this](const ExpenseLineDto&) {
        resetLineForm();
        focusField(QStringLiteral("line"), QStringLiteral("category")); // the next line starts there
    };
    // The open sheet and the list on screen hold separate copies of the report, so both are read
    // again, the sheet first. The view model may be gone after the first read, hence the second
    // test.
    steps.reload = [this, self, reportId]() -> QCoro::Task<> {
        if (self)
            co_await openReportDetail(reportId);
        if (self)
            co_await reloadShownListHolding(reportId, std::nullopt);
    };
    const QString path = reportPath(reportId) + QStringLiteral("/lines");
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<ExpenseLineDto>()> request = [this, path, body] {
        return api().post<ExpenseLineDto>(path, body);
    };
    auto write = runWrite<ExpenseLineDto>(writeKey("addLine", reportId), std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<> ExpenseReportsViewModel::deleteLine(ExpenseLineDto line)
{
    if (!m_selectedReport || isChangingReport())
        co_return;
    QPointer<ExpenseReportsViewModel> self(this);
    const std::int64_t reportId = m_selectedReport->id;
    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = QStringLiteral("Suppression impossible : ");
    // No success message is set for this write: the reloaded sheet shows the line gone.
    steps.reload = [this, self, reportId]() -> QCoro::Task<> {
        if (self)
            co_await openReportDetail(reportId);
        if (self)
            co_await reloadShownListHolding(reportId, std::nullopt);
    };
    const QString path = reportPath(reportId) + QStringLiteral("/lines/") + idText(line.id);
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path] { return api().del<EmptyResponse>(path); };
    auto write = runWrite<EmptyResponse>(writeKey("deleteLine", line.id), std::move(request), std::move(steps));
    co_await write;
}

// ---- Workflow ------------------------------------------------------------------------------

void ExpenseReportsViewModel::setRejectReasonText(const QString& text)
{
    m_rejectReasonText = text;
    notify();
}

bool ExpenseReportsViewModel::isWritingOnSelected(const char* operation) const
{
    // Tied to the selected report: a step still running on another report does not show as busy
    // here, and with none selected the answer is no.
    return m_selectedReport && isWriting(writeKey(operation, m_selectedReport->id));
}

bool ExpenseReportsViewModel::isChangingReport() const
{
    return m_selectedReport && isChangingReport(m_selectedReport->id);
}

bool ExpenseReportsViewModel::isChangingReport(std::int64_t reportId) const
{
    // The workflow steps and the removal have to be listed here under the exact names their keys
    // use; one left out could start alongside the others.
    for (const char* operation : {"submit", "approve", "unapprove", "reject", "deleteReport"})
        if (isWriting(writeKey(operation, reportId)))
            return true;
    return false;
}

// Reads the list on screen again when it shows the given report. `reloaded` names the list the
// caller has just read, so that it is not asked for twice; without a value it equals no tab. The
// vehicles tab holds no reports and is skipped.
QCoro::Task<> ExpenseReportsViewModel::reloadShownListHolding(std::int64_t reportId, std::optional<ExpenseTab> reloaded)
{
    if (m_selectedTab == ExpenseTab::vehicles || m_selectedTab == reloaded)
        co_return;
    // Take an approval made from the "mine" tab: runWorkflow() has read the pending list, so the
    // own list still shows the old row and is read here. After a submission from that tab,
    // `reloaded` is "mine" and the method has already returned.
    const auto& shown = m_selectedTab == ExpenseTab::mine ? m_myReports : m_pendingReports;
    if (std::none_of(shown.begin(), shown.end(), [reportId](const ExpenseReportDto& r) { return r.id == reportId; }))
        co_return;
    co_await loadForSelectedTab();
}

bool ExpenseReportsViewModel::isSubmittingReport() const { return isWritingOnSelected("submit"); }
bool ExpenseReportsViewModel::isApprovingReport() const { return isWritingOnSelected("approve"); }
bool ExpenseReportsViewModel::isUnapprovingReport() const { return isWritingOnSelected("unapprove"); }
bool ExpenseReportsViewModel::isRejectingReport() const { return isWritingOnSelected("reject"); }

// Common path of the four status steps: one POST to the report's path plus `pathSuffix`, then the
// report and a list are read again. The new status comes from that read; nothing sets it locally.
// The texts are taken by value because the callers return the task without waiting for it.
QCoro::Task<> ExpenseReportsViewModel::runWorkflow(const char* operation, QString pathSuffix, QString successToast,
                                                   QString failurePrefix, bool reloadMine,
                                                   std::optional<ExpenseRejectBody> reason)
{
    // One step at a time: the status a second one was offered on is on its way to another.
    if (!m_selectedReport || isChangingReport())
        co_return;
    QPointer<ExpenseReportsViewModel> self(this);
    const std::int64_t reportId = m_selectedReport->id;
    const bool rejecting = reason.has_value();

    WriteSteps<EmptyResponse> steps;
    steps.failurePrefix = failurePrefix;
    steps.successMessage = [successToast](const EmptyResponse&) { return successToast; };
    steps.toastBeforeReload = true;
    // The reason is cleared once a rejection is accepted; after a failure the text is still there
    // to send again.
    steps.onSuccess = [this, rejecting](const EmptyResponse&) {
        if (rejecting)
            m_rejectReasonText.clear();
    };
    steps.reload = [this, self, reportId, reloadMine]() -> QCoro::Task<> {
        if (!self)
            co_return;
        // The report comes first because this renews m_selectedReport, on which the next step will
        // act.
        co_await openReportDetail(reportId);
        if (!self)
            co_return;
        // A submission reads the member's own reports again, the other three steps the reports to
        // approve. The call after this covers the list on screen if it is a different one.
        if (reloadMine)
            co_await loadMyReports();
        else
            co_await loadPendingReports();
        if (self)
            co_await reloadShownListHolding(reportId, reloadMine ? ExpenseTab::mine : ExpenseTab::toApprove);
    };
    const QString path = reportPath(reportId) + pathSuffix;
    // Named first: g++ 12 destroys the temporaries of a co_await expression twice.
    std::function<QCoro::Task<EmptyResponse>()> request = [this, path, reason]() -> QCoro::Task<EmptyResponse> {
        // A rejection carries its reason as the body; the other steps post an empty one.
        if (reason)
            return api().post<EmptyResponse>(path, *reason);
        return api().post<EmptyResponse>(path, EmptyResponse {});
    };
    // For report 12 an approval runs as "approve:12", the key that isApprovingReport() and
    // isChangingReport() look for.
    auto write = runWrite<EmptyResponse>(writeKey(operation, reportId), std::move(request), std::move(steps));
    co_await write;
}

QCoro::Task<> ExpenseReportsViewModel::submitReport()
{
    // `true` asks for the member's own list to be read again after the step.
    return runWorkflow("submit", QStringLiteral("/submit"), QStringLiteral("Note de frais soumise pour validation."),
                       QStringLiteral("Soumission impossible : "), true, std::nullopt);
}

QCoro::Task<> ExpenseReportsViewModel::approveReport()
{
    // `false` asks for the reports to approve; if the own list is on screen and holds this report,
    // reloadShownListHolding() reads it as well.
    return runWorkflow("approve", QStringLiteral("/approve"), QStringLiteral("Note de frais approuvée et comptabilisée."),
                       QStringLiteral("Approbation impossible : "), false, std::nullopt);
}

QCoro::Task<> ExpenseReportsViewModel::unapproveReport()
{
    return runWorkflow("unapprove", QStringLiteral("/unapprove"),
                       QStringLiteral("Validation annulée — l'écriture comptable a été retirée."),
                       QStringLiteral("Annulation impossible : "), false, std::nullopt);
}

QCoro::Task<> ExpenseReportsViewModel::rejectReport()
{
    // The reason is copied into the body at this point, so typing during the request does not
    // change what is sent.
    ExpenseRejectBody body;
    body.reason = stdstr(m_rejectReasonText);
    return runWorkflow("reject", QStringLiteral("/reject"), QStringLiteral("Note de frais rejetée."),
                       QStringLiteral("Rejet impossible : "), false, body);
}

} // namespace vermix
