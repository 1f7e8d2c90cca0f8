/*
 * Holds what the administration and security endpoints answer and what they are sent, as plain
 * aggregates that compute almost nothing. BOOST_DESCRIBE_STRUCT attaches the member names to a
 * record so that generic code can walk it, and AdminRecords gathers records into a compile-time
 * list for such code. Several answers arrive as a holder with a vector of items. Items give a key
 * through identity(), and some also compare whole through operator==, so the same row with new
 * contents can be told from another row. Optional fields keep "absent" apart from an empty text or
 * a zero.
 */
#pragma once

// Administration and security records: the security centre (counters, vault,
// audit log, compliance, cash forecast), the company record and its
// shareholders, the members, the registry check and the second factor.

#include "Models/NumberText.hpp"
#include "Models/RecordSupport.hpp"

namespace vermix {

// GET /api/v1/security/summary
struct SecuritySummaryDto {
    // The counters are plain integers, so a record that nothing has filled in reads the same as a
    // server with nothing to count. Code that must tell the two apart has to keep the record
    // itself in an optional.
    std::int64_t documentsCount = 0;
    std::int64_t encryptedDocumentsCount = 0;
    std::int64_t e2eUploadsCount = 0;
    std::int64_t auditEventsCount = 0;
    std::int64_t complianceScore = 0;
    std::string complianceStatus;
};
// A misspelt name does not compile, but a member forgotten here does, and it stays invisible to
// whatever walks the description. A new field goes in both places.
BOOST_DESCRIBE_STRUCT(SecuritySummaryDto, (),
    (documentsCount, encryptedDocumentsCount, e2eUploadsCount, auditEventsCount, complianceScore, complianceStatus))

struct SecureDocumentDto {
    std::int64_t id = 0;
    std::string documentType;
    std::string title;
    std::string fileName;
    std::string contentType;
    std::int64_t fileSize = 0;
    std::string sha256Hex;
    bool encryptedAtRest = false;
    bool uploadedViaE2E = false;
    std::optional<std::string> retentionUntil;
    std::optional<std::int64_t> createdBy;
    std::string createdAt;

