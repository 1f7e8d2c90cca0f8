/*
 * Serves the purchases endpoints from one in-memory State loaded from the sample files. An invoice
 * enters through analyze, can be edited or deleted until postAccounting marks it posted, and takes
 * payments only from then on; assetFromInvoice can make it a fixed asset before or after posting.
 * Posting, payments and new assets also write to the company's books. What is owed, the suppliers'
 * figures, the schedule and the dashboard are not stored but derived from the invoices at each
 * read, so a change to an invoice shows in all of them at once.
 */
#include "support/FakeServerPurchases.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerFixedAssets.hpp"
#include "support/FakeServerState.hpp"

#include "Models/FixedAssetModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>
#include <QString>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <mutex>
#include <ostream>

namespace vermix::testing {

// Shared between the routes and the FakePurchases handle, so that a test reads through the handle
// what the requests changed.
struct FakePurchases::State : WriteLog {
    mutable std::mutex mutex;
    std::vector<PurchaseInvoiceDto> invoices; // newest first, as the list is served
    std::map<std::int64_t, PurchaseSupplierDetailDto> suppliers;
    // The map sorts by id; this keeps the sample's order, with created suppliers at the end. Each
    // id here must also be in the map, because the list route looks it up with at(), which throws
    // otherwise.
    std::vector<std::int64_t> supplierOrder;
    std::vector<FixedAssetCategoryDto> categories;
    // The reading given for each accepted file, whatever it contains; only the invoice id differs
    // from one analysis to the next.
    PurchaseAnalyzeResultDto analysisTemplate;
    // Kept above the highest id seen and never lowered, so the id of a deleted invoice is not
    // given out again.
    std::int64_t nextInvoiceId = 1;
    std::int64_t nextSupplierId = 1;
    QDate today; // the company's day
    // Invoices made fixed assets before they were posted: the acquisition is
    // booked, owed to the fixed-asset suppliers (404000) until the invoice is.
    std::set<std::int64_t> madeAssets;

