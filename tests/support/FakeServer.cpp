/*
 * Runs an HTTP server on the loopback address inside the calling process, answers from scripts,
 * routes and sample files, and keeps a log of what it received. The constructor loads the samples,
 * binds the port and then starts the listening thread. From there a request goes through serve,
 * which records it, opens a sealed body, logs it, asks answer for a reply, waits out the reply's
 * delay and fills in the response. Scripts and log are shared by the server threads and the caller
 * under m_mutex. The samples need no lock, because they are filled before the thread starts and
 * only read afterwards.
 */
#include "support/FakeServer.hpp"
#include "support/FakeServerBooks.hpp"

#include "Models/ApiModels.hpp"
#include "Models/WireReader.hpp"
#include "Models/WireWriter.hpp"

#include <QByteArray>

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <stdexcept>

namespace vermix::testing {

BOOST_DESCRIBE_STRUCT(SampleRoute, (), (method, path, file))

namespace {

// The sizes are compared first because this form of std::equal reads as many characters of b as a
// has, without checking where b ends.
bool equalsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               // The casts are needed because std::tolower is undefined for a negative char, which
               // a byte above 127 can be.
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Chooses by the last extension, compared with case: "a.pdf" is a PDF, while "a.PDF" falls through
// to the generic byte type.
std::string contentTypeFor(const std::filesystem::path& file)
{
    const std::string ext = file.extension().string();
    if (ext == ".json")
        return "application/json";
    if (ext == ".pdf")
        return "application/pdf";
    if (ext == ".csv")
        return "text/csv; charset=utf-8";
    if (ext == ".txt")
        return "text/plain; charset=utf-8";
    return "application/octet-stream";
}

// Splits on '/' and keeps empty pieces: "/api/v1" gives "", "api", "v1", and "/api/" gives "",
// "api", "". The pieces are views into the caller's text, which must outlive them.
std::vector<std::string_view> segments(std::string_view path)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    // The bound is <= so that a text ending in '/' gets one more round, which adds its last, empty
    // segment.
    while (start <= path.size()) {
        const std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) {
            out.push_back(path.substr(start));
            break;
        }
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace

// Decodes %XX sequences only; a '+' stays a '+' and does not become a space.
std::string percentDecode(std::string_view text)
{
    return QByteArray::fromPercentEncoding(QByteArray(text.data(), qsizetype(text.size()))).toStdString();
}

// Reads in binary mode so that line endings and PDF bytes come back unchanged. An empty file gives
// an empty string, not nothing.
std::optional<std::string> readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A route's "{name}" segment, which any one segment of a path fills.
static bool isParameter(std::string_view segment)
{
    return segment.size() >= 2 && segment.front() == '{' && segment.back() == '}';
}

// A pattern without '{' must equal the whole path. Otherwise both are compared segment by segment,
// so "/entries/{id}" matches "/entries/12" but not "/entries/12/lines".
bool pathMatches(std::string_view pattern, std::string_view path)
{
    if (pattern.find('{') == std::string_view::npos)
        return pattern == path;
    const auto want = segments(pattern);
    const auto have = segments(path);
    if (want.size() != have.size())
        return false;
    for (std::size_t i = 0; i < want.size(); ++i) {
        // A parameter needs a non-empty segment: "/entries/{id}" does not match "/entries/".
        if (isParameter(want[i]) ? have[i].empty() : want[i] != have[i])
            return false;
    }
    return true;
}

// ---- RecordedRequest, FakeReply ----------------------------------------------

std::optional<std::string> RecordedRequest::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (equalsNoCase(key, name))
            return value;
    }
    return std::nullopt;
}

