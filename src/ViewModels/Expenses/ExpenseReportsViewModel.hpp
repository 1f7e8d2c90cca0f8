#pragma once

// The expense-reports screen's one view model: the signed-in member's role and
// id, the members who can own a report, the module configuration, the
// member's own reports, the reports awaiting approval, the declared vehicles,
// the report open in the detail sheet with its line form, and the workflow
// (submit, approve, cancel an approval, reject).
//
// Reads are latest-wins per kind, the mileage preview included: an estimate
// always belongs to the newest vehicle, date and distance asked. Every write
// goes through runWrite(): the same operation on the same record started
// twice runs once. Amounts and allowances are the server's; role checks only
// shape the screen. A form refused before sending asks for the keyboard in
// its field at fault (forms "line", "vehicle" and "newReport").

#include "Models/AdminModels.hpp"
#include "Models/ExpenseModels.hpp"
// The base class's inline api() needs the whole client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

// The tabs of the screen; their raw values are the tab titles.
enum class ExpenseTab { mine, toApprove, vehicles };

QString expenseTabTitle(ExpenseTab tab);
std::optional<ExpenseTab> expenseTabFromTitle(const QString& title);
const std::vector<ExpenseTab>& allExpenseTabs();
// The tabs a member of `role` sees: "À valider" for owners and administrators only.
std::vector<ExpenseTab> visibleExpenseTabs(const QString& role);
// Exactly "owner" or "admin": anything else, another letter case included, manages nothing.
bool isManagerRole(const QString& role);

// The one sheet of the screen. A detail sheet is identified by its report, so
// republishing the same report keeps the sheet open.
struct ExpenseSheetKind {
    enum class Kind { reportDetail, newReport, vehicleForm };

    Kind kind = Kind::newReport;
    std::optional<ExpenseReportDto> report; // reportDetail only

    static ExpenseSheetKind reportDetail(ExpenseReportDto report) { return {Kind::reportDetail, std::move(report)}; }
    static ExpenseSheetKind newReport() { return {Kind::newReport, std::nullopt}; }
    static ExpenseSheetKind vehicleForm() { return {Kind::vehicleForm, std::nullopt}; }

    // "reportDetail-42", "newReport", "vehicleForm".
    QString id() const;
};

class ExpenseReportsViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    static constexpr int kMinFiscalPower = 1;
    static constexpr int kMaxFiscalPower = 20;
    static inline const QString kMileage = QStringLiteral("mileage");

    ExpenseReportsViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~ExpenseReportsViewModel() override;

    // --- Screen state -----------------------------------------------------------------
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::optional<ExpenseSheetKind>& activeSheet() const { return m_activeSheet; }
    void setActiveSheet(std::optional<ExpenseSheetKind> sheet);
    ExpenseTab selectedTab() const { return m_selectedTab; }
    // A change loads the new tab; choosing the tab shown does nothing.
    void setSelectedTab(ExpenseTab tab);

    std::optional<std::int64_t> currentUserId() const { return m_currentUserId; }
    const QString& currentUserRole() const { return m_currentUserRole; }
    bool canManage() const { return isManagerRole(m_currentUserRole); }
    const std::vector<UserItemDto>& teamMembers() const { return m_teamMembers; }
    const std::optional<ExpenseConfigDto>& config() const { return m_config; }

    // --- Vehicles ---------------------------------------------------------------------
    const std::vector<ExpenseVehicleDto>& vehicles() const { return m_vehicles; }
    bool isLoadingVehicles() const { return m_isLoadingVehicles; }
    const QString& vehicleFormLabel() const { return m_vehicleFormLabel; }
    int vehicleFormFiscalPower() const { return m_vehicleFormFiscalPower; }
    const QString& vehicleFormFuelType() const { return m_vehicleFormFuelType; }
    const QString& vehicleFormVehicleType() const { return m_vehicleFormVehicleType; }
    void setVehicleFormLabel(const QString& text);
    void setVehicleFormFiscalPower(int power);
    void setVehicleFormFuelType(const QString& value);
    void setVehicleFormVehicleType(const QString& value);
    bool isSavingVehicle() const;
    bool isDeletingVehicle(std::int64_t id) const;

    void resetVehicleForm();
    QCoro::Task<> saveVehicle();
    QCoro::Task<> deleteVehicle(ExpenseVehicleDto vehicle);

    // --- Reports ----------------------------------------------------------------------
    const std::vector<ExpenseReportDto>& myReports() const { return m_myReports; }
    const std::vector<ExpenseReportDto>& pendingReports() const { return m_pendingReports; }
    // Either report list loading.
    bool isLoadingReports() const { return m_isLoadingMine || m_isLoadingPending; }
    const std::optional<ExpenseReportDto>& selectedReport() const { return m_selectedReport; }
    bool isLoadingDetail() const { return m_isLoadingDetail; }

    std::optional<std::int64_t> newReportUserId() const { return m_newReportUserId; }
    const QString& newReportPeriodLabel() const { return m_newReportPeriodLabel; }
    const QString& newReportNotes() const { return m_newReportNotes; }
    void setNewReportUserId(std::optional<std::int64_t> id);
    void setNewReportPeriodLabel(const QString& text);
    void setNewReportNotes(const QString& text);
    bool isSavingReport() const;

    void openNewReportForm();
    QCoro::Task<> createReport();
    QCoro::Task<> openReportDetail(std::int64_t reportId);
    QCoro::Task<> deleteReport(ExpenseReportDto report);

    // --- Line form --------------------------------------------------------------------
    const QString& lineCategory() const { return m_lineCategory; }
    const QDate& lineDate() const { return m_lineDate; }
    const QString& lineDescription() const { return m_lineDescription; }
    const QString& lineAmountText() const { return m_lineAmountText; }
    std::optional<std::int64_t> lineVehicleId() const { return m_lineVehicleId; }
    const QString& lineDistanceKmText() const { return m_lineDistanceKmText; }
    const QString& lineVatAmountText() const { return m_lineVatAmountText; }
    const std::optional<MileagePreviewDto>& mileagePreview() const { return m_mileagePreview; }
    bool isPreviewingMileage() const { return m_isPreviewingMileage; }
    bool isAddingLine() const;

    // A change of category drops the estimate. The form asks for a new one
    // after a change of distance, date or vehicle (previewMileage()).
    void setLineCategory(const QString& value);
    void setLineDate(const QDate& date);
    void setLineDescription(const QString& text);
    void setLineAmountText(const QString& text);
    void setLineVehicleId(std::optional<std::int64_t> id);
    void setLineDistanceKmText(const QString& text);
    void setLineVatAmountText(const QString& text);
    // The form shown: picks the first vehicle when none is chosen.
    void chooseFirstVehicleIfNone();
    void resetLineForm();

    QCoro::Task<> previewMileage();
    // Adds the typed line; the keyboard then goes to the form's first field
    // (form "line", field "category"), or to the field at fault when refused.
    QCoro::Task<> addLine();
    QCoro::Task<> deleteLine(ExpenseLineDto line);
    bool isDeletingLine(std::int64_t lineId) const;

    // --- Workflow ---------------------------------------------------------------------
    const QString& rejectReasonText() const { return m_rejectReasonText; }
    void setRejectReasonText(const QString& text);
    bool isSubmittingReport() const;
    bool isApprovingReport() const;
    bool isUnapprovingReport() const;
    bool isRejectingReport() const;
    // A step of the selected report's workflow or its deletion runs, its
    // reloads included: the actions of its former status no longer apply.
    bool isChangingReport() const;
    bool isChangingReport(std::int64_t reportId) const;

    QCoro::Task<> submitReport();
    QCoro::Task<> approveReport();
    QCoro::Task<> unapproveReport();
    QCoro::Task<> rejectReport();

    // --- Reads ------------------------------------------------------------------------
    QCoro::Task<> load();
    QCoro::Task<> loadTeamAndRole();
    QCoro::Task<> loadConfig();
    QCoro::Task<> loadForSelectedTab();
    QCoro::Task<> loadMyReports();
    QCoro::Task<> loadPendingReports();
    QCoro::Task<> loadVehicles();

    // Bumped each time the matching list is replaced, so views rebuild only then.
    std::uint64_t myReportsRevision() const { return m_myReportsRevision; }
    std::uint64_t pendingReportsRevision() const { return m_pendingReportsRevision; }
    std::uint64_t vehiclesRevision() const { return m_vehiclesRevision; }
    std::uint64_t detailRevision() const { return m_detailRevision; }

