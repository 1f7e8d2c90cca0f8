/*
 * Checks how the admin records are read from JSON, written back, compared, hashed and identified.
 * Stored sample bodies are read whole first, then small literal bodies pin down one rule at a
 * time. A read that must fail is passed as a callable to expectReadError with the expected error
 * kind and path, and that path uses the C++ field names with list indexes, not the JSON keys. The
 * tests share no state, so they can run in any order.
 */
#include "Models/AdminModels.hpp"
#include "support/RecordChecks.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace vermix;
using namespace vermix::wire;
using vermix::testing::expectReadError;
using vermix::testing::readsWhole;
using vermix::testing::Shape;

namespace {

TEST(AdminModels, SampleBodiesReadWholeAndRoundTrip)
{
    // The shape describes the top level of the body: shareholders.json is a List, while the
    // created and updated bodies hold a single ShareholderDto. The two-factor status is Optional
    // because its body may also be a plain null, which a later test reads.
    vermix::testing::checkSampleBodies("admin", "/api/v1/",
        {
            {"security-summary.json", readsWhole<SecuritySummaryDto, Shape::Record>},
            {"security-documents.json", readsWhole<SecureDocumentListDto, Shape::Record>},
            {"security-document-uploaded.json", readsWhole<SecureDocumentUploadResultDto, Shape::Record>},
            {"security-audit.json", readsWhole<AuditListDto, Shape::Record>},
            {"security-compliance.json", readsWhole<ComplianceDto, Shape::Record>},
            {"security-forecast.json", readsWhole<SecurityForecastDto, Shape::Record>},
            {"company.json", readsWhole<CompanyDto, Shape::Record>},
            {"shareholders.json", readsWhole<ShareholderDto, Shape::List>},
            {"shareholder-created.json", readsWhole<ShareholderDto, Shape::Record>},
            {"shareholder-updated.json", readsWhole<ShareholderDto, Shape::Record>},
            {"users.json", readsWhole<UsersListDto, Shape::Record>},
            {"siret-verification.json", readsWhole<SiretVerificationDto, Shape::Record>},
            {"two-factor-status.json", readsWhole<TwoFactorStatusDto, Shape::Optional>},
            {"two-factor-setup.json", readsWhole<TwoFactorSetupDto, Shape::Record>},
            {"two-factor-confirm.json", readsWhole<TwoFactorConfirmDto, Shape::Record>},
        });
}

TEST(AdminModels, SamplesAgreeWithTheCompany)
{
    const auto company = readRecord<CompanyDto>(vermix::testing::readSampleBody("admin", "company.json"));
    EXPECT_EQ(company.siren, "912345678");
    EXPECT_EQ(company.capital, 20000.0);
    // This tests that the optional is absent, so a logo URL that is present but empty would fail
    // here.
    EXPECT_FALSE(company.logoUrl);

    const auto users = readRecord<UsersListDto>(vermix::testing::readSampleBody("admin", "users.json"));
    // Both checks are ASSERTs because back() below needs a present, non-empty list; an EXPECT
    // would let the test run on into undefined behaviour.
    ASSERT_TRUE(users.users);
    ASSERT_EQ(users.users->size(), 6u);
    const UserItemDto& lea = users.users->back();
    EXPECT_EQ(lea.identity(), 5);
    EXPECT_EQ(lea.status, "pending");
    // The pending user has no login account and no last login, and both must read as absent
    // instead of failing the record.
    EXPECT_FALSE(lea.authUserId);
    EXPECT_FALSE(lea.lastLoginAt);

    const auto vault = readRecord<SecureDocumentListDto>(vermix::testing::readSampleBody("admin", "security-documents.json"));
    // Asserted before use, since operator[] below does not check its index.
    ASSERT_EQ(vault.documents.size(), 5u);
    EXPECT_FALSE(vault.documents[4].uploadedViaE2E);
    // A SHA-256 digest is 32 bytes, which makes 64 hexadecimal characters.
    EXPECT_EQ(vault.documents[4].sha256Hex.size(), 64u);
}

TEST(AdminModels, UploadedViaE2EAcceptsItsThreeSpellings)
{
    // The object is left open after a comma, so each case below can append its own last member and
    // the closing brace.
    const std::string head = R"({"id":6,"title":"Attestation","file_name":"a.pdf","file_size":10,"encrypted_at_rest":true,)";
    // Snake case with "e2e" kept together, camel case, snake case with "e2_e" split, and upper
    // case must all fill the same field. The key is streamed into the check to show which spelling
    // failed.
    for (const char* key : {"uploaded_via_e2e", "uploadedViaE2E", "uploaded_via_e2_e", "UPLOADED_VIA_E2E"}) {
        const auto result = readRecord<SecureDocumentUploadResultDto>(head + "\"" + key + "\":true}");
        EXPECT_TRUE(result.uploadedViaE2E) << key;
    }
    // A leading underscore makes it a different key. The read then fails because the required flag
    // is missing, and the error names the field, not the stray key.
    expectReadError([&] { (void)readRecord<SecureDocumentUploadResultDto>(head + R"("_uploaded_via_e2e":true})"); },
                    ReadErrorKind::Missing, "uploadedViaE2E");
    // Several spellings are read, but writing uses the single key uploaded_via_e2e, with members
    // in field order and no spaces.
    EXPECT_EQ(writeRecord(SecureDocumentUploadResultDto {6, "A", "a.pdf", 10, true, true}),
              R"({"id":6,"title":"A","file_name":"a.pdf","file_size":10,"encrypted_at_rest":true,"uploaded_via_e2e":true})");
}

TEST(AdminModels, OneBadElementRejectsTheWholeList)
{
    // One complete body is the base for the cases below. Each works on a copy with a single member
    // removed, so the reported path can only come from that removal.
    const std::string vault = vermix::testing::readSampleBody("admin", "security-documents.json");
    struct Case {
        std::string body;
        const char* path;
    };
    // Takes the body by value, so the shared text stays intact. nth counts from zero and matches
    // the document index only while the member occurs once in each document.
    const auto without = [](std::string body, const std::string& member, std::size_t nth) {
        std::size_t pos = 0;
        // Each search starts one character after the previous hit. For nth = 2 the loop runs three
        // times and leaves pos on the third occurrence, so the member must occur at least nth + 1
        // times.
        for (std::size_t i = 0; i <= nth; ++i)
            pos = body.find("\"" + member + "\"", i == 0 ? 0 : pos + 1);
        // Erases from the opening quote of the key up to the line break, which takes the value and
        // its trailing comma. This needs a sample with one member per line, and a member that is
        // not the last of its object, or a comma would be left before the closing brace.
        const std::size_t end = body.find('\n', pos);
        body.erase(pos, end - pos);
        return body;
    };
    // The third document loses a required member: no document reaches the caller.
    expectReadError([&] { (void)readRecord<SecureDocumentListDto>(without(vault, "uploaded_via_e2e", 2)); },
                    ReadErrorKind::Missing, "documents[2].uploadedViaE2E");
    // The fault sits in the fifth and last document, so four good documents read before it do not
    // save the list.
    expectReadError([&] { (void)readRecord<SecureDocumentListDto>(without(vault, "sha256_hex", 4)); },
                    ReadErrorKind::Missing, "documents[4].sha256Hex");

    // The body is itself the list, so the path starts with the index and has no member name in
    // front.
    expectReadError([] { (void)readList<ShareholderDto>(R"([{"id":1,"name":"Claire Martin","shares_count":1200,"share_percentage":60}])"); },
                    ReadErrorKind::Missing, "[0].isActive");
    // An empty list is a valid result, not an error.
    EXPECT_TRUE(readList<ShareholderDto>("[]").empty());

    expectReadError([] { (void)readRecord<AuditListDto>(R"({"events":[{"id":1,"action":"login","module":"auth"}]})"); },
                    ReadErrorKind::Missing, "events[0].createdAt");
    // The number 1 is not taken as true; a flag must be a JSON boolean.
    expectReadError([] { (void)readRecord<ComplianceDto>(R"({"score":80,"status":"good","generated_at":"x","checks":[{"label":"A","ok":1,"recommendation":""}]})"); },
                    ReadErrorKind::WrongType, "checks[0].ok");
    // Every projected figure is present, so the nested event without its amount is what fails the
    // read.
    expectReadError([] { (void)readRecord<SecurityForecastDto>(R"({"current_balance":1,"projected30":1,"projected90":1,"projected180":1,"lowest_balance":1,"lowest_balance_date":"2025-05-05","events":[{"date":"2025-05-05","label":"Loyer","kind":"rent","running_balance":1}]})"); },
                    ReadErrorKind::Missing, "events[0].amount");
}

TEST(AdminModels, OptionalOnlyRecordsAndRequiredFlags)
{
    // All-optional records read from {} and write back as {}.
    const auto empty = readRecord<CompanyDto>("{}");
    // Reading {} must leave the record equal to a default-constructed one.
    EXPECT_TRUE(vermix::testing::sameValue(empty, CompanyDto {}));
    EXPECT_EQ(writeRecord(empty), "{}");
    // A whole amount is written as 12000 without a decimal part, unlike the event identities
    // below, where 1500 becomes "1500.0".
    CompanyDto capitalOnly;
    capitalOnly.capital = 12000;
    EXPECT_EQ(writeRecord(capitalOnly), R"({"capital":12000})");
    // Whether a key is written depends on the field being set, not on its content, so an empty
    // string still travels.
    CompanyDto emptyName;
    emptyName.name = "";
    EXPECT_EQ(writeRecord(emptyName), R"({"name":""})");

    // A missing list and an empty list stay distinct: the first leaves the optional unset, the
    // second sets it to a list with no elements.
    const auto noUsers = readRecord<UsersListDto>("{}");
    EXPECT_FALSE(noUsers.users);
    const auto emptyUsers = readRecord<UsersListDto>(R"({"users":[],"current_user_id":1})");
    ASSERT_TRUE(emptyUsers.users);
    EXPECT_TRUE(emptyUsers.users->empty());

    // An explicit null is accepted for the optional is_active and reads as absent, while found is
    // required.
    const auto notFound = readRecord<SiretVerificationDto>(R"({"found":false,"is_active":null})");
    EXPECT_FALSE(notFound.found);
    EXPECT_FALSE(notFound.isActive);

    // std::function lets reads of different record types share one table.
    struct Case {
        std::function<void()> read;
        ReadErrorKind kind;
        const char* path;
    };
    // Values are not converted: "20000" is no number and 0 is no boolean. A wrong type in an
    // optional member is still an error and does not count as absent. An empty object passed to
    // readOptional is a record that lacks its required member, not an absent record.
    const Case cases[] = {
        {[] { (void)readRecord<CompanyDto>(R"({"name":"Atelier Vert SARL","capital":"20000"})"); }, ReadErrorKind::WrongType, "capital"},
        {[] { (void)readRecord<SiretVerificationDto>(R"({"found":true,"is_active":0})"); }, ReadErrorKind::WrongType, "isActive"},
        {[] { (void)readRecord<SiretVerificationDto>(R"({"siret":"91234567800017"})"); }, ReadErrorKind::Missing, "found"},
        {[] { (void)readOptional<TwoFactorStatusDto>("{}"); }, ReadErrorKind::Missing, "enabled"},
        {[] { (void)readRecord<TwoFactorSetupDto>(R"({"secret":"KRUGS4ZA"})"); }, ReadErrorKind::Missing, "provisioningUri"},
        {[] { (void)readRecord<TwoFactorConfirmDto>(R"({"backup_codes":["4K7Q-2MZP",12]})"); }, ReadErrorKind::WrongType, "backupCodes[1]"},
        {[] { (void)readRecord<UsersListDto>(R"({"users":[{"id":1,"first_name":"Claire","last_name":"Martin","email":"c@x.fr","role":"owner"}]})"); },
         ReadErrorKind::Missing, "users[0].status"},
    };
    for (const auto& c : cases)
        expectReadError(c.read, c.kind, c.path);

    EXPECT_TRUE(readRecord<TwoFactorConfirmDto>(R"({"backup_codes":[]})").backupCodes.empty());
    // Only the null body gives no record here; the {} in the table above is an error for the same
    // type.
    EXPECT_FALSE(readOptional<TwoFactorStatusDto>("null"));
}

TEST(AdminModels, VaultUploadBodyLeavesAnAbsentRetentionOut)
{
    SecureDocumentUploadBody body {"assurance", "Attestation RC Pro 2025", "attestation-rc-pro-2025.pdf", "application/pdf",
                                   "JVBERi0xLjcK", std::nullopt};
    // The unset retention date leaves its key out altogether; it is not written as null.
    EXPECT_EQ(writeRecord(body),
              R"({"document_type":"assurance","title":"Attestation RC Pro 2025","file_name":"attestation-rc-pro-2025.pdf",)"
              R"("content_type":"application/pdf","content_base64":"JVBERi0xLjcK"})");
    // Once set, the date is added as the last member and the rest of the body is unchanged.
    body.retentionUntil = "2026-01-31";
    EXPECT_EQ(writeRecord(body),
              R"({"document_type":"assurance","title":"Attestation RC Pro 2025","file_name":"attestation-rc-pro-2025.pdf",)"
              R"("content_type":"application/pdf","content_base64":"JVBERi0xLjcK","retention_until":"2026-01-31"})");
}

TEST(AdminModels, Identities)
{
    struct Case {
        SecurityForecastEventDto event;
        const char* identity;
    };
    // The identity joins date, label and amount with hyphens, and whole amounts keep one decimal.
    // A negative sign follows the separator, so -1200 ends in "--1200.0". With empty texts only
    // the two separators and the amount remain: "--0.0", or "---0.0" for negative zero.
    const Case cases[] = {
        {{"2025-03-31", "Loyer", -1200, "rent", 46400}, "2025-03-31-Loyer--1200.0"},
        {{"2025-05-12", "Hôtel des Alpes", 8400.5, "receivable", 0}, "2025-05-12-Hôtel des Alpes-8400.5"},
        {{"2025-06-15", "Acompte IS", 0.1, "tax", 0}, "2025-06-15-Acompte IS-0.1"},
        {{"2025-06-15", "Acompte IS", 1500, "tax", 0}, "2025-06-15-Acompte IS-1500.0"},
        {{"2025-06-15", "Acompte IS", 100000, "tax", 0}, "2025-06-15-Acompte IS-100000.0"},
        {{"", "", 0.0, "", 0}, "--0.0"},
        {{"", "", -0.0, "", 0}, "---0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.event.identity(), c.identity);

    // Equal date, label and amount share an identity whatever the rest holds.
    const SecurityForecastEventDto a {"2025-05-05", "Loyer", -1850, "rent", 30000};
    // Differs from the first event in kind and running balance only, so the identity cannot
    // replace an equality test.
    const SecurityForecastEventDto b {"2025-05-05", "Loyer", -1850, "payable", 12000};
    EXPECT_EQ(a.identity(), b.identity());
    EXPECT_FALSE(a == b);

    // 0 and -0 are equal and hash alike, yet their identities differ.
    const SecurityForecastEventDto zero {"2025-05-05", "Loyer", 0.0, "rent", 0};
    const SecurityForecastEventDto negativeZero {"2025-05-05", "Loyer", -0.0, "rent", 0};
    EXPECT_TRUE(zero == negativeZero);
    // Equal records must hash alike, or unordered containers would treat them as different keys.
    EXPECT_EQ(RecordHash<SecurityForecastEventDto>()(zero), RecordHash<SecurityForecastEventDto>()(negativeZero));
    EXPECT_NE(zero.identity(), negativeZero.identity());

    // A 64-bit audit id beyond the 32-bit range reads and identifies whole.
    const auto audit = readRecord<AuditListDto>(
        R"({"events":[{"id":9007199254740993,"action":"login","module":"auth","created_at":"2025-04-14T07:58:12Z"}]})");
    // This id is 2^53 + 1, which a double cannot hold. Reading it through a double would give
    // 9007199254740992.
    EXPECT_EQ(audit.events[0].identity(), 9007199254740993);
    AuditEventDto neighbour = audit.events[0];
    // The nearest smaller id must still compare as different, which it would not if ids were
    // compared as doubles.
    neighbour.id = 9007199254740992;
    EXPECT_FALSE(neighbour == audit.events[0]);

    // The extra parentheses keep the commas inside the braces from splitting the macro arguments.
    // A check is identified by its label, a shareholder by its id.
    EXPECT_EQ((ComplianceCheckDto {"Journal d'audit actif", true, ""}).identity(), "Journal d'audit actif");
    EXPECT_EQ((ShareholderDto {3, "Bernard Martin", 200, 10, std::nullopt, true, std::nullopt}).identity(), 3);
}

TEST(AdminModels, EqualityAndHashingCoverEveryField)
{
    vermix::testing::expectEveryFieldCounts(SecureDocumentDto {4, "assurance", "Attestation RC Pro 2025", "attestation.pdf",
                                                               "application/pdf", 96310, "ab12", true, true, "2026-01-31", 2,
                                                               "2025-02-11T09:41:25Z"});
    // Filled by field name, so any field not set here keeps its default.
    AuditEventDto event;
    event.id = 1341;
    event.action = "update";
    event.module = "company";
    event.metadataJson = R"({"fields":["phone"]})";
    event.createdAt = "2025-04-11T16:20:45Z";
    vermix::testing::expectEveryFieldCounts(event);
    vermix::testing::expectEveryFieldCounts(ComplianceCheckDto {"Chiffrement des documents au repos", true, "RAS"});
    vermix::testing::expectEveryFieldCounts(SecurityForecastEventDto {"2025-05-05", "Loyer", -1850, "rent", 30000});
}

} // namespace
