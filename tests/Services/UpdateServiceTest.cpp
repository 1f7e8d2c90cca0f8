// The update notices: version order, feed reading, and whole checks over real
// HTTP on loopback against a small scripted responder.

#include "Services/UpdateService.hpp"

#include "Services/ToastService.hpp"
#include "support/RunTask.hpp"

#include <QTest>
#include <QSettings>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

using namespace std::chrono_literals;
using vermix::ToastService;
using vermix::ToastType;
using vermix::UpdateService;
using vermix::testing::awaitDone;

namespace {

// ---------------------------------------------------------------- versions

struct VersionCase {
    const char* a;
    const char* b;
    int order; // sign of compare(a, b)
};

// Found by GoogleTest through the namespace of its argument, so a failing case is reported as
// "1.10 vs 1.9" instead of a dump of the struct's bytes.
void PrintTo(const VersionCase& c, std::ostream* os)
{
    *os << c.a << " vs " << c.b;
}

class VersionOrder : public ::testing::TestWithParam<VersionCase> {};

// Runs every pair in both directions and expects the opposite sign the second time, so a rule that
// holds from one side only still fails. For "1.10" and "1.9" that means 1, then -1; for an equal
// pair it means 0 twice.
TEST_P(VersionOrder, ComparesLikeReleaseNumbers)
{
    const auto& c = GetParam();
    // Only the sign of the result matters, not its size: -7 becomes 0 - 1 = -1, and 0 stays 0.
    const auto sign = [](int v) { return (v > 0) - (v < 0); };
    EXPECT_EQ(sign(UpdateService::compareVersions(QString::fromUtf8(c.a), QString::fromUtf8(c.b))), c.order)
        << c.a << " vs " << c.b;
    EXPECT_EQ(sign(UpdateService::compareVersions(QString::fromUtf8(c.b), QString::fromUtf8(c.a))), -c.order)
        << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(Cases, VersionOrder,
                         ::testing::Values(VersionCase {"1.10", "1.9", 1},
                                           VersionCase {"2.1", "2.1.0", 0},
                                           VersionCase {"2.1.1", "2.1", 1},
                                           VersionCase {"2.1", "2.1b1", 1},
                                           VersionCase {"2.1b2", "2.1b1", 1},
                                           VersionCase {"1.0-rc1", "1.0", -1},
                                           VersionCase {"1.0.1", "1.0b5", 1},
                                           VersionCase {"0.0.80", "1.0.0", -1},
                                           VersionCase {"2.01", "2.1", 0},
                                           VersionCase {"10.0", "9.99.99", 1},
                                           VersionCase {"123456789012345678901", "123456789012345678900", 1},
                                           VersionCase {"1.0", "1.0.0.1", -1}));

// ---------------------------------------------------------------- feeds

QByteArray appcast(const QByteArray& items)
{
    // Declares the sparkle prefix on the root element, without which the prefixed names inside the
    // items would have no namespace. Empty items still give a well-formed feed with an empty
    // channel.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Vermix</title>"
        + items + "</channel></rss>";
}

// Six items go in and three come out, in feed order. The beta channel, the windows enclosure and
// the item with no version are dropped.
TEST(UpdateFeed, ReadsVersionsFromElementsOrEnclosureAndSkipsOtherChannelsAndSystems)
{
    // The first item carries both 210 and 2.1, and the short string is the one expected back. It
    // has no enclosure, so its address comes from the link; the second item has its versions and
    // its address as enclosure attributes.
    const auto releases = UpdateService::readFeed(appcast(
        "<item><title>Version 2.1</title><sparkle:version>210</sparkle:version>"
        "<sparkle:shortVersionString>2.1</sparkle:shortVersionString>"
        "<link>https://www.exemple.fr/notes/2.1</link></item>"
        "<item><enclosure url=\"https://dl.exemple.fr/vermix-2.0.tar.gz\" sparkle:version=\"200\""
        " sparkle:shortVersionString=\"2.0\" length=\"10\" type=\"application/octet-stream\"/></item>"
        "<item><sparkle:version>300</sparkle:version><sparkle:channel>beta</sparkle:channel></item>"
        "<item><enclosure url=\"https://dl.exemple.fr/vermix.exe\" sparkle:version=\"4.0\" sparkle:os=\"windows\"/></item>"
        "<item><enclosure url=\"http://dl.exemple.fr/vermix-1.9\" sparkle:version=\"1.9\" sparkle:os=\"linux\"/></item>"
        "<item><title>Sans version</title></item>"));
    // Both checks are fatal because the lines below dereference the optional and index up to 2.
    ASSERT_TRUE(releases.has_value());
    ASSERT_EQ(releases->size(), 3u);
    EXPECT_EQ((*releases)[0].version, QStringLiteral("2.1"));
    EXPECT_EQ((*releases)[0].downloadUrl, QUrl(QStringLiteral("https://www.exemple.fr/notes/2.1")));
    EXPECT_EQ((*releases)[1].version, QStringLiteral("2.0"));
    EXPECT_EQ((*releases)[1].downloadUrl, QUrl(QStringLiteral("https://dl.exemple.fr/vermix-2.0.tar.gz")));
    EXPECT_EQ((*releases)[2].version, QStringLiteral("1.9"));
    EXPECT_FALSE((*releases)[2].downloadUrl.isValid()); // plain http is never offered
}

class DamagedFeed : public ::testing::TestWithParam<const char*> {};

// Damage has to come back as no value at all, not as an empty list, which would read as a sound
// feed with nothing in it.
TEST_P(DamagedFeed, IsNotReadAsAFeed)
{
    EXPECT_EQ(UpdateService::readFeed(QByteArray(GetParam())), std::nullopt);
}

// In order: no bytes, plain text, another root element, a document cut off inside a title, a
// sparkle prefix that was not declared, an element nested inside a version, and a second root
// after a complete feed. In the last one the damage comes after the channel has closed, so the
// reader has to go on to the end of the data before it accepts a feed.
INSTANTIATE_TEST_SUITE_P(
    Contents, DamagedFeed,
    ::testing::Values("", "pas du xml", "<html><body>Maintenance</body></html>",
                      "<rss><channel><item><title>coupé",
                      "<rss><channel><item><sparkle:version>2</sparkle:version></item></channel></rss>",
                      "<rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel><item>"
                      "<sparkle:version>2<b>x</b></sparkle:version></item></channel></rss>",
                      "<rss><channel></channel></rss><rss/>"));

// The counterpart of the damaged feeds: the optional holds a value and the list in it is empty.
TEST(UpdateFeed, EmptyChannelIsAFeedWithoutReleases)
{
    const auto releases = UpdateService::readFeed(appcast(""));
    ASSERT_TRUE(releases.has_value());
    EXPECT_TRUE(releases->empty());
}

// ---------------------------------------------------------------- checks

// Answers HTTP requests on loopback from a table of paths, on the test's own
// event loop; can hold answers back until released, to catch a running check.
class FeedResponder : public QObject {
public:
    struct Answer {
        int status = 200;
        QByteArray body;
        // Pasted into the head as it stands, so every header given here must bring its own "\r\n".
        QByteArray extraHeaders;
    };

    FeedResponder()
    {
        // Takes all pending connections in one go, since one signal may stand for several.
        // Reparenting ties the sockets to the responder instead of to m_server, which is a member
        // and is destroyed before the responder's children are.
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onData(socket); });
            }
        });
        // No port is given, so the system picks a free one and several responders can run side by
        // side; url() reads the port back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const char* path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(QString::fromUtf8(path));
    }
    void answer(const char* path, Answer a) { m_answers[QString::fromUtf8(path)] = std::move(a); }
    // Turning holding on only sets the flag. Turning it off answers the held requests in their
    // order of arrival, passing over sockets deleted in the meantime, and then empties the list.
    void setHolding(bool hold)
    {
        m_holding = hold;
        if (hold)
            return;
        for (const auto& [socket, path] : m_held)
            if (socket)
                reply(socket, path);
        m_held.clear();
    }
    const QStringList& requests() const { return m_requests; }
    // Held requests whose client is still connected.
    int heldConnections() const
    {
        // Adds one for each held socket that still exists and is connected. A client that goes
        // away is noticed only once the event loop has handled the disconnection, so callers poll
        // this count.
        int open = 0;
        for (const auto& held : m_held)
            open += held.first && held.first->state() == QAbstractSocket::ConnectedState;
        return open;
    }

