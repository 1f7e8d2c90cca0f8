#pragma once

// The fake server's answer to one method and path kept back while it lives,
// until let go: what a screen shows while its request is on the way.
//
//     testing::HeldAnswer held(*rig.server, "POST", "/api/v1/treasury/sync");
//     ...                // the request waits
//     held.letGo();      // answered as the server's own handler answers

#include "support/FakeServer.hpp"

#include <future>
#include <string>
#include <utility>

namespace vermix::testing {

class HeldAnswer {
public:
    HeldAnswer(FakeServer& server, const std::string& method, const std::string& path)
    {
        const FakeServer::Handler served = server.handlerFor(method, path);
        server.handle(method, path, [served, go = m_go](const RecordedRequest& request) {
            go.wait();
            return served(request);
        });
    }
    ~HeldAnswer() { letGo(); }
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    void letGo()
    {
        if (!std::exchange(m_gone, true))
            m_gate.set_value();
    }

private:
    std::promise<void> m_gate;
    std::shared_future<void> m_go = m_gate.get_future().share();
    bool m_gone = false;
};

} // namespace vermix::testing
