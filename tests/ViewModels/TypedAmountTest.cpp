/*
 * Checks how typed text becomes a number, or a French refusal to show the user. Tables of cases go
 * through one shared helper, which compares the value and the flags for empty and invalid input.
 * The exact wording of the refusals is then compared whole, with and without a field name in
 * front. The last test covers how the quoted input is shortened and stripped of hidden characters.
 */
#include "ViewModels/TypedAmount.hpp"

#include "support/TypedNumberCases.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

// A case states only its value and whether it is empty; invalid is derived from these, so a case
// with neither is one that must be refused. The refusal must open with the fixed prefix exactly
// when the read is invalid, which keeps blank input from being reported as an error.
void expectReads(TypedNumber (*reader)(const QString&), const std::vector<testing::TypedCase>& cases)
{
    for (const auto& c : cases) {
        const TypedNumber read = reader(c.text);
        EXPECT_EQ(read.value, c.value) << c.text.toStdString();
        EXPECT_EQ(read.empty, c.empty) << c.text.toStdString();
        EXPECT_EQ(read.invalid, !c.value && !c.empty) << c.text.toStdString();
        EXPECT_EQ(read.refusal.startsWith(QStringLiteral("Saisie invalide : « ")), read.invalid) << c.text.toStdString();
    }
}

TEST(TypedAmount, ReadsAmountsAsAFrenchUserWritesThem)
{
    expectReads(readTypedAmount, testing::typedAmountCases());
}

TEST(TypedAmount, ReadsWholeNumbersOnly)
{
    expectReads(readTypedWhole, testing::typedWholeCases());
}

TEST(TypedAmount, ReadsRatesFromZeroToAHundred)
{
    expectReads(readTypedRate, testing::typedRateCases());
}

TEST(TypedAmount, EachRefusalSaysItsOneFault)
{
    // The thousands are grouped with U+202F, the narrow no-break space, so a plain space here
    // would not match.
    const QString wideRange = QStringLiteral("doit être compris entre -1\u202F000\u202F000\u202F000\u202F000 et "
                                             "1\u202F000\u202F000\u202F000\u202F000.");
    struct Case {
        TypedNumber read;
        QString refusal;
    };
    // The quote is trimmed, as " douze " shows. Not being a number is reported first: "trente"
    // gets that refusal even where whole months are asked for. The amount reader takes "2e12" as a
    // number and refuses its size, while the whole reader refuses "1e2" for its form. Without a
    // unit the sentence ends at "entier".
    const Case cases[] {
        {readTypedAmount(QStringLiteral(" douze ")), QStringLiteral("Saisie invalide : « douze » n'est pas un nombre.")},
        {readTypedAmount(QStringLiteral("2e12")), QStringLiteral("Saisie invalide : « 2e12 » ") + wideRange},
        {readTypedRate(QStringLiteral("150")), QStringLiteral("Saisie invalide : « 150 » doit être compris entre 0 et 100.")},
        {readTypedRate(QStringLiteral("-1 %")), QStringLiteral("Saisie invalide : « -1 % » doit être compris entre 0 et 100.")},
        {readTypedRate(QStringLiteral("vingt")), QStringLiteral("Saisie invalide : « vingt » n'est pas un nombre.")},
        {readTypedWhole(QStringLiteral("12.5"), QStringLiteral("mois")),
         QStringLiteral("Saisie invalide : « 12.5 » doit être un nombre entier de mois.")},
        {readTypedWhole(QStringLiteral("30 €"), QStringLiteral("jours")),
         QStringLiteral("Saisie invalide : « 30 € » doit être un nombre entier de jours.")},
        {readTypedWhole(QStringLiteral("2,5")), QStringLiteral("Saisie invalide : « 2,5 » doit être un nombre entier.")},
        {readTypedWhole(QStringLiteral("1e2")), QStringLiteral("Saisie invalide : « 1e2 » doit être un nombre entier.")},
        {readTypedWhole(QStringLiteral("99999999999999999999")),
         QStringLiteral("Saisie invalide : « 99999999999999999999 » ") + wideRange},
        {readTypedWhole(QStringLiteral("trente"), QStringLiteral("mois")),
         QStringLiteral("Saisie invalide : « trente » n'est pas un nombre.")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.read.invalid) << c.refusal.toStdString();
        EXPECT_EQ(c.read.refusal, c.refusal);
    }
    EXPECT_EQ(invalidFieldMessage(QStringLiteral("Pourcentage d'acompte"), readTypedRate(QStringLiteral("150"))),
              QStringLiteral("Pourcentage d'acompte — Saisie invalide : « 150 » doit être compris entre 0 et 100."));
    // An empty field name drops the dash too, leaving the bare refusal.
    EXPECT_EQ(invalidFieldMessage(QString(), readTypedAmount(QStringLiteral("x"))),
              QStringLiteral("Saisie invalide : « x » n'est pas un nombre."));
}

TEST(TypedAmount, TheRefusalQuotesAtMostFortyCharactersWithoutHiddenOnes)
{
    // 53 characters in all: the first 40 are quoted and an ellipsis stands for the other 13.
    const QString pasted = QString(50, QLatin1Char('9')) + QStringLiteral("abc");
    EXPECT_EQ(invalidNumberMessage(pasted),
              QStringLiteral("Saisie invalide : « ") + QString(40, QLatin1Char('9')) + QChar(0x2026)
                  + QStringLiteral(" » n'est pas un nombre."));
    EXPECT_EQ(invalidNumberMessage(QStringLiteral("12\u202Eabc\u200B")),
              QStringLiteral("Saisie invalide : « 12abc » n'est pas un nombre."));
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString(39, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("b");
    // The emoji takes two UTF-16 units, the 40th and 41st. A cut at 40 would keep half of the
    // pair, so the quote stops after the 39 letters.
    EXPECT_EQ(invalidNumberMessage(emoji),
              QStringLiteral("Saisie invalide : « ") + QString(39, QLatin1Char('a')) + QChar(0x2026)
                  + QStringLiteral(" » n'est pas un nombre."));
}

} // namespace
} // namespace vermix