    std::int64_t identity() const { return id; }
    // Compares every member, id included. Two readings of document 12 that differ only in
    // retentionUntil have equal identities but are not equal, which is how a changed row shows.
    bool operator==(const SecureDocumentDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(SecureDocumentDto, (),
    (id, documentType, title, fileName, contentType, fileSize, sha256Hex, encryptedAtRest, uploadedViaE2E, retentionUntil,
     createdBy, createdAt))

// GET /api/v1/security/documents
struct SecureDocumentListDto {
    std::vector<SecureDocumentDto> documents;
};
BOOST_DESCRIBE_STRUCT(SecureDocumentListDto, (), (documents))

// Body of POST /api/v1/security/documents/upload-e2e; written only, and only
// inside the encrypted envelope.
struct SecureDocumentUploadBody {
    std::string documentType;
    std::string title;
    std::string fileName;
    std::string contentType;
    // The whole file sits in memory as Base64, four characters for three bytes: 3,000,000 bytes
    // give 4,000,000 characters here, and the sealed envelope then puts the body through Base64
    // once more.
    std::string contentBase64;
    std::optional<std::string> retentionUntil;
};
BOOST_DESCRIBE_STRUCT(SecureDocumentUploadBody, (), (documentType, title, fileName, contentType, contentBase64, retentionUntil))

// Answer of POST /api/v1/security/documents/upload-e2e
struct SecureDocumentUploadResultDto {
    // Lacks the type, checksum and dates of SecureDocumentDto, so it cannot stand in for a row of
    // the document list.
    std::int64_t id = 0;
    std::string title;
    std::string fileName;
    std::int64_t fileSize = 0;
    bool encryptedAtRest = false;
    bool uploadedViaE2E = false;
};
BOOST_DESCRIBE_STRUCT(SecureDocumentUploadResultDto, (), (id, title, fileName, fileSize, encryptedAtRest, uploadedViaE2E))

struct AuditEventDto {
    std::int64_t id = 0;
    std::optional<std::int64_t> userId;
    std::string action;
    std::string module;
    std::optional<std::string> entityType;
    // Text, unlike the numeric userId, so an entity whose key is not a number fits too.
    std::optional<std::string> entityId;
    std::optional<std::string> method;
    std::optional<std::string> path;
    std::optional<std::int64_t> statusCode;
    std::optional<std::string> ipAddress;
    std::optional<std::string> userAgent;
    std::optional<std::string> metadataJson; // kept as text, never parsed
    std::string createdAt;

    std::int64_t identity() const { return id; }
    // metadataJson is compared as text: {"a":1} and {"a": 1} make two events unequal although the
    // JSON means the same.
    bool operator==(const AuditEventDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(AuditEventDto, (),
    (id, userId, action, module, entityType, entityId, method, path, statusCode, ipAddress, userAgent, metadataJson, createdAt))

// GET /api/v1/security/audit?limit=120
struct AuditListDto {
    std::vector<AuditEventDto> events;
};
BOOST_DESCRIBE_STRUCT(AuditListDto, (), (events))

struct ComplianceCheckDto {
    std::string label;
    bool ok = false;
    std::string recommendation;

    // Returns a reference into the record, valid only while the record lives. Two checks with the
    // same label share one identity.
    const std::string& identity() const { return label; }
    bool operator==(const ComplianceCheckDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(ComplianceCheckDto, (), (label, ok, recommendation))

// GET /api/v1/security/compliance
struct ComplianceDto {
    // Score and status are stored as sent, not worked out from the checks: turning a check's ok to
    // true leaves both unchanged.
    std::int64_t score = 0;
    std::string status;
    std::vector<ComplianceCheckDto> checks;
    std::string generatedAt;
};
BOOST_DESCRIBE_STRUCT(ComplianceDto, (), (score, status, checks, generatedAt))

struct SecurityForecastEventDto {
    std::string date;
    std::string label;
    double amount = 0;
    std::string kind;
    double runningBalance = 0;

    // date-label-amount; a negative amount gives two hyphens in a row
    // ("2025-03-31-Loyer--1200.0").
    std::string identity() const { return date + "-" + label + "-" + numtext::shortest(amount); }
    // Also compares kind and runningBalance, which identity() leaves out. Two events of one date,
    // label and amount with running balances of 5000 and 3800 share an identity but are not equal.
    // The doubles are compared exactly, without tolerance.
    bool operator==(const SecurityForecastEventDto&) const = default;
};
BOOST_DESCRIBE_STRUCT(SecurityForecastEventDto, (), (date, label, amount, kind, runningBalance))

// GET /api/v1/security/forecast?days=180
struct SecurityForecastDto {
    double currentBalance = 0;
    double projected30 = 0;
    double projected90 = 0;
    double projected180 = 0;
    double lowestBalance = 0;
    std::string lowestBalanceDate;
    // The balances above are fields of their own, so filtering the events does not move them. Each
    // event brings its own runningBalance, which no longer reads as a sequence if the events are
    // reordered.
    std::vector<SecurityForecastEventDto> events;
};
BOOST_DESCRIBE_STRUCT(SecurityForecastDto, (),
    (currentBalance, projected30, projected90, projected180, lowestBalance, lowestBalanceDate, events))

// GET /api/v1/company, and the body and answer of PUT /api/v1/company. Every
// field is optional and editable; absent fields are left out of the body.
struct CompanyDto {
    std::optional<std::string> name;
    std::optional<std::string> legalForm;
    std::optional<std::string> siret;
    std::optional<std::string> siren;
    std::optional<std::string> vatNumber;
    std::optional<std::string> rcs;
    std::optional<std::string> address;
    std::optional<std::string> postalCode;
    std::optional<std::string> city;
    std::optional<std::string> country;
    std::optional<std::string> phone;
    std::optional<std::string> email;
    std::optional<std::string> website;
    // A capital of 0 is present and is sent; only an absent one drops out of the body. The texts
    // follow the same rule: an empty string held in the optional still counts as present.
    std::optional<double> capital;
    std::optional<std::int64_t> employeeCount;
    std::optional<std::string> creationDate;
    std::optional<std::string> logoUrl;
    std::optional<std::string> userRole;
};
BOOST_DESCRIBE_STRUCT(CompanyDto, (),
    (name, legalForm, siret, siren, vatNumber, rcs, address, postalCode, city, country, phone, email, website, capital,
     employeeCount, creationDate, logoUrl, userRole))

// GET /api/v1/company/shareholders (a bare list), and the answers of the
// shareholder creation and edit.
struct ShareholderDto {
    std::int64_t id = 0;
    std::string name;
    std::int64_t sharesCount = 0;
    // Comes from the answer alone: the creation and edit bodies carry sharesCount but no
    // percentage, so changing a count locally leaves this figure as it was.
    double sharePercentage = 0;
    std::optional<std::string> accountNumber;
    bool isActive = false;
    std::optional<std::int64_t> linkedUserId;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(ShareholderDto, (), (id, name, sharesCount, sharePercentage, accountNumber, isActive, linkedUserId))

struct UserItemDto {
    std::int64_t id = 0;
    // A second number beside id. It may be absent and takes no part in identity(), so the two must
    // not be exchanged when looking up a row.
    std::optional<std::int64_t> authUserId;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::optional<std::string> jobTitle;
    std::optional<std::string> department;
    std::string role;
    std::string status;
    std::optional<std::string> lastLoginAt;

    std::int64_t identity() const { return id; }
};
BOOST_DESCRIBE_STRUCT(UserItemDto, (),
    (id, authUserId, firstName, lastName, email, jobTitle, department, role, status, lastLoginAt))

// GET /api/v1/users. An absent `users` is not an empty list.
struct UsersListDto {
    std::optional<std::vector<UserItemDto>> users;
    std::optional<std::string> currentUserRole;
    std::optional<std::int64_t> currentUserId;
};
BOOST_DESCRIBE_STRUCT(UsersListDto, (), (users, currentUserRole, currentUserId))

// Body of POST /api/v1/company/shareholders; no link: the key is left out.
struct NewShareholderBody {
    std::string name;
    std::int64_t sharesCount = 0;
    std::optional<std::int64_t> linkedUserId;
};
BOOST_DESCRIBE_STRUCT(NewShareholderBody, (), (name, sharesCount, linkedUserId))

// Body of PUT /api/v1/company/shareholders/{id}.
struct UpdateShareholderBody {
    // The shareholder's id is not a field: it travels in the path, so the body alone does not tell
    // whom it edits.
    std::string name;
    std::int64_t sharesCount = 0;
    std::optional<std::int64_t> linkedUserId;
};
BOOST_DESCRIBE_STRUCT(UpdateShareholderBody, (), (name, sharesCount, linkedUserId))

// Body of POST /api/v1/users (travels only through the encrypting send).
struct NewUserBody {
    std::string firstName;
    std::string lastName;
    std::string email;
    // Five plain texts follow one another in this struct, so values given by position in the wrong
    // order still compile; the password is the fourth.
    std::string password;
    std::string role;
    std::optional<std::string> jobTitle;
    std::optional<std::string> department;
};
BOOST_DESCRIBE_STRUCT(NewUserBody, (), (firstName, lastName, email, password, role, jobTitle, department))

// GET /api/v1/company/verify-siret?siret=…
struct SiretVerificationDto {
    // The one field that is not optional, and false until filled in. The details below need a
    // presence test of their own even when it is true.
    bool found = false;
    std::optional<std::string> siret;
    std::optional<std::string> siren;
    std::optional<std::string> companyName;
    std::optional<std::string> legalForm;
    std::optional<std::string> nafCode;
    std::optional<std::string> address;
    std::optional<std::string> postalCode;
    std::optional<std::string> city;
    // Has three states. Testing the optional itself asks whether the answer is known, not whether
    // the company is active: a present false passes such a test.
    std::optional<bool> isActive;
};
BOOST_DESCRIBE_STRUCT(SiretVerificationDto, (),
    (found, siret, siren, companyName, legalForm, nafCode, address, postalCode, city, isActive))

// GET /api/v1/auth/2fa/status, read as an optional record.
struct TwoFactorStatusDto {
    // Since the record is read as optional, "no status received" stays apart from "second factor
    // off"; falling back on a default record would merge the two.
    bool enabled = false;
};
BOOST_DESCRIBE_STRUCT(TwoFactorStatusDto, (), (enabled))

// POST /api/v1/auth/2fa/setup
struct TwoFactorSetupDto {
    std::string secret;
    std::string provisioningUri;
};
BOOST_DESCRIBE_STRUCT(TwoFactorSetupDto, (), (secret, provisioningUri))

// POST /api/v1/auth/2fa/confirm
struct TwoFactorConfirmDto {
    std::vector<std::string> backupCodes;
};
BOOST_DESCRIBE_STRUCT(TwoFactorConfirmDto, (), (backupCodes))

// Body of POST /api/v1/auth/2fa/confirm.
struct TwoFactorConfirmBody {
    // Kept as text so that leading zeros survive: "012345" read as a number would become 12345.
    std::string code;
};
BOOST_DESCRIBE_STRUCT(TwoFactorConfirmBody, (), (code))

// Body of POST /api/v1/auth/2fa/disable.
struct TwoFactorDisableBody {
    std::string password;
};
BOOST_DESCRIBE_STRUCT(TwoFactorDisableBody, (), (password))

// Body of POST /api/v1/auth/change-password.
struct ChangePasswordBody {
    // Both fields have the same type, so swapping them in a positional initialiser compiles; the
    // current password comes first.
    std::string currentPassword;
    std::string newPassword;
};
BOOST_DESCRIBE_STRUCT(ChangePasswordBody, (), (currentPassword, newPassword))

// Records of this header that travel as JSON (the upload body is written only).
using AdminRecords = boost::mp11::mp_list<SecuritySummaryDto, SecureDocumentListDto, SecureDocumentDto, SecureDocumentUploadBody,
                                          SecureDocumentUploadResultDto, AuditListDto, AuditEventDto, ComplianceDto,
                                          ComplianceCheckDto, SecurityForecastDto, SecurityForecastEventDto, CompanyDto,
                                          ShareholderDto, UsersListDto, UserItemDto, SiretVerificationDto, TwoFactorStatusDto,
                                          TwoFactorSetupDto, TwoFactorConfirmDto, NewShareholderBody,
                                          UpdateShareholderBody, NewUserBody>;

} // namespace vermix
