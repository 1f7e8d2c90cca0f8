// Billing: both list tabs, the quote form, the invoice form for two kinds and
// the conversion sheet, filled in as a user would; a past invoice imported
// and under review, a correction, the schedule, the dashboard and the
// customers tab with a customer checked in the register.

#include "ViewModels/Billing/BillingViewModel.hpp"
#include "ViewModels/Billing/CustomersViewModel.hpp"
#include "ViewModels/Billing/InvoiceCorrectionViewModel.hpp"
#include "ViewModels/Billing/PastInvoiceImportViewModel.hpp"
#include "Views/Billing/ImportDropZone.hpp"
#include "Views/Billing/InvoicesTab.hpp"
#include "Views/Billing/BillingTabBar.hpp"
#include "Views/Billing/BillingView.hpp"
#include "tour/ModuleTour.hpp"

#include <QAbstractButton>
#include <QPushButton>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

namespace vermix::tour {

namespace {

// The customers tab, then a new customer checked in the register and filled in.
bool visitBillingCustomers(TourStage& stage, QPointer<BillingViewModel> vm)
{
    QPointer<BillingView> screen = stage.inDetail<BillingView>();
    if (!screen || !vm)
        return stage.signedIn();
    screen->tabBar()->segment(BillingTab::customers)->click();
    // The predicate gives up as soon as `vm` is null, so a view model that goes away during the
    // wait ends it early. The outcome is not checked here: if no customer arrives in time, the tab
    // is still shot as it stands.
    waitUntil([&] { return !vm || !vm->customers().empty(); }, 10000);
    if (!stage.settle() || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-clients"));

    // `std::nullopt` opens the form with no existing customer behind it. The SIRET is entered
    // before the check is started, and the wait ends once a result is there to apply.
    vm->customersVm().openCustomerForm(std::nullopt);
    vm->customersVm().setCustomerFormSiret(QStringLiteral("832 456 719 00018"));
    vm->customersVm().verifyCustomerSiret();
    waitUntil([&] { return !vm || vm->customersVm().customerSiretResult().has_value(); }, 10000);
    if (!vm)
        return stage.signedIn();
    // This reference is taken only after the null check and is used up to the next `settle`, after
    // which `vm` must be tested again. The register's answer is applied first, so the values set
    // below it are the ones that stand. The SIREN is the first nine digits of the SIRET above:
    // 832456719.
    CustomersViewModel& form = vm->customersVm();
    form.applyCustomerSiretInfo();
    form.setCustomerFormSiren(QStringLiteral("832456719"));
    form.setCustomerFormVatNumber(QStringLiteral("FR27832456719"));
    form.setCustomerFormBusinessLineId(2);
    form.setCustomerFormVatRegime(vatregime::encaissements);
    form.setCustomerFormEmail(QStringLiteral("compta@serres-beaujolais.fr"));
    form.setCustomerFormPhone(QStringLiteral("04 74 65 12 30"));
    form.setCustomerFormIban(QStringLiteral("FR76 1007 1690 0000 0021 4587 096"));
    form.setCustomerFormPaymentTermsDays(QStringLiteral("45"));
    if (!stage.settle(600) || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-client-siret-verifie"));
    // Clearing the active sheet closes the form; nothing in this function saves the customer.
    vm->setActiveSheet(std::nullopt);
    return stage.settle(300);
}

// A one-page PDF of a past invoice, its text drawn as the service reads it.
QByteArray pastInvoicePdf()
{
    QByteArray text;
    int y = 780;
    // The text goes between parentheses as a PDF string, so a line added here must escape
    // backslashes and unbalanced parentheses. The amounts agree with each other: 1500.00 plus
    // 300.00 of VAT gives 1800.00.
    for (const char* line : {"ATELIER VERT SARL - 12 rue de la Republique, 69002 Lyon", "FACTURE FA-2024-0112",
                             "Date : 14/11/2024", "Client : Cabinet Rousseau Avocats",
                             "Esquisse d'amenagement de la salle d'attente", "Total HT : 1500.00 EUR",
                             "TVA : 300.00 EUR", "Total TTC : 1800.00 EUR"}) {
        // Each line has its own BT/ET pair, which resets the text position, so `Td` takes
        // coordinates from the page's origin and not from the line before. With 22 points between
        // lines, the eight lines run from y = 780 down to y = 626.
        text += "BT /F1 12 Tf 72 " + QByteArray::number(y) + " Td (" + line + ") Tj ET\n";
        y -= 22;
    }
    // The stream's length is taken from the finished text, so lines can be changed above without
    // touching a number here. It counts the newline that ends the last line, which is why
    // "endstream" follows directly.
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
           "2 0 obj << /Type /Pages /Kids [3 0 R] /Count 1 >> endobj\n"
           "3 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R >> endobj\n"
           "4 0 obj << /Length " + QByteArray::number(text.size()) + " >>\nstream\n" + text
        + "endstream\nendobj\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

} // namespace

// Goes through the tabs in one fixed order and closes each sheet before the next step. A screen
// that is not there ends the visit with `stage.signedIn()`, while a failed `settle` or a lost view
// model returns false. `screen` is fetched again before later tab clicks, since the view may have
// been replaced during the waits.
bool visitBilling(TourStage& stage)
{
    QPointer<BillingView> screen = stage.inDetail<BillingView>();
    if (!screen)
        return stage.signedIn();
    QPointer<BillingViewModel> vm(&screen->viewModel());
    waitUntil([&] { return !vm || !vm->isLoading(); }, 10000);
    if (!stage.settle() || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-devis"));

    using Field = BillingViewModel::LineField;
    // Adds lines until `index` exists, so a form with one line gets two more for index 2. Fields
    // are addressed by the line's id, which is copied out first so that it does not depend on the
    // list while the fields change. `vm` must be non-null when this is called.
    const auto fillLine = [&](std::size_t index, const QString& what, const QString& quantity, const QString& price) {
        while (vm->formLines().size() <= index)
            vm->addLine();
        const QUuid line = vm->formLines()[index].id;
        vm->setLineField(line, Field::description, what);
        vm->setLineField(line, Field::quantity, quantity);
        vm->setLineField(line, Field::unitPriceHt, price);
    };

    vm->resetForm();
    vm->setActiveSheet(BillingSheetKind::quoteForm());
    vm->setFormCustomerName(QStringLiteral("Hôtel des Alpes"));
    vm->setFormBusinessLineId(1);
    vm->setFormTitle(QStringLiteral("Mise en lumière du jardin d'hiver"));
    vm->setFormValidityDays(QStringLiteral("45"));
    // The three lines come to 1200 + 650 + 3 × 280 = 2690 before tax.
    fillLine(0, QStringLiteral("Étude d'éclairage paysager"), QStringLiteral("1"), QStringLiteral("1200"));
    fillLine(1, QStringLiteral("Plans d'exécution"), QStringLiteral("1"), QStringLiteral("650"));
    fillLine(2, QStringLiteral("Suivi de chantier (demi-journée)"), QStringLiteral("3"), QStringLiteral("280"));
    vm->setFormNotes(QStringLiteral("Acompte de 30 % à la commande. Visite de repérage comprise."));
    if (!stage.settle(600) || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-nouveau-devis"));
    vm->setActiveSheet(std::nullopt);

    // Takes the first accepted quote that has no invoice yet; without one, this shot is skipped.
    // `settle` may let the list change, so `quote` is not used after it and the loop is left by
    // `break` or `return` instead of going on.
    for (const auto& quote : vm->quotes()) {
        if (quote.status == "accepted" && !quote.convertedInvoiceId) {
            vm->openConvertSheet(quote);
            vm->setConvertInvoiceType(invoicekind::deposit);
            vm->setConvertDepositPercentage(QStringLiteral("30"));
            if (!stage.settle(600) || !vm)
                return false;
            stage.shoot(QStringLiteral("billing-convertir-devis"));
            vm->setActiveSheet(std::nullopt);
            break;
        }
    }

    screen = stage.inDetail<BillingView>();
    if (!screen || !vm)
        return stage.signedIn();
    screen->tabBar()->segment(BillingTab::invoices)->click();
    waitUntil([&] { return !vm || !vm->invoices().empty(); }, 10000);
    if (!stage.settle() || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-factures"));

    // The quote and invoice forms are filled through the same setters, so the form is reset before
    // it serves for an invoice.
    vm->resetForm();
    vm->setFormInvoiceType(invoicekind::standard);
    vm->setActiveSheet(BillingSheetKind::invoiceForm());
    vm->setFormCustomerName(QStringLiteral("Boulangerie Dupont"));
    fillLine(0, QStringLiteral("Plan d'implantation des jardinières"), QStringLiteral("1"), QStringLiteral("480"));
    fillLine(1, QStringLiteral("Déplacement et relevé sur site"), QStringLiteral("2"), QStringLiteral("100"));
    if (!stage.settle(600) || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-facture-standard"));
    // Switches the kind in the form that is already open, without a reset: customer, terms and
    // notes are set anew, but the two lines above are not cleared here. 80 % of the 24000 contract
    // is 19200 invoiced to date.
    vm->setFormInvoiceType(invoicekind::situation);
    vm->setFormCustomerName(QStringLiteral("Hôtel des Alpes"));
    vm->setFormGroupRef(QStringLiteral("AFF-2025-007"));
    vm->setFormContractAmountHt(QStringLiteral("24000"));
    vm->setFormCumulativePercentage(QStringLiteral("80"));
    vm->setFormPaymentTermsDays(QStringLiteral("45"));
    vm->setFormNotes(QStringLiteral("Situation n° 2 — hall et salon bar."));
    if (!stage.settle(600) || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-facture-situation"));
    vm->setActiveSheet(std::nullopt);
    if (!stage.settle(300) || !vm)
        return false;

    // A past invoice chosen in the open panel, analysed and under review.
    QTemporaryDir scratch;
    // `scratch` removes its folder when it is destroyed, so it is declared at function level to
    // keep the PDF on disk during the import. The inner block closes the file, and so flushes it,
    // before the import can read it.
    const QString pdf = scratch.filePath(QStringLiteral("FA-2024-0112.pdf"));
    {
        QFile file(pdf);
        if (file.open(QIODevice::WriteOnly))
            file.write(pastInvoicePdf());
    }
    // Replaces the open panel, so that the click below gets this path at once. The path is
    // captured by copy because the view model keeps the picker beyond this statement.
    vm->pastInvoiceImport().setOpenFilePicker([pdf](QString) -> QCoro::Task<std::optional<QString>> { co_return pdf; });
    screen = stage.inDetail<BillingView>();
    if (!screen || !vm)
        return stage.signedIn();
    screen->invoicesTab()->dropZone()->chooseButton()->click();
    // The review is ready only when a sheet is open, it carries an analysis and the import has
    // ended; any one of these alone could give a shot of a half-finished state.
    waitUntil([&] {
        return !vm || (vm->activeSheet() && vm->activeSheet()->analysis() && !vm->pastInvoiceImport().isImporting());
    }, 15000);
    if (!stage.settle(600) || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-import-revue"));
    vm->setActiveSheet(std::nullopt);
    if (!stage.settle(300) || !vm)
        return false;

    // The correction of an invoice not yet posted.
    for (const auto& invoice : vm->invoices()) {
        // An invoice that does not say whether it was imported counts as not imported. Only the
        // first match is opened, and `invoice` is left alone after the waits, as `quote` was
        // above.
        if (invoice.status != "posted" && !invoice.isImported.value_or(false)) {
            vm->invoiceCorrection().openEditInvoiceForm(invoice);
            vm->invoiceCorrection().setField(ReviewedField::amountHt, QStringLiteral("720,00"));
            waitUntil([&] { return !vm || !vm->customers().empty(); }, 10000);
            if (!stage.settle(600) || !vm)
                return false;
            stage.shoot(QStringLiteral("billing-modifier-facture"));
            vm->setActiveSheet(std::nullopt);
            break;
        }
    }

    screen = stage.inDetail<BillingView>();
    if (!screen || !vm)
        return stage.signedIn();
    screen->tabBar()->segment(BillingTab::schedule)->click();
    waitUntil([&] { return !vm || vm->paymentSchedule().has_value(); }, 10000);
    if (!stage.settle() || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-echeancier"));

    screen = stage.inDetail<BillingView>();
    if (!screen || !vm)
        return stage.signedIn();
    screen->tabBar()->segment(BillingTab::dashboard)->click();
    waitUntil([&] { return !vm || vm->dashboard().has_value(); }, 10000);
    if (!stage.settle(800) || !vm)
        return false;
    stage.shoot(QStringLiteral("billing-tableau-de-bord"));
    if (!stage.settle(300) || !vm)
        return false;
    // The customers come last and fetch the screen themselves, so only the view model is handed
    // over.
    return visitBillingCustomers(stage, vm);
}

} // namespace vermix::tour
