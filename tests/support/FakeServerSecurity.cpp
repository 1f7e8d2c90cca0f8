/*
 * Answers the fake server's security routes: the document vault, the audit log, the compliance
 * score, the second factor and password changes. loadState() fills one State from the fixtures,
 * and the route handlers share it with the FakeSecurity handle that tests hold. Who is asking,
 * their password and their second factor come from FakeAuth when one is given, otherwise from maps
 * in the State. Compliance and the summary's figures are worked out at each read, so they follow
 * uploads and second factor changes. Enabling the second factor takes two calls, setup and then
 * confirm.
 */
#include "support/FakeServerSecurity.hpp"

#include "Models/AdminModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerBooks.hpp"
#include "support/FakeServerCash.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/FakeServerPdf.hpp"
#include "support/FakeServerState.hpp"
#include "support/Totp.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

namespace vermix::testing {

namespace {

// A file that cannot be read becomes an empty text, which goes on to the record reader.
std::string readFixture(const std::string& dir, const char* name, const SampleShift& shift)
{
    return readSample(std::filesystem::path(dir) / "admin" / name, shift).value_or(std::string());
}

// The compliance check that reads who signs in with a second factor.
constexpr const char* kTwoFactorCheck = "Double authentification des administrateurs";

std::string randomBytes(std::size_t count)
{
    std::string bytes(count, '\0');
    RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), int(count));
    return bytes;
}

// Each byte gives two digits, the high half first: 0xAF is written "af", and the 32-byte digest
// comes to 64 characters.
std::string sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < length; ++i) {
        out += kHex[digest[i] >> 4];
        out += kHex[digest[i] & 15];
    }
    return out;
}

// Gives nothing when the length is not a multiple of four or OpenSSL refuses a character.
std::optional<std::string> base64Decode(const std::string& text)
{
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out(text.size() / 4 * 3, '\0');
    const int written = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    if (written < 0)
        return std::nullopt;
    // EVP_DecodeBlock counts the padding as decoded zero bytes. "TQ==" reports 3 bytes written;
    // taking off its two "=" leaves the single byte "M".
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=')
        ++padding;
    if (text.size() > 1 && text[text.size() - 2] == '=')
        ++padding;
    out.resize(std::size_t(written) - padding);
    return out;
}