// Splits the raw query first and decodes names and values afterwards, so an encoded "%26" inside a
// value does not cut it in two. The first pair with the name wins. A name without '=' gives an
// empty string, which differs from the nothing returned for an absent name.
std::optional<std::string> RecordedRequest::queryParam(std::string_view name) const
{
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        // When no '&' is left, amp is npos and substr takes the whole rest.
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t eq = pair.find('=');
        if (percentDecode(pair.substr(0, eq)) == name)
            return eq == std::string_view::npos ? std::string() : percentDecode(pair.substr(eq + 1));
        if (amp == std::string_view::npos)
            break;
        rest.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

FakeReply FakeReply::json(int status, std::string body)
{
    FakeReply reply;
    reply.status = status;
    reply.body = std::move(body);
    return reply;
}

FakeReply FakeReply::error(int status, std::string_view message)
{
    ApiErrorBody error;
    error.message = std::string(message);
    return json(status, wire::writeRecord(error));
}

// ---- FakeServer ------------------------------------------------------------------

struct FakeServer::Script {
    std::string method;
    std::string path;
    std::vector<FakeReply> sequence;
    // Index of the next answer in sequence. It keeps counting past the end; answer clamps it when
    // reading.
    std::size_t next = 0;
    // When set, it answers and the sequence is not looked at.
    Handler handler;
    // Set by route alone. Its duplicate check looks at these scripts only, so reply and handle can
    // still cover a route.
    bool isRoute = false;
};

namespace {

// A path with every "{name}" segment written "{}": two routes that match the same paths compare equal.
std::string routeShape(std::string_view path)
{
    // "/a/{id}/b" and "/a/{account}/b" both become "/a/{}/b".
    std::string out;
    // A flag is used instead of testing whether out is empty, because a path with a leading '/'
    // starts with an empty segment and would lose that slash.
    bool first = true;
    for (const auto segment : segments(path)) {
        if (!first)
            out += '/';
        first = false;
        out += isParameter(segment) ? std::string_view("{}") : segment;
    }
    return out;
}

} // namespace

FakeServer::FakeServer()
    : FakeServer(Options {})
{
}

FakeServer::FakeServer(Options options)
    : m_crypto(options.hkdfSalt)
    , m_books(std::make_shared<CompanyBooks>(options.fixturesDir, options.today))
    , m_server(std::make_unique<httplib::Server>())
{
    // Done before the listening thread exists, since answer reads the samples without a lock.
    if (options.loadSamples)
        loadSamples(options.fixturesDir, m_books->shift());

    // Room for every connection a client opens, and requests held by a delay.
    m_server->new_task_queue = [] { return new httplib::ThreadPool(64); };
    // A kept-alive connection that sits idle gives its pool thread back after one second.
    m_server->set_keep_alive_timeout(1);
    // httplib writes a reply's headers and body apart: with Nagle's rule the
    // body would wait for the client's delayed acknowledgement, 40 ms a reply.
    m_server->set_tcp_nodelay(true);
    // The limit is 268,435,456 bytes; httplib refuses a larger body itself, so such a request is
    // not logged.
    m_server->set_payload_max_length(std::size_t(256) * 1024 * 1024);
    // One handler takes every method registered below. It captures this, which holds because the
    // server object cannot be copied and its destructor joins the thread.
    const auto handler = [this](const httplib::Request& request, httplib::Response& response) {
        serve(request, response);
    };
    m_server->Get(".*", handler);
    m_server->Post(".*", handler);
    m_server->Put(".*", handler);
    m_server->Patch(".*", handler);
    m_server->Delete(".*", handler);
    m_server->Options(".*", handler);

    // A failed bind leaves m_port at zero or below. isListening then answers false and no thread
    // is started.
    if (options.port == 0)
        m_port = m_server->bind_to_any_port("127.0.0.1");
    else
        m_port = m_server->bind_to_port("127.0.0.1", options.port) ? options.port : -1;
    if (m_port > 0) {
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // stop() does nothing until the accept loop runs: wait for it (the
        // library has no signal for that moment, so the flag is polled).
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!m_server->is_running() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
    }
}

FakeServer::~FakeServer()
{
    {
        // The flag changes under the mutex that wait holds while testing it; otherwise a thread
        // about to sleep could miss the notification.
        std::lock_guard lock(m_stopMutex);
        m_stopping = true;
    }
    // Delayed replies are woken before the server stops, so that the join below does not last as
    // long as the longest delay.
    m_stopped.notify_all();
    m_server->stop();
    if (m_thread.joinable())
        m_thread.join();
}

std::string FakeServer::baseUrl() const
{
    return "http://127.0.0.1:" + std::to_string(m_port);
}

bool FakeServer::writeAppSettings(const std::filesystem::path& file) const
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << R"({"Api": {"baseUrl": ")" << baseUrl() << R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": ")" << baseUrl()
        << R"(/desktop-mac/appcast.xml"}})";
    // Closing first flushes the buffer, so the state tested next includes a failed write.
    out.close();
    return bool(out);
}

