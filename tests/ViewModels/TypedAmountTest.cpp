#include "ViewModels/TypedAmount.hpp"

#include "support/TypedNumberCases.hpp"

#include <gtest/gtest.h>

namespace vermix {
namespace {

void expectReads(TypedNumber (*reader)(const QString&), const std::vector<testing::TypedCase>& cases)
{
    for (const auto& c : cases) {
        const TypedNumber read = reader(c.text);
        EXPECT_EQ(read.value, c.value) << c.text.toStdString();
        EXPECT_EQ(read.empty, c.empty) << c.text.toStdString();
        EXPECT_EQ(read.invalid, !c.value && !c.empty) << c.text.toStdString();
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

TEST(TypedAmount, TheRefusalQuotesAtMostFortyCharactersWithoutHiddenOnes)
{
    EXPECT_EQ(invalidFieldMessage(QStringLiteral("Seuil"), QStringLiteral("  douze ")),
              QStringLiteral("Seuil — Saisie invalide : « douze » n'est pas un nombre."));
    EXPECT_EQ(invalidFieldMessage(QString(), QStringLiteral("x")),
              QStringLiteral("Saisie invalide : « x » n'est pas un nombre."));
    const QString pasted = QString(50, QLatin1Char('9')) + QStringLiteral("abc");
    EXPECT_EQ(invalidNumberMessage(pasted),
              QStringLiteral("Saisie invalide : « ") + QString(40, QLatin1Char('9')) + QChar(0x2026)
                  + QStringLiteral(" » n'est pas un nombre."));
    EXPECT_EQ(invalidNumberMessage(QStringLiteral("12\u202Eabc\u200B")),
              QStringLiteral("Saisie invalide : « 12abc » n'est pas un nombre."));
    // A character outside the basic plane is never cut in half.
    const QString emoji = QString(39, QLatin1Char('a')) + QStringLiteral("\U0001F600") + QStringLiteral("b");
    EXPECT_EQ(invalidNumberMessage(emoji),
              QStringLiteral("Saisie invalide : « ") + QString(39, QLatin1Char('a')) + QChar(0x2026)
                  + QStringLiteral(" » n'est pas un nombre."));
}

} // namespace
} // namespace vermix