// Keeps the characters a URI may hold as they are and writes the other bytes in hexadecimal, so
// "@" becomes "%40". The loop reads unsigned chars because a negative value would break both
// isalnum and the index into kHex.
std::string percentEncoded(const std::string& text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += char(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// The rules the service applies to a new password.
bool strongEnough(const std::string& password)
{
    // All the conditions must hold at once: "Abcdefghi1" passes with ten characters, "abcdefghi1"
    // fails for want of a capital.
    bool upper = false, lower = false, digit = false;
    for (const unsigned char c : password) {
        upper = upper || std::isupper(c);
        lower = lower || std::islower(c);
        digit = digit || std::isdigit(c);
    }
    return password.size() >= 10 && upper && lower && digit;
}

// The sample documents' titles in their files: ASCII only.
std::string asciiTitle(const std::string& title)
{
    // Parentheses and the backslash have a meaning inside a PDF string, so they are replaced too.
    // The replacement goes byte by byte: an "é" in UTF-8 becomes two underscores.
    std::string out;
    for (const unsigned char c : title)
        out += (c >= 32 && c < 127 && c != '(' && c != ')' && c != '\\') ? char(c) : '_';
    return out;
}

// A one-page PDF bearing the title, filled out with comment lines to `size` bytes.
std::string samplePdf(const std::string& title, std::int64_t size)
{
    // The title goes into a PDF string unescaped, so it must have been through asciiTitle().
    const std::string text = "BT /F1 18 Tf 72 760 Td (" + title + ") Tj ET\n";
    const std::string line = "% " + title + "\n";
    std::string filler;
    std::string pdf = onePagePdf(text);
    // The stream's length is written in the file: a longer filler may take a digit more.
    for (int round = 0; round < 3 && std::int64_t(pdf.size()) != size; ++round) {
        // Each round measures the real file and corrects the filler by the difference. For 1000
        // bytes wanted and a bare page of 600, the first filler is 400 bytes; if the file then
        // comes to 1001, the next round cuts it to 399.
        const std::int64_t missing = size - std::int64_t(pdf.size());
        // The wanted size is below the bare page's: no filler can shrink it, and the file keeps
        // its natural size.
        if (std::int64_t(filler.size()) + missing < 0)
            break;
        filler.resize(std::size_t(std::int64_t(filler.size()) + missing));
        for (std::size_t i = 0; i < filler.size(); ++i)
            filler[i] = line[i % line.size()];
        // The cut may fall in the middle of a comment line; the newline ends it, so that the
        // comment does not run into what follows.
        if (!filler.empty())
            filler.back() = '\n';
        pdf = onePagePdf(text + filler);
    }
    return pdf;
}

// One chunk of a PNG file: its length, type, data and CRC.
std::string pngChunk(const std::string& type, const std::string& data)
{
    // The length counts the data alone, while the CRC covers the type and the data. Both are
    // written high byte first, as PNG requires.
    std::string chunk;
    const auto bigEndian = [&chunk](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            chunk += char((value >> shift) & 0xff);
    };
    bigEndian(std::uint32_t(data.size()));
    const std::string body = type + data;
    chunk += body;
    bigEndian(std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
    return chunk;
}

// A light grey PNG picture bearing the title in a text chunk, filled out with
// a comment chunk to `size` bytes.
std::string samplePng(const std::string& title, std::int64_t size)
{
    // The title must not be empty, as the filler below repeats it by an index modulo its length.
    constexpr std::uint32_t kWidth = 320, kHeight = 200;
    std::string header;
    for (const std::uint32_t value : {kWidth, kHeight})
        for (int shift = 24; shift >= 0; shift -= 8)
            header += char((value >> shift) & 0xff);
    // The explicit length is needed: built from the literal alone, the string would stop at the
    // first zero byte.
    header += std::string("\x08\x00\x00\x00\x00", 5); // 8-bit grey, no interlace
    std::string rows;
    for (std::uint32_t y = 0; y < kHeight; ++y)
        rows += '\0' + std::string(kWidth, '\xee'); // no filter, then the row
    // compressBound gives the largest size the result can take; compress then puts the real size
    // in packedSize, and the buffer is cut to it.
    uLongf packedSize = compressBound(uLong(rows.size()));
    std::string packed(packedSize, '\0');
    compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(rows.data()), uLong(rows.size()));
    packed.resize(packedSize);
    // A zero byte separates a text chunk's keyword from its text. It is added as a char because a
    // zero inside a plain literal would end the string.
    std::string png = "\x89PNG\r\n\x1a\n" + pngChunk("IHDR", header) + pngChunk("tEXt", std::string("Title") + '\0' + title)
        + pngChunk("IDAT", packed);
    const std::string end = pngChunk("IEND", {});
    const std::string keyword = std::string("Comment") + '\0';
    // What is left for the filler once the other chunks are counted, with 12 for the filler
    // chunk's own length, type and CRC (4 bytes each). With 700 bytes of other chunks and 5000
    // wanted, 5000 - 700 - 12 - 8 leaves 4280. A negative result means the picture is already too
    // large, and no filler is added.
    const std::int64_t room = size - std::int64_t(png.size() + end.size()) - 12 - std::int64_t(keyword.size());
    if (room >= 0) {
        std::string filler(std::size_t(room), ' ');
        for (std::size_t i = 0; i < filler.size(); ++i)
            filler[i] = title[i % title.size()];
        // Added before the end chunk, which must close a PNG file.
        png += pngChunk("tEXt", keyword + filler);
    }
    return png + end;
}

// A sample document's content, of the type and size the sample lists: a PNG
// picture or a one-page PDF bearing its title.
std::string sampleDocument(const SecureDocumentDto& document)
{
    // Anything not listed as image/png gets a PDF, whatever its type says.
    const std::string title = asciiTitle(document.title);
    return document.contentType == "image/png" ? samplePng(title, document.fileSize) : samplePdf(title, document.fileSize);
}

} // namespace

// The data behind the routes and the FakeSecurity handle. The methods declared here do not take
// the mutex: the caller must already hold it, and locking again inside one would deadlock, since
// std::mutex is not recursive.
struct FakeSecurity::State : WriteLog {
    std::mutex mutex;
    // Null when no sign-in is shared; the two maps at the end of the fields then stand in for it.
    std::shared_ptr<FakeAuth> auth;
    // The company's books (its members and its day); they hold this state in turn.
    std::weak_ptr<CompanyBooks> books;
    // As the fixture has it, except auditEventsCount, which audited() raises; the read route
    // recomputes the other counts and the score on a copy.
    SecuritySummaryDto summary;
    // Uploads go to the front, ahead of the sample's documents.
    std::vector<SecureDocumentDto> documents;
    // Holds the sample documents' generated content too. Whatever adds a document must store its
    // content here under the same id, or its download would be empty.
    std::map<std::int64_t, std::string> bytes; // uploaded content by document id
    AuditListDto audit;
    // loadState() does not raise this one, so the ids in the audit fixture must stay below it to
    // remain distinct.
    std::int64_t nextAuditId = 100000;
    // Raised by loadState() above the sample's ids.
    std::int64_t nextDocumentId = 100;
    ComplianceDto compliance; // as the sample has it; the second factor's check is computed
    // Base32 secrets by account id, from setup until a right code confirms them.
    std::map<std::int64_t, std::string> pendingSecrets;
    std::map<std::int64_t, bool> twoFactor;     // accounts without FakeAuth
    std::map<std::int64_t, std::string> passwords; // likewise

    // Who a request comes from; the defaults describe the single account used when there is no
    // FakeAuth.
    struct Who {
        std::int64_t id = 1;
        std::string email = "claire.martin@atelier-vert.fr";
        bool twoFactor = false;
    };

    // Gives nothing only when a FakeAuth is there and does not recognise the request, which the
    // handlers answer with a 401. Without one the request is not looked at and account 1 is
    // assumed.
    std::optional<Who> who(const RecordedRequest& request)
    {
        if (!auth) {
            Who fallback;
            fallback.twoFactor = twoFactor[fallback.id];
            return fallback;
        }
        const std::optional<AuthAccount> account = auth->accountFor(request);
        if (!account)
            return std::nullopt;
        return Who {account->id, account->email, account->twoFactor};
    }

    // Without FakeAuth, an account that has not changed its password still has the demo one.
    bool passwordMatches(std::int64_t id, const std::string& password)
    {
        if (auth)
            return auth->checkPassword(id, password);
        const auto it = passwords.find(id);
        return password == (it == passwords.end() ? std::string(kDemoPassword) : it->second);
    }

    bool hasTwoFactor(std::int64_t id)
    {
        return auth ? auth->twoFactorEnabled(id) : twoFactor[id];
    }

    // The sample's checks, the administrators' second factor as it stands;
    // every failing check takes 9 points off 100.
    ComplianceDto complianceNow()
    {
        // Works on a copy, so the sample's own checks stay as loaded and each read starts from
        // them again.
        ComplianceDto out = compliance;
        std::vector<std::string> without;
        // Without books there are no members to look at, and the second factor's check passes.
        const auto company = books.lock();
        const std::vector<UserItemDto> members = company ? company->members()->members() : std::vector<UserItemDto> {};
        // Only active owners and administrators linked to a sign-in account count; a member
        // without one has no second factor to turn on.
        for (const UserItemDto& member : members)
            if ((member.role == "owner" || member.role == "admin") && member.status == "active" && member.authUserId
                && !hasTwoFactor(*member.authUserId))
                without.push_back(member.firstName + " " + member.lastName);
        std::int64_t failing = 0;
        for (ComplianceCheckDto& check : out.checks) {
            if (check.label == kTwoFactorCheck) {
                check.ok = without.empty();
                std::string names;
                // Joins the names as a French list: "A", "A et B", "A, B et C". For three names
                // the separators are none, then a comma, then " et ".
                for (std::size_t i = 0; i < without.size(); ++i)
                    names += (i == 0 ? "" : i + 1 == without.size() ? " et " : ", ") + without[i];
                check.recommendation = without.empty()
                    ? "Tous les administrateurs se connectent avec un second facteur."
                    : "Activez la double authentification pour " + names + ".";
            }
            failing += check.ok ? 0 : 1;
        }
        // Two failing checks give 82, good; three give 73 and four 64, both warning; five give 55,
        // critical.
        out.score = 100 - 9 * failing;
        out.status = out.score >= 80 ? "good" : out.score >= 60 ? "warning" : "critical";
        return out;
    }

    void setTwoFactor(std::int64_t id, bool enabled)
    {
        // The map is written even when FakeAuth holds the truth, because
        // FakeSecurity::twoFactorEnabled() reads the map.
        twoFactor[id] = enabled;
        if (auth)
            auth->setTwoFactor(id, enabled);
    }

    // Puts the newest event first, which the read route's limit relies on. The list is cut to 120
    // events but the summary's count goes on rising, so the two may differ.
    void audited(const std::string& action, const std::string& method, const std::string& path, std::int64_t status)
    {
        AuditEventDto event;
        event.id = nextAuditId++;
        event.action = action;
        event.module = "security";
        event.method = method;
        event.path = path;
        event.statusCode = status;
        event.createdAt = now();
        audit.events.insert(audit.events.begin(), event);
        if (audit.events.size() > 120)
            audit.events.resize(120);
        ++summary.auditEventsCount;
    }

    // "yyyy-MM-ddTHH:mm:ssZ" on the company's day.
    std::string now() const
    {
        // Empty when the books are gone or were never set, as after loadSecurity().
        const auto company = books.lock();
        return company ? companyNow(*company) : std::string();
    }

    // The vault's documents, those sealed end to end, and the audit log's events.
    FakeSecurity::Counters counters() const
    {
        FakeSecurity::Counters out;
        out.documents = std::int64_t(documents.size());
        for (const SecureDocumentDto& document : documents) {
            out.encryptedDocuments += document.encryptedAtRest ? 1 : 0;
            out.e2eUploads += document.uploadedViaE2E ? 1 : 0;
        }
        // Takes the running total, not the length of the list, which is capped.
        out.auditEvents = summary.auditEventsCount;
        return out;
    }

    // A write logged as "METHOD path → status", its body kept out (passwords, codes, files).
    void logQuiet(const RecordedRequest& request, int status, const std::string& note = {})
    {
        std::string text = request.method + " " + request.target + (note.empty() ? "" : " " + note) + " → "
            + std::to_string(status);
        writes.push_back(text);
        if (writeLog)
            *writeLog << logPrefix << text << std::endl;
    }
};

FakeSecurity::FakeSecurity(std::shared_ptr<State> state)
    : m_state(std::move(state))
{
}

// Returns a copy made under the lock, so the caller can read it while handlers go on writing.
std::vector<std::string> FakeSecurity::writes() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->writes;
}

