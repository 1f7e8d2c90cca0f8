/*
 * Both routes recompute the launch centre on demand. The sample record is read once at
 * installation and captured by value in each handler; centerOf then overlays a fresh copy of it
 * with what the company's books hold at that moment, and whatever the books do not cover passes
 * through from the sample unchanged. The JSON and the PDF go through the same centerOf, so they
 * agree as long as the books do not change between the two requests. The server needs its books
 * before installLaunchCenter runs, since the date shift and the shared books both come from them.
 */
#include "support/FakeServerLaunch.hpp"

#include "support/FakeServerAccounting.hpp"
#include "support/FakeServerBilling.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerFigures.hpp"
#include "support/FakeServerPdf.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/FakeServerTaxReturns.hpp"
#include "support/FakeServerTreasury.hpp"

#include "Models/LaunchModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QDate>

#include <algorithm>
#include <filesystem>

namespace vermix::testing {

namespace {

// Indexed by month number minus one. The names are in lower case because they stand inside
// sentences, and vatText tests their first letter.
const char* const kMonths[] = {"janvier", "février", "mars",      "avril",   "mai",      "juin",
                               "juillet", "août",    "septembre", "octobre", "novembre", "décembre"};

// Needs a valid date: QDate gives month 0 for an invalid one, which would index before the table.
std::string monthYear(const QDate& date)
{
    return std::string(kMonths[date.month() - 1]) + " " + std::to_string(date.year());
}

// "2 factures clients sont échues (Hôtel des Alpes, Cabinet Rousseau Avocats)."
std::string overdueText(const std::vector<BillingPaymentScheduleItemDto>& overdue)
{
    // Each customer is named once, in order of first appearance, while the count is of invoices:
    // three late invoices from two customers read "3 factures clients sont échues (A, B)."
    // Invoices without a customer name still count, and with no name at all the parentheses are
    // dropped.
    std::vector<std::string> customers;
    for (const auto& item : overdue) {
        const std::string name = item.customerName.value_or("");
        if (!name.empty() && std::find(customers.begin(), customers.end(), name) == customers.end())
            customers.push_back(name);
    }
    std::string names;
    for (const auto& name : customers)
        names += (names.empty() ? "" : ", ") + name;
    const std::string count = std::to_string(overdue.size());
    return (overdue.size() > 1 ? count + " factures clients sont échues" : count + " facture client est échue")
        + (names.empty() ? "" : " (" + names + ")") + ".";
}

// The monthly VAT return of `period` (its first day), due on the 19th of the next month.
std::string vatText(const QDate& period, const QDate& today)
{
    // Moving on from the 19th lets QDate carry the year: the period 2025-12-01 gives 2025-12-19,
    // then 2026-01-19.
    const QDate deadline = QDate(period.year(), period.month(), 19).addMonths(1);
    const std::string due = "19 " + monthYear(deadline);
    const std::string month = monthYear(period);
    // French elides "de" before a vowel: "d'avril", "d'août", "d'octobre". No other month starts
    // with a vowel.
    const bool vowel = month.starts_with("a") || month.starts_with("o");
    return "La déclaration de TVA " + std::string(vowel ? "d'" : "de ") + month
        + (today <= deadline ? " est à déposer avant le " + due + "." : " est à déposer au plus vite : l'échéance du " + due + " est passée.");
}

// The bank reconciliation: how much of the open year's bank operations the
// journal books, as Trésorerie shows them classified.
void reconciliationSignal(CompanyBooks& books, LaunchQualitySignalDto& signal)
{
    // Without a fiscal year the signal keeps the sample's status and text.
    const auto year = fiscalYearOf(books, std::nullopt);
    if (!year)
        return;
    // The year is named after its start date, so one running from 2025-07-01 to 2026-06-30 reads
    // "2025".
    const std::string name = year->startDate.value_or("").substr(0, 4);
    const auto classified = books.bank()->classifiedBetween(year->startDate.value_or(""), year->endDate.value_or(""));
    // Also keeps the division below from dividing by zero; a year without operations has nothing
    // left to classify and counts as ok.
    if (classified.total == 0) {
        signal.status = "ok";
        signal.detail = "Aucune opération bancaire en " + name + ".";
        return;
    }
    // Rounded down: all of them only once every one is classified.
    const std::size_t percent = classified.booked * 100 / classified.total;
    // The threshold applies to the rounded figure: 17 booked out of 19 is 89.47, cut to 89, hence
    // a warning; 9 out of 10 is exactly 90 and passes.
    signal.status = percent >= 90 ? "ok" : "warning";
    signal.detail = std::to_string(percent) + " % des opérations de " + name + " sont classées ("
        + std::to_string(classified.booked) + " sur " + std::to_string(classified.total) + ").";
}

// Takes the record by value: the handlers pass their captured sample, which has to stay untouched
// for the next request.
LaunchCenterDto centerOf(CompanyBooks& books, LaunchCenterDto center)
{
    LaunchStatsDto& stats = center.stats;
    stats.twoFactorEnabled = books.twoFactorEnabled(CompanyBooks::kOwnerAccount);
    const auto years = books.ledger()->fiscalYears();
    stats.fiscalYears = std::int64_t(years.size());
    stats.openFiscalYears = std::count_if(years.begin(), years.end(),
                                          [](const auto& y) { return y.status == std::optional<std::string>("open"); });
    stats.activeBankAccounts = std::int64_t(books.bank()->accounts().size());
    const auto invoices = books.billing()->invoices();
    stats.salesInvoices = std::int64_t(invoices.size());
    stats.postedSalesInvoices = std::count_if(invoices.begin(), invoices.end(), [](const auto& i) { return i.status == "posted"; });
    stats.quotes = std::int64_t(books.billing()->quotes().size());
    const UnpaidInvoices unpaid = unpaidInvoices(books);
    stats.unpaidSalesInvoices = unpaid.count;
    stats.overdueSalesInvoices = unpaid.overdueCount;
    const auto members = books.members()->members();
    // Only the status "inactive" excludes a member; one with another status still counts as a
    // user.
    stats.users = std::count_if(members.begin(), members.end(), [](const auto& m) { return m.status != "inactive"; });
    // The vault and the audit log as the security centre counts them.
    const FakeSecurity::Counters security = books.security()->counters();
    stats.secureDocuments = security.documents;
    stats.e2eDocuments = security.e2eUploads;
    stats.auditEvents = security.auditEvents;

    // Only the two-factor step is recomputed here; the other steps keep the state the sample gives
    // them, and all of them weigh the same in the score.
    std::int64_t undone = 0;
    for (LaunchCheckDto& check : center.checklist) {
        if (check.id == "two-factor")
            check.done = stats.twoFactorEnabled;
        undone += check.done ? 0 : 1;
    }
    // Two steps undone give 100 - 22 = 78. From ten steps on the result would be negative (100 -
    // 110), so it is held at 0.
    center.score = std::max<std::int64_t>(0, 100 - 11 * undone);

    const QDate today = QDate::fromString(QString::fromStdString(books.today()), Qt::ISODate);
    const auto vatDue = books.taxReturns()->vatReturnDue(books.today());
    const auto overdue = books.billing()->schedule().overdue.value_or(std::vector<BillingPaymentScheduleItemDto> {});
    // The list is rebuilt rather than edited, so that a notification with nothing to report
    // disappears. Titles serve as keys: they must match the sample's text exactly, and a
    // notification with another title is kept as it is.
    std::vector<LaunchNotificationDto> notifications;
    for (LaunchNotificationDto& notification : center.notifications) {
        if (notification.title == "Factures en retard") {
            if (overdue.empty())
                continue;
            notification.body = overdueText(overdue);
        } else if (notification.title == "Déclaration de TVA") {
            if (!vatDue)
                continue;
            notification.body = vatText(QDate::fromString(QString::fromStdString(*vatDue), Qt::ISODate), today);
        }
        notifications.push_back(notification);
    }
    center.notifications = std::move(notifications);
    for (LaunchQualitySignalDto& signal : center.qualitySignals)
        if (signal.label == "Rapprochement bancaire")
            reconciliationSignal(books, signal);
    return center;
}

// The readiness dossier: the score, checklist and quality signals the screen shows.
std::string readinessPdf(const LaunchCenterDto& center)
{
    const auto done = std::count_if(center.checklist.begin(), center.checklist.end(), [](const auto& c) { return c.done; });
    const auto ok = std::count_if(center.qualitySignals.begin(), center.qualitySignals.end(),
                                  [](const auto& q) { return q.status == "ok"; });
    // One line of text, placed by its baseline in points from the bottom left corner of the page,
    // so a smaller y is lower down. The text must go through pdfText, as it lands inside a PDF
    // literal string.
    const auto line = [](int size, int y, const std::string& text) {
        return "BT /F1 " + std::to_string(size) + " Tf 56 " + std::to_string(y) + " Td (" + pdfText(text) + ") Tj ET\n";
    };
    return onePagePdf(line(18, 780, "Vermix - Dossier de préparation commerciale") + line(12, 740, center.companyName)
                      + line(12, 718, "Score de préparation : " + std::to_string(center.score) + " % (" + center.readinessLabel + ")")
                      + line(12, 696, "Checklist : " + std::to_string(done) + " étapes sur " + std::to_string(center.checklist.size())
                                          + " terminées")
                      + line(12, 674, "Signaux qualité : " + std::to_string(ok) + " au vert, "
                                          + std::to_string(center.qualitySignals.size() - std::size_t(ok)) + " à surveiller"));
}

} // namespace

void installLaunchCenter(FakeServer& server)
{
    const auto sample = readSample(std::filesystem::path(VERMIX_FIXTURES_DIR) / "launch" / "launch-center.json",
                                   server.books()->shift());
    // A sample that could not be read is parsed as JSON null, since an empty string would not be
    // JSON at all.
    const LaunchCenterDto center = wire::readRecord<LaunchCenterDto>(sample.value_or("null"));
    server.route("GET", "/api/v1/commercialization/launch-center", [books = server.books(), center](const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(centerOf(*books, center)));
    });
    server.route("GET", "/api/v1/commercialization/export/readiness-pdf", [books = server.books(), center](const RecordedRequest&) {
        FakeReply reply;
        reply.contentType = "application/pdf";
        reply.body = readinessPdf(centerOf(*books, center));
        return reply;
    });
}

} // namespace vermix::testing
