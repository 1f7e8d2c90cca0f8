#include "Models/KeyCase.hpp"
#include "Models/WireReader.hpp"

#include <gtest/gtest.h>

using vermix::wire::fromSnakeCase;
using vermix::wire::toSnakeCase;

namespace {

struct KeyCase {
    const char* field;
    const char* key;
};

// The worked examples of the key rules, and the VAT keys whose capitals and
// digits make the rule's corners.
constexpr KeyCase kWorked[] = {
    {"id", "id"},
    {"entryNo", "entry_no"},
    {"thirdPartyName", "third_party_name"},
    {"openingBalanceDone", "opening_balance_done"},
    {"projected30", "projected30"},
    {"e2eDocuments", "e2e_documents"},
    {"a1Ventes", "a1_ventes"},
    {"rate9bBase", "rate9b_base"},
    {"rateP1Base", "rate_p1_base"},
    {"creditAReporter", "credit_a_reporter"},
    {"line27CreditAReporter", "line27_credit_a_reporter"},
    {"e3VentesADistance", "e3_ventes_a_distance"},
    {"uploadedViaE2E", "uploaded_via_e2e"},
    {"rate08Base", "rate08_base"},
    {"rate9bTax", "rate9b_tax"},
    {"rateI6Tax", "rate_i6_tax"},
    {"line5bSommesAAjouter", "line5b_sommes_a_ajouter"},
    {"line2cSommesAImputer", "line2c_sommes_a_imputer"},
    {"lineAaCreditTransfereGroupe", "line_aa_credit_transfere_groupe"},
    {"f5ImportationsProduitsPetroliersRegimeSuspensif", "f5_importations_produits_petroliers_regime_suspensif"},
};

TEST(KeyCase, WorkedExamplesConvertBothWays)
{
    for (const auto& c : kWorked) {
        EXPECT_EQ(toSnakeCase(c.field), c.key) << c.field;
        EXPECT_EQ(fromSnakeCase(c.key), c.field) << c.key;
    }
}

TEST(KeyCase, ReaderAcceptsOtherSpellingsOfAName)
{
    const KeyCase accepted[] = {
        {"entryNo", "entryNo"},
        {"uploadedViaE2E", "uploadedViaE2E"},
        {"entryNo", "ENTRY_NO"},
        {"entryNo", "Entry_No"},
        {"entryNo", "entry__no"},
        {"uploadedViaE2E", "uploaded_via_e2_e"},
        {"uploadedViaE2E", "uploaded_via_e2e"},
    };
    for (const auto& c : accepted)
        EXPECT_EQ(fromSnakeCase(c.key), c.field) << c.key;
}

TEST(KeyCase, ReaderMatchesNothingForForeignSpellings)
{
    const KeyCase refused[] = {
        {"_entryNo", "_entry_no"},
        {"entryNo_", "entry_no_"},
        {"entryno", "entryno"},
        {"EntryNo", "EntryNo"},
        {"_uploadedViaE2E", "_uploaded_via_e2e"},
    };
    for (const auto& c : refused) {
        EXPECT_EQ(fromSnakeCase(c.key), c.field) << c.key;
        EXPECT_NE(fromSnakeCase(c.key), "entryNo");
    }
}

// Found by fuzzing: a name with a lower-case letter after a digit in a later
// word, or with a run of capitals, does not come back from snake_case, so the
// reader must match such a field by its exact key before any other spelling.
struct DigitThenLetter {
    double erNnt9o = 0;
    double rateP1RLVe = 0;
};
BOOST_DESCRIBE_STRUCT(DigitThenLetter, (), (erNnt9o, rateP1RLVe))

TEST(KeyCase, AFieldWithALetterAfterADigitReadsFromItsOwnKey)
{
    EXPECT_EQ(toSnakeCase("erNnt9o"), "er_nnt9o");
    EXPECT_EQ(fromSnakeCase("er_nnt9o"), "erNnt9O");
    EXPECT_EQ(toSnakeCase("rateP1RLVe"), "rate_p1rl_ve");
    EXPECT_EQ(fromSnakeCase("rate_p1rl_ve"), "rateP1RlVe");
    const auto record = vermix::wire::readRecord<DigitThenLetter>(R"({"er_nnt9o": 1.5, "rate_p1rl_ve": 2})");
    EXPECT_EQ(record.erNnt9o, 1.5);
    EXPECT_EQ(record.rateP1RLVe, 2);
}

} // namespace