// Lets a test work out the code that confirm expects. There is nothing before setup, nor once a
// code has been accepted.
std::optional<std::string> FakeSecurity::pendingSecret(std::int64_t accountId) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->pendingSecrets.find(accountId);
    return it == m_state->pendingSecrets.end() ? std::nullopt : std::optional<std::string>(it->second);
}

// Reads this state's own map: a change made straight in FakeAuth does not show here.
bool FakeSecurity::twoFactorEnabled(std::int64_t accountId) const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->twoFactor[accountId];
}

std::optional<std::string> FakeSecurity::documentBytes(std::int64_t id) const
{
    std::lock_guard lock(m_state->mutex);
    const auto it = m_state->bytes.find(id);
    return it == m_state->bytes.end() ? std::nullopt : std::optional<std::string>(it->second);
}

std::size_t FakeSecurity::documentCount() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->documents.size();
}

// Takes the lock that State::counters() leaves to its caller.
FakeSecurity::Counters FakeSecurity::counters() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->counters();
}

namespace {

// Builds a full State from the four fixtures, with neither FakeAuth nor books; installSecurity()
// adds those afterwards.
std::shared_ptr<FakeSecurity::State> loadState(const std::string& dir, const SampleShift& shift)
{
    auto state = std::make_shared<FakeSecurity::State>();
    state->summary = wire::readRecord<SecuritySummaryDto>(readFixture(dir, "security-summary.json", shift));
    state->documents = wire::readRecord<SecureDocumentListDto>(readFixture(dir, "security-documents.json", shift)).documents;
    // The sample's documents download as listed: their size and digest are their content's.
    for (SecureDocumentDto& document : state->documents) {
        // The listed size is only a target the generated file may miss, so the size and the digest
        // are then taken from the real bytes and a client checking its download finds them right.
        const std::string content = sampleDocument(document);
        document.fileSize = std::int64_t(content.size());
        document.sha256Hex = sha256Hex(content);
        state->bytes[document.id] = content;
    }
    state->audit = wire::readRecord<AuditListDto>(readFixture(dir, "security-audit.json", shift));
    state->compliance = wire::readRecord<ComplianceDto>(readFixture(dir, "security-compliance.json", shift));
    // The demo accounts as they stand: the owner signs in with a second factor.
    state->twoFactor[1] = true;
    // New ids start above the highest one in the sample, and at 100 at least.
    for (const SecureDocumentDto& document : state->documents)
        state->nextDocumentId = std::max(state->nextDocumentId, document.id + 1);
    return state;
}

} // namespace

