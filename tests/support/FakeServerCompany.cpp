/*
 * Plays the company module: the company record, its shareholders and its members, with the rules
 * on who may change them. The routes and the FakeCompany handle share one State, so a test reads
 * through the handle what the routes wrote. The caller's account comes from the company's books
 * and the role from the member list; changes need an owner or an administrator. The books own the
 * attached handle while the state points back to them weakly, so the two do not keep each other
 * alive.
 */
#include "support/FakeServerCompany.hpp"

#include "support/FakeServerBooks.hpp"
#include "support/FakeServerBillingCustomers.hpp"
#include "support/FakeServerState.hpp"

#include "Models/NumberText.hpp"
#include "Models/WireWriter.hpp"

#include <algorithm>
#include <filesystem>

namespace vermix::testing {

// The helpers take no lock themselves; the FakeCompany methods lock the mutex before they use them
// or copy a field. The id counters only grow, so the id of a removed shareholder or member is not
// given out again.
struct FakeCompany::State : WriteLog {
    mutable std::mutex mutex;
    CompanyDto company;
    std::vector<ShareholderDto> shareholders;
    std::vector<UserItemDto> members;
    std::int64_t nextShareholderId = 1;
    std::int64_t nextMemberId = 1;
    // Tells who is asking; none while the state serves no routes.
    // Weak: the books hold this module's state in turn.
    std::weak_ptr<CompanyBooks> books;

    State() { logPrefix = "société : "; }

    // Runs with this state's lock held and then takes the books' lock. That order must stay: the
    // books release their own lock before they call a module. Without books, the caller counts as
    // the owner.
    std::int64_t callerOf(const RecordedRequest& request) const
    {
        const auto shared = books.lock();
        return shared ? shared->accountOf(request) : kOwnerAccount;
    }
    // A member without a sign-in account matches nobody, and an account that belongs to no member
    // has no role.
    std::optional<std::string> roleOf(std::int64_t account) const
    {
        for (const auto& m : members)
            if (m.authUserId == account)
                return m.role;
        return std::nullopt;
    }
    // No role equals neither "owner" nor "admin", so an unknown account is refused.
    bool mayWrite(const RecordedRequest& request) const
    {
        const auto role = roleOf(callerOf(request));
        return role == "owner" || role == "admin";
    }
    // The pointer leads into the vector, so it must not be used after a shareholder is added or
    // removed.
    ShareholderDto* shareholder(std::int64_t id)
    {
        for (auto& s : shareholders)
            if (s.id == id)
                return &s;
        return nullptr;
    }
    bool hasAccount(std::int64_t account) const { return roleOf(account).has_value(); }
    // To be called after any change to the list or to a share count, since one change moves every
    // percentage. Shares of 60 and 40 read 60 % and 40 %; a third holder with 100 makes them 30 %,
    // 20 % and 50 %. A total of zero gives 0 and avoids the division.
    void recomputeShares()
    {
        std::int64_t total = 0;
        for (const auto& s : shareholders)
            total += s.sharesCount;
        for (auto& s : shareholders)
            s.sharePercentage = total > 0 ? double(s.sharesCount) * 100.0 / double(total) : 0.0;
    }
};

namespace {

using State = FakeCompany::State;

template <class T>
FakeReply recordReply(int status, const T& record)
{
    return FakeReply::json(status, wire::writeRecord(record));
}

FakeReply forbidden()
{
    return FakeReply::error(403, "Seuls le propriétaire et les administrateurs peuvent faire cette modification.");
}

// "/api/v1/users/12" gives 12. Text that is no number gives nothing, which the routes answer with
// 404.
std::optional<std::int64_t> lastSegmentId(const std::string& path)
{
    return numtext::parseInteger(std::string_view(path).substr(path.rfind('/') + 1));
}

// Digits with spaces between groups allowed, `count` of them.
bool registerNumber(const std::string& text, std::size_t count)
{
    // "123 456 789" passes for a count of 9. Spaces are accepted anywhere; any other character
    // refuses the text at once.
    std::size_t digits = 0;
    for (const char c : text) {
        if (c >= '0' && c <= '9')
            ++digits;
        else if (c != ' ')
            return false;
    }
    return digits == count;
}

bool plausibleEmail(const std::string& text)
{
    const std::size_t at = text.find('@');
    if (at == std::string::npos || at == 0 || text.find('@', at + 1) != std::string::npos)
        return false;
    const std::size_t dot = text.find('.', at + 2);
    return dot != std::string::npos && dot + 1 < text.size() && text.find(' ') == std::string::npos;
}

// An empty text counts as blank too, because all_of is true on an empty range.
bool blank(const std::string& text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

// Answers the first rule that fails. Only the name is required; the other fields are checked when
// the request carries them.
std::optional<std::string> companyRefusal(const CompanyDto& body)
{
    if (!body.name || blank(*body.name))
        return "Le nom de la société est obligatoire.";
    if (body.siret && !registerNumber(*body.siret, 14))
        return "Le SIRET doit compter 14 chiffres.";
    if (body.siren && !registerNumber(*body.siren, 9))
        return "Le SIREN doit compter 9 chiffres.";
    if (body.email && !plausibleEmail(*body.email))
        return "L'adresse e-mail de la société n'est pas valide.";
    if (body.capital && *body.capital < 0)
        return "Le capital social ne peut pas être négatif.";
    if (body.employeeCount && *body.employeeCount < 0)
        return "L'effectif ne peut pas être négatif.";
    return std::nullopt;
}

// The request as logged: the password replaced by a mask.
RecordedRequest withoutPassword(const RecordedRequest& request, NewUserBody body)
{
    // The body is taken by value, so masking it leaves the caller's copy alone. The log gets a
    // body written anew from the masked fields, and openedBody is cleared so that no other form of
    // the body goes with it.
    RecordedRequest logged = request;
    body.password = "********";
    logged.body = wire::writeRecord(body);
    logged.openedBody.reset();
    return logged;
}

} // namespace

FakeCompany::FakeCompany(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

// This and the getters below return copies made under the lock, so a test can go through them
// while requests change the state.
std::vector<std::string> FakeCompany::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

CompanyDto FakeCompany::company() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->company;
}

std::vector<ShareholderDto> FakeCompany::shareholders() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->shareholders;
}

std::vector<UserItemDto> FakeCompany::members() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->members;
}

