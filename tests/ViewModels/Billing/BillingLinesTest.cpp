// The quote and invoice form's readings, hand-checked: what a line sends for
// what was typed, which texts refuse the send and with which message, the
// validity date, and the French date conversion shared with the purchases.

#include "ViewModels/Billing/BillingLines.hpp"
#include "ViewModels/FrenchDates.hpp"

#include <QLocale>

#include "support/TypedNumberCases.hpp"
#include "ViewModels/TypedAmount.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

BillingLineForm line(const char* description, const char* quantity, const char* price, const char* vat)
{
    BillingLineForm l = BillingLineForm::make();
    l.description = QString::fromUtf8(description);
    l.quantity = QString::fromUtf8(quantity);
    l.unitPriceHt = QString::fromUtf8(price);
    l.vatRate = QString::fromUtf8(vat);
    return l;
}

struct Sent {
    std::string description;
    double quantity;
    double price;
    double vat;
};

TEST(BillingLines, TypedLinesAreSentAsMeantOrRefusedNamingTheLine)
{
    struct Case {
        const char* name;
        QString customer;
        std::vector<BillingLineForm> lines;
        std::vector<Sent> sent;  // when accepted
        QString refusal;         // when refused
    };
    const QString noLine = QStringLiteral("Au moins une ligne valide est requise (description + prix).");
    const std::vector<Case> cases {
        {"decimal comma and blanks read as the user meant", QStringLiteral("Hôtel des Alpes"),
         {line("Étude d'éclairage", " 2,5 ", "1200,40", "5,5")}, {{"Étude d'éclairage", 2.5, 1200.4, 5.5}}, {}},
        {"empty quantity is 1 and empty VAT rate 20", QStringLiteral("Boulangerie Dupont"),
         {line("Plan de terrasse", "", "480", "")}, {{"Plan de terrasse", 1, 480, 20}}, {}},
        {"a VAT rate of 0 stays 0, a negative price is kept", QStringLiteral("Mairie"),
         {line("Formation", "1", "300", "0"), line("Remise", "1", "-50", "20")},
         {{"Formation", 1, 300, 0}, {"Remise", 1, -50, 20}}, {}},
        {"a described line without price goes with 0 once another is priced", QStringLiteral("Cabinet Rousseau"),
         {line("Conception", "1", "100", "20"), line("Déplacement offert", "1", "", "20")},
         {{"Conception", 1, 100, 20}, {"Déplacement offert", 1, 0, 20}}, {}},
        {"a line without description is neither counted nor sent", QStringLiteral("Cabinet Rousseau"),
         {line("", "1", "999", "20"), line("Conception", "1", "100", "20")}, {{"Conception", 1, 100, 20}}, {}},
        {"a name of one blank is a name", QStringLiteral(" "), {line("Plan", "1", "10", "20")}, {{"Plan", 1, 10, 20}}, {}},
        {"empty name wins over the lines", QString(), {line("", "", "", "")}, {},
         QStringLiteral("Le nom du client est requis.")},
        {"quantity that does not read", QStringLiteral("Mairie"), {line("Plan", "deux", "10", "20")}, {},
         QStringLiteral("Ligne 1 (Qté) — Saisie invalide : « deux » n'est pas un nombre.")},
        {"thousands groups and a percent sign read", QStringLiteral("Mairie"),
         {line("Plantation", "1", "1 000", "20 %")}, {{"Plantation", 1, 1000, 20}}, {}},
        {"price with a broken thousands group", QStringLiteral("Mairie"),
         {line("Plan", "1", "10", "20"), line("Plantation", "1", "1 00", "20")}, {},
         QStringLiteral("Ligne 2 (PU HT) — Saisie invalide : « 1 00 » n'est pas un nombre.")},
        {"VAT rate beyond 100", QStringLiteral("Mairie"), {line("Plan", "1", "10", "120")}, {},
         QStringLiteral("Ligne 1 (TVA%) — Saisie invalide : « 120 » doit être compris entre 0 et 100.")},
        {"not-a-number is not a price", QStringLiteral("Mairie"), {line("Plan", "1", "nan", "20")}, {},
         QStringLiteral("Ligne 1 (PU HT) — Saisie invalide : « nan » n'est pas un nombre.")},
        {"only an empty price", QStringLiteral("Mairie"), {line("Plan", "1", "", "20")}, {}, noLine},
        {"only a zero price", QStringLiteral("Mairie"), {line("Plan", "1", "0.00", "20")}, {}, noLine},
        {"every line removed", QStringLiteral("Mairie"), {}, {}, noLine},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const LinesReading reading = readFormLines(c.customer, c.lines);
        if (!c.refusal.isEmpty()) {
            ASSERT_TRUE(reading.refusal);
            EXPECT_EQ(*reading.refusal, c.refusal);
            EXPECT_TRUE(reading.lines.empty());
            continue;
        }
        ASSERT_FALSE(reading.refusal) << reading.refusal->toStdString();
        ASSERT_EQ(reading.lines.size(), c.sent.size());
        for (std::size_t i = 0; i < c.sent.size(); ++i) {
            EXPECT_EQ(reading.lines[i].description, c.sent[i].description);
            EXPECT_EQ(reading.lines[i].quantity, c.sent[i].quantity);
            EXPECT_EQ(reading.lines[i].unitPriceHt, c.sent[i].price);
            EXPECT_EQ(reading.lines[i].vatRate, c.sent[i].vat);
        }
    }
}

