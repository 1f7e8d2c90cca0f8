// The VAT return's arithmetic against returns worked out by hand: the six
// computed boxes, the tax of a rate line, the period bounds, the deadline
// count, the clipboard summary and the French amount texts.

#include "ViewModels/TaxReturns/FrenchAmounts.hpp"
#include "ViewModels/TypedAmount.hpp"
#include "ViewModels/TaxReturns/VatArithmetic.hpp"
#include "ViewModels/TaxReturns/VatBoxTable.hpp"

#include <gtest/gtest.h>

#include <functional>

namespace vermix {
namespace {

// One return worked by hand. The six numbers are positional, so a new case must give them in the
// order 16, 23, 25, 27, 28, 32; swapping two still compiles, as all are doubles.
struct ReturnCase {
    const char* name;
    // Enters the typed boxes only. The computed ones are left to recomputeLocalTotals, which the
    // test runs right after this.
    std::function<void(TvaBoxesDto&)> fill;
    double box16, box23, box25, box27, box28, box32;
};

TEST(VatArithmetic, ComputedBoxesOfHandWorkedReturns)
{
    const ReturnCase cases[] = {
        {"payable, cents from several rates",
         [](TvaBoxesDto& b) {
             // Gross is 3968.00 + 145.05 + 12.34 = 4125.39. Taking off 612.40 leaves 3512.99 net,
             // and the 15.00 of assimilated taxes joins only in box 32, giving 3527.99.
             b.rate08Tax = 3968.00;
             b.rate9bTax = 145.05;
             b.line15TvaAReverser = 12.34;
             b.line20AutresBiensServices = 612.40;
             b.line29TaxesAssimilees = 15.00;
         },
         4125.39, 612.40, 0, 0, 3512.99, 3527.99},
        {"credit, part of it refunded",
         [](TvaBoxesDto& b) {
             // Deductible exceeds gross by 200, which becomes the credit of box 25. The 50 asked
             // back leaves 150 to carry forward in box 27, and boxes 28 and 32 stay at zero.
             b.rate08Tax = 1000;
             b.line20AutresBiensServices = 1200;
             b.line26RemboursementDemande = 50;
         },
         1000, 1200, 200, 150, 0, 0},
        {"credit carried in from the previous period",
         [](TvaBoxesDto& b) {
             // The earlier credit counts as deductible: 121.65 + 1240.00 = 1361.65 in box 23, so
             // 2090.00 - 1361.65 = 728.35 is due.
             b.rate08Tax = 2090.00;
             b.line20AutresBiensServices = 121.65;
             b.line22CreditAnterieur = 1240.00;
         },
         2090.00, 1361.65, 0, 0, 728.35, 728.35},
        {"instalments already paid exceed what is due",
         [](TvaBoxesDto& b) {
             // 600 net + 20 - 700 would be -80. Box 32 stops at zero, and the surplus does not
             // turn into a credit in box 25 or 27.
             b.rate08Tax = 1000;
             b.line20AutresBiensServices = 400;
             b.line29TaxesAssimilees = 20;
             b.acomptesTvaVerses = 700;
         },
         1000, 400, 0, 0, 600, 0},
        {"group paid more than the net VAT",
         [](TvaBoxesDto& b) {
             // The group payment is taken off after the net VAT, so box 28 keeps its 100 while box
             // 32 stops at zero instead of showing -50.
             b.rate08Tax = 100;
             b.lineAbTotalPayeGroupe = 150;
         },
         100, 0, 0, 0, 100, 0},
        {"gross equals deductible",
         [](TvaBoxesDto& b) {
             // The boundary between credit and payable: a difference of exactly zero fills neither
             // box 25 nor box 28.
             b.rate08Tax = 480.25;
             b.line19Immobilisations = 480.25;
         },
         480.25, 480.25, 0, 0, 0, 0},
        {"negative typed amounts enter as they are",
         [](TvaBoxesDto& b) {
             // No clamping on the way in: -50 - 30 = -80, so the whole 80 becomes a credit. A
             // negative gross also stays negative in box 16.
             b.rate08Tax = -50;
             b.line20AutresBiensServices = 30;
         },
         -50, 30, 80, 80, 0, 0},
        {"seventeen gross boxes of ten cents add up to 1.70 exactly",
         [](TvaBoxesDto& b) {
             for (double TvaBoxesDto::*f : std::initializer_list<double TvaBoxesDto::*> {&TvaBoxesDto::rate08Tax, &TvaBoxesDto::rate09Tax, &TvaBoxesDto::rate9bTax,
                                            &TvaBoxesDto::rate10Tax, &TvaBoxesDto::rate11Tax, &TvaBoxesDto::rate13Tax,
                                            &TvaBoxesDto::rate14Tax, &TvaBoxesDto::rateP1Tax, &TvaBoxesDto::rateP2Tax,
                                            &TvaBoxesDto::rateI1Tax, &TvaBoxesDto::rateI2Tax, &TvaBoxesDto::rateI3Tax,
                                            &TvaBoxesDto::rateI4Tax, &TvaBoxesDto::rateI5Tax, &TvaBoxesDto::rateI6Tax,
                                            &TvaBoxesDto::line15TvaAReverser, &TvaBoxesDto::line5bSommesAAjouter})
                 b.*f = 0.1;
             b.line21AutreTvaADeduire = 0.3;
             b.line2cSommesAImputer = 0.3;
         },
         1.7, 0.6, 0, 0, 1.1, 1.1},
    };
    for (const ReturnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh value-initialised return for each case, so boxes that fill does not touch add
        // nothing and no figure leaks in from the case before.
        TvaBoxesDto b {};
        c.fill(b);
        vat::recomputeLocalTotals(b);
        // Exact equality: the totals are whole cents turned back into euros once.
        EXPECT_EQ(b.line16TotalTvaBrute, c.box16);
        EXPECT_EQ(b.line23TotalDeductible, c.box23);
        EXPECT_EQ(b.line25CreditTva, c.box25);
        EXPECT_EQ(b.line27CreditAReporter, c.box27);
        EXPECT_EQ(b.line28TvaNetteDue, c.box28);
        EXPECT_EQ(b.line32TotalAPayer, c.box32);
    }
}

TEST(VatArithmetic, RecomputationLeavesTheTypedBoxesAlone)
{
    TvaBoxesDto b {};
    b.a1Ventes = 19840;
    b.rate08Base = 19840;
    b.rate08Tax = 3968;
    b.line17DontAcquisitionsIntracom = 99;
    b.line24DontImportationsHorsPetroliers = 77;
    vat::recomputeLocalTotals(b);
    EXPECT_EQ(b.a1Ventes, 19840);
    EXPECT_EQ(b.rate08Base, 19840);
    EXPECT_EQ(b.line17DontAcquisitionsIntracom, 99);
    EXPECT_EQ(b.line24DontImportationsHorsPetroliers, 77);
    EXPECT_EQ(b.line16TotalTvaBrute, 3968);
}

// Rates are in ten-thousandths, so 2000 is 20 % and 550 is 5.5 %. The halves are the telling rows:
// 0.25 at 10 % is 0.025 and gives 0.03, its negative gives -0.03, and 1.45 at 10 % is 0.145 and
// gives 0.15. Elsewhere the nearest cent wins, as with 2.5 at 8.5 %, where 0.2125 gives 0.21.
TEST(VatArithmetic, TaxOfARateLineRoundsHalvesAwayFromZero)
{
    const struct {
        double base;
        vat::RateTenThousandths rate;
        double tax;
    } cases[] = {
        {1234.56, 2000, 246.91}, {100.03, 2000, 20.01}, {0.25, 1000, 0.03},  {-0.25, 1000, -0.03},
        {1.45, 1000, 0.15},      {1000, 2000, 200},     {19.99, 550, 1.10},  {333.33, 105, 3.50},
        {-1234.56, 2000, -246.91}, {0, 2000, 0},        {10000, 210, 210},   {2.5, 850, 0.21},
    };
    for (const auto& c : cases)
        EXPECT_EQ(vat::taxFromBase(c.base, c.rate), c.tax) << c.base << " at " << c.rate;
}

// Both bounds are inclusive, and the end follows the real month length, 29 February 2024 included.
// Only the exact text "quarterly" selects the calendar quarter; "Quarterly" with a capital gets
// the month, as other regimes here do.
TEST(VatArithmetic, PeriodBoundsAcrossYearEndsAndRegimes)
{
    const struct {
        QDate reference;
        const char* regime;
        QDate start, end;
    } cases[] = {
        {QDate(2025, 5, 15), "quarterly", QDate(2025, 4, 1), QDate(2025, 6, 30)},
        {QDate(2025, 5, 15), "monthly", QDate(2025, 5, 1), QDate(2025, 5, 31)},
        // The simplified annual regime (CA12) asks for the month; the server answers its year.
        {QDate(2025, 5, 15), "annual_simplified", QDate(2025, 5, 1), QDate(2025, 5, 31)},
        {QDate(2024, 2, 10), "monthly", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {QDate(2023, 2, 28), "monthly", QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {QDate(2025, 12, 31), "quarterly", QDate(2025, 10, 1), QDate(2025, 12, 31)},
        {QDate(2025, 12, 31), "monthly", QDate(2025, 12, 1), QDate(2025, 12, 31)},
        {QDate(2026, 1, 1), "quarterly", QDate(2026, 1, 1), QDate(2026, 3, 31)},
        {QDate(2026, 1, 1), "annual_simplified", QDate(2026, 1, 1), QDate(2026, 1, 31)},
        {QDate(2025, 11, 30), "quarterly", QDate(2025, 10, 1), QDate(2025, 12, 31)},
        {QDate(2025, 5, 15), "Quarterly", QDate(2025, 5, 1), QDate(2025, 5, 31)},
        {QDate(2025, 5, 15), "", QDate(2025, 5, 1), QDate(2025, 5, 31)},
    };
    for (const auto& c : cases) {
        const vat::PeriodBounds b = vat::periodBounds(c.reference, QString::fromUtf8(c.regime));
        EXPECT_EQ(b.start, c.start) << c.reference.toString(Qt::ISODate).toStdString() << " " << c.regime;
        EXPECT_EQ(b.end, c.end) << c.reference.toString(Qt::ISODate).toStdString() << " " << c.regime;
    }
}

// The count is deadline minus today: zero on the day itself, negative once it has passed, and
// unbroken over the year end, where 31 December to 2 January is 2.
TEST(VatArithmetic, DeadlineCountsWholeCalendarDays)
{
    const QDate deadline(2025, 11, 19);
    EXPECT_EQ(vat::deadlineDayCount(QDate(2025, 11, 14), deadline), 5);
    EXPECT_EQ(vat::deadlineDayCount(QDate(2025, 11, 15), deadline), 4);
    EXPECT_EQ(vat::deadlineDayCount(QDate(2025, 11, 18), deadline), 1);
    EXPECT_EQ(vat::deadlineDayCount(QDate(2025, 11, 19), deadline), 0);
    EXPECT_EQ(vat::deadlineDayCount(QDate(2025, 11, 20), deadline), -1);
    EXPECT_EQ(vat::deadlineDayCount(QDate(2025, 12, 31), QDate(2026, 1, 2)), 2);
}

TEST(VatArithmetic, SummaryLinesForTheClipboard)
{
    TvaBoxesDto b {};
    b.rate08Tax = 1234.5;
    b.rate09Tax = -0.5;
    // Set by hand and at odds with the taxes above. The summary prints it unchanged and shows box
    // 32 as 0.00, so it reads the stored figures without recomputing them.
    b.line28TvaNetteDue = 3355.6;
    const QStringList lines = vat::summaryToCopy(b).split(QLatin1Char('\n'));
    // An assertion that stops the test, because the checks below index into the list.
    ASSERT_EQ(lines.size(), 12);
    // Clipboard amounts use a decimal point and no grouping, unlike the texts of frenchAmount.
    EXPECT_EQ(lines[0], QStringLiteral("Case 08 (TVA 20%) : 1234.50 €"));
    EXPECT_EQ(lines[1], QStringLiteral("Case 09 (TVA 5,5%) : -0.50 €"));
    EXPECT_EQ(lines[5], QStringLiteral("Case 20 (TVA déd. autres biens/services) : 0.00 €"));
    EXPECT_EQ(lines[10], QStringLiteral("Case 28 (TVA nette due) : 3355.60 €"));
    EXPECT_EQ(lines[11], QStringLiteral("Case 32 (Total à payer) : 0.00 €"));
    // A trailing line break would also add an empty thirteenth entry to the split above.
    EXPECT_FALSE(vat::summaryToCopy(b).endsWith(QLatin1Char('\n')));
}

TEST(VatBoxTable, SixtyRowsWithFiftyFourInputs)
{
    int inputs = 0, figures = 0, rates = 0;
    for (const VatBoxRow& row : vatBoxTable()) {
        // Each comparison adds 0 or 1. Everything that is not a figure counts as an input, so the
        // rate rows are counted among the 54 inputs as well as on their own.
        inputs += row.kind != VatRowKind::figure;
        figures += row.kind == VatRowKind::figure;
        rates += row.kind == VatRowKind::rate;
        if (row.kind == VatRowKind::rate) {
            // A rate row needs somewhere to put its tax besides its base, hence the required
            // member pointer.
            EXPECT_NE(row.taxField, nullptr) << row.code;
        }
    }
    EXPECT_EQ(vatBoxTable().size(), 60u);
    EXPECT_EQ(inputs, 54);
    EXPECT_EQ(figures, 6);
    EXPECT_EQ(rates, 15);
    // A row may come without a fixed rate, so callers have to test the optional before reading it.
    EXPECT_FALSE(vatBoxRow(QStringLiteral("13"))->rate.has_value());
    // The same unit as taxFromBase takes: 105 is 1.05 %.
    EXPECT_EQ(*vatBoxRow(QStringLiteral("I6"))->rate, 105);
    // The flag tells whether typing in a box can change the totals. AB can, since the group
    // payment lowers box 32, while A1 enters no total.
    EXPECT_FALSE(vatBoxRow(QStringLiteral("A1"))->recomputes);
    EXPECT_TRUE(vatBoxRow(QStringLiteral("AB"))->recomputes);
    EXPECT_FALSE(vatBoxRow(QStringLiteral("2E"))->recomputes);
}

TEST(FrenchAmounts, ShowsGroupedAmountsWithADecimalComma)
{
    // U+202F, the narrow no-break space, separates the thousands. An ordinary space in its place
    // would fail these comparisons.
    const QString n(QChar(0x202F));
    EXPECT_EQ(frenchAmount(1250.5), QStringLiteral("1") + n + QStringLiteral("250,50"));
    EXPECT_EQ(frenchAmount(-1234.5), QStringLiteral("-1") + n + QStringLiteral("234,50"));
    // Two separators, and the third decimal is rounded away: 567.891 ends as 567,89.
    EXPECT_EQ(frenchAmount(1234567.891), QStringLiteral("1") + n + QStringLiteral("234") + n + QStringLiteral("567,89"));
    EXPECT_EQ(frenchAmount(0), QStringLiteral("0,00"));
    EXPECT_EQ(frenchAmount(999.5), QStringLiteral("999,50"));
    // Shown and read back, an amount stays the same.
    for (const double v : {0.01, 19840.0, 3355.6, -612.4, 1000000.0})
        EXPECT_EQ(readTypedAmount(frenchAmount(v)).value, v);
}

} // namespace
} // namespace vermix