// The default account is kept in the books, so the change reaches the other modules that ask them
// for the caller. A signed-in request keeps its own account, and a state without books ignores the
// call.
void FakeCompany::setCaller(std::int64_t authUserId)
{
    std::lock_guard lock(m_state->mutex);
    if (const auto books = m_state->books.lock())
        books->setDefaultAccount(authUserId);
}

namespace {

std::shared_ptr<State> loadState(const std::string& fixturesDir, const SampleShift& shift)
{
    auto state = std::make_shared<State>();
    const std::filesystem::path dir = std::filesystem::path(fixturesDir) / "admin";
    // An exception ends the loading at that file: what was read before it stays, and the files
    // after it are not read. Unreadable shareholders thus leave the company record filled and the
    // members empty.
    try {
        if (const auto text = readSample(dir / "company.json", shift))
            state->company = wire::readRecord<CompanyDto>(*text);
        if (const auto text = readSample(dir / "shareholders.json", shift))
            state->shareholders = wire::readList<ShareholderDto>(*text);
        if (const auto text = readSample(dir / "users.json", shift))
            state->members = wire::readRecord<UsersListDto>(*text).users.value_or(std::vector<UserItemDto> {});
    } catch (const std::exception&) {
        // Damaged samples: an empty company.
    }
    state->company.userRole.reset(); // told per caller
    // Sample ids 1, 2 and 5 make the next one 6; an empty list starts at 1.
    for (const auto& s : state->shareholders)
        state->nextShareholderId = std::max(state->nextShareholderId, s.id + 1);
    for (const auto& m : state->members)
        state->nextMemberId = std::max(state->nextMemberId, m.id + 1);
    return state;
}

} // namespace

// The list and the caller's role are read under one lock, so both describe the same moment. The
// role is empty for an account outside the team.
UsersListDto FakeCompany::membersSeenBy(std::int64_t account) const
{
    std::lock_guard lock(m_state->mutex);
    UsersListDto list;
    list.users = m_state->members;
    list.currentUserRole = m_state->roleOf(account);
    list.currentUserId = account;
    return list;
}

void routeMembers(FakeServer& server)
{
    // A second call changes nothing, so several modules can ask for this route in any order.
    if (server.handlerFor("GET", "/api/v1/users"))
        return;
    server.route("GET", "/api/v1/users", [books = server.books()](const RecordedRequest& request) {
        // The members are looked up in the books at each request, so a route registered before the
        // company module was installed still serves that module's state once it is attached.
        return recordReply(200, books->members()->membersSeenBy(books->accountOf(request)));
    });
}

