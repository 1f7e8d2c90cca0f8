#pragma once

// The VAT return's own arithmetic, as pure functions: which period a day
// belongs to, the tax of a rate line, the six computed boxes, the deadline
// day count and the summary text. Money is added and compared in whole cents
// so that a return of many amounts with cents adds up exactly.

#include "Models/VatBoxes.hpp"

#include <QDate>
#include <QString>

#include <cstdint>

namespace vermix::vat {

struct PeriodBounds {
    QDate start;
    QDate end;
};

// The month holding `reference`, or its quarter when the regime is exactly
// "quarterly"; every other regime text (the annual one included) gives the month.
PeriodBounds periodBounds(const QDate& reference, const QString& regime);

std::int64_t toCents(double euros);
double fromCents(std::int64_t cents);

// A rate as a whole number of ten-thousandths: 0.20 → 2000, 0.0105 → 105.
using RateTenThousandths = std::int64_t;

// The tax of a base at a rate, to the cent, halves away from zero. Worked in
// whole cents so that 1.45 at 10 % gives 0.15 (binary doubles would give 0.14).
double taxFromBase(double base, RateTenThousandths rate);

// Boxes 16, 23, 28, 25, 27 and 32 from the boxes the user fills.
void recomputeLocalTotals(TvaBoxesDto& boxes);

// Whole calendar days from `today` to `deadline`: 1 the day before, 0 on the
// day, negative once it has passed.
std::int64_t deadlineDayCount(const QDate& today, const QDate& deadline);

// The twelve lines put on the clipboard ("Case 08 (TVA 20%) : 1234.50 €" …).
QString summaryToCopy(const TvaBoxesDto& boxes);

} // namespace vermix::vat
