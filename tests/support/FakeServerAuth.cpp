/*
 * Answers sign-in requests from an in-memory list of accounts and hands out random tokens as proof
 * of a session. A login leads either straight to a session or to a challenge that the second step
 * exchanges for one; a refresh token later buys further access tokens until it is revoked or its
 * account signs out. Tokens are stored in three vectors paired with the account's index in the
 * scenario, not its id. One mutex guards these vectors, the generator and the accounts, since
 * settings can change while requests are served.
 */
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBooks.hpp"

#include "Models/SessionModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <iterator>

namespace vermix::testing {

namespace {

const char* const kBadRequest = "Requête invalide.";
const char* const kBadCredentials = "Identifiants invalides.";
const char* const kBadCode = "Code de vérification incorrect.";
const char* const kChallengeGone = "Vérification expirée, veuillez vous reconnecter.";
const char* const kSessionExpired = "Session expirée.";

std::string normalisedEmail(std::string_view email)
{
    // The character functions are undefined for negative values, which a plain char can hold for
    // accented bytes, hence the unsigned char here and in the lowercase step.
    const auto isSpace = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!email.empty() && isSpace(static_cast<unsigned char>(email.front())))
        email.remove_prefix(1);
    while (!email.empty() && isSpace(static_cast<unsigned char>(email.back())))
        email.remove_suffix(1);
    std::string out(email);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

UserInfo userOf(const AuthAccount& account)
{
    UserInfo user;
    user.id = account.id;
    user.firstName = account.firstName;
    user.lastName = account.lastName;
    user.email = account.email;
    return user;
}

// Extracts the token after the exact, case-sensitive prefix: "Bearer abc" gives "abc". Another
// scheme, or the prefix with nothing behind it, counts as no token.
std::optional<std::string> bearerOf(const RecordedRequest& request)
{
    const std::optional<std::string> header = request.header("Authorization");
    constexpr std::string_view prefix = "Bearer ";
    if (!header || header->size() <= prefix.size() || header->compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    return header->substr(prefix.size());
}

// The returned pointer aims into the vector, so it is valid only while the lock is held and until
// that same vector grows or shrinks. Callers that change the vector copy the index first.
template <class Pairs>
const std::size_t* findToken(const Pairs& pairs, const std::string& token)
{
    const auto it = std::find_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == token; });
    return it == pairs.end() ? nullptr : &it->second;
}

template <class Pairs>
void eraseToken(Pairs& pairs, const std::string& token)
{
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == token; }),
                pairs.end());
}

} // namespace

std::vector<AuthAccount> AuthScenario::demoAccounts()
{
    AuthAccount claire;
    claire.id = 1;
    claire.firstName = "Claire";
    claire.lastName = "Martin";
    claire.email = "claire.martin@atelier-vert.fr";
    claire.password = kDemoPassword;
    claire.twoFactor = true;

    AuthAccount julien;
    julien.id = 2;
    julien.firstName = "Julien";
    julien.lastName = "Petit";
    julien.email = "julien.petit@atelier-vert.fr";
    julien.password = kDemoPassword;
    julien.twoFactor = false;

    AuthAccount karim;
    karim.id = 6;
    karim.firstName = "Karim";
    karim.lastName = "Haddad";
    karim.email = "karim.haddad@atelier-vert.fr";
    karim.password = kDemoPassword;

    return {claire, julien, karim};
}

FakeAuth::FakeAuth(AuthScenario scenario)
    : m_scenario(std::move(scenario))
    , m_random(std::random_device {}())
{
}

// Spells four 64-bit draws as 64 hex digits, lowest four bits first: a draw ending in 0x2F starts
// its part with "f2". It advances the shared generator, so callers must hold the mutex.
std::string FakeAuth::newToken()
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string token;
    for (int word = 0; word < 4; ++word) {
        std::uint64_t bits = m_random();
        for (int i = 0; i < 16; ++i, bits >>= 4)
            token.push_back(digits[bits & 0xF]);
    }
    return token;
}

// Last step of both sign-in paths. The caller must already hold the mutex, which is not recursive,
// and pass a valid index into the scenario's accounts.
FakeReply FakeAuth::session(std::size_t account)
{
    LoginResponse response;
    response.token = newToken();
    m_accessTokens.emplace_back(*response.token, account);
    // With the option off the field stays unset and nothing is stored, so no later renewal can
    // succeed for this session.
    if (m_scenario.issueRefreshTokens) {
        response.refreshToken = newToken();
        m_refreshTokens.emplace_back(*response.refreshToken, account);
    }
    response.user = userOf(m_scenario.accounts[account]);
    response.requiresTwoFactor = false;
    return FakeReply::json(200, wire::writeRecord(response));
}

