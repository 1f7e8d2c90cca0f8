// The keychain service against a real Secret Service. CTest runs these through
// tests/support/run-with-keyring.sh (a private D-Bus session with a fresh
// gnome-keyring); elsewhere they skip when no Secret Service answers. Items go
// under a service name of their own and are removed at the end.

#include "Services/KeychainService.hpp"

#include "support/RunTask.hpp"

#include <QTest>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QSignalSpy>
#include <QUuid>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vermix::KeychainService;
using vermix::QtKeychainStore;
using vermix::testing::awaitDone;
using vermix::testing::awaitValue;

namespace {

// Runs the keychain service on QtKeychain's store against a live Secret Service, and checks what
// it left there with direct D-Bus searches. SetUp pings the service first, so a test body runs
// only once something has answered. The tests write through the fixture's keychain, then count
// items with storedItems: reading a value back could not show whether a second save replaced the
// item or added another beside it. TearDown deletes through the store itself, key by key.
const QString secretsName = QStringLiteral("org.freedesktop.secrets");
const QString secretsPath = QStringLiteral("/org/freedesktop/secrets");

// Empty when a Secret Service answers on the session bus, else why not.
QString secretServiceSilence()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return QStringLiteral("no D-Bus session bus");
    // Ping needs no unlocked keyring and changes nothing, so it only tells whether something
    // answers under that name.
    const QDBusMessage ping = QDBusMessage::createMethodCall(secretsName, secretsPath,
                                                             QStringLiteral("org.freedesktop.DBus.Peer"),
                                                             QStringLiteral("Ping"));
    // An absent service, a refusal and a wait of more than 5 s all come back as an error message,
    // so the single type check below covers the three.
    const QDBusMessage reply = bus.call(ping, QDBus::Block, 5000);
    if (reply.type() != QDBusMessage::ReplyMessage)
        return QStringLiteral("no Secret Service answers: ") + reply.errorMessage();
    // A null QString counts as empty, which SetUp takes as "the service answers".
    return {};
}

// How many items the Secret Service holds for a service and account, as
// QtKeychain names them; -1 when the search fails.
int storedItems(const QString& service, const QString& account)
{
    // Qt D-Bus can marshal this map only once its type is registered; registering it again on
    // later calls is harmless.
    qDBusRegisterMetaType<QMap<QString, QString>>();
    QDBusMessage search = QDBusMessage::createMethodCall(secretsName, secretsPath,
                                                         QStringLiteral("org.freedesktop.Secret.Service"),
                                                         QStringLiteral("SearchItems"));
    // An item must carry both attributes to match, so another account under the same service is
    // not counted.
    const QMap<QString, QString> attributes {{QStringLiteral("server"), service}, {QStringLiteral("user"), account}};
    search << QVariant::fromValue(attributes);
    const QDBusMessage reply = QDBusConnection::sessionBus().call(search, QDBus::Block, 5000);
    // The answer holds two lists of object paths. Returning -1 rather than 0 keeps a failed search
    // from passing for "no item left" in the tests that expect 0.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 2)
        return -1;
    const auto unlocked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(0));
    const auto locked = qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().at(1));
    // Locked items count too: an item is still stored when its collection is locked.
    return static_cast<int>(unlocked.size() + locked.size());
}

class SystemKeychainTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString silence = secretServiceSilence();
        if (silence.isEmpty())
            return;
        // With this variable set to 1, silence is a failure, so a run that is meant to have a
        // keyring cannot succeed by skipping every test.
        if (qEnvironmentVariable("VERMIX_REQUIRE_SECRET_SERVICE") == QLatin1String("1"))
            FAIL() << "the private keyring did not start: " << silence.toStdString();
        GTEST_SKIP() << silence.toStdString();
    }

    // GoogleTest calls this after a skip as well; nothing was stored then, and no service is there
    // to ask.
    void TearDown() override
    {
        if (IsSkipped())
            return;
        // Covers the keys of both tests whichever one ran, so some are already absent and the
        // results are not checked. Tokens and accounts lie under two different service names.
        for (const QString& key : {QStringLiteral("auth.token"), QStringLiteral("auth.refreshToken")})
            awaitValue(store->remove(keychain.service(), key));
        // These are the trimmed, lower-case forms under which the accounts are stored, not the
        // spellings passed to saveAccount.
        for (const QString& email : {QStringLiteral("zoé@exemple.fr"), QStringLiteral("alice@exemple.fr")})
            awaitValue(store->remove(keychain.accountsService(), email));
        // The leading space belongs to the key; without it the deletion would address another
        // item.
        awaitValue(store->remove(keychain.accountsService(), QStringLiteral(" savedAccounts.index")));
    }

    std::shared_ptr<QtKeychainStore> store = std::make_shared<QtKeychainStore>();
    // GoogleTest builds a new fixture for each test, so each gets its own identifier, and items
    // left by an interrupted run cannot change the counts.
    QString identifier = QStringLiteral("com.vermix.desktop.test-")
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Built from the two members above, which must stay declared before it.
    KeychainService keychain {store, identifier, 20s};
};