// A state without routes for the books' own use. It has no link back to them, as the books hold it
// only for its data.
std::shared_ptr<FakeCompany> loadCompany(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakeCompany>(loadState(fixturesDir, SampleShift(kSampleToday, today)));
}

std::shared_ptr<FakeCompany> installCompany(FakeServer& server, CompanyFakeOptions options)
{
    // Uses the books' shift, so the company's dates move exactly as those of the other modules.
    auto state = loadState(options.fixturesDir, server.books()->shift());
    state->writeLog = options.writeLog;
    state->books = server.books();
    const StateRoutes<State> routes(server, state);
    // The role is written on a copy of the record: it depends on who asks and must not end up in
    // the shared state. An account outside the team reads "viewer".
    const auto companyFor = [](const State& s, const RecordedRequest& request) {
        CompanyDto company = s.company;
        company.userRole = s.roleOf(s.callerOf(request)).value_or("viewer");
        return company;
    };

    // ---- The company record ----
    routes.read("GET", "/api/v1/company", [companyFor](State& s, const RecordedRequest& request) {
        return recordReply(200, companyFor(s, request));
    });
    routes.write("PUT", "/api/v1/company", [companyFor](State& s, const RecordedRequest& request) {
        // The writes check the right first, then the body, then the rules, so somebody without the
        // right gets 403 whatever was sent.
        if (!s.mayWrite(request))
            return forbidden();
        auto body = readBody<CompanyDto>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (const auto refusal = companyRefusal(*body))
            return FakeReply::error(422, *refusal);
        // The body replaces the whole record, so a field it leaves out is cleared. The creation
        // date and the logo are carried over from the stored record, and a role sent by the client
        // is dropped.
        body->creationDate = s.company.creationDate;
        body->logoUrl = s.company.logoUrl;
        body->userRole.reset();
        s.company = *body;
        return recordReply(200, companyFor(s, request));
    });
    installCompanyRegister(server);

    // ---- Shareholders ----
    routes.read("GET", "/api/v1/company/shareholders", [](State& s, const RecordedRequest&) {
        return FakeReply::json(200, wire::writeList(s.shareholders));
    });
    // Shared by creation and update so that both keep the same rules: a name, at least one share,
    // and a link only to the account of a present member.
    const auto shareholderRefusal = [](const State& s, const std::string& name, std::int64_t shares,
                                       const std::optional<std::int64_t>& link) -> std::optional<std::string> {
        if (blank(name))
            return "Le nom de l'associé est requis.";
        if (shares < 1)
            return "Le nombre de parts doit être au moins 1.";
        if (link && !s.hasAccount(*link))
            return "Le compte à lier n'appartient à aucun membre.";
        return std::nullopt;
    };
    routes.write("POST", "/api/v1/company/shareholders", [shareholderRefusal](State& s, const RecordedRequest& request) {
        if (!s.mayWrite(request))
            return forbidden();
        const auto body = readBody<NewShareholderBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (const auto refusal = shareholderRefusal(s, body->name, body->sharesCount, body->linkedUserId))
            return FakeReply::error(422, *refusal);
        ShareholderDto added;
        added.id = s.nextShareholderId++;
        added.name = body->name;
        added.sharesCount = body->sharesCount;
        added.isActive = true;
        added.linkedUserId = body->linkedUserId;
        if (added.linkedUserId)
            added.accountNumber = "455000";
        s.shareholders.push_back(added);
        s.recomputeShares();
        // Answers the stored record and not `added`, whose percentage was never computed.
        return recordReply(201, s.shareholders.back());
    });
    routes.write("PUT", "/api/v1/company/shareholders/{id}", [shareholderRefusal](State& s, const RecordedRequest& request) {
        if (!s.mayWrite(request))
            return forbidden();
        const auto id = lastSegmentId(request.path);
        ShareholderDto* target = id ? s.shareholder(*id) : nullptr;
        if (!target)
            return FakeReply::error(404, "Associé introuvable.");
        const auto body = readBody<UpdateShareholderBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (const auto refusal = shareholderRefusal(s, body->name, body->sharesCount, body->linkedUserId))
            return FakeReply::error(422, *refusal);
        // Only the name, the share count and the link change; the id, the active flag and the
        // account number stay as stored. The new count moves the other holders' percentages as
        // well.
        target->name = body->name;
        target->sharesCount = body->sharesCount;
        target->linkedUserId = body->linkedUserId;
        s.recomputeShares();
        return recordReply(200, *s.shareholder(*id));
    });
    routes.write("DELETE", "/api/v1/company/shareholders/{id}", [](State& s, const RecordedRequest& request) {
        if (!s.mayWrite(request))
            return forbidden();
        const auto id = lastSegmentId(request.path);
        if (!id || !s.shareholder(*id))
            return FakeReply::error(404, "Associé introuvable.");
        // The remaining holders' percentages must be computed after the removal; when the last one
        // leaves, the list is simply empty.
        std::erase_if(s.shareholders, [&](const ShareholderDto& sh) { return sh.id == *id; });
        s.recomputeShares();
        return FakeReply::json(200, "{}");
    });

    // ---- Members ----
    routeMembers(server);
    // Logged by hand: the body goes to the log with its password masked.
    routes.read("POST", "/api/v1/users", [](State& s, const RecordedRequest& request) {
        const auto body = readBody<NewUserBody>(request);
        // The answer is built by a lambda called on the spot, so each early return, refusals
        // included, still passes through the logging below.
        const auto answer = [&]() -> FakeReply {
            if (!s.mayWrite(request))
                return forbidden();
            if (!body)
                return FakeReply::error(400, "Corps de requête illisible.");
            if (blank(body->firstName) || blank(body->lastName))
                return FakeReply::error(422, "Le prénom et le nom sont requis.");
            if (!plausibleEmail(body->email))
                return FakeReply::error(422, "L'adresse e-mail n'est pas valide.");
            // size() counts bytes, so an accented letter in UTF-8 weighs two towards the eight.
            if (body->password.size() < 8)
                return FakeReply::error(422, "Le mot de passe doit compter au moins 8 caractères.");
            // "owner" is not in the list, so this route cannot create a second owner.
            static const char* const roles[] = {"admin", "manager", "accountant", "employee", "viewer"};
            if (std::none_of(std::begin(roles), std::end(roles), [&](const char* r) { return body->role == r; }))
                return FakeReply::error(422, "Rôle inconnu.");
            for (const auto& m : s.members)
                if (m.email == body->email)
                    return FakeReply::error(409, "Un membre utilise déjà cette adresse e-mail.");
            UserItemDto member;
            member.id = s.nextMemberId++;
            member.firstName = body->firstName;
            member.lastName = body->lastName;
            member.email = body->email;
            member.jobTitle = body->jobTitle;
            member.department = body->department;
            member.role = body->role;
            // A new member has no sign-in account yet, so no request is recognised as coming from
            // them.
            member.status = "pending";
            s.members.push_back(member);
            return recordReply(201, member);
        }();
        // An unreadable body is logged as a blank one, since its raw text could still contain the
        // password.
        if (body)
            s.logWrite(withoutPassword(request, *body), answer.status);
        else
            s.logWrite(withoutPassword(request, NewUserBody {}), answer.status);
        return answer;
    });
    routes.write("DELETE", "/api/v1/users/{id}", [](State& s, const RecordedRequest& request) {
        if (!s.mayWrite(request))
            return forbidden();
        const auto id = lastSegmentId(request.path);
        // An id that is no number matches nobody and ends in the same 404 as an unknown one.
        const auto it = std::find_if(s.members.begin(), s.members.end(), [&](const UserItemDto& m) { return id && m.id == *id; });
        if (it == s.members.end())
            return FakeReply::error(404, "Membre introuvable.");
        if (it->role == "owner")
            return FakeReply::error(409, "Le propriétaire ne peut pas être retiré de l'équipe.");
        // Compares accounts, not member ids; a member without an account cannot be the caller and
        // may be removed.
        if (it->authUserId && *it->authUserId == s.callerOf(request))
            return FakeReply::error(409, "Vous ne pouvez pas vous retirer vous-même.");
        // Copied first, because the erase invalidates the iterator.
        const std::optional<std::int64_t> account = it->authUserId;
        s.members.erase(it);
        // Shareholders linked to the removed member lose the link, which keeps the rule that a
        // link leads to a present member. They keep their shares, so no percentage changes.
        if (account)
            for (auto& sh : s.shareholders)
                if (sh.linkedUserId == account)
                    sh.linkedUserId.reset();
        return FakeReply::json(200, "{}");
    });

    // The handle shares the state the routes work on. Attaching it replaces any state the books
    // had loaded from the fixtures before.
    auto company = std::make_shared<FakeCompany>(state);
    server.books()->attach(company);
    return company;
}

} // namespace vermix::testing