// Takes the mutex itself, so it must not be called with the lock held. The account is returned as
// a copy, which stays usable after the lock is released.
std::optional<AuthAccount> FakeAuth::accountFor(const RecordedRequest& request) const
{
    const std::optional<std::string> token = bearerOf(request);
    if (!token)
        return std::nullopt;
    std::lock_guard lock(m_mutex);
    const std::size_t* account = findToken(m_accessTokens, *token);
    if (!account)
        return std::nullopt;
    return m_scenario.accounts[*account];
}

void FakeAuth::expireAccessTokens()
{
    std::lock_guard lock(m_mutex);
    m_accessTokens.clear();
}

void FakeAuth::revokeRefreshTokens()
{
    std::lock_guard lock(m_mutex);
    m_refreshTokens.clear();
}

std::size_t FakeAuth::liveAccessTokens() const
{
    std::lock_guard lock(m_mutex);
    return m_accessTokens.size();
}

// An unknown address and a wrong password get the same 401. The address is compared in normalised
// form on both sides, the password exactly.
FakeReply FakeAuth::login(const RecordedRequest& request)
{
    const std::optional<LoginBody> body = readBody<LoginBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    std::lock_guard lock(m_mutex);
    const auto& accounts = m_scenario.accounts;
    const std::string email = normalisedEmail(body->email);
    const auto it = std::find_if(accounts.begin(), accounts.end(), [&](const AuthAccount& account) {
        return normalisedEmail(account.email) == email && account.password == body->password;
    });
    if (it == accounts.end())
        return FakeReply::error(401, kBadCredentials);
    // An index can stand for the account in the token lists because accounts are never added,
    // removed or reordered after construction; only their password and second-factor flag change.
    const auto index = static_cast<std::size_t>(std::distance(accounts.begin(), it));
    if (!it->twoFactor)
        return session(index);

    // No session exists yet: the client gets only a challenge token, which the access and refresh
    // lists do not know.
    LoginResponse challenge;
    challenge.requiresTwoFactor = true;
    challenge.challengeToken = newToken();
    m_challenges.emplace_back(*challenge.challengeToken, index);
    return FakeReply::json(200, wire::writeRecord(challenge));
}

// Looks up the challenge before the code, so a spent or unknown challenge is reported as expired
// even when the code is right.
FakeReply FakeAuth::verify(const RecordedRequest& request)
{
    const std::optional<VerifyBody> body = readBody<VerifyBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    std::lock_guard lock(m_mutex);
    const std::size_t* found = findToken(m_challenges, body->challengeToken);
    if (!found)
        return FakeReply::error(400, kChallengeGone);
    // Copied because erasing the challenge below shifts the vector under the pointer.
    const std::size_t account = *found;
    // A wrong code leaves the challenge in place, so the client can try again without signing in
    // anew.
    if (body->code != m_scenario.twoFactorCode)
        return FakeReply::error(400, kBadCode);
    eraseToken(m_challenges, body->challengeToken); // a challenge serves once
    return session(account);
}

// Issues only a new access token; the refresh token is neither replaced nor used up, and earlier
// access tokens stay live.
FakeReply FakeAuth::refresh(const RecordedRequest& request)
{
    const std::optional<RefreshBody> body = readBody<RefreshBody>(request);
    if (!body)
        return FakeReply::error(400, kBadRequest);
    std::lock_guard lock(m_mutex);
    const std::size_t* account = findToken(m_refreshTokens, body->refreshToken);
    if (!account)
        return FakeReply::error(401, kSessionExpired);
    RefreshResponse response;
    response.token = newToken();
    // The pointer is still good here: the push goes to the access list, while it aims into the
    // refresh list.
    m_accessTokens.emplace_back(response.token, *account);
    return FakeReply::json(200, wire::writeRecord(response));
}