private:
    // A request may arrive in several pieces, so the bytes gather per socket until the blank line
    // that ends the headers. Nothing is recorded or answered before that.
    void onData(QTcpSocket* socket)
    {
        QByteArray& buffer = m_buffers[socket];
        buffer += socket->readAll();
        if (!buffer.contains("\r\n\r\n"))
            return;
        // The request line "GET /ancien.xml HTTP/1.1" splits into three words and the second is
        // the path. A line with a single word gives an empty path.
        const QList<QByteArray> words = buffer.left(buffer.indexOf("\r\n")).split(' ');
        const QString path = words.size() > 1 ? QString::fromUtf8(words[1]) : QString();
        // Recorded before the choice between holding and answering, so a test can wait for a
        // request to arrive while its answer is still held back.
        m_requests << path;
        if (m_holding)
            m_held.emplace_back(socket, path);
        else
            reply(socket, path);
    }

    void reply(QTcpSocket* socket, const QString& path)
    {
        // A path with no scripted answer gets a 404, so a wrong address shows up as a failed check
        // rather than a hang.
        const auto it = m_answers.find(path);
        const Answer a = it != m_answers.end() ? it->second : Answer {404, "introuvable", {}};
        const QByteArray head = "HTTP/1.1 " + QByteArray::number(a.status) + " X\r\nContent-Type: application/xml\r\n"
            + "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n" + a.extraHeaders
            + "\r\n";
        socket->write(head + a.body);
        // Qt sends what is still waiting to be written before it closes, so the body goes out
        // whole. One connection serves one request, as the Connection header announces.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    std::map<QString, Answer> m_answers;
    std::map<QTcpSocket*, QByteArray> m_buffers;
    std::vector<std::pair<QPointer<QTcpSocket>, QString>> m_held;
    QStringList m_requests;
    bool m_holding = false;
};