void FakeServer::reply(std::string method, std::string path, FakeReply answer)
{
    replySequence(std::move(method), std::move(path), {std::move(answer)});
}

void FakeServer::replySequence(std::string method, std::string path, std::vector<FakeReply> answers)
{
    auto script = std::make_shared<Script>();
    script->method = std::move(method);
    script->path = std::move(path);
    script->sequence = std::move(answers);
    // Scripts are appended and searched from the back, so a newer one hides an older one without
    // removing it.
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

void FakeServer::handle(std::string method, std::string path, Handler handler)
{
    auto script = std::make_shared<Script>();
    script->method = std::move(method);
    script->path = std::move(path);
    script->handler = std::move(handler);
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
}

void FakeServer::route(std::string method, std::string path, Handler handler)
{
    auto script = std::make_shared<Script>();
    script->method = std::move(method);
    script->path = std::move(path);
    script->handler = std::move(handler);
    script->isRoute = true;
    // The check and the insertion share one lock, so two threads cannot both register the same
    // pair. A throw leaves the list as it was.
    std::lock_guard lock(m_mutex);
    const std::string shape = routeShape(script->path);
    for (const auto& other : m_scripts)
        if (other->isRoute && other->method == script->method && routeShape(other->path) == shape)
            throw std::logic_error("fake-server : route déclarée deux fois : " + script->method + " " + script->path);
    m_scripts.push_back(std::move(script));
}

// Skips scripts that hold fixed answers. The handler is returned as a copy, so it can be called
// without the lock and after clearScripts; it is empty when none matches.
FakeServer::Handler FakeServer::handlerFor(std::string_view method, std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    for (auto it = m_scripts.rbegin(); it != m_scripts.rend(); ++it)
        if ((*it)->handler && (*it)->method == method && pathMatches((*it)->path, path))
            return (*it)->handler;
    return {};
}

void FakeServer::clearScripts()
{
    // The samples and the server key remain, so a path that a route covered falls back to them.
    std::lock_guard lock(m_mutex);
    m_scripts.clear();
}

std::vector<RecordedRequest> FakeServer::requests() const
{
    std::lock_guard lock(m_mutex);
    return m_log;
}

std::vector<RecordedRequest> FakeServer::requests(std::string_view method, std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    std::vector<RecordedRequest> out;
    for (const auto& request : m_log) {
        if (request.method == method && pathMatches(path, request.path))
            out.push_back(request);
    }
    return out;
}

std::size_t FakeServer::count(std::string_view method, std::string_view path) const
{
    std::lock_guard lock(m_mutex);
    return std::size_t(std::count_if(m_log.begin(), m_log.end(), [&](const RecordedRequest& request) {
        return request.method == method && pathMatches(path, request.path);
    }));
}

void FakeServer::clearRequests()
{
    std::lock_guard lock(m_mutex);
    m_log.clear();
}

void FakeServer::loadSamples(const std::string& fixturesDir, const SampleShift& shift)
{
    namespace fs = std::filesystem;
    // With the error code overloads, a missing directory means no samples instead of an exception.
    std::error_code ec;
    if (!fs::is_directory(fixturesDir, ec))
        return;
    std::vector<fs::path> modules;
    for (const auto& entry : fs::directory_iterator(fixturesDir, ec)) {
        if (entry.is_directory(ec) && fs::is_regular_file(entry.path() / "routes.json", ec))
            modules.push_back(entry.path());
    }
    // Directory order is unspecified and the first matching sample wins in answer; sorting makes
    // the choice the same on each machine.
    std::sort(modules.begin(), modules.end());
    for (const auto& module : modules) {
        const auto text = readSample(module / "routes.json", shift);
        std::vector<SampleRoute> routes;
        try {
            routes = wire::readList<SampleRoute>(text.value_or(std::string()), wire::KeyMode::Plain);
        } catch (const std::exception& e) {
            std::cerr << "fake-server: " << (module / "routes.json").string() << " ignoré : " << e.what() << '\n';
            continue;
        }
        for (auto& route : routes) {
            // Requests are matched without their query, so "/a?x=1" is kept as "/a". Without a '?'
            // the whole path stays.
            route.path = route.path.substr(0, route.path.find('?'));
            const fs::path file = module / route.file;
            auto body = readSample(file, shift);
            if (!body) {
                std::cerr << "fake-server: fichier d'exemple absent : " << file.string() << '\n';
                continue;
            }
            // Both lists receive a route only once its body has been read.
            m_samples.push_back({route, std::move(*body), contentTypeFor(file)});
            m_sampleRoutes.push_back(route);
        }
    }
}

void FakeServer::wait(std::chrono::milliseconds delay)
{
    if (delay.count() <= 0)
        return;
    std::unique_lock lock(m_stopMutex);
    // The predicate ignores spurious wake-ups and returns at once when the server is already
    // stopping.
    m_stopped.wait_for(lock, delay, [this] { return m_stopping; });
}

FakeReply FakeServer::answer(const RecordedRequest& request)
{
    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_scripts.rbegin(); it != m_scripts.rend(); ++it) {
            Script& script = **it;
            if (script.method != request.method || !pathMatches(script.path, request.path))
                continue;
            if (script.handler) {
                // The handler is copied here and called after the lock is released. It may itself
                // use requests or handle, which take the same non-recursive mutex and would
                // deadlock.
                handler = script.handler;
                break;
            }
            // With three answers, successive requests get indexes 0, 1, 2, 2 and so on. The lock
            // covers both the counter and the copy that is returned.
            const FakeReply& chosen = script.sequence[std::min(script.next, script.sequence.size() - 1)];
            ++script.next;
            return chosen;
        }
    }
    if (handler)
        return handler(request);

    if (request.method == "GET" && request.path == "/api/v1/pubkey") {
        PubKeyResponse key;
        key.publicKey = m_crypto.publicKeyBase64();
        return FakeReply::json(200, wire::writeRecord(key));
    }
    for (const auto& sample : m_samples) {
        if (sample.route.method == request.method && pathMatches(sample.route.path, request.path)) {
            FakeReply reply = FakeReply::json(200, sample.body);
            reply.contentType = sample.contentType;
            return reply;
        }
    }
    return FakeReply::error(404, "Ressource introuvable : " + request.method + " " + request.path);
}

