#pragma once

// The security-centre and account-security endpoints of the fake server:
// the summary, vault, audit log and compliance of Atelier Vert SARL
// (tests/fixtures/admin/security-*.json), the cash forecast of its books
// (FakeServerCash, the treasury's projection over 180 days), a vault whose
// sample documents download with the size and digest it lists and that takes
// sealed uploads only and gives the bytes back, and the second factor (a real TOTP secret per
// setup, whose current code confirms it; ten backup codes) and the password
// change of the signed-in account. Writes are logged without their secrets:
// no password, code or file content ever reaches the log.

#include "support/FakeServer.hpp"

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vermix::testing {

class FakeAuth;

struct SecurityFakeOptions {
    std::string fixturesDir = VERMIX_FIXTURES_DIR;
    // Also prints each write there (the try-out program passes std::cout).
    std::ostream* writeLog = nullptr;
    // The sign-in state: who is asking, their password and second factor.
    // None: every request acts for the owner (id 1) with the demo password.
    std::shared_ptr<FakeAuth> auth;
};

class FakeSecurity {
public:
    struct State;
    explicit FakeSecurity(std::shared_ptr<State> state);

    std::vector<std::string> writes() const;
    // The secret of the setup in progress of account `accountId`, if any.
    std::optional<std::string> pendingSecret(std::int64_t accountId) const;
    bool twoFactorEnabled(std::int64_t accountId) const;
    // The bytes stored for vault document `id`.
    std::optional<std::string> documentBytes(std::int64_t id) const;
    std::size_t documentCount() const;

    // What the security centre counts: the vault's documents (those encrypted
    // at rest, those sealed end to end) and the audit log's events.
    struct Counters {
        std::int64_t documents = 0;
        std::int64_t encryptedDocuments = 0;
        std::int64_t e2eUploads = 0;
        std::int64_t auditEvents = 0;
    };
    Counters counters() const;

private:
    std::shared_ptr<State> m_state;
};

// Installs the security endpoints on `server`, puts the vault and the audit
// log in the server's company books and returns them.
std::shared_ptr<FakeSecurity> installSecurity(FakeServer& server, SecurityFakeOptions options = {});

// The vault and the audit log as the fixtures hold them on the company's day `today`, without routes.
std::shared_ptr<FakeSecurity> loadSecurity(const std::string& fixturesDir, const std::string& today);

} // namespace vermix::testing