TEST_F(SystemKeychainTest, TokensAreStoredReplacedInPlaceAndDeleted)
{
    QSignalSpy failures(&keychain, &KeychainService::failed);

    // The outer value() needs an answer from the read; the nullopt inside it says that nothing is
    // stored.
    EXPECT_EQ(awaitValue(keychain.load(QStringLiteral("auth.token"))).value(), std::nullopt);
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("jeton-1"))));
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("jeton-2 é"))));
    EXPECT_EQ(storedItems(identifier, QStringLiteral("auth.token")), 1);

    // Another instance, as at the next start, finds it.
    KeychainService later(store, identifier, 20s);
    EXPECT_EQ(awaitValue(later.load(QStringLiteral("auth.token"))).value(), QStringLiteral("jeton-2 é"));

    ASSERT_TRUE(awaitDone(keychain.remove(QStringLiteral("auth.token"))));
    // Deleting what is already gone must succeed too, and the spy's count of 0 at the end shows
    // that it is not reported as a failure.
    ASSERT_TRUE(awaitDone(keychain.remove(QStringLiteral("auth.token"))));
    EXPECT_EQ(awaitValue(keychain.load(QStringLiteral("auth.token"))).value(), std::nullopt);
    EXPECT_EQ(storedItems(identifier, QStringLiteral("auth.token")), 0);
    EXPECT_EQ(failures.count(), 0);
}

TEST_F(SystemKeychainTest, SavedAccountsAreListedFoundReplacedAndForgotten)
{
    QSignalSpy failures(&keychain, &KeychainService::failed);

    EXPECT_EQ(awaitValue(keychain.savedAccountEmails()).value(), QStringList {});
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral(" Zoé@Exemple.fr "), QStringLiteral("mdp-1"))));
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("alice@exemple.fr"), QStringLiteral("mdp-2"))));
    // Same account as the line before once lower-cased, so mdp-3 replaces mdp-2 and the list keeps
    // two addresses, not three.
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("ALICE@exemple.fr"), QStringLiteral("mdp-3"))));

    EXPECT_EQ(awaitValue(keychain.savedAccountEmails()).value(),
              (QStringList {QStringLiteral("alice@exemple.fr"), QStringLiteral("zoé@exemple.fr")}));
    // The lookup normalises its argument as well, including a tab and the accented capital É.
    EXPECT_EQ(awaitValue(keychain.savedPassword(QStringLiteral("\tZOÉ@exemple.fr"))).value(), QStringLiteral("mdp-1"));
    EXPECT_EQ(awaitValue(keychain.savedPassword(QStringLiteral("alice@exemple.fr"))).value(), QStringLiteral("mdp-3"));
    EXPECT_EQ(storedItems(keychain.accountsService(), QStringLiteral("alice@exemple.fr")), 1);

    // Forgetting must take away the list entry, the password and the stored item, and leave Zoé's
    // account listed.
    ASSERT_TRUE(awaitDone(keychain.forgetAccount(QStringLiteral(" Alice@Exemple.FR"))));
    EXPECT_EQ(awaitValue(keychain.savedAccountEmails()).value(), QStringList {QStringLiteral("zoé@exemple.fr")});
    EXPECT_EQ(awaitValue(keychain.savedPassword(QStringLiteral("alice@exemple.fr"))).value(), std::nullopt);
    EXPECT_EQ(storedItems(keychain.accountsService(), QStringLiteral("alice@exemple.fr")), 0);
    EXPECT_EQ(failures.count(), 0);
}

} // namespace
