/*
 * Answers the customer, business-line and company-register requests of the fake server from two
 * vectors held in one shared State. Installation loads that State from the sample files, works out
 * the next free ids, then registers handlers that look records up, check the request and change
 * the vectors in place. The returned FakeBillingCustomers works on the same State, so a test sees
 * what the handlers wrote, as copies taken under the mutex. Figures and deletion counts come from
 * two callbacks supplied by the caller. The register look-up needs none of this state and answers
 * from a fixed table.
 */
#include "support/FakeServerBillingCustomers.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerState.hpp"

#include "Models/AdminModels.hpp"
#include "Models/NumberText.hpp"
#include "Models/WireWriter.hpp"

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

namespace vermix::testing {

// One instance is shared by the route handlers and the FakeBillingCustomers handle. The accessors
// lock the mutex themselves, so code that already holds it must go to the vectors directly:
// std::mutex cannot be locked twice by one thread.
struct FakeBillingCustomers::State : WriteLog {
    mutable std::mutex mutex;
    std::vector<BillingCustomerDto> customers;
    std::vector<BusinessLineDto> lines;
    std::int64_t nextCustomerId = 1;
    std::int64_t nextLineId = 1;
    // Both callbacks may be empty and are tested before each call. They run with the customers'
    // lock held, so they must not call the FakeBillingCustomers accessors, which would wait for
    // that same lock.
    Declassifier declassify;
    CustomerFigures figures;

