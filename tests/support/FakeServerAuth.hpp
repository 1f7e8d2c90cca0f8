#pragma once

// The sign-in endpoints of the fake server: sign-in with and without a second
// factor, the second step, token renewal, sign-out and the current user. It
// issues random access and refresh tokens and checks the bearer token of
// "/api/v1/auth/me" and "/api/v1/auth/logout". Nothing is printed: neither
// passwords nor tokens leave the server's memory.
//
// Demo accounts (the try-out and the tests):
//   claire.martin@atelier-vert.fr  kDemoPassword, second factor kDemoTwoFactorCode
//   julien.petit@atelier-vert.fr   kDemoPassword, no second factor
//   karim.haddad@atelier-vert.fr   kDemoPassword, no second factor (a plain employee)
//
// Installed as routes, so scripts added afterwards on the same paths
// (reply / replySequence) take precedence.

#include "support/FakeServer.hpp"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace vermix::testing {

inline constexpr const char* kDemoPassword = "AtelierVert2025";
inline constexpr const char* kDemoTwoFactorCode = "123456";

struct AuthAccount {
    std::int64_t id = 0;
    std::string firstName;
    std::string lastName;
    std::string email;
    std::string password;
    bool twoFactor = false;
};

struct AuthScenario {
    std::vector<AuthAccount> accounts = demoAccounts();
    std::string twoFactorCode = kDemoTwoFactorCode;
    // Off: sign-ins answer without "refresh_token", so sessions cannot be renewed.
    bool issueRefreshTokens = true;

    static std::vector<AuthAccount> demoAccounts();
};

// The server's sessions. Thread-safe: the handlers run on server threads.
class FakeAuth {
public:
    explicit FakeAuth(AuthScenario scenario);

    // The account whose live access token the request carries ("Authorization: Bearer ...").
    std::optional<AuthAccount> accountFor(const RecordedRequest& request) const;

    // Every access token issued so far is refused from now on; refresh tokens still renew.
    void expireAccessTokens();
    // Every refresh token issued so far is refused from now on.
    void revokeRefreshTokens();
    // Access tokens that are still accepted.
    std::size_t liveAccessTokens() const;

    // The account settings can change (second factor, password).
    bool checkPassword(std::int64_t accountId, const std::string& password) const;
    void setPassword(std::int64_t accountId, const std::string& password);
    void setTwoFactor(std::int64_t accountId, bool enabled);
    bool twoFactorEnabled(std::int64_t accountId) const;

    FakeReply login(const RecordedRequest& request);
    FakeReply verify(const RecordedRequest& request);
    FakeReply refresh(const RecordedRequest& request);
    FakeReply logout(const RecordedRequest& request);
    FakeReply me(const RecordedRequest& request);

private:
    std::string newToken();
    FakeReply session(std::size_t account);

    AuthScenario m_scenario;
    mutable std::mutex m_mutex;
    std::mt19937_64 m_random;
    std::vector<std::pair<std::string, std::size_t>> m_accessTokens;  // token, account
    std::vector<std::pair<std::string, std::size_t>> m_refreshTokens; // token, account
    std::vector<std::pair<std::string, std::size_t>> m_challenges;    // token, account
};

// Installs the five sign-in endpoints on `server` and tells the server's
// company books who signs in; the returned state lets a test expire or revoke
// tokens.
std::shared_ptr<FakeAuth> installAuthRoutes(FakeServer& server, AuthScenario scenario = {});

// The key endpoint as many servers check a bearer token wherever one is sent:
// a request carrying a token that is no longer live gets 401; one carrying a
// live token, or none (every sign-in's), gets the key. The first answer can
// be held a while (a slow key exchange).
void refuseStaleTokensAtTheKeyEndpoint(FakeServer& server, std::shared_ptr<FakeAuth> auth,
                                       std::chrono::milliseconds holdFirst = {});

} // namespace vermix::testing