// Declaration order matters: settings builds its path from temp, and on the way out it is
// destroyed, and so written to disk, before the directory is removed. Tests keep their services in
// local variables, which go before the settings and toasts they point to.
class UpdateServiceCheck : public ::testing::Test {
protected:
    QTemporaryDir temp;
    QSettings settings {temp.path() + QStringLiteral("/settings.ini"), QSettings::IniFormat};
    FeedResponder responder;
    ToastService toast;

    static constexpr const char* feedPath = "/desktop-mac/appcast.xml";

    QString url(const char* path) const { return responder.url(path); }
    // Every service made in a test shares the same settings object, so a second one stands for the
    // next run of the application. A null toasts is allowed.
    std::unique_ptr<UpdateService> makeService(const QString& feedUrl, ToastService* toasts)
    {
        return std::make_unique<UpdateService>(toasts, feedUrl, &settings);
    }
    std::unique_ptr<UpdateService> makeService() { return makeService(url(feedPath), &toast); }

    void serveFeed(const QByteArray& items) { responder.answer(feedPath, {200, appcast(items), {}}); }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& t : toast.toasts())
            out << t.message;
        return out;
    }
};

// The build number 9900 and the display string 99.0 differ, so the messages show which one is
// used. The 0.5 item is older than the first and must not be the one announced.
const QByteArray newerRelease = "<item><sparkle:version>9900</sparkle:version>"
                                "<sparkle:shortVersionString>99.0</sparkle:shortVersionString>"
                                "<enclosure url=\"https://telechargement.exemple.fr/vermix-99.0.tar.gz\"/></item>"
                                "<item><sparkle:version>0.5</sparkle:version></item>";

