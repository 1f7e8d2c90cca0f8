// The services make their HTTP client only when a first exchange needs it:
// start-up must not load the network code.

#include "ApiTestSupport.hpp"

#include "Services/HttpClient.hpp"
#include "Services/UpdateService.hpp"
#include "support/FakeServerUpdates.hpp"

#include <QSettings>
#include <QTemporaryDir>

namespace vermix::apitest {
namespace {

using testing::awaitDone;

// Counts the HttpClient objects that ApiService and UpdateService own before and after their
// exchanges with the fake server. Both must have none when constructed, one after the first
// exchange, and still one after the second.
TEST_F(ApiFixture, TheServicesMakeOneClientEachAtTheirFirstExchangeOnly)
{
    testing::installReleaseFeed(*server);
    server->reply("GET", "/api/v1/items/1", FakeReply::json(200, R"({"id":1,"label":"Vis"})"));
    QTemporaryDir dir;
    QSettings settings(dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat);
    UpdateService updates(nullptr, QString::fromStdString(server->baseUrl()) + q(testing::kReleaseFeedPath), &settings);

    // Clients are looked up as QObject children, so one created without its service as ancestor
    // would not be counted.
    EXPECT_TRUE(api->findChildren<HttpClient*>().isEmpty());
    EXPECT_TRUE(updates.findChildren<HttpClient*>().isEmpty());

    // The second round shows that the client is reused, not made again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(runTask(api->get<Item>(q("/api/v1/items/1"))).label, "Vis");
        ASSERT_TRUE(awaitDone(updates.checkForUpdates()));
        EXPECT_TRUE(updates.lastUpdateCheckDate().has_value());
        EXPECT_EQ(api->findChildren<HttpClient*>().size(), 1);
        EXPECT_EQ(updates.findChildren<HttpClient*>().size(), 1);
    }
    // Each round must reach the feed.
    EXPECT_EQ(server->count("GET", testing::kReleaseFeedPath), 2u);
}

} // namespace
} // namespace vermix::apitest
