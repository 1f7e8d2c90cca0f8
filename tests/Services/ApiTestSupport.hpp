#pragma once

// Shared pieces of the API client suites: small records, and a fixture that
// runs a client against a fresh fake server on loopback.

#include "Models/SessionModels.hpp"
#include "Services/APIService.hpp"
#include "support/FakeServer.hpp"
#include "support/PoolHold.hpp"
#include "support/RunTask.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace vermix::apitest {

using testing::FakeReply;
using testing::FakeServer;
using testing::RecordedRequest;
using testing::runTask;

struct Item {
    std::int64_t id = 0;
    std::string label;
    std::optional<double> unitPrice;
    bool operator==(const Item&) const = default;
};
BOOST_DESCRIBE_STRUCT(Item, (), (id, label, unitPrice))

struct ItemBody {
    std::string firstName;
    std::optional<std::string> internalNote;
    double totalAmount = 0;
};
BOOST_DESCRIBE_STRUCT(ItemBody, (), (firstName, internalNote, totalAmount))

// The message of a call whose client went, or whose session ended.
inline const std::string kInterrupted = "Requête interrompue.";

// The call fails as interrupted (fails the test for any other outcome).
template <class T>
void expectInterrupted(QCoro::Task<T> call)
{
    try {
        runTask(std::move(call), std::chrono::seconds(10));
        ADD_FAILURE() << "the call succeeded";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.statusCode, 0);
        EXPECT_EQ(e.message, kInterrupted);
    }
}

inline QString q(const char* text)
{
    return QString::fromUtf8(text);
}

inline AppConfig configFor(const std::string& baseUrl, std::int64_t timeoutSeconds = 30)
{
    AppConfig config;
    config.api.baseUrl = baseUrl;
    config.api.timeoutSeconds = timeoutSeconds;
    config.updates.feedUrl = "https://example.invalid/appcast.xml";
    return config;
}

// Awaits every task, keeping each one's value or error.
template <class T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr error;

    // The ApiException of a failed task (fails the test for any other outcome).
    ApiException apiError() const
    {
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const ApiException& e) {
            return e;
        } catch (const std::exception& e) {
            ADD_FAILURE() << "unexpected error: " << e.what();
            return ApiException(-1, e.what());
        }
        ADD_FAILURE() << "the call succeeded";
        return ApiException(-1, "");
    }
};

template <class T>
QCoro::Task<std::vector<Settled<T>>> settleAll(std::vector<QCoro::Task<T>> tasks)
{
    std::vector<Settled<T>> out(tasks.size());
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        try {
            out[i].value.emplace(co_await tasks[i]);
        } catch (...) {
            out[i].error = std::current_exception();
        }
    }
    co_return out;
}

class ApiFixture : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>(noSamples());
    std::shared_ptr<CryptoService> crypto = std::make_shared<CryptoService>(std::string(FakeServer::kTestSalt));
    std::unique_ptr<ApiService> api = makeApi(false);

    static FakeServer::Options noSamples()
    {
        FakeServer::Options options;
        options.loadSamples = false;
        return options;
    }

    std::unique_ptr<ApiService> makeApi(bool e2e, std::chrono::milliseconds timeout = std::chrono::seconds(60))
    {
        ApiService::Options options;
        options.e2eEnabled = e2e;
        options.requestTimeout = timeout;
        return std::make_unique<ApiService>(configFor(server->baseUrl()), crypto, options);
    }

    // Runs `send`, whose body is made on a pool thread, with the pool held at
    // first: until it runs, nothing reaches POST `path`, and the interface goes
    // on, another read (GET /api/v1/items/3, which the test answers) with it.
    template <class T>
    T sendWithThePoolHeld(const char* path, const std::function<QCoro::Task<T>()>& send)
    {
        testing::PoolHold pool;
        auto sending = send();
        EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/items/3"))).id, 3);
        EXPECT_EQ(server->count("POST", path), 0u);
        pool.release();
        return runTask(std::move(sending));
    }

    // The client goes first: its connections close before the server stops.
    void TearDown() override
    {
        api.reset();
        server.reset();
    }
};

} // namespace vermix::apitest