FakeReply FakeAuth::logout(const RecordedRequest& request)
{
    const std::optional<std::string> token = bearerOf(request);
    std::lock_guard lock(m_mutex);
    const std::size_t* found = token ? findToken(m_accessTokens, *token) : nullptr;
    if (!found)
        return FakeReply::error(401, kSessionExpired);
    // Ends every session of the account on this server, as a sign-out from the only device does.
    const std::size_t account = *found;
    // Matches by account index rather than by token, so sessions opened by other sign-ins of the
    // same account end too. The index is a copy because the first erase would invalidate the
    // pointer.
    const auto ofAccount = [account](const auto& pair) { return pair.second == account; };
    m_accessTokens.erase(std::remove_if(m_accessTokens.begin(), m_accessTokens.end(), ofAccount), m_accessTokens.end());
    m_refreshTokens.erase(std::remove_if(m_refreshTokens.begin(), m_refreshTokens.end(), ofAccount),
                          m_refreshTokens.end());
    return FakeReply::json(200, "{}");
}

// Holds no lock of its own, since the account lookup takes the mutex.
FakeReply FakeAuth::me(const RecordedRequest& request)
{
    const std::optional<AuthAccount> account = accountFor(request);
    if (!account)
        return FakeReply::error(401, kSessionExpired);
    MeResponse response;
    response.user = userOf(*account);
    return FakeReply::json(200, wire::writeRecord(response));
}

// An unknown id answers false, like a wrong password.
bool FakeAuth::checkPassword(std::int64_t accountId, const std::string& password) const
{
    std::lock_guard lock(m_mutex);
    for (const AuthAccount& account : m_scenario.accounts)
        if (account.id == accountId)
            return account.password == password;
    return false;
}

// Applies to the next login; tokens already issued stay live. An unknown id changes nothing.
void FakeAuth::setPassword(std::int64_t accountId, const std::string& password)
{
    std::lock_guard lock(m_mutex);
    for (AuthAccount& account : m_scenario.accounts)
        if (account.id == accountId)
            account.password = password;
}

// Read only at login, so a challenge already handed out must still be completed after the factor
// is switched off.
void FakeAuth::setTwoFactor(std::int64_t accountId, bool enabled)
{
    std::lock_guard lock(m_mutex);
    for (AuthAccount& account : m_scenario.accounts)
        if (account.id == accountId)
            account.twoFactor = enabled;
}

bool FakeAuth::twoFactorEnabled(std::int64_t accountId) const
{
    std::lock_guard lock(m_mutex);
    for (const AuthAccount& account : m_scenario.accounts)
        if (account.id == accountId)
            return account.twoFactor;
    return false;
}

std::shared_ptr<FakeAuth> installAuthRoutes(FakeServer& server, AuthScenario scenario)
{
    // Each route's lambda shares ownership, so the state outlives the caller's pointer for as long
    // as the routes exist.
    auto auth = std::make_shared<FakeAuth>(std::move(scenario));
    server.route("POST", "/api/v1/auth/login", [auth](const RecordedRequest& r) { return auth->login(r); });
    server.route("POST", "/api/v1/auth/2fa/verify", [auth](const RecordedRequest& r) { return auth->verify(r); });
    server.route("POST", "/api/v1/auth/refresh", [auth](const RecordedRequest& r) { return auth->refresh(r); });
    server.route("POST", "/api/v1/auth/logout", [auth](const RecordedRequest& r) { return auth->logout(r); });
    server.route("GET", "/api/v1/auth/me", [auth](const RecordedRequest& r) { return auth->me(r); });
    server.books()->attach(auth);
    return auth;
}

// Any Authorization header that does not yield a live account gets 401, including one that is not
// a bearer token.
void refuseStaleTokensAtTheKeyEndpoint(FakeServer& server, std::shared_ptr<FakeAuth> auth,
                                       std::chrono::milliseconds holdFirst)
{
    const std::string key = R"({"public_key":")" + server.publicKeyBase64() + R"("})";
    // Shared because the handler may be copied and an atomic cannot be; all copies then see one
    // flag.
    auto first = std::make_shared<std::atomic<bool>>(true);
    server.handle("GET", "/api/v1/pubkey", [auth, key, first, holdFirst](const RecordedRequest& request) {
        FakeReply reply = request.header("Authorization") && !auth->accountFor(request)
            ? FakeReply::error(401, kSessionExpired)
            : FakeReply::json(200, key);
        // The exchange returns true to exactly one request, even when several arrive together, and
        // that one is delayed whether it gets the key or the 401.
        return first->exchange(false) ? reply.after(holdFirst) : reply;
    });
}

} // namespace vermix::testing