void FakeServer::serve(const httplib::Request& request, httplib::Response& response)
{
    RecordedRequest record;
    record.method = request.method;
    record.target = request.target;
    record.path = request.path;
    // Taken from the raw target because queryParam decodes it; a query decoded twice would turn
    // "%2525" into "%".
    if (const auto mark = request.target.find('?'); mark != std::string::npos)
        record.query = request.target.substr(mark + 1);
    // Copied before Accept-Encoding is erased below, so the log shows the header as the client
    // sent it.
    for (const auto& [key, value] : request.headers)
        record.headers.emplace_back(key, value);
    // Replies go out as they are: httplib would gzip or brotli every JSON and
    // text body for a client that accepts it, which over loopback only costs
    // time. The request is httplib's own object; after this handler it reads
    // the header only to choose that encoding.
    const_cast<httplib::Request&>(request).headers.erase("Accept-Encoding");
    record.body = request.body;
    for (const auto& [name, file] : request.files)
        record.parts.push_back({file.name, file.filename, file.content_type, file.content});

    // A refusal is held back until the request is logged. It then takes the place of answer, so no
    // scripted answer is used up.
    std::optional<FakeReply> refusal;
    if (record.header("X-E2E-Encrypted") == std::optional<std::string>("1")) {
        try {
            const auto envelope = wire::readRecord<E2EEnvelope>(record.body);
            auto opened = m_crypto.open(envelope.payload, envelope.clientPubkey);
            if (opened.plaintext)
                record.openedBody = std::move(opened.plaintext);
            else
                refusal = FakeReply::error(400, opened.failure);
        } catch (const std::exception&) {
            refusal = FakeReply::error(400, "Enveloppe chiffrée illisible.");
        }
    }
    {
        // The lock ends before answer takes it again. A handler that calls requests finds its own
        // request already in the log.
        std::lock_guard lock(m_mutex);
        m_log.push_back(record);
    }

    const FakeReply reply = refusal ? *refusal : answer(record);
    wait(reply.delay);
    response.status = reply.status;
    for (const auto& [key, value] : reply.headers)
        response.set_header(key, value);
    // Without a content type the body is assigned directly, so no Content-Type header is added for
    // it.
    if (reply.contentType.empty())
        response.body = reply.body;
    else
        response.set_content(reply.body, reply.contentType);
}

} // namespace vermix::testing