private:
    enum LoadKind { kTeamLoad, kConfigLoad, kMineLoad, kPendingLoad, kVehiclesLoad, kDetailLoad, kPreviewLoad };

    template <class T, class Apply>
    QCoro::Task<> loadList(LoadKind kind, QString path, bool ExpenseReportsViewModel::*busy, QString failurePrefix,
                           Apply apply);
    QCoro::Task<> runWorkflow(const char* operation, QString pathSuffix, QString successToast, QString failurePrefix,
                              bool reloadMine, std::optional<ExpenseRejectBody> reason);
    bool isWritingOnSelected(const char* operation) const;
    // Reloads the list the selected tab shows when it holds the report and
    // is not `reloaded` (the list a step reloads already): its row shows the
    // report's status and total too.
    QCoro::Task<> reloadShownListHolding(std::int64_t reportId, std::optional<ExpenseTab> reloaded);

    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    std::optional<ExpenseSheetKind> m_activeSheet;
    ExpenseTab m_selectedTab = ExpenseTab::mine;
    std::optional<std::int64_t> m_currentUserId;
    QString m_currentUserRole = QStringLiteral("viewer");
    std::vector<UserItemDto> m_teamMembers;
    std::optional<ExpenseConfigDto> m_config;

    std::vector<ExpenseVehicleDto> m_vehicles;
    bool m_isLoadingVehicles = false;
    QString m_vehicleFormLabel;
    int m_vehicleFormFiscalPower = 5;
    QString m_vehicleFormFuelType = QStringLiteral("essence");
    QString m_vehicleFormVehicleType = QStringLiteral("car");

    std::vector<ExpenseReportDto> m_myReports;
    std::vector<ExpenseReportDto> m_pendingReports;
    bool m_isLoadingMine = false;
    bool m_isLoadingPending = false;
    std::optional<ExpenseReportDto> m_selectedReport;
    bool m_isLoadingDetail = false;
    std::optional<std::int64_t> m_newReportUserId;
    QString m_newReportPeriodLabel;
    QString m_newReportNotes;

    QString m_lineCategory = kMileage;
    QDate m_lineDate = QDate::currentDate();
    QString m_lineDescription;
    QString m_lineAmountText;
    std::optional<std::int64_t> m_lineVehicleId;
    QString m_lineDistanceKmText;
    QString m_lineVatAmountText;
    std::optional<MileagePreviewDto> m_mileagePreview;
    bool m_isPreviewingMileage = false;
    QString m_rejectReasonText;

    std::uint64_t m_myReportsRevision = 0;
    std::uint64_t m_pendingReportsRevision = 0;
    std::uint64_t m_vehiclesRevision = 0;
    std::uint64_t m_detailRevision = 0;
};

} // namespace vermix
