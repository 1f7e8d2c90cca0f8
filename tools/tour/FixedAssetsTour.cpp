// Fixed assets: the register with its summary cards and donut, the asset
// form of a new asset with its category's defaults, the disposal sheet with
// its live preview, an asset's detail with its chart and QR code, the
// physical inventory, the tax annex and the tax-impact simulator.

#include "Views/FixedAssets/AssetFormSheet.hpp"
#include "Views/FixedAssets/DisposeSheet.hpp"
#include "Views/FixedAssets/FixedAssetsView.hpp"
#include "tour/ModuleTour.hpp"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace vermix::tour {

bool visitFixedAssets(TourStage& stage)
{
    QPointer<FixedAssetsView> content = stage.inDetail<FixedAssetsView>();
    if (!content)
        return stage.signedIn();
    QPointer<FixedAssetsViewModel> vm(&content->viewModel());
    waitUntil([&] { return !vm || (!vm->isBusy() && vm->summary().has_value()); }, 15000);
    if (!stage.settle() || !content)
        return false;
    stage.shoot(QStringLiteral("fixed-assets"));

    // A new asset: the category picked fills duration and method.
    vm->openAddForm();
    vm->chooseFormCategory(QStringLiteral("vehicules"));
    vm->editForm([](AssetFormFields& f) {
        f.name = QStringLiteral("Vélo cargo électrique Douze Cycles");
        f.supplierName = QStringLiteral("Cycles Confluence");
        f.acquisitionValueHt = QStringLiteral("4 250,00");
    });
    if (!stage.settle(600) || !content)
        return false;
    stage.shoot(QStringLiteral("fixed-assets-form"));
    vm->closeSheet();

    // The van sold: the preview shows the price with its VAT.
    if (const FixedAssetDto* van = vm->findAsset(9)) {
        vm->openDisposeForm(*van);
        vm->editDispose([](DisposeFields& f) { f.value = QStringLiteral("8 500,00"); });
        if (!stage.settle(600) || !content)
            return false;
        stage.shoot(QStringLiteral("fixed-assets-cession"));
        vm->cancelDispose();
    }

    // The workstation's detail: its label's QR code, its chart and schedule.
    vm->loadDetail(12);
    waitUntil([&] { return !vm || (!vm->isLoadingDetail() && vm->detail().has_value()); }, 10000);
    if (!stage.settle(600) || !content)
        return false;
    stage.shoot(QStringLiteral("fixed-assets-detail"));
    vm->closeDetail();

    vm->openInventorySheet();
    waitUntil([&] { return !vm || (vm->activeSheet() && vm->activeSheet()->kind == FixedAssetSheet::Kind::inventory); }, 10000);
    if (!stage.settle(600) || !content)
        return false;
    stage.shoot(QStringLiteral("fixed-assets-inventaire"));
    vm->closeSheet();

    vm->openTaxAnnexSheet();
    waitUntil([&] { return !vm || (vm->activeSheet() && vm->activeSheet()->kind == FixedAssetSheet::Kind::taxAnnex); }, 10000);
    if (!stage.settle(600) || !content)
        return false;
    stage.shoot(QStringLiteral("fixed-assets-annexe"));
    vm->closeSheet();

    vm->setActiveSheet(FixedAssetSheet::of(FixedAssetSheet::Kind::simulator));
    vm->editSimulator([](SimulatorFields& f) { f.acquisitionValue = QStringLiteral("6800"); });
    vm->simulate();
    waitUntil([&] { return !vm || (vm->simulateResult().has_value() && !vm->isSimulating()); }, 10000);
    if (!stage.settle(600) || !content)
        return false;
    stage.shoot(QStringLiteral("fixed-assets-simulateur"));
    vm->closeSheet();
    return stage.settle();
}

} // namespace vermix::tour