// A check in the background speaks only when there is something newer. The message names the host
// of the download address, and the request list holds the feed path once and nothing else.
TEST_F(UpdateServiceCheck, BackgroundCheckAnnouncesANewerVersionAndDownloadsNothing)
{
    serveFeed(newerRelease);
    auto service = makeService();
    EXPECT_TRUE(service->canCheckForUpdates());
    EXPECT_EQ(service->lastUpdateCheckDate(), std::nullopt);

    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground()));
    EXPECT_EQ(messages(), QStringList {QStringLiteral(
                              "Nouvelle version disponible : 99.0. Téléchargez-la depuis telechargement.exemple.fr.")});
    EXPECT_EQ(toast.toasts().front().type, ToastType::info);
    EXPECT_EQ(responder.requests(), QStringList {QString::fromUtf8(feedPath)});
    ASSERT_TRUE(service->lastUpdateCheckDate().has_value());
    EXPECT_TRUE(service->canCheckForUpdates());

    // The date is kept for the next run.
    const QDateTime checked = *service->lastUpdateCheckDate();
    // The first service is gone before the second is made, so the date can come only from the
    // settings.
    service.reset();
    auto next = makeService();
    EXPECT_EQ(next->lastUpdateCheckDate(), checked);
}

TEST_F(UpdateServiceCheck, NewerVersionWithoutHttpsLinkNamesTheFeedHost)
{
    serveFeed("<item><sparkle:version>99.1</sparkle:version><link>http://ailleurs.exemple.fr/</link></item>");
    auto service = makeService();
    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground()));
    EXPECT_EQ(messages(),
              QStringList {QStringLiteral("Nouvelle version disponible : 99.1. Téléchargez-la depuis 127.0.0.1.")});
}

// The feed lists the running version itself and an older one, so an equal version must not count
// as newer. The background check still records its date; only the check on request says that all
// is up to date.
TEST_F(UpdateServiceCheck, NothingNewerIsSilentInTheBackgroundAndSaidOnRequest)
{
    serveFeed("<item><sparkle:shortVersionString>" + UpdateService::currentVersion().toUtf8()
              + "</sparkle:shortVersionString></item><item><sparkle:version>0.0.9</sparkle:version></item>");
    auto service = makeService();
    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground()));
    EXPECT_TRUE(toast.toasts().empty());
    EXPECT_TRUE(service->lastUpdateCheckDate().has_value());

    ASSERT_TRUE(awaitDone(service->checkForUpdates()));
    EXPECT_EQ(messages(),
              QStringList {QStringLiteral("Vermix est à jour (version ") + UpdateService::currentVersion() + ")."});
}

struct FailureCase {
    const char* name;
    int status;
    // A QByteArray rather than a plain pointer, because the oversized body is built at run time.
    QByteArray body;
    // The end of the toast after the colon, without its full stop, which the test adds.
    const char* reason;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

// Uses WithParamInterface because the fixture already derives from ::testing::Test; TestWithParam
// would bring in that base a second time.
class FailedCheck : public UpdateServiceCheck, public ::testing::WithParamInterface<FailureCase> {};

// The background check goes first, while the toast list is still empty, so its silence can be told
// apart from the message of the check on request. Neither failure records a date, and a new check
// is possible afterwards.
TEST_P(FailedCheck, IsSaidOnRequestOnlyAndKeepsTheLastDate)
{
    const auto& c = GetParam();
    responder.answer(feedPath, {c.status, c.body, {}});
    auto service = makeService();

    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground()));
    EXPECT_TRUE(toast.toasts().empty());
    EXPECT_EQ(service->lastUpdateCheckDate(), std::nullopt);

    ASSERT_TRUE(awaitDone(service->checkForUpdates()));
    EXPECT_EQ(messages(), QStringList {QStringLiteral("Impossible de rechercher les mises à jour : ")
                                       + QString::fromUtf8(c.reason) + QStringLiteral(".")});
    EXPECT_EQ(toast.toasts().front().type, ToastType::error);
    EXPECT_EQ(service->lastUpdateCheckDate(), std::nullopt);
    EXPECT_TRUE(service->canCheckForUpdates());
}

