#pragma once

// The fixed-assets screen's one view model: the register with its categories
// and summary, an asset's detail and schedule, the asset form (asset,
// component, edit), putting in service, disposal, line and year posting, the
// physical inventory, the tax annex and the tax-impact simulator.
//
// The first load reads categories, register and summary at once and takes
// them in that order. Writes go through runWrite(): the same write on the same
// record started twice runs once. Typed numbers go through the one shared
// reader; a non-empty text that does not read is refused with a French toast
// and nothing is sent, the keyboard in the field at fault (forms "asset",
// "dispose", "simulator"; fields named as their members). One sheet at a time,
// named by activeSheet().

#include "Models/FixedAssetModels.hpp"
// The base class's inline api() needs the whole client type.
#include "Services/APIService.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <QCoro/QCoroTask>
#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vermix {

// The sheet shown over the screen; `id()` tells two sheets apart.
struct FixedAssetSheet {
    enum class Kind { dispose, detail, form, inventory, taxAnnex, simulator };
    Kind kind = Kind::form;
    std::optional<FixedAssetDto> asset;        // dispose
    std::optional<FixedAssetDetailDto> detail; // detail

    static FixedAssetSheet of(Kind kind) { return FixedAssetSheet {kind, {}, {}}; }
    // "dispose-12", "detail-12", "form", "inventory", "taxAnnex", "simulator".
    QString id() const;
};

// The texts of the asset form, as typed.
struct AssetFormFields {
    std::optional<std::int64_t> editingAssetId;
    QString name;
    QString category = QStringLiteral("autre");
    QString supplierName;
    QString acquisitionDate;
    QString putInServiceDate;
    QString acquisitionValueHt;
    QString residualValue;
    QString durationMonths = QStringLiteral("60");
    QString method = QStringLiteral("linear");
    bool isDepreciable = true;
    QString notes;
    bool hasOpening = false;
    QString openingDate;
    QString openingAmount;
    bool isInProgress = false;
    std::optional<std::int64_t> parentAssetId;
    QString parentAssetName;
};

struct DisposeFields {
    QString date;
    QString value;
    QString vatRate = QStringLiteral("20");
};

struct SimulatorFields {
    QString acquisitionValue;
    QString residualValue = QStringLiteral("0");
    QString durationMonths = QStringLiteral("60");
    QString taxRate = QStringLiteral("25");
};

// The asset body of a form, or the French message of its first failed check
// and the field at fault (named as in AssetFormFields: "acquisitionValueHt").
struct AssetFormReading {
    std::optional<FixedAssetBody> body;
    QString error;
    QString field;
};
AssetFormReading readAssetForm(const AssetFormFields& form);

// The annex as the semicolon-separated text put on the clipboard.
QString taxAnnexText(const FixedAssetTaxAnnexDto& annex);

class FixedAssetsViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    using Today = std::function<QDate()>;

    // The years the annex can be asked for.
    static constexpr int kFirstAnnexYear = 2000;
    static constexpr int kLastAnnexYear = 2100;

    FixedAssetsViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);
    ~FixedAssetsViewModel() override;

    // Tests fix the day; the screen keeps the real one.
    void setToday(Today today);
    QString todayText() const;
    int currentYear() const;

    // --- Register -------------------------------------------------------------
    bool isBusy() const { return m_isBusy; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }
    const std::vector<FixedAssetDto>& assets() const { return m_assets; }
    const std::vector<FixedAssetCategoryDto>& categories() const { return m_categories; }
    const std::optional<FixedAssetSummaryDto>& summary() const { return m_summary; }
    // Bumped each time the register or the summary is replaced.
    std::uint64_t assetsRevision() const { return m_assetsRevision; }
    std::uint64_t summaryRevision() const { return m_summaryRevision; }
    // An asset of the register or of a component list, by id.
    const FixedAssetDto* findAsset(std::int64_t id) const;

    QCoro::Task<> load();
    QCoro::Task<> reload();

    // --- Sheets -----------------------------------------------------------------
    const std::optional<FixedAssetSheet>& activeSheet() const { return m_activeSheet; }
    void setActiveSheet(std::optional<FixedAssetSheet> sheet);
    void closeSheet() { setActiveSheet(std::nullopt); }

    // --- Detail -----------------------------------------------------------------
    const std::optional<FixedAssetDetailDto>& detail() const { return m_detail; }
    bool isLoadingDetail() const { return m_isLoadingDetail; }
    // Bumped each time a detail is loaded.
    std::uint64_t detailRevision() const { return m_detailRevision; }
    bool isPostingLine(std::int64_t lineId) const;
    QCoro::Task<> loadDetail(std::int64_t assetId);
    // The detail sheet's close button: the detail goes with its sheet.
    void closeDetail();
    QCoro::Task<> postLine(FixedAssetLineDto line);
    bool isPuttingInService(std::int64_t assetId) const;
    QCoro::Task<> putInService(FixedAssetDto asset, QString date);

    // --- Asset form ---------------------------------------------------------------
    const AssetFormFields& form() const { return m_form; }
    // Changes typed texts or switches of the form.
    void editForm(const std::function<void(AssetFormFields&)>& change);
    // Picking a category: while creating, its defaults replace duration, method and flag.
    void chooseFormCategory(const QString& key);
    bool isSaving() const;
    void openAddForm();
    void openAddComponentForm(const FixedAssetDto& parent);
    void applyCategoryDefaults();
    void openEditForm(const FixedAssetDto& asset);
    QCoro::Task<> saveAsset();
    bool isDeleting(std::int64_t assetId) const;
    QCoro::Task<> deleteAsset(FixedAssetDto asset);
    // A deletion, a putting in service or a disposal of the asset runs, its
    // reload included: its row offers none of the actions of its former status.
    bool isChangingAsset(std::int64_t assetId) const;

    // --- Disposal -----------------------------------------------------------------
    const std::optional<FixedAssetDto>& disposeAsset() const { return m_disposeAsset; }
    const DisposeFields& disposeFields() const { return m_dispose; }
    void editDispose(const std::function<void(DisposeFields&)>& change);
    bool isDisposing() const;
    void openDisposeForm(const FixedAssetDto& asset);
    // "Annuler": nothing sent, the sheet closes.
    void cancelDispose();
    QCoro::Task<> confirmDispose();

    // --- Year posting ---------------------------------------------------------------
    bool isPostingYear() const;
    QCoro::Task<> postYear(int year);

    // --- Inventory --------------------------------------------------------------------
    const std::vector<FixedAssetInventoryItemDto>& inventoryItems() const { return m_inventoryItems; }
    bool isLoadingInventory() const { return m_isLoadingInventory; }
    std::uint64_t inventoryRevision() const { return m_inventoryRevision; }
    QCoro::Task<> loadInventory();
    // Loads the list, then opens its sheet whatever the outcome.
    QCoro::Task<> openInventorySheet();
    bool isCheckingInventory(std::int64_t itemId) const;
    QCoro::Task<> checkInventory(FixedAssetInventoryItemDto item, QString status);

    // --- Tax annex ----------------------------------------------------------------------
    const std::optional<FixedAssetTaxAnnexDto>& taxAnnex() const { return m_taxAnnex; }
    int taxAnnexYear() const { return m_taxAnnexYear; }
    bool isLoadingTaxAnnex() const { return m_isLoadingTaxAnnex; }
    std::uint64_t taxAnnexRevision() const { return m_taxAnnexRevision; }
    QCoro::Task<> openTaxAnnexSheet();
    QCoro::Task<> loadTaxAnnex(int year);
    // Empty when no annex is loaded.
    QString taxAnnexCsv() const;

    // --- Simulator ------------------------------------------------------------------------
    const SimulatorFields& simulatorFields() const { return m_sim; }
    void editSimulator(const std::function<void(SimulatorFields&)>& change);
    const std::optional<FixedAssetSimulateResponseDto>& simulateResult() const { return m_simulateResult; }
    bool isSimulating() const { return m_isSimulating; }
    std::uint64_t simulateRevision() const { return m_simulateRevision; }
    QCoro::Task<> simulate();

private:
    enum LoadKind { kRegisterLoad, kReloadLoad, kDetailLoad, kInventoryLoad, kAnnexLoad, kSimulateLoad };

    void resetFormDefaults();
    QCoro::Task<> reloadDetailOf(std::int64_t assetId);

    Today m_today;

    bool m_isBusy = false;
    std::optional<QString> m_errorMessage;
    std::optional<FixedAssetSheet> m_activeSheet;
    std::vector<FixedAssetDto> m_assets;
    std::vector<FixedAssetCategoryDto> m_categories;
    std::optional<FixedAssetSummaryDto> m_summary;
    std::uint64_t m_assetsRevision = 0;
    std::uint64_t m_summaryRevision = 0;

    std::optional<FixedAssetDetailDto> m_detail;
    bool m_isLoadingDetail = false;
    std::uint64_t m_detailRevision = 0;

    AssetFormFields m_form;

    std::optional<FixedAssetDto> m_disposeAsset;
    DisposeFields m_dispose;
    std::optional<std::int64_t> m_disposingAssetId;

    std::vector<FixedAssetInventoryItemDto> m_inventoryItems;
    bool m_isLoadingInventory = false;
    std::uint64_t m_inventoryRevision = 0;

    std::optional<FixedAssetTaxAnnexDto> m_taxAnnex;
    int m_taxAnnexYear = 0;
    bool m_isLoadingTaxAnnex = false;
    std::uint64_t m_taxAnnexRevision = 0;

    SimulatorFields m_sim;
    std::optional<FixedAssetSimulateResponseDto> m_simulateResult;
    bool m_isSimulating = false;
    std::uint64_t m_simulateRevision = 0;
};

} // namespace vermix