    // Returns a pointer into the vector, or null for an unknown id. Adding or erasing a customer
    // can invalidate it, so use it before any such change.
    BillingCustomerDto* find(std::int64_t id)
    {
        for (auto& c : customers)
            if (c.id == id)
                return &c;
        return nullptr;
    }
    const BusinessLineDto* line(std::int64_t id) const
    {
        for (const auto& l : lines)
            if (l.id == id)
                return &l;
        return nullptr;
    }
    State() { logPrefix = "facturation : "; }
};

namespace {

using State = FakeBillingCustomers::State;

template <class T>
FakeReply recordReply(int status, const T& record)
{
    return FakeReply::json(status, wire::writeRecord(record));
}

// The customer id of "/api/v1/billing/customers/42".
std::optional<std::int64_t> customerId(const std::string& path)
{
    // Without a slash, rfind gives npos and npos + 1 wraps to 0, so the whole text is parsed. A
    // last segment that is not a number gives no id, which the callers answer with a 404.
    const std::size_t slash = path.rfind('/');
    return numtext::parseInteger(std::string_view(path).substr(slash + 1));
}

// An empty text is refused too, so a look-up without the "siret" parameter ends in the 400 for an
// invalid number.
bool asciiDigits(const std::string& text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// What the register holds for a few numbers.
std::vector<SiretVerificationDto> registerEntries()
{
    const auto entry = [](const char* siret, const char* name, std::optional<std::string> form, const char* naf,
                          std::optional<std::string> address, const char* postal, const char* city, bool active) {
        SiretVerificationDto dto;
        dto.found = true;
        dto.siret = siret;
        // The SIREN is cut from the SIRET, so the two cannot disagree: "78451236000016" gives
        // "784512360".
        dto.siren = std::string(siret).substr(0, 9);
        dto.companyName = name;
        dto.legalForm = std::move(form);
        dto.nafCode = naf;
        dto.address = std::move(address);
        dto.postalCode = postal;
        dto.city = city;
        dto.isActive = active;
        return dto;
    };
    return {
        entry(kRegisterNurserySiret, "LES SERRES DU BEAUJOLAIS", "SARL, société à responsabilité limitée", "0130Z",
              "18 CHEMIN DES VIGNES", "69400", "VILLEFRANCHE-SUR-SAONE", true),
        entry(kRegisterClosedSiret, "PAYSAGES ET TERRASSES", "EURL, entreprise unipersonnelle à responsabilité limitée",
              "8130Z", "7 IMPASSE DES TILLEULS", "38000", "GRENOBLE", false),
        entry(kRegisterBakerySiret, "BOULANGERIE DUPONT", "SAS, société par actions simplifiée", "1071C",
              "45 RUE VICTOR HUGO", "69002", "LYON", true),
        entry(kRegisterBareSiret, "CAFE DU MARCHE", std::nullopt, "5630Z", std::nullopt, "69001", "LYON", true),
        entry(kRegisterAtelierVertSiret, "ATELIER VERT", "SARL, société à responsabilité limitée", "7111Z",
              "12 RUE DE LA REPUBLIQUE", "69002", "LYON", true),
    };
}

// Sets the id and the copied name together so they stay in step; no line clears both. An unknown
// id would be stored without a name, which is why the handlers check the line first.
void setLine(State& state, BillingCustomerDto& customer, std::optional<std::int64_t> lineId)
{
    customer.businessLineId = lineId;
    const BusinessLineDto* line = lineId ? state.line(*lineId) : nullptr;
    customer.businessLineName = line ? std::optional<std::string>(line->name) : std::nullopt;
}

} // namespace

FakeBillingCustomers::FakeBillingCustomers(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

std::vector<std::string> FakeBillingCustomers::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

std::vector<BillingCustomerDto> FakeBillingCustomers::customers() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->customers;
}

std::vector<BusinessLineDto> FakeBillingCustomers::businessLines() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->lines;
}

// Hands out a copy, so the caller can keep it after the lock is released and later writes do not
// change it.
std::optional<BillingCustomerDto> FakeBillingCustomers::customer(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    if (const BillingCustomerDto* c = m_state->find(id))
        return *c;
    return std::nullopt;
}

void installCompanyRegister(FakeServer& server)
{
    // A second installation must leave the existing route alone, because both the billing
    // customers and the company record call this.
    if (server.handlerFor("GET", "/api/v1/company/verify-siret"))
        return;
    server.route("GET", "/api/v1/company/verify-siret", [](const RecordedRequest& request) {
        const std::string number = request.queryParam("siret").value_or("");
        // Characters are checked before the length, so "12AB" is reported as invalid and "1234" as
        // having the wrong number of digits.
        if (!asciiDigits(number))
            return FakeReply::error(400, "Numéro SIRET ou SIREN invalide.");
        if (number.size() != 14 && number.size() != 9)
            return FakeReply::error(400, "Un SIRET compte 14 chiffres et un SIREN 9.");
        // Nine digits match on the SIREN and return the full entry, with its 14-digit SIRET. A
        // closed company is still found, with isActive false.
        for (const auto& entry : registerEntries())
            if (entry.siret == number || (number.size() == 9 && entry.siren == number))
                return recordReply(200, entry);
        // An unknown number is a successful answer, not a 404: status 200 with found false and the
        // requested number repeated in siret, even when it was a SIREN.
        SiretVerificationDto missing;
        missing.found = false;
        missing.siret = number;
        return recordReply(200, missing);
    });
}

std::shared_ptr<FakeBillingCustomers> installBillingCustomers(FakeServer& server, const std::string& fixturesDir,
                                                              std::ostream* writeLog, Declassifier declassify,
                                                              CustomerFigures figures)
{
    auto state = std::make_shared<State>();
    state->writeLog = writeLog;
    state->declassify = std::move(declassify);
    state->figures = std::move(figures);
    const std::filesystem::path dir = std::filesystem::path(fixturesDir) / "billing";
    // Customers are read first. If that sample throws, the lines are not read either; if only the
    // second throws, the customers already loaded stay.
    try {
        if (const auto text = readSample(dir / "customers.json", server.books()->shift()))
            state->customers = wire::readRecord<BillingCustomersListDto>(*text).customers.value_or(std::vector<BillingCustomerDto> {});
        if (const auto text = readSample(dir / "business-lines.json", server.books()->shift()))
            state->lines = wire::readRecord<BusinessLinesListDto>(*text).businessLines.value_or(std::vector<BusinessLineDto> {});
    } catch (const std::exception&) {
        // Damaged samples: no customer, no line.
    }
    // New ids start above the highest one loaded, whatever the order of the sample: ids 42 and 7
    // give 43. With no sample the counter stays at 1.
    for (const auto& c : state->customers)
        state->nextCustomerId = std::max(state->nextCustomerId, c.id + 1);
    for (const auto& l : state->lines)
        state->nextLineId = std::max(state->nextLineId, l.id + 1);

    const StateRoutes<State> routes(server, state);
    // The handlers capture this by value because they run after the installation has returned.
    const auto notFound = [] { return FakeReply::error(404, "Client introuvable."); };

    routes.read("GET", "/api/v1/billing/customers", [](State& s, const RecordedRequest& request) {
        BillingCustomersListDto list;
        // Gives the optional a value up front, so that no match yields an empty list rather than
        // an absent one.
        list.customers.emplace();
        const auto filter = request.queryParam("businessLineId");
        std::optional<std::int64_t> lineId;
        if (filter) {
            lineId = numtext::parseInteger(*filter);
            if (!lineId)
                return FakeReply::error(400, "Identifiant d'activité invalide.");
        }
        // Without a filter each customer is listed. With one, a customer who has no line is left
        // out, since an empty optional never equals a set one.
        for (const auto& c : s.customers)
            if (!lineId || c.businessLineId == lineId)
                list.customers->push_back(c);
        // The figures are put on the copies about to be sent; the stored customers are not
        // touched.
        if (s.figures)
            s.figures(*list.customers);
        return recordReply(200, list);
    });
    routes.read("GET", "/api/v1/billing/business-lines", [](State& s, const RecordedRequest&) {
        BusinessLinesListDto list;
        list.businessLines = s.lines;
        return recordReply(200, list);
    });

    // All checks come before the id is taken, so a refused creation uses up no number and adds
    // nothing.
    routes.write("POST", "/api/v1/billing/customers", [](State& s, const RecordedRequest& request) {
        const auto body = readBody<CreateCustomerBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (body->name.empty())
            return FakeReply::error(422, "Le nom du client est requis.");
        if (body->businessLineId && !s.line(*body->businessLineId))
            return FakeReply::error(422, "Activité inconnue.");
        BillingCustomerDto customer;
        customer.id = s.nextCustomerId++;
        customer.name = body->name;
        customer.email = body->email;
        customer.phone = body->phone;
        customer.address = body->address;
        customer.paymentTermsDays = body->paymentTermsDays;
        customer.iban = body->iban;
        customer.siret = body->siret;
        customer.siren = body->siren;
        customer.vatNumber = body->vatNumber;
        customer.isCompany = body->isCompany;
        customer.vatRegime = body->vatRegime;
        // The account is "411" followed by the id, so customer 42 gets "41142". The line given at
        // creation does not enter it, unlike in a later move.
        customer.defaultAccountNumber = "411" + numtext::integer(customer.id);
        setLine(s, customer, body->businessLineId);
        s.customers.push_back(customer);
        return recordReply(201, customer);
    });

    // Tries the body as a full record first. One without a name falls through to the move below,
    // and an unreadable one ends there in the 400.
    routes.write("PUT", "/api/v1/billing/customers/{id}", [notFound](State& s, const RecordedRequest& request) {
        const auto id = customerId(request.path);
        BillingCustomerDto* customer = id ? s.find(*id) : nullptr;
        if (!customer)
            return notFound();
        if (const auto body = readBody<UpdateCustomerBody>(request); body && body->name) {
            // A name that is present but empty is an error, not a move: only an absent name
            // selects the second form.
            if (body->name->empty())
                return FakeReply::error(422, "Le nom du client est requis.");
            if (body->businessLineId && !s.line(*body->businessLineId))
                return FakeReply::error(422, "Activité inconnue.");
            // Each field is overwritten, so one missing from the body is cleared, the business
            // line included. The id and the receivable account are kept. The checks above run
            // first, so a refusal leaves the record as it was.
            customer->name = body->name;
            customer->email = body->email;
            customer->phone = body->phone;
            customer->address = body->address;
            customer->paymentTermsDays = body->paymentTermsDays;
            customer->iban = body->iban;
            customer->isCompany = body->isCompany;
            customer->vatRegime = body->vatRegime;
            customer->siret = body->siret;
            customer->siren = body->siren;
            customer->vatNumber = body->vatNumber;
            setLine(s, *customer, body->businessLineId);
            return recordReply(200, *customer);
        }
        const auto move = readBody<ReassignCustomerBody>(request);
        if (!move)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (move->businessLineId && !s.line(*move->businessLineId))
            return FakeReply::error(422, "Activité inconnue.");
        setLine(s, *customer, move->businessLineId);
        // The receivable account follows the line.
        customer->defaultAccountNumber = "411" + (move->businessLineId ? numtext::integer(*move->businessLineId) : std::string())
            + numtext::integer(customer->id);
        return recordReply(200, *customer);
    });

    routes.write("DELETE", "/api/v1/billing/customers/{id}", [notFound](State& s, const RecordedRequest& request) {
        const auto id = customerId(request.path);
        if (!id || !s.find(*id))
            return notFound();
        // The documents are detached while the customer is still in the list, before the erase.
        // Without a callback the three counts are zero.
        const Declassified counts = s.declassify ? s.declassify(*id) : Declassified {};
        std::erase_if(s.customers, [&](const BillingCustomerDto& c) { return c.id == *id; });
        DeleteCustomerResult result;
        result.success = true;
        result.invoicesDeclassified = counts.invoices;
        result.quotesDeclassified = counts.quotes;
        result.entryLinesDeclassified = counts.entryLines;
        return recordReply(200, result);
    });

    routes.write("POST", "/api/v1/billing/customers/repair-accounts", [](State& s, const RecordedRequest&) {
        RepairCustomerAccountsResult result;
        result.success = true;
        result.checkedCount = std::int64_t(s.customers.size());
        std::int64_t repaired = 0;
        std::int64_t collisions = 0;
        std::map<std::string, int> seen;
        for (auto& c : s.customers) {
            // Must come before the duplicate test, which dereferences the account. A number filled
            // in here can itself collide, and that customer then counts in both totals.
            if (!c.defaultAccountNumber || c.defaultAccountNumber->empty()) {
                c.defaultAccountNumber = "411" + numtext::integer(c.id);
                ++repaired;
            }
            // The first holder keeps its number and later ones get their id as a suffix: if
            // customers 7 and 9 share "411000", 9 becomes "411000-9".
            if (seen[*c.defaultAccountNumber]++ > 0) {
                *c.defaultAccountNumber += "-" + numtext::integer(c.id);
                ++collisions;
            }
        }
        result.repairedCount = repaired;
        result.collisionsFixed = collisions;
        return recordReply(200, result);
    });

    routes.write("POST", "/api/v1/billing/business-lines", [](State& s, const RecordedRequest& request) {
        const auto body = readBody<CreateBusinessLineBody>(request);
        if (!body)
            return FakeReply::error(400, "Corps de requête illisible.");
        if (body->name.empty())
            return FakeReply::error(422, "Le nom de l'activité est requis.");
        // Names are compared exactly, so a different case or an extra space makes a different
        // line. Inactive lines count as well.
        for (const auto& l : s.lines)
            if (l.name == body->name)
                return FakeReply::error(409, "Une activité porte déjà ce nom.");
        BusinessLineDto line;
        line.id = s.nextLineId++;
        line.name = body->name;
        // Each created line starts with these same two accounts; the body does not choose them.
        line.customerAccountPrefix = "411";
        line.revenueAccountNumber = "706000";
        line.isActive = true;
        s.lines.push_back(line);
        return recordReply(201, line);
    });

    installCompanyRegister(server);

    return std::make_shared<FakeBillingCustomers>(state);
}

} // namespace vermix::testing