TEST(BillingLines, FieldsReadTypedNumbersAsTheSharedReaderDoes)
{
    const auto expectField = [](const std::vector<testing::TypedCase>& cases, auto read, auto shared) {
        for (const auto& c : cases) {
            const auto reading = read(c.text);
            const bool refused = !c.value && !c.empty;
            EXPECT_EQ(reading.refusal.has_value(), refused) << c.text.toStdString();
            if (c.value) {
                EXPECT_EQ(reading.value, c.value) << c.text.toStdString();
            }
            if (refused) {
                EXPECT_EQ(*reading.refusal, shared(c.text).refusal);
            }
        }
    };
    expectField(testing::typedAmountCases(), [](const QString& t) { return readFormNumber(t); }, readTypedAmount);
    expectField(testing::typedRateCases(), [](const QString& t) { return readFormNumber(t, 20.0, readTypedRate); },
                readTypedRate);
    expectField(
        testing::typedWholeCases(),
        [](const QString& t) {
            const IntegerReading r = readFormInteger(t);
            return NumberReading {r.value ? std::optional<double>(double(*r.value)) : std::nullopt, r.refusal};
        },
        [](const QString& t) { return readTypedWhole(t, QStringLiteral("jours")); });
    EXPECT_EQ(readFormNumber(QString(), 30.0).value, 30.0);
    EXPECT_EQ(readFormInteger(QString(), 30).value, 30);
}

TEST(BillingLines, ValidityDateIsGregorianAsciiWhateverTheLocale)
{
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QDate today(2025, 6, 20);
    EXPECT_EQ(validityDate(today, 15), QStringLiteral("2025-07-05"));
    EXPECT_EQ(validityDate(today, 0), QStringLiteral("2025-06-20"));
    EXPECT_EQ(validityDate(today, -5), QStringLiteral("2025-06-15"));
    EXPECT_EQ(validityDate(QDate(2024, 2, 28), 1), QStringLiteral("2024-02-29"));
    EXPECT_FALSE(validityDate(today, 4000000));
    EXPECT_FALSE(validityDate(today, std::numeric_limits<std::int64_t>::min()));
    QLocale::setDefault(before);
}

TEST(FrenchDates, ConvertsBothWaysAndLeavesOtherTextsAlone)
{
    using namespace FrenchDateFormat;
    struct Case {
        const char* in;
        const char* display;  // toDisplay(in)
        const char* iso;      // toIso(in)
    };
    const std::vector<Case> cases {
        {"2024-03-07", "07/03/2024", "2024-03-07"},
        {"07/03/2024", "07/03/2024", "2024-03-07"},
        {"", "", ""},
        {"mars 2024", "mars 2024", "mars 2024"},
        {"2024-02-30", "2024-02-30", "2024-02-30"},  // no such day
        {"2024-3-7", "2024-3-7", "2024-3-7"},        // not the two-digit form
        {" 2024-03-07", " 2024-03-07", " 2024-03-07"},
        {"٢٠٢٤-٠٣-٠٧", "٢٠٢٤-٠٣-٠٧", "٢٠٢٤-٠٣-٠٧"},  // Arabic-Indic digits are not the wire form
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(toDisplay(QString::fromUtf8(c.in)), QString::fromUtf8(c.display));
        EXPECT_EQ(toIso(QString::fromUtf8(c.in)), QString::fromUtf8(c.iso));
    }
    // Every day of a leap year survives the round trip.
    for (QDate d(2024, 1, 1); d.year() == 2024; d = d.addDays(1)) {
        const QString iso = pickerWrite(d);
        ASSERT_EQ(toIso(toDisplay(iso)), iso);
    }
    // The text field stores what the user typed until it reads as a date.
    EXPECT_EQ(bindingWrite(QStringLiteral("07/03/20")), QStringLiteral("07/03/20"));
    EXPECT_EQ(bindingRead(bindingWrite(QStringLiteral("07/03/2024"))), QStringLiteral("07/03/2024"));
    // The picker shows today for a text that is not a date, and stores ISO text.
    const QDate today(2025, 6, 20);
    EXPECT_EQ(pickerDate(QString(), today), today);
    EXPECT_EQ(pickerDate(QStringLiteral("2025-01-31"), today), QDate(2025, 1, 31));
    EXPECT_EQ(pickerWrite(QDate(2025, 1, 31)), QStringLiteral("2025-01-31"));
}

} // namespace
} // namespace vermix
