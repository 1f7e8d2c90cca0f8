#pragma once

// What every module's in-memory fake shares: the line its write log keeps for
// a request, and routes that hold the module's lock (writes are logged too).

#include "support/FakeServer.hpp"

#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <vector>

namespace vermix::testing {

// "METHOD target body → status"; an upload shows its parts instead of its bytes.
inline std::string describeWrite(const RecordedRequest& request, int status)
{
    std::string text = request.method + " " + request.target;
    const std::string& body = request.plainBody();
    if (!body.empty() && request.parts.empty())
        text += " " + body;
    for (const auto& part : request.parts)
        text += " [" + part.name + ": " + part.filename + ", " + std::to_string(part.content.size()) + " octets]";
    text += " → " + std::to_string(status);
    return text;
}

// The writes a module's fake received, in order, also printed to `writeLog`
// (the try-out server's standard output) behind `logPrefix`.
struct WriteLog {
    std::vector<std::string> writes;
    std::ostream* writeLog = nullptr;
    const char* logPrefix = "écriture : ";

    void logWrite(const RecordedRequest& request, int status)
    {
        const std::string text = describeWrite(request, status);
        writes.push_back(text);
        if (writeLog)
            *writeLog << logPrefix << text << std::endl;
    }
};

// `State` has a `mutex` and `logWrite(request, status)` (from WriteLog).
template <class State>
class StateRoutes {
public:
    using Answer = std::function<FakeReply(State&, const RecordedRequest&)>;

    StateRoutes(FakeServer& server, std::shared_ptr<State> state)
        : m_server(server)
        , m_state(std::move(state))
    {
    }

    void read(const char* method, const char* path, Answer answer) const
    {
        m_server.route(method, path, [state = m_state, answer = std::move(answer)](const RecordedRequest& request) {
            std::lock_guard lock(state->mutex);
            return answer(*state, request);
        });
    }

    void write(const char* method, const char* path, Answer answer) const
    {
        m_server.route(method, path, [state = m_state, answer = std::move(answer)](const RecordedRequest& request) {
            std::lock_guard lock(state->mutex);
            FakeReply reply = answer(*state, request);
            state->logWrite(request, reply.status);
            return reply;
        });
    }

private:
    FakeServer& m_server;
    std::shared_ptr<State> m_state;
};

} // namespace vermix::testing
