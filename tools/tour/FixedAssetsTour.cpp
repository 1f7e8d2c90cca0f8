// Fixed assets: the register with its summary cards and donut, the asset
// form of a new asset with its category's defaults, and the disposal sheet
// with its live preview.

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
    return stage.settle();
}

} // namespace vermix::tour
