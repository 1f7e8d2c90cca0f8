#pragma once

// The project's fake server: plain HTTP on 127.0.0.1, in process for the
// tests and behind the `fake-server` try-out program.
//
// How a request is answered, first match wins:
//   1. a scripted answer or a module's route for its method and path, the one
//      added last first (reply / replySequence / handle / route);
//   2. the server key at GET /api/v1/pubkey;
//   3. a sample body of tests/fixtures/<module>/routes.json;
//   4. 404 {"message": "Ressource introuvable : <METHOD> <path>"}.
// A module has one route per method and path: a second route for the same
// pair throws, so two modules can never answer one path in turn.
// A body marked "X-E2E-Encrypted: 1" is opened first with the client-to-server
// key (its envelope names the client's key); one that does not open is refused
// with 400 before any script sees it.
// Paths match the request's decoded path without its query; a segment written
// "{name}" in a scripted or sample path matches any one segment.
// Every request is logged (thread-safe) as it arrives, before it is answered.

#include "Models/WireReader.hpp"
#include "support/FakeServerCrypto.hpp"

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace vermix::testing {

class CompanyBooks;
class SampleShift;

// The day the sample company was written for: a server on another day serves
// the whole sample moved to its day (SampleShift).
inline constexpr const char* kSampleToday = "2025-06-20";

struct MultipartPart {
    std::string name;
    std::string filename;
    std::string contentType;
    std::string content;
};

struct RecordedRequest {
    std::string method;
    std::string target; // as sent: path and query, percent-encoding kept
    std::string path;   // decoded, without the query
    std::string query;  // as sent, without "?"
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;                       // the bytes received (the envelope when sealed)
    std::optional<std::string> openedBody;  // the JSON inside a sealed body that opened
    std::vector<MultipartPart> parts;       // a multipart body as the server read it

    // First value of a header, names compared without case.
    std::optional<std::string> header(std::string_view name) const;
    // A decoded query parameter.
    std::optional<std::string> queryParam(std::string_view name) const;
    // The JSON the client meant: the opened body when sealed, else the body.
    const std::string& plainBody() const { return openedBody ? *openedBody : body; }
};

struct FakeReply {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
    std::chrono::milliseconds delay {0};

    static FakeReply json(int status, std::string body);
    static FakeReply error(int status, std::string_view message); // {"message": ...}
    FakeReply& after(std::chrono::milliseconds wait)
    {
        delay = wait;
        return *this;
    }
};

struct SampleRoute {
    std::string method;
    std::string path;
    std::string file;
};

class FakeServer {
public:
    // The salt the fake server and the tests agree on (13 ASCII characters).
    static constexpr const char* kTestSalt = "test-salt-13c";

    using Handler = std::function<FakeReply(const RecordedRequest&)>;

    struct Options {
        int port = 0; // 0: a free port
        std::optional<std::string> hkdfSalt = std::string(kTestSalt);
        bool loadSamples = true;
        std::string fixturesDir = VERMIX_FIXTURES_DIR;
        // "yyyy-MM-dd": the sample company's day. The tests keep the sample's
        // own day; the try-out passes the machine's date.
        std::string today = kSampleToday;
    };

    FakeServer();
    explicit FakeServer(Options options);
    ~FakeServer();
    FakeServer(const FakeServer&) = delete;
    FakeServer& operator=(const FakeServer&) = delete;

    // False when the port could not be bound (the try-out program reports it).
    bool isListening() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string baseUrl() const; // "http://127.0.0.1:<port>"
    // Writes the application's settings file pointed at this server and its
    // release feed (request time-out 30 s); answers whether it was written.
    bool writeAppSettings(const std::filesystem::path& file) const;

    // The same answer to every matching request.
    void reply(std::string method, std::string path, FakeReply answer);
    // One answer per matching request, in order; the last one repeats.
    void replySequence(std::string method, std::string path, std::vector<FakeReply> answers);
    // An answer computed per request (called on a server thread).
    void handle(std::string method, std::string path, Handler handler);
    // A module's answer to `method` `path` (called on a server thread). Throws
    // std::logic_error when a route for that pair exists ("{name}" segments
    // count alike whatever their name); scripts may still be added over it.
    void route(std::string method, std::string path, Handler handler);
    // The handler that answers `method` `path` now, when one is installed (a
    // module that shares a path with another passes it the requests it leaves).
    Handler handlerFor(std::string_view method, std::string_view path) const;
    // Forgets every script and route.
    void clearScripts();

    std::vector<RecordedRequest> requests() const;
    std::vector<RecordedRequest> requests(std::string_view method, std::string_view path) const;
    std::size_t count(std::string_view method, std::string_view path) const;
    void clearRequests();

    std::string publicKeyBase64() const { return m_crypto.publicKeyBase64(); }
    // The sample company's books that the modules installed here share.
    std::shared_ptr<CompanyBooks> books() const { return m_books; }
    const ServerCrypto& crypto() const { return m_crypto; }
    const std::vector<SampleRoute>& sampleRoutes() const { return m_sampleRoutes; }

private:
    struct Script;
    struct Sample {
        SampleRoute route;
        std::string body;
        std::string contentType;
    };

    void loadSamples(const std::string& fixturesDir, const SampleShift& shift);
    void serve(const httplib::Request& request, httplib::Response& response);
    FakeReply answer(const RecordedRequest& request);
    void wait(std::chrono::milliseconds delay);

    ServerCrypto m_crypto;
    std::shared_ptr<CompanyBooks> m_books;
    std::unique_ptr<httplib::Server> m_server;
    std::thread m_thread;
    int m_port = 0;

    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<Script>> m_scripts;
    std::vector<RecordedRequest> m_log;
    std::vector<Sample> m_samples;
    std::vector<SampleRoute> m_sampleRoutes;

    std::mutex m_stopMutex;
    std::condition_variable m_stopped;
    bool m_stopping = false;
};

// Whether `path` matches `pattern` ("{name}" segments match any one segment).
bool pathMatches(std::string_view pattern, std::string_view path);

// ---- For the modules that answer on the fake server ----

// A percent-encoded text (a path segment, a query name or value) decoded.
std::string percentDecode(std::string_view text);

// The bytes of a file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& file);

// The JSON the client meant (see RecordedRequest::plainBody) read as T;
// nothing when it does not read.
template <class T>
std::optional<T> readBody(const RecordedRequest& request)
{
    try {
        return wire::readRecord<T>(request.plainBody());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace vermix::testing