// The body of 5 * 1024 * 1024 = 5,242,880 bytes is not XML either, yet the reason expected is its
// size, so the size has to be judged before the content. The names become part of the test names,
// where GoogleTest accepts no spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(
    Answers, FailedCheck,
    ::testing::Values(FailureCase {"ServerError", 500, "Erreur interne", "HTTP 500"},
                      FailureCase {"NotFound", 404, "", "HTTP 404"},
                      FailureCase {"NotAFeed", 200, "<html>Maintenance</html>", "flux de mises à jour illisible"},
                      FailureCase {"Truncated", 200, "<rss><channel><item>", "flux de mises à jour illisible"},
                      FailureCase {"TooLarge", 200, QByteArray(5 * 1024 * 1024, 'x'), "flux de mises à jour trop volumineux"}),
    [](const auto& info) { return std::string(info.param.name); });

class RefusedFeedAddress : public UpdateServiceCheck, public ::testing::WithParamInterface<const char*> {};

TEST_P(RefusedFeedAddress, IsNeverFetched)
{
    auto service = makeService(QString::fromUtf8(GetParam()), &toast);
    ASSERT_TRUE(awaitDone(service->checkForUpdates()));
    EXPECT_EQ(messages(), QStringList {QStringLiteral(
                              "Impossible de rechercher les mises à jour : adresse du flux invalide.")});
    EXPECT_TRUE(responder.requests().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Addresses, RefusedFeedAddress,
                         ::testing::Values("", "pas une adresse", "http://updates.exemple.fr/desktop-mac/appcast.xml",
                                           "ftp://127.0.0.1/appcast.xml", "file:///etc/passwd", "https://"));

// The first path leads back to the responder and its feed is read as usual; the second leads to
// plain http on another host and ends the check with an error. Both services share one toast
// service, and the second message is expected at the front although the first was shown before it.
TEST_F(UpdateServiceCheck, RedirectIsFollowedOnlyToAnAllowedAddress)
{
    serveFeed(newerRelease);
    responder.answer("/ancien.xml", {301, {}, "Location: " + url(feedPath).toUtf8() + "\r\n"});
    responder.answer("/vers-http.xml", {302, {}, "Location: http://updates.exemple.invalid/appcast.xml\r\n"});

    auto followed = makeService(url("/ancien.xml"), &toast);
    ASSERT_TRUE(awaitDone(followed->checkForUpdates()));
    ASSERT_EQ(toast.toasts().size(), 1u);
    EXPECT_TRUE(toast.toasts().front().message.startsWith(QStringLiteral("Nouvelle version disponible : 99.0.")));

    auto refused = makeService(url("/vers-http.xml"), &toast);
    ASSERT_TRUE(awaitDone(refused->checkForUpdates()));
    EXPECT_EQ(toast.toasts().front().message,
              QStringLiteral("Impossible de rechercher les mises à jour : redirection refusée."));
}

TEST_F(UpdateServiceCheck, RedirectToAnotherOriginIsRefusedBeforeAnythingReachesIt)
{
    // Same host but another port, which is enough to make it another origin. It serves a valid
    // feed, so a redirect that was followed would show up twice: in the toast and in this
    // responder's requests.
    FeedResponder elsewhere;
    elsewhere.answer(feedPath, {200, appcast(newerRelease), {}});
    responder.answer("/ailleurs.xml", {307, {}, "Location: " + elsewhere.url(feedPath).toUtf8() + "\r\n"});

    auto service = makeService(url("/ailleurs.xml"), &toast);
    ASSERT_TRUE(awaitDone(service->checkForUpdates()));
    EXPECT_EQ(messages(), QStringList {QStringLiteral("Impossible de rechercher les mises à jour : redirection refusée.")});
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(UpdateServiceCheck, OneCheckAtATime)
{
    serveFeed(newerRelease);
    auto service = makeService();
    // Set up before the first check, because the signal for its start would otherwise be missed.
    QSignalSpy changes(service.get(), &UpdateService::changed);
    responder.setHolding(true);

    // The task runs up to its first suspension as soon as it is called, so the service is already
    // busy on the next line, before the event loop has turned.
    auto first = service->checkForUpdates();
    EXPECT_FALSE(service->canCheckForUpdates());
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requests().size() == 1; }, 5000));
    // The answer is still held here, so finishing within one second proves that these calls do not
    // wait for the first check. The counts after the release show that they sent no request and
    // raised no toast.
    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground(), 1s)); // returns at once
    ASSERT_TRUE(awaitDone(service->checkForUpdates(), 1s));

    responder.setHolding(false);
    ASSERT_TRUE(awaitDone(std::move(first)));
    EXPECT_TRUE(service->canCheckForUpdates());
    EXPECT_EQ(responder.requests().size(), 1);
    EXPECT_EQ(toast.toasts().size(), 1u);
    EXPECT_GE(changes.count(), 2); // not checkable, then checkable with a date
}