    // Null when there is no such invoice. The pointer goes into the vector, so it must not be used
    // after an invoice has been inserted or erased.
    PurchaseInvoiceDto* invoice(std::int64_t id)
    {
        for (auto& i : invoices)
            if (i.id == id)
                return &i;
        return nullptr;
    }

};

namespace {

using State = FakePurchases::State;

// Reads a numeric id from the path, counting segments from the end: in
// "/api/v1/purchases/invoices/52/payment", fromEnd 1 gives 52, while fromEnd 0 finds "payment" and
// gives nothing. The callers treat nothing as an unknown id and answer 404.
std::optional<std::int64_t> idSegment(const RecordedRequest& request, std::size_t fromEnd)
{
    std::vector<std::string> segments;
    std::size_t start = 0;
    const std::string& path = request.path;
    // Running up to and including the size makes a trailing slash yield an empty last segment,
    // which is then refused as an id instead of shifting the count.
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        segments.push_back(path.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    if (segments.size() <= fromEnd)
        return std::nullopt;
    const std::string& text = segments[segments.size() - 1 - fromEnd];
    // Digits only: a sign, a space or an empty segment is not an id, and stoll always has a number
    // to read.
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoll(text);
}

// Accepts only a full yyyy-MM-dd date that exists: "2025-11-28T10:00" fails on its length,
// "2025-02-30" on the calendar. Callers also rely on this fixed form when they compare dates as
// text.
std::optional<QDate> isoDate(const std::optional<std::string>& text)
{
    if (!text || text->size() != 10)
        return std::nullopt;
    const QDate date = QDate::fromString(QString::fromStdString(*text), QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

bool startsWith(const std::string& bytes, std::string_view prefix)
{
    return bytes.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), bytes.begin());
}

// What the service can read: a PDF, a JPEG or a PNG, recognised by their first bytes.
bool isInvoiceFile(const std::string& bytes)
{
    // None of these signatures holds a zero byte, so each literal converts to a string_view of its
    // full length.
    return startsWith(bytes, "%PDF-") || startsWith(bytes, "\xFF\xD8\xFF") || startsWith(bytes, "\x89PNG\r\n\x1A\n");
}

FakeReply notFound(std::string_view what)
{
    return FakeReply::error(404, std::string(what) + " introuvable.");
}

// What a posted invoice still owes the supplier, in cents; an invoice not in the books owes nothing yet.
std::int64_t owed(const PurchaseInvoiceDto& invoice)
{
    // The status "paid" settles the invoice whatever its paid amount says.
    if (invoice.status != std::optional<std::string>("posted") || invoice.paymentStatus == std::optional<std::string>("paid"))
        return 0;
    // Counted in whole cents: 120.00 with 50.00 paid leaves 12000 - 5000 = 7000. An amount paid
    // beyond the total gives 0, so it never lowers the sums of the callers.
    return std::max<std::int64_t>(0, money::cents(invoice.amountTtc) - money::cents(invoice.paidAmount.value_or(0)));
}

// The supplier's own account; the collective one for a supplier without a record.
std::string supplierAccount(const State& state, const std::string& name)
{
    // Invoices and suppliers are matched by exact name here, not by id. A supplier whose record
    // has no account of its own also falls back to the collective one.
    for (const auto& [id, supplier] : state.suppliers)
        if (supplier.name == name && supplier.defaultAccountNumber)
            return *supplier.defaultAccountNumber;
    return "401000";
}

// Invoices of every status, posted or not, in the order of the list. An empty name matches
// nothing; otherwise invoices still lacking a supplier would be gathered under a supplier without
// a name.
std::vector<PurchaseSupplierInvoiceDto> historyOf(const State& state, const std::string& name)
{
    std::vector<PurchaseSupplierInvoiceDto> out;
    for (const auto& i : state.invoices) {
        if (name.empty() || i.supplierName != name)
            continue;
        PurchaseSupplierInvoiceDto line;
        line.id = i.id;
        line.invoiceNumber = i.invoiceNumber;
        line.invoiceDate = i.invoiceDate;
        line.dueDate = i.dueDate;
        line.amountTtc = i.amountTtc;
        line.status = i.status;
        line.paymentStatus = i.paymentStatus;
        line.paidAmount = i.paidAmount;
        out.push_back(line);
    }
    return out;
}

// The supplier's figures, from its invoices.
PurchaseSupplierDto listEntry(const State& state, const PurchaseSupplierDetailDto& detail)
{
    PurchaseSupplierDto entry;
    entry.id = detail.id;
    entry.name = detail.name;
    entry.email = detail.email;
    entry.phone = detail.phone;
    entry.address = detail.address;
    entry.paymentTermsDays = detail.paymentTermsDays;
    entry.iban = detail.iban;
    entry.siret = detail.siret;
    entry.defaultAccountNumber = detail.defaultAccountNumber;
    std::int64_t spent = 0;
    std::int64_t unpaid = 0;
    for (const auto& line : historyOf(state, detail.name.value_or(""))) {
        ++entry.invoiceCount;
        // Total spent takes in invoices not yet posted, unlike the unpaid amount below, which goes
        // through owed and so counts posted ones only. Each amount is rounded to cents before
        // adding, so that binary fractions do not pile up.
        spent += std::llround(line.amountTtc * 100);
        // ISO dates sort as text in calendar order, so comparing the strings is enough; a missing
        // date compares as the empty string, below any other.
        if (!entry.lastInvoiceDate || line.invoiceDate.value_or("") > *entry.lastInvoiceDate)
            entry.lastInvoiceDate = line.invoiceDate;
    }
    // A second pass over the invoices themselves, because owed needs the whole invoice and not the
    // history line.
    for (const auto& invoice : state.invoices)
        if (!detail.name.value_or("").empty() && invoice.supplierName == detail.name)
            unpaid += owed(invoice);
    entry.totalSpent = double(spent) / 100;
    entry.unpaidAmount = double(unpaid) / 100;
    return entry;
}

// The stored record supplies the profile; its history, count and total are replaced by those
// computed from the invoices. The stored record itself is left as it was.
PurchaseSupplierDetailDto detailOf(const State& state, const PurchaseSupplierDetailDto& stored)
{
    PurchaseSupplierDetailDto detail = stored;
    const PurchaseSupplierDto figures = listEntry(state, stored);
    detail.invoices = historyOf(state, stored.name.value_or(""));
    detail.invoiceCount = figures.invoiceCount;
    detail.totalSpent = figures.totalSpent;
    return detail;
}

PurchasePaymentScheduleDto scheduleOf(const State& state)
{
    PurchasePaymentScheduleDto out;
    // Both lists are created even if nothing falls in them, so they are served as empty rather
    // than absent.
    out.overdue.emplace();
    out.upcoming.emplace();
    std::int64_t overdueCents = 0;
    std::int64_t upcomingCents = 0;
    // Oldest due date first.
    std::vector<const PurchaseInvoiceDto*> due;
    // An invoice without a valid due date cannot be placed in time and is left out here, though
    // the dashboard still counts it as unpaid. This test is also what makes it sound to
    // dereference dueDate in the sort and below.
    for (const auto& i : state.invoices)
        if (owed(i) > 0 && isoDate(i.dueDate))
            due.push_back(&i);
    // Stable, so invoices due on the same day keep the order of the list.
    std::stable_sort(due.begin(), due.end(), [](auto* a, auto* b) { return *a->dueDate < *b->dueDate; });
    for (const auto* i : due) {
        PurchasePaymentScheduleItemDto item;
        item.id = i->id;
        item.supplierName = i->supplierName;
        item.invoiceNumber = i->invoiceNumber;
        item.dueDate = i->dueDate;
        item.amountTtc = i->amountTtc;
        item.paidAmount = i->paidAmount.value_or(0);
        const std::int64_t remaining = owed(*i);
        item.remaining = double(remaining) / 100;
        item.paymentStatus = i->paymentStatus.value_or("unpaid");
        // Negative once the due date is past: on 28 November, a due date of the 18th gives -10,
        // shown as 10 days overdue. One due today gives 0 and is still upcoming.
        const qint64 days = state.today.daysTo(*isoDate(i->dueDate));
        if (days < 0) {
            item.daysOverdue = -days;
            overdueCents += remaining;
            out.overdue->push_back(item);
        } else {
            item.daysUntilDue = days;
            upcomingCents += remaining;
            out.upcoming->push_back(item);
        }
    }
    out.overdueTotal = double(overdueCents) / 100;
    out.upcomingTotal = double(upcomingCents) / 100;
    return out;
}

// The families the dashboard names, by the first four digits of the expense account.
const char* familyLabel(const std::string& prefix)
{
    // A family not listed here gives null, and the dashboard then serves its amount without a
    // label.
    static const std::map<std::string, const char*> labels {
        {"6061", "Énergie et fournitures non stockables"}, {"6063", "Petit équipement"},
        {"6070", "Achats de végétaux"},                    {"6155", "Entretien et réparations"},
        {"6226", "Honoraires"},                            {"6260", "Télécommunications"}};
    const auto found = labels.find(prefix);
    return found == labels.end() ? nullptr : found->second;
}

// The purchases figures over the posted invoices, so that they agree with the
// list, the schedule and the ledger: spent with VAT, by month of the company's
// year and by expense family without it, what is still owed and how much of
// it is late on the company's day.
PurchaseDashboardDto dashboardOf(const State& state)
{
    using money::cents;
    using money::euros;
    const int year = state.today.year();
    // One slot for each month up to the current one, starting at zero: on a day in November there
    // are eleven, and a month without purchases still shows as 0.
    std::vector<std::int64_t> months(std::size_t(state.today.month()), 0);
    std::map<std::string, std::int64_t> families;
    std::vector<PurchaseTopSupplierDto> top;
    std::vector<std::string> names;
    std::int64_t spent = 0, count = 0, unpaid = 0, unpaidCount = 0, late = 0, lateCount = 0;
    for (const auto& invoice : state.invoices) {
        if (invoice.status != std::optional<std::string>("posted"))
            continue;
        const std::string name = invoice.supplierName.value_or("");
        spent += cents(invoice.amountTtc);
        ++count;
        // Distinct names over the posted invoices, with or without a supplier record, so this
        // count can exceed the number of suppliers that can be ranked below.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
        const auto date = isoDate(invoice.invoiceDate);
        // The month test also protects the index, as there is no slot beyond the current month. An
        // invoice from another year or a later month still counts in the total spent.
        if (date && date->year() == year && date->month() <= state.today.month())
            months[std::size_t(date->month() - 1)] += cents(invoice.amountHt);
        const std::string account = invoice.suggestedExpenseAccount.value_or("");
        // Only expense accounts, those starting with 6, form families: 606300 goes to "6063". An
        // invoice posted straight to a fixed-asset account is in the total spent but in no family.
        if (account.rfind('6', 0) == 0)
            families[account.substr(0, 4)] += cents(invoice.amountHt);
        // Only suppliers with a record can be ranked, because an entry carries the supplier's id.
        for (const auto& [id, supplier] : state.suppliers) {
            if (supplier.name != name)
                continue;
            auto it = std::find_if(top.begin(), top.end(), [&](const auto& t) { return t.supplierId == id; });
            if (it == top.end())
                it = top.insert(top.end(), PurchaseTopSupplierDto {id, name, 0, 0});
            // The running total goes back to cents for each addition, so it stays exact to the
            // cent.
            it->total = euros(cents(it->total) + cents(invoice.amountTtc));
            ++it->invoiceCount;
        }
        if (const std::int64_t rest = owed(invoice); rest > 0) {
            ++unpaidCount;
            unpaid += rest;
            // Late means strictly before the company's day, the same limit as in scheduleOf: an
            // invoice due today is unpaid but not late.
            if (const auto due = isoDate(invoice.dueDate); due && *due < state.today) {
                ++lateCount;
                late += rest;
            }
        }
    }
    PurchaseDashboardDto out;
    out.totalSpent = euros(spent);
    out.invoiceCount = count;
    out.supplierCount = std::int64_t(names.size());
    out.monthlyEvolution.emplace();
    for (std::size_t m = 0; m < months.size(); ++m)
        out.monthlyEvolution->push_back({year, std::int64_t(m + 1), euros(months[m])});
    // Has to come before the cut to five, or the first suppliers met would be kept rather than the
    // largest. On equal totals the one met first stays ahead.
    std::stable_sort(top.begin(), top.end(), [](const auto& a, const auto& b) { return a.total > b.total; });
    if (top.size() > 5)
        top.resize(5);
    out.topSuppliers = std::move(top);
    out.byCategory.emplace();
    for (const auto& [prefix, amount] : families)
        out.byCategory->push_back({prefix, familyLabel(prefix) ? std::optional<std::string>(familyLabel(prefix)) : std::nullopt,
                                   euros(amount)});
    // The map yields families in account order, and the stable sort keeps that order between equal
    // amounts.
    std::stable_sort(out.byCategory->begin(), out.byCategory->end(),
                     [](const auto& a, const auto& b) { return a.amount > b.amount; });
    out.unpaidCount = unpaidCount;
    out.unpaidAmount = euros(unpaid);
    out.overdueCount = lateCount;
    out.overdueAmount = euros(late);
    return out;
}

// Registers an uploaded file as a new invoice. The refusals come first, so a rejected file uses up
// no id and adds nothing to the list.
FakeReply analyze(State& state, const RecordedRequest& request)
{
    const MultipartPart* file = nullptr;
    // There is no break: if several parts bear this name, the last one is used.
    for (const auto& part : request.parts)
        if (part.name == "file")
            file = &part;
    if (!file)
        return FakeReply::error(400, "Aucun fichier reçu : envoyez la facture dans le champ « file ».");
    if (file->content.empty())
        return FakeReply::error(422, "Le fichier « " + file->filename + " » est vide.");
    // Judged by the content alone; the file name serves only in the message.
    if (!isInvoiceFile(file->content))
        return FakeReply::error(415, "Format non pris en charge : « " + file->filename
                                         + " » n'est ni un PDF ni une image JPG ou PNG.");

    PurchaseAnalyzeResultDto result = state.analysisTemplate;
    result.invoiceId = state.nextInvoiceId++;
    // No status is set here, so the invoice is not posted: it can still be edited or deleted, and
    // owes nothing yet.
    PurchaseInvoiceDto invoice;
    invoice.id = result.invoiceId;
    invoice.supplierName = result.supplierName;
    invoice.supplierThirdPartyId = result.supplierThirdPartyId;
    invoice.invoiceNumber = result.invoiceNumber;
    invoice.invoiceDate = result.invoiceDate;
    invoice.dueDate = result.dueDate;
    invoice.amountHt = result.amountHt;
    invoice.amountTva = result.amountTva;
    invoice.amountTtc = result.amountTtc;
    invoice.vatRate = result.vatRate;
    invoice.confidence = result.confidence;
    invoice.paymentStatus = "unpaid";
    invoice.suggestedExpenseAccount = result.suggestedExpenseAccount;
    invoice.isLikelyFixedAsset = false;
    invoice.sourceFileName = file->filename;
    // Put at the front to keep the list newest first. The insertion invalidates pointers obtained
    // earlier from State::invoice.
    state.invoices.insert(state.invoices.begin(), invoice);
    return FakeReply::json(200, wire::writeRecord(result));
}

// Corrects an invoice before it is posted. All the checks precede the first assignment, so a
// refused request leaves the invoice exactly as it was.
FakeReply saveEdits(State& state, const RecordedRequest& request)
{
    const auto id = idSegment(request, 0);
    PurchaseInvoiceDto* invoice = id ? state.invoice(*id) : nullptr;
    if (!invoice)
        return notFound("Facture");
    // An invoice without a status differs from "posted" and passes.
    if (invoice->status == std::string("posted"))
        return FakeReply::error(409, "Facture déjà comptabilisée : elle ne peut plus être modifiée.");
    const auto body = readBody<PurchaseInvoiceEditsBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête illisible.");
    if (body->invoiceDate && !isoDate(body->invoiceDate))
        return FakeReply::error(422, "Date de facture invalide : « " + *body->invoiceDate + " ».");
    // The amounts must come together, whereas the other fields are optional and keep their value
    // when absent: replacing only one amount would leave it beside two from the earlier reading.
    if (!body->amountHt || !body->amountTva || !body->amountTtc)
        return FakeReply::error(422, "Les trois montants sont obligatoires.");
    if (body->supplierName)
        invoice->supplierName = body->supplierName;
    if (body->invoiceNumber)
        invoice->invoiceNumber = body->invoiceNumber;
    if (body->invoiceDate)
        invoice->invoiceDate = body->invoiceDate;
    invoice->amountHt = *body->amountHt;
    invoice->amountTva = *body->amountTva;
    invoice->amountTtc = *body->amountTtc;
    if (body->expenseAccountNumber)
        invoice->suggestedExpenseAccount = body->expenseAccountNumber;
    return FakeReply::json(200, "{\"success\":true}");
}

// Books the invoice in the ledger, then marks it posted. From that point saveEdits and
// deleteInvoice refuse it and payment accepts it. The id is the segment before the last, as the
// path ends with the action.
FakeReply postAccounting(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = idSegment(request, 1);
    PurchaseInvoiceDto* invoice = id ? state.invoice(*id) : nullptr;
    if (!invoice)
        return notFound("Facture");
    if (invoice->status == std::string("posted"))
        return FakeReply::error(409, "Facture déjà comptabilisée.");
    const auto body = readBody<PurchasePostBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête illisible.");
    if (body->expenseAccountNumber.empty())
        return FakeReply::error(422, "Compte de charge manquant.");
    // Tested after rounding to cents: 0.004 rounds to 0 and is refused, and so is a negative
    // total.
    if (std::llround(invoice->amountTtc * 100) <= 0)
        return FakeReply::error(422, "Montant TTC nul : la facture ne peut pas être comptabilisée.");
    const std::string name = invoice->supplierName.value_or("");
    if (name.empty())
        return FakeReply::error(422, "Fournisseur manquant : corrigez la facture avant de la comptabiliser.");
    const bool known = std::any_of(state.suppliers.begin(), state.suppliers.end(),
                                   [&](const auto& s) { return s.second.name == name; });
    if (!known) {
        // An unknown supplier is created only if the request allows it. The new record gets no
        // account of its own, so its invoices are booked to the collective 401000.
        if (!body->autoCreateSupplier)
            return FakeReply::error(422, "Fournisseur inconnu : « " + name + " ».");
        PurchaseSupplierDetailDto supplier;
        supplier.id = state.nextSupplierId++;
        supplier.name = name;
        supplier.vatRegime = "debits";
        state.suppliers[supplier.id] = supplier;
        state.supplierOrder.push_back(supplier.id);
    }
    // An invoice already made a fixed asset settles what its acquisition left
    // owed to the fixed-asset suppliers, and the asset is not booked twice.
    const bool asset = state.madeAssets.count(invoice->id) > 0;
    // For an invoice already made an asset, 404000 replaces the expense account, clearing the debt
    // that assetFromInvoice booked there. The last value is true in that case and also for an
    // account starting with 2, an invoice posted directly as a fixed asset.
    if (!bookInvoice(books, {false, invoice->invoiceDate.value_or(books.today()), invoice->invoiceNumber.value_or(""), name,
                             supplierAccount(state, name), asset ? "404000" : body->expenseAccountNumber,
                             invoice->amountHt, invoice->amountTtc, asset || body->expenseAccountNumber.rfind('2', 0) == 0}))
        return FakeReply::error(422, "Écriture déséquilibrée : la facture ne peut pas être comptabilisée.");
    // Done only after the entry is accepted: a refused posting must leave the invoice marked, so
    // that the next attempt still settles 404000.
    state.madeAssets.erase(invoice->id);
    invoice->status = "posted";
    // Keeps the account really used: the dashboard groups by it, and assetFromInvoice reads it to
    // know where the expense has to be taken from.
    invoice->suggestedExpenseAccount = body->expenseAccountNumber;
    // Only fills what is missing, so a payment state that came with the sample is kept.
    if (!invoice->paymentStatus)
        invoice->paymentStatus = "unpaid";
    if (!invoice->paidAmount)
        invoice->paidAmount = 0.0;
    return FakeReply::json(200, "{\"success\":true}");
}

// A payment status that changes what was paid books the money paid (or taken
// back) at the bank, against the supplier's account.
FakeReply payment(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = idSegment(request, 1);
    PurchaseInvoiceDto* invoice = id ? state.invoice(*id) : nullptr;
    if (!invoice)
        return notFound("Facture");
    const auto body = readBody<PurchasePaymentStatusBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête illisible.");
    // The settlement is booked against what posting put on the supplier's account, so the invoice
    // has to be in the books first.
    if (invoice->status != std::optional<std::string>("posted"))
        return FakeReply::error(409, "Comptabilisez la facture avant d'enregistrer son paiement.");
    // Noted before the branches overwrite it, because only the difference is booked.
    const double before = invoice->paidAmount.value_or(0);
    if (body->status == "paid") {
        invoice->paidAmount = invoice->amountTtc;
    } else if (body->status == "unpaid") {
        invoice->paidAmount = 0.0;
    } else if (body->status == "partial") {
        // Strictly between zero and the total: the two ends have their own statuses, "unpaid" and
        // "paid", which ignore the amount sent.
        if (!body->paidAmount || *body->paidAmount <= 0 || *body->paidAmount >= invoice->amountTtc)
            return FakeReply::error(422, "Montant payé invalide pour un paiement partiel.");
        invoice->paidAmount = body->paidAmount;
    } else {
        return FakeReply::error(422, "Statut de paiement inconnu : « " + body->status + " ».");
    }
    // Set only once the branches have accepted the status, so a refusal changes neither the status
    // nor the amount.
    invoice->paymentStatus = body->status;
    const std::string name = invoice->supplierName.value_or("");
    // The difference is taken in cents. With a total of 120.00, a partial payment of 50.00 books
    // 50.00; "paid" then books 12000 - 5000 = 70.00; going back to "unpaid" books -120.00, the
    // money taken back.
    bookSettlement(books, {false, books.today(), invoice->invoiceNumber.value_or(""), name, supplierAccount(state, name),
                           money::euros(money::cents(invoice->paidAmount.value_or(0)) - money::cents(before))});
    return FakeReply::json(200, "{\"success\":true}");
}

// Removes an invoice that is not in the ledger yet; once posted it has an entry there and must
// stay.
FakeReply deleteInvoice(State& state, const RecordedRequest& request)
{
    const auto id = idSegment(request, 0);
    const PurchaseInvoiceDto* invoice = id ? state.invoice(*id) : nullptr;
    if (!invoice)
        return notFound("Facture");
    if (invoice->status == std::string("posted"))
        return FakeReply::error(409, "Une facture comptabilisée ne peut pas être supprimée.");
    // The pointer found above no longer designates this invoice after the erase, so nothing below
    // may use it.
    state.invoices.erase(std::remove_if(state.invoices.begin(), state.invoices.end(),
                                        [&](const auto& i) { return i.id == *id; }),
                         state.invoices.end());
    return FakeReply::json(204, "");
}

FakeReply saveSupplier(State& state, const RecordedRequest& request)
{
    const auto id = idSegment(request, 0);
    // A path without a valid id is turned into end() as well, so a single test covers both cases.
    const auto found = id ? state.suppliers.find(*id) : state.suppliers.end();
    if (found == state.suppliers.end())
        return notFound("Fournisseur");
    const auto body = readBody<PurchaseSupplierProfileBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête illisible.");
    if (body->vatRegime != "debits" && body->vatRegime != "encaissements")
        return FakeReply::error(422, "Régime de TVA inconnu : « " + body->vatRegime + " ».");
    // Both ends are allowed, 0 meaning payment due at once; no value at all is accepted too.
    if (body->paymentTermsDays && (*body->paymentTermsDays < 0 || *body->paymentTermsDays > 365))
        return FakeReply::error(422, "Le délai de paiement doit être compris entre 0 et 365 jours.");
    PurchaseSupplierDetailDto& supplier = found->second;
    // The profile is replaced as a whole: a field the request leaves empty becomes empty in the
    // record. The name is not touched, since it is what links the supplier to its invoices.
    supplier.email = body->email;
    supplier.phone = body->phone;
    supplier.address = body->address;
    supplier.paymentTermsDays = body->paymentTermsDays;
    supplier.iban = body->iban;
    supplier.vatRegime = body->vatRegime;
    return FakeReply::json(200, "{\"success\":true}");
}

// Turns an invoice into a fixed asset in the register and the ledger. The invoice itself is not
// modified; for one not yet posted, madeAssets remembers that its acquisition is already booked.
FakeReply assetFromInvoice(State& state, const RecordedRequest& request, CompanyBooks& books)
{
    const auto id = idSegment(request, 0);
    const PurchaseInvoiceDto* invoice = id ? state.invoice(*id) : nullptr;
    if (!invoice)
        return notFound("Facture");
    const auto body = readBody<PurchaseCreateAssetBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête illisible.");
    const auto category = std::find_if(state.categories.begin(), state.categories.end(),
                                       [&](const auto& c) { return c.key == body->category; });
    if (category == state.categories.end())
        return FakeReply::error(422, "Catégorie d'immobilisation inconnue : « " + body->category + " ».");
    if (body->method != "linear" && body->method != "declining")
        return FakeReply::error(422, "Méthode d'amortissement inconnue : « " + body->method + " ».");
    // The category's usual duration applies when the request gives none. It is checked only for an
    // asset that depreciates; any other is stored with 0 months.
    const std::int64_t months = body->durationMonths.value_or(category->defaultDurationMonths);
    if (body->isDepreciable && months <= 0)
        return FakeReply::error(422, "La durée d'amortissement doit être d'au moins un mois.");
    // A posted invoice moves from the expense it was booked to; one booked as
    // a fixed asset, or already made one, is in the register already.
    const bool posted = invoice->status == std::optional<std::string>("posted");
    const std::string account = invoice->suggestedExpenseAccount.value_or("");
    // For a posted invoice the account tells: anything not starting with 6 means there is no
    // expense to move. For one not posted the account is only a suggestion, so madeAssets alone
    // decides.
    if ((posted && account.rfind('6', 0) != 0) || state.madeAssets.count(invoice->id))
        return FakeReply::error(422, "Facture déjà immobilisée.");

    FixedAssetDto asset;
    asset.name = "Facture " + invoice->invoiceNumberDisplay() + " — " + invoice->supplierDisplay();
    asset.category = category->key;
    asset.categoryLabel = category->label;
    asset.assetAccount = category->assetAccount;
    asset.depreciationAccount = category->depreciationAccount;
    asset.expenseAccount = "681120";
    asset.supplierName = invoice->supplierName;
    asset.acquisitionDate = invoice->invoiceDate.value_or(books.today());
    asset.putInServiceDate = asset.acquisitionDate;
    // Valued without VAT. The net book value below starts at the same amount, as nothing has been
    // depreciated yet.
    asset.acquisitionValueHt = invoice->amountHt;
    asset.durationMonths = body->isDepreciable ? months : 0;
    asset.method = body->method;
    asset.isDepreciable = body->isDepreciable;
    asset.status = "in_service";
    asset.netBookValue = invoice->amountHt;
    asset.inventoryStatus = "not_checked";
    // The asset joins the company's register, where the fixed-assets screen lists
    // it, and the ledger's fixed assets: an invoice posted to an expense moves
    // to the asset's account, else the supplier of fixed assets is owed.
    const FixedAssetDetailDto added = books.assets()->add(asset);
    // Say an invoice of 1000.00 without VAT was posted to 606300: the acquisition takes it out of
    // 606300. Not posted, it is owed on 404000 instead, and postAccounting later books the invoice
    // against that account, so the cost is not counted twice.
    bookRegisterChange(books, added.asset.acquisitionDate, "Acquisition", nullptr, &added.asset,
                       posted ? account : std::string("404000"));
    // A posted invoice needs no mark here, because no later posting will have to settle 404000 for
    // it.
    if (!posted)
        state.madeAssets.insert(invoice->id);
    return FakeReply::json(201, wire::writeRecord(added));
}

} // namespace

FakePurchases::FakePurchases(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::vector<std::string> FakePurchases::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

// Returns a copy made under the lock: a pointer into the list could go stale as soon as another
// request changes it.
std::optional<PurchaseInvoiceDto> FakePurchases::invoice(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (const auto* i = m_state->invoice(id))
        return *i;
    return std::nullopt;
}

// Built by the same detailOf as the route, so a test sees the computed history and totals and not
// only the stored profile.
std::optional<PurchaseSupplierDetailDto> FakePurchases::supplier(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    const auto found = m_state->suppliers.find(id);
    if (found == m_state->suppliers.end())
        return std::nullopt;
    return detailOf(*m_state, found->second);
}

std::size_t FakePurchases::invoiceCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->invoices.size();
}

// Uses the same computation as the payment-schedule route, so a caller inside the server gets the
// figures a client would.
PurchasePaymentScheduleDto FakePurchases::schedule() const
{
    std::lock_guard lock(m_state->mutex);
    return scheduleOf(*m_state);
}

PurchaseDashboardDto FakePurchases::dashboard() const
{
    std::lock_guard lock(m_state->mutex);
    return dashboardOf(*m_state);
}

namespace {

// Builds a fresh state from the samples, with their dates moved by the gap between the sample's
// own day and `today`, so that an invoice ten days late in the sample is still ten days late.
std::shared_ptr<State> loadState(const std::string& fixturesDir, const std::string& today)
{
    auto state = std::make_shared<State>();
    state->today = QDate::fromString(QString::fromStdString(today), Qt::ISODate);
    const SampleShift shift(kSampleToday, today);
    const std::filesystem::path root(fixturesDir);
    // A file that cannot be read gives an empty text, which is handed to the reader as it is.
    const auto text = [&root, &shift](const char* module, const char* name) {
        return readSample(root / module / name, shift).value_or(std::string());
    };

    state->invoices = wire::readRecord<PurchaseInvoiceListDto>(text("purchases", "invoices.json"))
                          .invoices.value_or(std::vector<PurchaseInvoiceDto> {});
    // Starts the numbering just above the sample: with a highest id of 52, the first analysed
    // invoice gets 53.
    for (const auto& i : state->invoices)
        state->nextInvoiceId = std::max(state->nextInvoiceId, i.id + 1);
    state->analysisTemplate = wire::readRecord<PurchaseAnalyzeResultDto>(text("purchases", "analyze.json"));
    state->categories = wire::readList<FixedAssetCategoryDto>(text("fixed-assets", "categories.json"));

    const auto list = wire::readRecord<PurchaseSuppliersListDto>(text("purchases", "suppliers.json"))
                          .suppliers.value_or(std::vector<PurchaseSupplierDto> {});
    const auto sampleDetail = wire::readRecord<PurchaseSupplierDetailDto>(text("purchases", "supplier-detail.json"));
    for (const auto& s : list) {
        PurchaseSupplierDetailDto detail;
        detail.id = s.id;
        detail.name = s.name;
        detail.email = s.email;
        detail.phone = s.phone;
        detail.address = s.address;
        detail.paymentTermsDays = s.paymentTermsDays;
        detail.iban = s.iban;
        detail.siret = s.siret;
        detail.defaultAccountNumber = s.defaultAccountNumber;
        // The VAT regime is taken from the detail sample, which describes one supplier; the others
        // keep the default of a new record.
        if (s.id == sampleDetail.id)
            detail.vatRegime = sampleDetail.vatRegime;
        state->suppliers[s.id] = detail;
        state->supplierOrder.push_back(s.id);
        state->nextSupplierId = std::max(state->nextSupplierId, s.id + 1);
    }
    return state;
}

} // namespace

// Gives the purchases without any server or route. Each call loads its own state, separate from
// the one installPurchases serves.
std::shared_ptr<FakePurchases> loadPurchases(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakePurchases>(loadState(fixturesDir, today));
}

// Registers the routes over one shared state and returns the handle on it. The server must already
// have its books, as they give the company's day and receive the entries.
std::shared_ptr<FakePurchases> installPurchases(FakeServer& server, PurchasesFakeOptions options)
{
    auto state = loadState(options.fixturesDir, server.books()->today());
    state->writeLog = options.writeLog;
    const auto books = server.books();
    const StateRoutes<State> routes(server, state);

    routes.read("GET", "/api/v1/purchases/invoices", [](State& s, const RecordedRequest& request) {
        PurchaseInvoiceListDto out;
        out.invoices = s.invoices;
        // A limit that is not a plain number is ignored and the whole list is served. As the list
        // is newest first, the cut keeps the latest invoices; a limit of 0 gives an empty list.
        if (const auto limit = request.queryParam("limit"); limit && !limit->empty()
            && std::all_of(limit->begin(), limit->end(), [](char c) { return c >= '0' && c <= '9'; })) {
            const std::size_t cut = std::size_t(std::stoull(*limit));
            if (out.invoices->size() > cut)
                out.invoices->resize(cut);
        }
        return FakeReply::json(200, wire::writeRecord(out));
    });
    routes.read("GET", "/api/v1/purchases/suppliers", [](State& s, const RecordedRequest&) {
        PurchaseSuppliersListDto out;
        out.suppliers.emplace();
        // Goes through supplierOrder rather than the map, so that suppliers come in the sample's
        // order and not by id.
        for (const auto id : s.supplierOrder)
            out.suppliers->push_back(listEntry(s, s.suppliers.at(id)));
        return FakeReply::json(200, wire::writeRecord(out));
    });
    routes.read("GET", "/api/v1/purchases/suppliers/{id}", [](State& s, const RecordedRequest& request) {
        const auto id = idSegment(request, 0);
        const auto found = id ? s.suppliers.find(*id) : s.suppliers.end();
        if (found == s.suppliers.end())
            return notFound("Fournisseur");
        return FakeReply::json(200, wire::writeRecord(detailOf(s, found->second)));
    });
    routes.read("GET", "/api/v1/purchases/payment-schedule",
                [](State& s, const RecordedRequest&) { return FakeReply::json(200, wire::writeRecord(scheduleOf(s))); });
    routes.read("GET", "/api/v1/purchases/dashboard",
                [](State& s, const RecordedRequest&) { return FakeReply::json(200, wire::writeRecord(dashboardOf(s))); });

    routes.write("POST", "/api/v1/purchases/analyze", analyze);
    routes.write("PUT", "/api/v1/purchases/invoices/{id}", saveEdits);
    // Handlers that also write to the ledger or the register are wrapped in a lambda holding the
    // shared books, which keeps the books alive as long as the route exists.
    routes.write("POST", "/api/v1/purchases/invoices/{id}/post-accounting",
                 [books](State& s, const RecordedRequest& request) { return postAccounting(s, request, *books); });
    routes.write("PUT", "/api/v1/purchases/invoices/{id}/payment",
                 [books](State& s, const RecordedRequest& request) { return payment(s, request, *books); });
    routes.write("DELETE", "/api/v1/purchases/invoices/{id}", deleteInvoice);
    routes.write("PUT", "/api/v1/purchases/suppliers/{id}", saveSupplier);
    // Under the fixed-assets path, but handled here because it needs the purchase invoices and the
    // madeAssets marks.
    routes.write("POST", "/api/v1/fixed-assets/from-invoice/{id}",
                 [books](State& s, const RecordedRequest& request) { return assetFromInvoice(s, request, *books); });

    auto purchases = std::make_shared<FakePurchases>(state);
    // Hands the books this same object, over the state the routes change, so what is read through
    // the books follows each request.
    books->attach(purchases);
    return purchases;
}

} // namespace vermix::testing
