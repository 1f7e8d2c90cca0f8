#pragma once

// One module's view model against the fake server over loopback: the server
// (sample routes loaded), an API client without the sealed channel, the toast
// service and the view model, torn down view model first. Helpers read the
// requests the server received and the toasts shown.

#include "Services/APIService.hpp"
#include "Services/CryptoService.hpp"
#include "Services/ToastService.hpp"
#include "support/FakeServer.hpp"
#include "support/RunTask.hpp"

#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vermix::testing {

template <class ViewModel>
struct ModuleRig {
    std::unique_ptr<FakeServer> server;
    std::unique_ptr<ApiService> api;
    ToastService toast;
    std::unique_ptr<ViewModel> vm;

    // `install` adds the module's in-memory state to the server before the
    // client starts (installTreasury and the like).
    explicit ModuleRig(const std::function<void(FakeServer&)>& install = {},
                       FakeServer::Options options = {})
        : server(std::make_unique<FakeServer>(options))
    {
        if (install)
            install(*server);
        AppConfig config;
        config.api.baseUrl = server->baseUrl();
        config.api.timeoutSeconds = 30;
        ApiService::Options apiOptions;
        apiOptions.e2eEnabled = false;
        api = std::make_unique<ApiService>(config, std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt)),
                                           apiOptions);
        vm = std::make_unique<ViewModel>(*api, toast);
    }

    ~ModuleRig()
    {
        vm.reset();
        api.reset();
        server.reset();
    }

    ModuleRig(const ModuleRig&) = delete;
    ModuleRig& operator=(const ModuleRig&) = delete;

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

    static bool waitFor(const std::function<bool()>& condition, int ms = 10000)
    {
        return QTest::qWaitFor(condition, ms);
    }
};

} // namespace vermix::testing