TEST_F(UpdateServiceCheck, ServiceDestroyedDuringACheckIsLeftAlone)
{
    serveFeed(newerRelease);
    auto service = makeService();
    responder.setHolding(true);
    auto running = service->checkForUpdates();
    // Makes sure the check is really waiting for its answer when the service is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requests().size() == 1; }, 5000));
    service.reset();
    // The client's connection goes with the service: the answer reaches nobody.
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.heldConnections() == 0; }, 5000));
    responder.setHolding(false);
    // Gives anything left over from the check a chance to run before the toasts are looked at.
    QCoreApplication::processEvents();
    EXPECT_TRUE(toast.toasts().empty());
}

// Destroyed mid-check, the service still lets its check end: nothing it holds
// stays suspended, and nothing resumes inside its destructor.
TEST_F(UpdateServiceCheck, ACheckRunningWhenTheServiceIsDestroyedEndsAfterItsDestructor)
{
    serveFeed(newerRelease);
    auto service = makeService();
    responder.setHolding(true);
    // Shared with the coroutine, so the flag outlives this test body if a failed assertion leaves
    // it early.
    auto ended = std::make_shared<bool>(false);
    // Takes its task and flag as parameters, which are moved into the coroutine's own frame;
    // captures would stay in the lambda object instead.
    auto check = [](QCoro::Task<> running, std::shared_ptr<bool> ended) -> QCoro::Task<> {
        co_await running;
        *ended = true;
    };
    auto watched = check(service->checkForUpdates(), ended);
    ASSERT_TRUE(QTest::qWaitFor([&] { return responder.requests().size() == 1; }, 5000));

    service.reset();
    // Had the destructor resumed the waiting check, the flag would be true by now. The answer is
    // held to the end of the test, so the check ends because its service is gone and not because a
    // reply came.
    EXPECT_FALSE(*ended);
    EXPECT_TRUE(awaitDone(std::move(watched), 5s));
    EXPECT_TRUE(*ended);
    EXPECT_TRUE(toast.toasts().empty());
}

// The check runs its full course and records its date; only the announcement is left out.
TEST_F(UpdateServiceCheck, WithoutToastServiceANewerVersionShowsNothing)
{
    serveFeed(newerRelease);
    auto service = makeService(url(feedPath), nullptr);
    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground()));
    EXPECT_TRUE(service->lastUpdateCheckDate().has_value());
    EXPECT_TRUE(toast.toasts().empty());
}

