/*
 * Turns an uploaded PDF into a draft sales invoice and lets a later request correct it. The
 * analysis pulls the drawn strings out of the file, looks for labelled lines among them, converts
 * their values and fills the gaps with defaults. It stores an invoice at the head of the caller's
 * list and replies with the same data plus a confidence and a proposed entry. The text PDFs built
 * here use the drawing form that the reader looks for. The list and the id counter belong to the
 * caller, and nothing here locks them.
 */
#include "support/FakeServerBillingImport.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerPdf.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace vermix::testing {

namespace {

// The limit is inclusive: a file of exactly 20,971,520 bytes is accepted.
constexpr std::size_t kMaxBytes = 20 * 1024 * 1024;

// The strings drawn by "(…) Tj", in page order.
std::vector<std::string> pageText(const std::string& pdf)
{
    // Searches the raw bytes, so only strings stored uncompressed are found. The text starts after
    // the nearest "(" before the operator, so a line should hold no parenthesis of its own. The
    // step of 4 skips ") Tj" itself.
    std::vector<std::string> lines;
    std::size_t at = 0;
    while ((at = pdf.find(") Tj", at)) != std::string::npos) {
        const std::size_t open = pdf.rfind('(', at);
        if (open != std::string::npos)
            lines.push_back(pdf.substr(open + 1, at - open - 1));
        at += 4;
    }
    return lines;
}

// The text after "Label :" on a line that starts with it.
std::optional<std::string> after(const std::vector<std::string>& lines, const std::string& label)
{
    // The label must open the line, in the same case. A label with nothing behind it does not end
    // the search, so a later line can still supply the value.
    for (const auto& line : lines) {
        if (line.rfind(label, 0) == 0) {
            std::string rest = line.substr(label.size());
            while (!rest.empty() && (rest.front() == ' ' || rest.front() == ':'))
                rest.erase(rest.begin());
            if (!rest.empty())
                return rest;
        }
    }
    return std::nullopt;
}

// "1 800,00 EUR" → 1800; the first number of the text.
std::optional<double> amountIn(std::string text)
{
    // Spaces inside the number are skipped and a comma becomes a point: "1 800,00 EUR" is gathered
    // as "1800.00" and stops at the E. A leading sign is ignored. Since only the first number
    // counts, the amount must come before any other figure.
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            digits += c;
        else if ((c == ',' || c == '.') && !digits.empty())
            digits += '.';
        else if (c == ' ' && !digits.empty())
            continue;
        else if (!digits.empty())
            break;
    }
    return digits.empty() ? std::nullopt : numtext::parseNumber(digits);
}

// "06/01/2025" → "2025-01-06".
std::optional<std::string> isoDate(const std::string& text)
{
    // Only the length and the two slashes are checked, not the digits. Text after the tenth
    // character is dropped.
    if (text.size() < 10 || text[2] != '/' || text[5] != '/')
        return std::nullopt;
    return text.substr(6, 4) + "-" + text.substr(3, 2) + "-" + text.substr(0, 2);
}

// Checks the shape, not the calendar: "2025-13-45" passes, "2025-1-5" does not.
bool isIsoDate(const std::string& text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return false;
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
        if (text[i] < '0' || text[i] > '9')
            return false;
    return true;
}

// Rounds to the nearest cent, halves away from zero, so that 100 / 1.2 becomes 83.33.
double cents(double euros)
{
    return double(std::llround(euros * 100)) / 100.0;
}

} // namespace

// Each line is its own BT…ET block, which resets the position, so the coordinates are absolute:
// 780, 758, 736 and so on. The text goes in unescaped, so it must not contain parentheses or
// backslashes.
std::string textPdf(const std::vector<std::string>& lines)
{
    std::string stream;
    int y = 780;
    for (const auto& line : lines) {
        stream += "BT /F1 12 Tf 72 " + std::to_string(y) + " Td (" + line + ") Tj ET\n";
        y -= 22;
    }
    return onePagePdf(stream);
}