// For use without a server: there is no FakeAuth and there are no books, so State::now() is empty.
std::shared_ptr<FakeSecurity> loadSecurity(const std::string& fixturesDir, const std::string& today)
{
    return std::make_shared<FakeSecurity>(loadState(fixturesDir, SampleShift(kSampleToday, today)));
}

// Loads the state, links it to FakeAuth and the books, then registers the routes. Handlers passed
// to server.route() lock the mutex themselves before touching the state.
std::shared_ptr<FakeSecurity> installSecurity(FakeServer& server, SecurityFakeOptions options)
{
    auto state = loadState(options.fixturesDir, server.books()->shift());
    state->writeLog = options.writeLog;
    state->auth = options.auth;
    state->books = server.books();

    StateRoutes<FakeSecurity::State> routes(server, state);
    routes.read("GET", "/api/v1/security/summary", [](FakeSecurity::State& s, const RecordedRequest&) {
        // Fills a copy, so the computed figures are not written back to the stored summary.
        SecuritySummaryDto summary = s.summary;
        const ComplianceDto compliance = s.complianceNow();
        summary.complianceScore = compliance.score;
        summary.complianceStatus = compliance.status;
        const FakeSecurity::Counters counters = s.counters();
        summary.documentsCount = counters.documents;
        summary.encryptedDocumentsCount = counters.encryptedDocuments;
        summary.e2eUploadsCount = counters.e2eUploads;
        summary.auditEventsCount = counters.auditEvents;
        return FakeReply::json(200, wire::writeRecord(summary));
    });
    routes.read("GET", "/api/v1/security/documents", [](FakeSecurity::State& s, const RecordedRequest&) {
        SecureDocumentListDto list;
        list.documents = s.documents;
        return FakeReply::json(200, wire::writeRecord(list));
    });
    routes.read("GET", "/api/v1/security/audit", [](FakeSecurity::State& s, const RecordedRequest& request) {
        AuditListDto list = s.audit;
        if (const auto limit = request.queryParam("limit")) {
            // A limit that is not a number reads as 0 and a negative one is raised to 0, both
            // giving an empty list; one above the list's length changes nothing.
            const std::size_t n = std::size_t(std::max(0L, std::strtol(limit->c_str(), nullptr, 10)));
            if (list.events.size() > n)
                list.events.resize(n);
        }
        return FakeReply::json(200, wire::writeRecord(list));
    });
    routes.read("GET", "/api/v1/security/compliance", [](FakeSecurity::State& s, const RecordedRequest&) {
        return FakeReply::json(200, wire::writeRecord(s.complianceNow()));
    });
    routeSecurityForecast(server);

    server.route("POST", "/api/v1/security/documents/upload-e2e", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        // Logs the refusal with its status, then builds the error. The lock is already held when
        // it runs, as logQuiet() needs.
        const auto refuse = [&](int status, const char* message) {
            state->logQuiet(request, status);
            return FakeReply::error(status, message);
        };
        // The vault takes sealed bodies only.
        if (!request.openedBody)
            return refuse(400, "Le coffre n'accepte que des dépôts chiffrés de bout en bout.");
        // Declared outside the try block so that it outlives it; a body that does not read as a
        // record is answered with a 400 instead of an exception.
        std::optional<SecureDocumentUploadBody> body;
        try {
            body = wire::readRecord<SecureDocumentUploadBody>(*request.openedBody);
        } catch (...) {
            return refuse(400, "Requête invalide.");
        }
        // Checked before an id is taken, so a refused upload leaves the vault and the id counter
        // as they were.
        const std::optional<std::string> content = base64Decode(body->contentBase64);
        if (!content || body->title.empty() || body->fileName.empty())
            return refuse(400, "Document incomplet : titre, nom de fichier et contenu sont requis.");
        SecureDocumentDto document;
        document.id = state->nextDocumentId++;
        document.documentType = body->documentType;
        document.title = body->title;
        document.fileName = body->fileName;
        document.contentType = body->contentType;
        // The size and digest come from the decoded bytes, not from anything the client states.
        document.fileSize = std::int64_t(content->size());
        document.sha256Hex = sha256Hex(*content);
        document.encryptedAtRest = true;
        document.uploadedViaE2E = true;
        document.retentionUntil = body->retentionUntil;
        document.createdAt = state->now();
        // The document and its bytes are added under the same lock, so a download never finds one
        // without the other.
        state->documents.insert(state->documents.begin(), document);
        state->bytes[document.id] = *content;
        state->audited("Dépôt chiffré dans le coffre", "POST", request.path, 201);
        state->logQuiet(request, 200,
                        "[chiffré] « " + document.title + " », " + document.fileName + ", "
                            + std::to_string(document.fileSize) + " octets");
        SecureDocumentUploadResultDto result;
        result.id = document.id;
        result.title = document.title;
        result.fileName = document.fileName;
        result.fileSize = document.fileSize;
        result.encryptedAtRest = true;
        result.uploadedViaE2E = true;
        return FakeReply::json(200, wire::writeRecord(result));
    });

    server.route("GET", "/api/v1/security/documents/{id}/download", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const std::string prefix = "/api/v1/security/documents/";
        // strtoll stops at the first character that is not a digit: "12/download" gives 12. Text
        // that is no number gives 0, which ends in the 404 unless a document has that id.
        const std::int64_t id = std::strtoll(request.path.c_str() + prefix.size(), nullptr, 10);
        for (const SecureDocumentDto& document : state->documents) {
            if (document.id != id)
                continue;
            FakeReply reply;
            reply.contentType = document.contentType.empty() ? "application/octet-stream" : document.contentType;
            reply.body = state->bytes[id];
            // A download changes the state although it is a GET: it adds an audit event and raises
            // the count in the summary.
            state->audited("Téléchargement depuis le coffre", "GET", request.path, 200);
            return reply;
        }
        return FakeReply::error(404, "Document introuvable.");
    });

    server.route("GET", "/api/v1/auth/2fa/status", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto who = state->who(request);
        if (!who)
            return FakeReply::error(401, "Session expirée.");
        TwoFactorStatusDto status;
        status.enabled = who->twoFactor;
        return FakeReply::json(200, wire::writeRecord(status));
    });

    server.route("POST", "/api/v1/auth/2fa/setup", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto who = state->who(request);
        if (!who) {
            state->logQuiet(request, 401);
            return FakeReply::error(401, "Session expirée.");
        }
        // Twenty random bytes are 160 bits, or 32 base32 characters of 5 bits each.
        const std::string secret = base32Encode(randomBytes(20));
        // Setup alone turns nothing on. Calling it again replaces the secret, and codes from the
        // earlier one are then refused.
        state->pendingSecrets[who->id] = secret;
        TwoFactorSetupDto setup;
        setup.secret = secret;
        // Only the address is encoded, as base32 letters and digits need no escaping. The digits
        // and period told to the authenticator must agree with totpCode() and with the 30-second
        // drift that confirm allows.
        setup.provisioningUri = "otpauth://totp/Vermix:" + percentEncoded(who->email) + "?secret=" + secret
            + "&issuer=Vermix&digits=6&period=30";
        state->logQuiet(request, 200);
        return FakeReply::json(200, wire::writeRecord(setup));
    });

    server.route("POST", "/api/v1/auth/2fa/confirm", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto who = state->who(request);
        if (!who) {
            state->logQuiet(request, 401);
            return FakeReply::error(401, "Session expirée.");
        }
        const auto body = readBody<TwoFactorConfirmBody>(request);
        const auto pending = state->pendingSecrets.find(who->id);
        if (pending == state->pendingSecrets.end()) {
            state->logQuiet(request, 400);
            return FakeReply::error(400, "Aucune configuration en cours.");
        }
        bool accepted = false;
        // The time of the code check comes from unixNow() and not from the company's day, which
        // may be set to another date, while an authenticator follows the real clock.
        const std::int64_t now = unixNow();
        // Also accepts the code of the 30-second step before and after, for clocks slightly apart.
        // With no readable body each comparison is skipped and the code is refused.
        for (const std::int64_t drift : {-30, 0, 30})
            accepted = accepted || (body && body->code == totpCode(pending->second, now + drift));
        if (!accepted) {
            state->logQuiet(request, 400);
            return FakeReply::error(400, "Code de vérification incorrect.");
        }
        // Erased only once a code is accepted, so a mistyped one can be tried again with the same
        // secret. The iterator must not be used after this.
        state->pendingSecrets.erase(pending);
        state->setTwoFactor(who->id, true);
        TwoFactorConfirmDto codes;
        for (int i = 0; i < 10; ++i) {
            // Five random bytes are 40 bits, or exactly 8 base32 characters, shown as two groups
            // of four.
            const std::string raw = base32Encode(randomBytes(5));
            codes.backupCodes.push_back(raw.substr(0, 4) + "-" + raw.substr(4, 4));
        }
        state->audited("Double authentification activée", "POST", request.path, 200);
        state->logQuiet(request, 200);
        return FakeReply::json(200, wire::writeRecord(codes));
    });

    server.route("POST", "/api/v1/auth/2fa/disable", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto who = state->who(request);
        if (!who) {
            state->logQuiet(request, 401);
            return FakeReply::error(401, "Session expirée.");
        }
        const auto body = readBody<TwoFactorDisableBody>(request);
        // The body is tested first, since the password is read through it; a missing body gets the
        // same answer as a wrong password.
        if (!body || !state->passwordMatches(who->id, body->password)) {
            state->logQuiet(request, 400);
            return FakeReply::error(400, "Mot de passe incorrect.");
        }
        state->setTwoFactor(who->id, false);
        state->audited("Double authentification désactivée", "POST", request.path, 200);
        state->logQuiet(request, 200);
        return FakeReply::json(200, "{}");
    });

    server.route("POST", "/api/v1/auth/change-password", [state](const RecordedRequest& request) {
        std::lock_guard lock(state->mutex);
        const auto who = state->who(request);
        if (!who) {
            state->logQuiet(request, 401);
            return FakeReply::error(401, "Session expirée.");
        }
        const auto body = readBody<ChangePasswordBody>(request);
        // The current password is checked before the new one is judged: a wrong one gives 400 even
        // when the new password is too weak, which alone gives 422.
        if (!body || !state->passwordMatches(who->id, body->currentPassword)) {
            state->logQuiet(request, 400);
            return FakeReply::error(400, "Mot de passe actuel incorrect.");
        }
        if (!strongEnough(body->newPassword)) {
            state->logQuiet(request, 422);
            return FakeReply::error(
                422, "Le nouveau mot de passe doit contenir au moins 10 caractères, une majuscule, une minuscule et un chiffre.");
        }
        // Written to the same place passwordMatches() reads, so the new password counts from the
        // next request.
        if (state->auth)
            state->auth->setPassword(who->id, body->newPassword);
        else
            state->passwords[who->id] = body->newPassword;
        state->audited("Mot de passe modifié", "POST", request.path, 200);
        state->logQuiet(request, 200);
        return FakeReply::json(200, "{}");
    });

    auto fake = std::make_shared<FakeSecurity>(state);
    // The books keep the handle, and with it the state, while the state points back to them
    // weakly; two owning pointers would keep each other alive for good.
    server.books()->attach(fake);
    return fake;
}

} // namespace vermix::testing