TEST_F(UpdateServiceCheck, AutomaticChecksArePreferredOnByDefaultAndRemembered)
{
    auto service = makeService();
    EXPECT_TRUE(service->automaticallyChecksForUpdates());
    QSignalSpy changes(service.get(), &UpdateService::changed);
    service->setAutomaticallyChecksForUpdates(false);
    EXPECT_FALSE(service->automaticallyChecksForUpdates());
    EXPECT_EQ(changes.count(), 1);

    // Made while the first service still exists, so the choice must be in the settings as soon as
    // it is set and not only at destruction.
    auto again = makeService();
    EXPECT_FALSE(again->automaticallyChecksForUpdates());
}

TEST_F(UpdateServiceCheck, WithAutomaticChecksOffOnlyTheUserAsks)
{
    serveFeed(newerRelease);
    // Written before the service is made, so automatic checks are off from its very start.
    settings.setValue(QStringLiteral("updates/automaticChecks"), false);
    auto service = makeService();

    // The start-up check asks nothing, shows nothing and records no check.
    ASSERT_TRUE(awaitDone(service->checkForUpdatesInBackground()));
    EXPECT_TRUE(responder.requests().isEmpty());
    EXPECT_TRUE(toast.toasts().empty());
    EXPECT_FALSE(service->lastUpdateCheckDate().has_value());
    EXPECT_FALSE(service->nextAutomaticCheckIn().has_value());
    EXPECT_TRUE(service->canCheckForUpdates());

    // A check on demand still runs, and plans no automatic one after it.
    ASSERT_TRUE(awaitDone(service->checkForUpdates()));
    EXPECT_EQ(responder.requests(), QStringList {QString::fromUtf8(feedPath)});
    EXPECT_EQ(toast.toasts().size(), 1u);
    EXPECT_FALSE(service->nextAutomaticCheckIn().has_value());
}

TEST_F(UpdateServiceCheck, TurningAutomaticChecksOnChecksAtOnceWhenNeverChecked)
{
    serveFeed(newerRelease);
    settings.setValue(QStringLiteral("updates/automaticChecks"), false);
    auto service = makeService();
    EXPECT_FALSE(service->nextAutomaticCheckIn().has_value()); // none planned, none running
    EXPECT_TRUE(service->canCheckForUpdates());

    service->setAutomaticallyChecksForUpdates(true);
    // Nobody holds the task of this check, so the recorded date is the sign that it has ended. The
    // toast is counted with no further wait, so it must be out by the time the date is seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return service->lastUpdateCheckDate().has_value(); }, 5000));
    EXPECT_EQ(responder.requests().size(), 1);
    EXPECT_EQ(toast.toasts().size(), 1u);
}

TEST_F(UpdateServiceCheck, TurningAutomaticChecksOnAfterARecentCheckWaitsForTheNextDay)
{
    serveFeed(newerRelease);
    settings.setValue(QStringLiteral("updates/automaticChecks"), false);
    // One hour ago, which leaves 24 - 1 = 23 hours until the next check. The bound of 22 below
    // leaves an hour of slack for the time the test itself takes.
    settings.setValue(QStringLiteral("updates/lastCheckDate"), QDateTime::currentDateTimeUtc().addSecs(-3600));
    auto service = makeService();
    service->setAutomaticallyChecksForUpdates(true);
    // Planned for the day after the last check: in about 23 hours, not now.
    const auto next = service->nextAutomaticCheckIn();
    ASSERT_TRUE(next.has_value());
    EXPECT_GT(*next, std::chrono::hours(22));
    EXPECT_TRUE(service->canCheckForUpdates());
    EXPECT_TRUE(responder.requests().isEmpty());
}

} // namespace
