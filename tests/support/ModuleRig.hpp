#pragma once

// One module's view model against the fake server over loopback: the server
// (sample routes loaded), an API client without the sealed channel, the toast
// service and the view model, torn down view model first. Helpers read the
// requests the server received and the toasts shown, and wait on conditions.
//
//     ModuleRig<TreasuryViewModel> rig(installTreasury);
//     runTask(rig.vm->load());
//     EXPECT_EQ(rig.writes().back().target, "/api/v1/...");

#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "support/FakeServer.hpp"
#include "support/RunTask.hpp"

#include <QNetworkReply>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace vermix::testing {

// Turns the event loop until `condition` holds; false once `ms` passed. Wrap
// it in ASSERT_TRUE: Qt's own QTRY_ macros report to QTest, not to
// GoogleTest, and so let a test pass whose condition never came.
inline bool waitUntil(const std::function<bool()>& condition, int ms = 10000)
{
    return QTest::qWaitFor(condition, ms);
}

// Whether every exchange that `client` (the API client) started has been
// answered, so that each request it sent has reached the server: one that a
// superseded load still has on the way included.
inline bool exchangesDone(const QObject& client)
{
    for (const QNetworkReply* reply : client.findChildren<QNetworkReply*>())
        if (reply->isRunning())
            return false;
    return true;
}

template <class ViewModel>
struct ModuleRig {
    using Maker = std::function<std::unique_ptr<ViewModel>(ApiService&, ToastService&)>;

    struct Options {
        // Adds the module's in-memory state to the server before the client
        // starts (installTreasury and the like).
        std::function<void(FakeServer&)> install;
        FakeServer::Options server;
        // The client's bound on one request; zero keeps the client's default.
        std::chrono::milliseconds requestTimeout {0};
        // Makes the view model; none: ViewModel(api, toast).
        Maker make;
    };

    std::unique_ptr<FakeServer> server;
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<ViewModel> vm;

    explicit ModuleRig(const std::function<void(FakeServer&)>& install = {}, FakeServer::Options options = {})
        : ModuleRig(Options {install, std::move(options), {}, {}})
    {
    }

    explicit ModuleRig(Options options)
        : server(std::make_unique<FakeServer>(options.server))
        , m_requestTimeout(options.requestTimeout)
        , m_make(std::move(options.make))
    {
        if (options.install)
            options.install(*server);
        api = makeApi();
        vm = makeViewModel();
    }

    ~ModuleRig()
    {
        vm.reset();
        api.reset();
        server.reset();
    }

    ModuleRig(const ModuleRig&) = delete;
    ModuleRig& operator=(const ModuleRig&) = delete;

    // A client of the server (its address as the rig started), without the
    // sealed channel; `requestTimeout` zero keeps the rig's bound.
    std::unique_ptr<ApiService> makeApi(std::chrono::milliseconds requestTimeout = std::chrono::milliseconds(0)) const
    {
        AppConfig config;
        config.api.baseUrl = m_baseUrl.empty() ? server->baseUrl() : m_baseUrl;
        config.api.timeoutSeconds = 30;
        ApiService::Options apiOptions;
        apiOptions.e2eEnabled = false;
        const auto timeout = requestTimeout.count() > 0 ? requestTimeout : m_requestTimeout;
        if (timeout.count() > 0)
            apiOptions.requestTimeout = timeout;
        m_baseUrl = config.api.baseUrl;
        return std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)),
                                            apiOptions);
    }

    // Another view model on the rig's client and toasts.
    std::unique_ptr<ViewModel> makeViewModel()
    {
        if (m_make)
            return m_make(*api, toast);
        if constexpr (std::is_constructible_v<ViewModel, ApiService&, ToastService&>)
            return std::make_unique<ViewModel>(*api, toast);
        else
            return nullptr;
    }

    // Stops the server: later requests meet a closed port.
    void stopServer() { server.reset(); }

    // From now on `method` `path` is answered as the server's own handler
    // answers it, with the first `from` of the body replaced by `to` (a name
    // made hostile for one test).
    void rewriteAnswers(const std::string& method, const std::string& path, std::string from, std::string to)
    {
        const FakeServer::Handler served = server->handlerFor(method, path);
        server->handle(method, path, [served, from = std::move(from), to = std::move(to)](const RecordedRequest& request) {
            if (!served)
                return FakeReply::error(500, "Aucune réponse à réécrire.");
            FakeReply reply = served(request);
            if (const auto at = reply.body.find(from); at != std::string::npos)
                reply.body.replace(at, from.size(), to);
            return reply;
        });
    }

    std::size_t count(const char* method, const char* path) const { return server->count(method, path); }

    // Every request but the reads, in order.
    std::vector<RecordedRequest> writes() const
    {
        std::vector<RecordedRequest> out;
        for (auto& r : server->requests())
            if (r.method != "GET")
                out.push_back(r);
        return out;
    }

    // The newest toast's text, or empty.
    QString lastToast() const { return toast.toasts().empty() ? QString() : toast.toasts().front().message; }
    ToastType lastToastType() const { return toast.toasts().front().type; }

    static bool waitFor(const std::function<bool()>& condition, int ms = 10000) { return waitUntil(condition, ms); }

private:
    std::chrono::milliseconds m_requestTimeout {0};
    Maker m_make;
    mutable std::string m_baseUrl;
};

} // namespace vermix::testing