// Each refusal comes before the id is taken and the invoice inserted, so a rejected upload changes
// neither the counter nor the list.
FakeReply analyzeImportedInvoice(const RecordedRequest& request, std::vector<SalesInvoiceDto>& invoices,
                                 std::int64_t& nextInvoiceId, const std::string& today,
                                 const std::vector<BillingCustomerDto>& customers)
{
    if (request.parts.size() != 1 || request.parts.front().name != "file")
        return FakeReply::error(400, "Envoyez une seule facture dans le champ « file ».");
    const MultipartPart& file = request.parts.front();
    if (file.content.empty())
        return FakeReply::error(422, "Le fichier reçu est vide.");
    if (file.content.size() > kMaxBytes)
        return FakeReply::error(413, "Fichier trop volumineux (20 Mo au plus).");
    // The marker may stand anywhere in the first 1024 bytes, so a few bytes ahead of it are
    // tolerated. The file name plays no part in the decision.
    if (file.content.substr(0, 1024).find("%PDF-") == std::string::npos)
        return FakeReply::error(415, "Format non pris en charge : « " + file.filename + " » n'est pas un PDF.");
    const std::vector<std::string> lines = pageText(file.content);
    if (lines.empty())
        return FakeReply::error(422, "Document illisible : aucune facture reconnue.");

    const auto number = after(lines, "FACTURE");
    const auto customer = after(lines, "Client");
    // Passes a missing text on as a missing value. The decltype names the reader's own optional
    // type, which both returns need in order to agree.
    const auto then = [](const std::optional<std::string>& text, auto read) -> decltype(read(std::string())) {
        if (!text)
            return std::nullopt;
        return read(*text);
    };
    const auto date = then(after(lines, "Date"), isoDate);
    const auto ttc = then(after(lines, "Total TTC"), amountIn);
    const auto ht = then(after(lines, "Total HT"), amountIn);
    const auto tva = then(after(lines, "TVA"), amountIn);

    SalesInvoiceAnalyzeResultDto result;
    result.id = nextInvoiceId++;
    result.invoiceNumber = number.value_or("IMPORT-" + numtext::integer(result.id));
    result.invoiceType = "standard";
    result.customerName = customer.value_or("");
    result.issueDate = date.value_or(today);
    result.status = "draft";
    result.paymentStatus = "unpaid";
    result.amountTtc = ttc.value_or(0);
    // Missing amounts are derived from the total at 20 %: a TTC of 100 gives 83.33 HT, and the VAT
    // is the remainder, 16.67, so the three add up. Amounts read from the page are kept even if
    // they do not.
    result.amountHt = ht.value_or(cents(result.amountTtc / 1.2));
    result.amountTva = tva.value_or(cents(result.amountTtc - result.amountHt));
    result.vatRate = 20;
    result.isImported = true;
    result.sourceFileName = file.filename;
    std::string customerAccount = "411000";
    // The name must match exactly. The loop does not stop at the first match, so with two
    // customers of the same name the last one wins.
    for (const auto& known : customers) {
        if (customer && known.name == *customer) {
            result.customerId = known.id;
            result.isCustomerMatched = true;
            customerAccount = known.defaultAccountNumber.value_or(customerAccount);
        }
    }
    result.isCustomerMatched = result.isCustomerMatched.value_or(false);
    const int found = int(number.has_value()) + int(customer.has_value()) + int(date.has_value()) + int(ttc.has_value());
    // Counts the number, customer, date and TTC only; HT and VAT do not matter. Four found give
    // 96, three give 73.5 and none gives 6.
    result.confidence = 96.0 - 22.5 * (4 - found);
    std::string text;
    for (const auto& line : lines)
        text += (text.empty() ? "" : "\n") + line;
    result.ocrTextPreview = text;
    PurchaseAccountingProposalDto proposal;
    proposal.journalCode = "VE";
    // The customer's account carries the TTC against revenue and VAT, so the entry balances when
    // HT plus VAT equals TTC.
    proposal.lines = std::vector<PurchaseProposalLineDto> {
        {customerAccount, result.amountTtc, 0, result.customerName + " " + result.invoiceNumber},
        {std::string("706000"), 0, result.amountHt, std::string("Prestations de services")},
        {std::string("445710"), 0, result.amountTva, std::string("TVA collectée 20 %")},
    };
    result.accountingProposal = proposal;

    SalesInvoiceDto invoice;
    invoice.id = result.id;
    invoice.invoiceNumber = result.invoiceNumber;
    invoice.invoiceType = result.invoiceType;
    invoice.customerId = result.customerId;
    invoice.customerName = result.customerName;
    invoice.issueDate = result.issueDate;
    invoice.status = result.status;
    invoice.paymentStatus = result.paymentStatus;
    invoice.amountHt = result.amountHt;
    invoice.amountTva = result.amountTva;
    invoice.amountTtc = result.amountTtc;
    invoice.vatRate = result.vatRate;
    invoice.isImported = true;
    invoice.sourceFileName = file.filename;
    // Newest first. The insertion can invalidate references and iterators into the caller's list.
    invoices.insert(invoices.begin(), invoice);
    return FakeReply::json(201, wire::writeRecord(result));
}

// Changes the given invoice in place, after all the checks, so a refusal leaves it intact. The
// customer name is required; other absent fields keep their value. Amounts are not recomputed from
// one another, and customerId is not matched again to the new name.
FakeReply correctInvoice(const RecordedRequest& request, SalesInvoiceDto& invoice)
{
    const auto body = readBody<ImportInvoiceBody>(request);
    if (!body)
        return FakeReply::error(400, "Corps de requête illisible.");
    if (invoice.status == "posted")
        return FakeReply::error(409, "Une facture comptabilisée ne peut plus être modifiée.");
    if (body->customerName.empty())
        return FakeReply::error(422, "Le nom du client est requis.");
    if (body->issueDate && !isIsoDate(*body->issueDate))
        return FakeReply::error(422, "Date d'émission invalide.");
    invoice.customerName = body->customerName;
    if (body->invoiceNumber)
        invoice.invoiceNumber = *body->invoiceNumber;
    if (body->issueDate)
        invoice.issueDate = *body->issueDate;
    if (body->amountHt)
        invoice.amountHt = *body->amountHt;
    if (body->amountTva)
        invoice.amountTva = *body->amountTva;
    if (body->amountTtc)
        invoice.amountTtc = *body->amountTtc;
    return FakeReply::json(200, "{\"success\":true}");
}

// Reads the sample file itself, so customers created or changed through the routes do not appear.
// A sample that cannot be read gives an empty list instead of an exception.
std::vector<BillingCustomerDto> sampleBillingCustomers(const std::string& fixturesDir, const SampleShift& shift)
{
    try {
        if (const auto text = readSample(std::filesystem::path(fixturesDir) / "billing" / "customers.json", shift))
            return wire::readRecord<BillingCustomersListDto>(*text).customers.value_or(std::vector<BillingCustomerDto> {});
    } catch (const std::exception&) {
    }
    return {};
}

} // namespace vermix::testing
