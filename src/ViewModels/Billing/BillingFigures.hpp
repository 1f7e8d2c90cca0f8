#pragma once

// The texts of the schedule and dashboard tabs, computed from the server's
// records alone: amounts without locale ("%.2f €", "%.0f €", a point, no
// grouping), the receivables' day texts, the figure tiles and the month
// labels of the chart. The client adds, sorts and limits nothing here.

#include "Models/BillingModels.hpp"

#include <QString>

#include <optional>
#include <vector>

namespace vermix::billingfigures {

// "1234.50 €"
QString euros(double value);
// "12346 €"
QString wholeEuros(double value);

// ---- Schedule ----

// "En retard — 3720.00 €", "À venir — 8876.00 €" (an absent total is 0).
QString overdueHeading(const BillingPaymentScheduleDto& schedule);
QString upcomingHeading(const BillingPaymentScheduleDto& schedule);
// "FA-2025-0007 — Mairie de Villeurbanne"; an absent part is empty, the dash stays.
QString scheduleTitle(const BillingPaymentScheduleItemDto& item);
// "132 j de retard" (red: an overdue row that has its count), else "dans 9 j", else nothing.
struct ScheduleDay {
    QString text;
    bool overdue = false;
};
std::optional<ScheduleDay> scheduleDay(const BillingPaymentScheduleItemDto& item, bool isOverdue);

// ---- Dashboard ----

enum class TileTone { plain, red, orange, green };
struct StatTile {
    QString title;
    QString value;
    TileTone tone = TileTone::plain;
};
// "Facturé", "Impayés", "En retard", "Devis en attente", and "Taux transfo. devis"
// only when the rate is known; absent figures count as 0.
std::vector<StatTile> statTiles(const BillingDashboardDto& dashboard);
// Month 3 of 2025 → "3/25"; 1 of 2005 → "1/5".
QString monthLabel(const BillingMonthlyAmountDto& month);
// The business line's name, or "Non catégorisé".
QString lineName(const BillingLineAmountDto& line);
// "3 facture(s)"
QString invoiceCountText(std::int64_t count);
// The turnover section shows only with two lines or more.
bool showsTurnoverByLine(const BillingDashboardDto& dashboard);
// A top customer's name, or "—".
QString topCustomerName(const BillingTopCustomerDto& customer);

} // namespace vermix::billingfigures
