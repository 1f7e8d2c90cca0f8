// Purchases: an analysis with its result card, the correction and fixed-asset
// sheets of two rows, every other tab and a supplier's record.

#include "Views/Purchases/AnalyzeSection.hpp"
#include "Views/Purchases/CreateAssetFromInvoiceSheet.hpp"
#include "Views/Purchases/PurchaseEditInvoiceSheet.hpp"
#include "Views/Purchases/PurchaseInvoiceList.hpp"
#include "Views/Purchases/PurchaseInvoicesTab.hpp"
#include "Views/Purchases/PurchasesTabBar.hpp"
#include "Views/Purchases/PurchasesView.hpp"
#include "Views/Purchases/SupplierDetailSheet.hpp"
#include "Views/Purchases/SuppliersTab.hpp"
#include "tour/ModuleTour.hpp"

#include <QFile>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

namespace vermix::tour {

// Shoots the screen, then an analysis, two row sheets and the other tabs, closing each sheet
// before the next state is set up. A false return tells the driver to stop the visit.
bool visitPurchases(TourStage& stage)
{
    QPointer<PurchasesView> content = stage.inDetail<PurchasesView>();
    if (!content)
        return stage.signedIn();
    QPointer<PurchasesViewModel> vm(&content->viewModel());
    if (!stage.settle())
        return false;
    stage.shoot(QStringLiteral("purchases"));

    // A supplier invoice picked in the open panel and analysed by the server.
    QTemporaryDir scratch;
    // The folder is removed when this function returns, so the file stays readable through the
    // whole analysis.
    const QString pdf = scratch.filePath(QStringLiteral("facture-durand-F-2025-0377.pdf"));
    {
        // The inner block closes the file, and so flushes it, before its path is handed out.
        QFile file(pdf);
        if (file.open(QIODevice::WriteOnly))
            file.write("%PDF-1.7\n1 0 obj << /Type /Catalog >> endobj\n%%EOF\n");
    }
    // Stands in for the file dialog, which would wait for a user: the click below gets this path
    // straight away. The path is captured by value, as the panel function may be called after this
    // statement.
    vm->setOpenPanel([pdf](QString) -> QCoro::Task<std::optional<QString>> { co_return pdf; });
    content->invoicesTab()->analyzeSection()->chooseButton()->click();
    // Both tests are needed: a result must be there and the analysis must be over before the card
    // is shot.
    waitUntil([&] { return !vm || (vm->lastAnalyzeResult().has_value() && !vm->isAnalyzing()); }, 15000);
    if (!stage.settle() || !content)
        return false;
    stage.shoot(QStringLiteral("purchases-analyse"));

    PurchaseInvoicesTab* invoices = content->invoicesTab();
    // Turns an invoice id into its present row, or -1 when the list does not hold it. It is worked
    // out at each use because rows may have moved since the last one.
    const auto rowOf = [&](std::int64_t id) {
        for (int row = 0; row < invoices->model()->rowCount(); ++row)
            if (invoices->model()->invoice(row).id == id)
                return row;
        return -1;
    };
    invoices->trigger(rowOf(60), QStringLiteral("edit"));
    if (!stage.settle(600) || !content)
        return false;
    if (auto* sheet = invoices->editSheet()) {
        stage.shoot(QStringLiteral("purchases-correction"));
        sheet->reject();
    }
    invoices->trigger(rowOf(50), QStringLiteral("asset"));
    if (!stage.settle(600) || !content)
        return false;
    // The asset sheet is asked of the whole view, whereas the correction sheet above belongs to
    // the invoices tab.
    if (auto* sheet = content->assetSheet()) {
        stage.shoot(QStringLiteral("purchases-immobilisation"));
        sheet->reject();
    }
    if (!stage.settle(300) || !content)
        return false;

    const std::pair<PurchasesTab, const char*> tabs[] {{PurchasesTab::suppliers, "fournisseurs"},
                                                       {PurchasesTab::schedule, "echeancier"},
                                                       {PurchasesTab::dashboard, "tableau-de-bord"}};
    // The invoices tab is left out, having been shot above. For suppliers the file is
    // "purchases-fournisseurs", followed by the record's own shot.
    for (const auto& [tab, name] : tabs) {
        content->tabBar()->segment(tab)->click();
        if (!stage.settle() || !content)
            return false;
        stage.shoot(QStringLiteral("purchases-") + QLatin1String(name));
        if (tab == PurchasesTab::suppliers) {
            content->suppliersTab()->open(3);
            // The record appears some time after open(), so the wait ends on the sheet itself or
            // on the loss of the view.
            waitUntil([&] { return !content || content->supplierSheet() != nullptr; }, 10000);
            if (!stage.settle(600) || !content)
                return false;
            stage.shoot(QStringLiteral("purchases-fiche-fournisseur"));
            if (content->supplierSheet())
                content->supplierSheet()->reject();
            if (!stage.settle(300) || !content)
                return false;
        }
    }
    content->tabBar()->segment(PurchasesTab::invoices)->click();
    return stage.settle(300);
}

} // namespace vermix::tour
