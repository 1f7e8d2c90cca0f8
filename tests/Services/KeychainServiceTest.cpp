// The keychain service's rules over the in-memory store: token items, saved
// accounts with their normalised e-mails and sorted list, failures and a
// keychain that never answers.

#include "Services/KeychainService.hpp"

#include "support/RunTask.hpp"

#include <QTest>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using vermix::KeychainService;
using vermix::MemorySecretStore;
using vermix::testing::awaitDone;
using vermix::testing::awaitValue;

namespace {

// Runs KeychainService against a MemorySecretStore that can be told to fail or to stay silent. The
// service's calls are asynchronous, so the helpers wait for each one to finish before its result
// is compared. Tokens go under the service name and saved passwords under a second name, beside an
// index item that lists the e-mails. The store is shared with the test, which can then read the
// raw items or damage them behind the service's back.
class KeychainServiceTest : public ::testing::Test {
protected:
    // Must stay declared before keychain, which is built from it: members are initialised in order
    // of declaration.
    std::shared_ptr<MemorySecretStore> store = std::make_shared<MemorySecretStore>();
    // The last argument is how long the service waits for the store before it gives up.
    KeychainService keychain {store, QStringLiteral("org.example.app"), 2s};

    // Two optionals are nested: the outer one is empty when the wait ran out, the inner one when
    // there is no such item. value() throws on the outer one, so a timeout fails the test instead
    // of passing for a missing token.
    std::optional<QString> load(const QString& key) { return awaitValue(keychain.load(key)).value(); }
    // An empty list is a valid answer, so a timeout is turned into a list that no test expects.
    QStringList emails() { return awaitValue(keychain.savedAccountEmails()).value_or(QStringList {QStringLiteral("<timeout>")}); }
    std::optional<QString> password(const QString& email) { return awaitValue(keychain.savedPassword(email)).value(); }

    // Items the store holds under a service, index item excluded.
    QStringList accountsUnder(const QString& service) const
    {
        QStringList accounts;
        // Items are keyed by service and account name. The index's name begins with a space, which
        // no normalised e-mail can, so the prefix is enough to tell it apart.
        for (const auto& [name, value] : store->items())
            if (name.first == service && !name.second.startsWith(QLatin1Char(' ')))
                accounts << name.second;
        return accounts;
    }
};

TEST_F(KeychainServiceTest, ServiceNamesBeginWithTheIdentifier)
{
    EXPECT_EQ(keychain.service(), QStringLiteral("org.example.app"));
    EXPECT_EQ(keychain.accountsService(), QStringLiteral("org.example.app.savedAccounts"));
    // Built without a store of its own, this one is only asked for its name; no item is read or
    // written through it.
    KeychainService system;
    EXPECT_EQ(system.accountsService(), KeychainService::applicationIdentifier() + QStringLiteral(".savedAccounts"));
}

TEST_F(KeychainServiceTest, TokenSavedTwiceKeepsOneItemWithTheSecondValue)
{
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("premier"))));
    // The accent also checks that text outside ASCII survives the trip through UTF-8.
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("second é"))));
    EXPECT_EQ(load(QStringLiteral("auth.token")), QStringLiteral("second é"));
    EXPECT_EQ(accountsUnder(keychain.service()), QStringList {QStringLiteral("auth.token")});
}

TEST_F(KeychainServiceTest, MissingTokenLoadsNothingAndDeletingItIsQuiet)
{
    // Created before the calls, or it would miss their signals; a missing item must not count as a
    // failure.
    QSignalSpy failures(&keychain, &KeychainService::failed);
    EXPECT_EQ(load(QStringLiteral("auth.refreshToken")), std::nullopt);
    ASSERT_TRUE(awaitDone(keychain.remove(QStringLiteral("auth.refreshToken"))));
    EXPECT_EQ(failures.count(), 0);
}

TEST_F(KeychainServiceTest, DeletedTokenIsGone)
{
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("t"))));
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.refreshToken"), QStringLiteral("r"))));
    ASSERT_TRUE(awaitDone(keychain.remove(QStringLiteral("auth.token"))));
    EXPECT_EQ(load(QStringLiteral("auth.token")), std::nullopt);
    EXPECT_EQ(load(QStringLiteral("auth.refreshToken")), QStringLiteral("r"));
}

TEST_F(KeychainServiceTest, StoredBytesThatAreNotUtf8LoadAsNothing)
{
    // Written by someone else: the service itself only stores UTF-8.
    ASSERT_TRUE(awaitValue(store->write(keychain.service(), QStringLiteral("auth.token"), QByteArray("\xff\xfe\x80", 3))));
    // FF never occurs in UTF-8; the value is dropped whole rather than returned with replacement
    // characters.
    EXPECT_EQ(load(QStringLiteral("auth.token")), std::nullopt);
}

// UTF-16 literals, so that unusual blanks and accents are written as exact code points.
struct NormalisationCase {
    const char16_t* given;
    const char16_t* normalised;
};

// GoogleTest finds this by argument-dependent lookup and uses it to print the parameter.
// Percent-encoding makes blanks visible: a tab shows as %09, a no-break space as %C2%A0.
void PrintTo(const NormalisationCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.given).toUtf8().toPercentEncoding().constData();
}

class EmailNormalisation : public ::testing::TestWithParam<NormalisationCase> {};

TEST_P(EmailNormalisation, TrimsSpacesAndTabsThenLowerCases)
{
    const auto& c = GetParam();
    EXPECT_EQ(KeychainService::normalizedEmail(QString::fromUtf16(c.given)), QString::fromUtf16(c.normalised));
}

// Unicode spaces are trimmed like plain ones, but a newline is not, and it shields the space
// behind it: "\n eve" keeps both. Blanks alone give an empty string, the case in which saveAccount
// stores nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, EmailNormalisation,
    ::testing::Values(NormalisationCase {u"  Alice@Example.COM ", u"alice@example.com"},
                      NormalisationCase {u"\tbob@exemple.fr\t", u"bob@exemple.fr"},
                      NormalisationCase {u"\u00A0carol@exemple.fr\u2003\u3000", u"carol@exemple.fr"},
                      NormalisationCase {u"dave@exemple.fr\n", u"dave@exemple.fr\n"},
                      NormalisationCase {u"\n eve@exemple.fr", u"\n eve@exemple.fr"},
                      NormalisationCase {u"ÉLODIE@Exemple.fr", u"élodie@exemple.fr"},
                      NormalisationCase {u"  \t ", u""}));

TEST_F(KeychainServiceTest, SavedAccountIsFoundWhateverItsCapitalsAndSurroundingBlanks)
{
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("  Marie.Dupont@Exemple.FR "), QStringLiteral("s3cret"))));
    EXPECT_EQ(emails(), QStringList {QStringLiteral("marie.dupont@exemple.fr")});
    // Lookups normalise their argument as saving does, so neither side has to pass the exact
    // stored form.
    EXPECT_EQ(password(QStringLiteral("\tMARIE.dupont@exemple.fr")), QStringLiteral("s3cret"));
    EXPECT_EQ(password(QStringLiteral("marie.dupont@exemple.fr")), QStringLiteral("s3cret"));

    ASSERT_TRUE(awaitDone(keychain.forgetAccount(QStringLiteral(" Marie.Dupont@EXEMPLE.fr\t"))));
    EXPECT_EQ(emails(), QStringList {});
    EXPECT_EQ(password(QStringLiteral("marie.dupont@exemple.fr")), std::nullopt);
    // The password item itself must go, not just its entry in the list; the index item is left out
    // of this count.
    EXPECT_TRUE(accountsUnder(keychain.accountsService()).isEmpty());
}

TEST_F(KeychainServiceTest, EmailEndingInANewlineKeepsIt)
{
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("Paul@exemple.fr\n"), QStringLiteral("pw"))));
    EXPECT_EQ(emails(), QStringList {QStringLiteral("paul@exemple.fr\n")});
    // The newline is part of the stored name, so the address without it is another account.
    EXPECT_EQ(password(QStringLiteral("paul@exemple.fr")), std::nullopt);
}

TEST_F(KeychainServiceTest, BlankEmailStoresNothing)
{
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral(" \t\u00A0"), QStringLiteral("pw"))));
    // The whole store is empty: not even an index was written.
    EXPECT_TRUE(store->items().empty());
    EXPECT_EQ(emails(), QStringList {});
}

TEST_F(KeychainServiceTest, SavingAnExistingAccountReplacesItsPasswordAndListsItOnce)
{
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("a@exemple.fr"), QStringLiteral("ancien"))));
    // Normalises to the same name as the first save, so the password is replaced and the index
    // gains no second entry.
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("A@exemple.fr "), QStringLiteral("nouveau"))));
    EXPECT_EQ(emails(), QStringList {QStringLiteral("a@exemple.fr")});
    EXPECT_EQ(password(QStringLiteral("a@exemple.fr")), QStringLiteral("nouveau"));
}

TEST_F(KeychainServiceTest, AccountsAreListedByCodePointsAfterCanonicalComposition)
{
    // "é" written decomposed composes to U+00E9, which sorts after every ASCII
    // letter; compared raw, its "e" would have put it before "f".
    const QString decomposed = QStringLiteral("e\u0301mile@exemple.fr");
    for (const QString& email : {QStringLiteral("zoe@exemple.fr"), decomposed, QStringLiteral("fanny@exemple.fr"),
                                 QStringLiteral("Bruno@exemple.fr")})
        ASSERT_TRUE(awaitDone(keychain.saveAccount(email, QStringLiteral("pw"))));

    // Composition serves the comparison only: the e-mail comes back decomposed, as it was saved.
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ(emails(), (QStringList {QStringLiteral("bruno@exemple.fr"), QStringLiteral("fanny@exemple.fr"),
                                      QStringLiteral("zoe@exemple.fr"), decomposed}));
}

TEST_F(KeychainServiceTest, TokensAndAccountsWithTheSameNameDoNotCollide)
{
    // The same name is used under both services, so only the service part of the key separates the
    // two secrets.
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("jean@exemple.fr"), QStringLiteral("jeton"))));
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("jean@exemple.fr"), QStringLiteral("motdepasse"))));
    EXPECT_EQ(load(QStringLiteral("jean@exemple.fr")), QStringLiteral("jeton"));
    EXPECT_EQ(password(QStringLiteral("jean@exemple.fr")), QStringLiteral("motdepasse"));

    ASSERT_TRUE(awaitDone(keychain.forgetAccount(QStringLiteral("jean@exemple.fr"))));
    EXPECT_EQ(load(QStringLiteral("jean@exemple.fr")), QStringLiteral("jeton"));
}

TEST_F(KeychainServiceTest, TwoAccountsSavedAtTheSameTimeAreBothListed)
{
    // Both index updates run interleaved on the event loop.
    auto first = keychain.saveAccount(QStringLiteral("un@exemple.fr"), QStringLiteral("1"));
    // Started before the first is awaited. If both read the empty index and each wrote back its
    // own list, the later write would drop the other e-mail.
    auto second = keychain.saveAccount(QStringLiteral("deux@exemple.fr"), QStringLiteral("2"));
    ASSERT_TRUE(awaitDone(std::move(first)));
    ASSERT_TRUE(awaitDone(std::move(second)));
    EXPECT_EQ(emails(), (QStringList {QStringLiteral("deux@exemple.fr"), QStringLiteral("un@exemple.fr")}));
}

TEST_F(KeychainServiceTest, DamagedIndexListsNothingAndIsRebuiltByTheNextSave)
{
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("a@exemple.fr"), QStringLiteral("pw"))));
    // Three kinds of damage: text that is not JSON, JSON that is not an array, and an array whose
    // elements are not strings.
    for (const QByteArray& damaged : {QByteArray("pas du json"), QByteArray("{\"a\":1}"), QByteArray("[1,2]")}) {
        // The name must match the service's index item exactly, leading space included, or the
        // damage would land on an unrelated item.
        ASSERT_TRUE(awaitValue(store->write(keychain.accountsService(), QStringLiteral(" savedAccounts.index"), damaged)));
        EXPECT_EQ(emails(), QStringList {}) << damaged.constData();
    }
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("b@exemple.fr"), QStringLiteral("pw"))));
    EXPECT_EQ(emails(), QStringList {QStringLiteral("b@exemple.fr")});
}

TEST_F(KeychainServiceTest, FailingKeychainAnswersLikeAMissingItemAndSaysWhy)
{
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("t"))));
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("a@exemple.fr"), QStringLiteral("pw"))));
    QSignalSpy failures(&keychain, &KeychainService::failed);
    store->setFailure(QStringLiteral("L'accès au trousseau du système a été refusé."));

    EXPECT_EQ(load(QStringLiteral("auth.token")), std::nullopt);
    EXPECT_EQ(emails(), QStringList {});
    EXPECT_EQ(password(QStringLiteral("a@exemple.fr")), std::nullopt);
    // At least one signal for each of the three calls; the bound leaves room for a call that
    // reports more than once.
    ASSERT_GE(failures.count(), 3);
    // The store's own message is passed on unchanged.
    EXPECT_EQ(failures.first().first().toString(), QStringLiteral("L'accès au trousseau du système a été refusé."));

    // A failed save does not list the account; a failed forget keeps it.
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("b@exemple.fr"), QStringLiteral("pw"))));
    // These two calls finish normally although the store refuses them, so their effect can be
    // checked only after the failure is cleared.
    ASSERT_TRUE(awaitDone(keychain.forgetAccount(QStringLiteral("a@exemple.fr"))));
    store->clearFailure();
    EXPECT_EQ(emails(), QStringList {QStringLiteral("a@exemple.fr")});
    EXPECT_EQ(password(QStringLiteral("a@exemple.fr")), QStringLiteral("pw"));
}

TEST_F(KeychainServiceTest, FailedReplacementKeepsTheOldSecret)
{
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.refreshToken"), QStringLiteral("ancien"))));
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("a@exemple.fr"), QStringLiteral("ancien"))));
    store->setFailure(QStringLiteral("Le trousseau du système a rencontré une erreur."));
    // awaitDone says that the call ended, not that it succeeded; failures are told through the
    // signal.
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.refreshToken"), QStringLiteral("nouveau"))));
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("a@exemple.fr"), QStringLiteral("nouveau"))));
    store->clearFailure();
    // A replacement that removed the old item before writing the new one would leave nothing here.
    EXPECT_EQ(load(QStringLiteral("auth.refreshToken")), QStringLiteral("ancien"));
    EXPECT_EQ(password(QStringLiteral("a@exemple.fr")), QStringLiteral("ancien"));
}

TEST(KeychainServiceSilence, KeychainThatNeverAnswersEndsWithAFrenchMessage)
{
    auto store = std::make_shared<MemorySecretStore>();
    // A short limit keeps the test quick, since the first unanswered call has to wait it out.
    KeychainService keychain(store, QStringLiteral("org.example.app"), 150ms);
    // Saved while the store still answers, so that the last line has something to find.
    ASSERT_TRUE(awaitDone(keychain.save(QStringLiteral("auth.token"), QStringLiteral("t"))));
    QSignalSpy failures(&keychain, &KeychainService::failed);
    store->setSilent(true);

    const auto loaded = awaitValue(keychain.load(QStringLiteral("auth.token")));
    // The outer optional tells whether the call ended at all; the inner one, checked next, is the
    // service's answer, the same as for a missing item.
    ASSERT_TRUE(loaded.has_value()) << "the call must end on its own";
    EXPECT_EQ(*loaded, std::nullopt);
    const auto listed = awaitValue(keychain.savedAccountEmails());
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(*listed, QStringList {});
    ASSERT_TRUE(awaitDone(keychain.saveAccount(QStringLiteral("a@exemple.fr"), QStringLiteral("pw"))));
    // Said once: the calls after the first unanswered one fail without waiting.
    ASSERT_EQ(failures.count(), 1);
    EXPECT_EQ(failures.first().first().toString(), QStringLiteral("Le trousseau du système ne répond pas."));

    // The late answers land on nobody (at once: the store answers as it reopens);
    // the keychain then works again.
    store->setSilent(false);
    // The wait is needed because calls fail at once while the service still holds the keychain to
    // be silent; a load made too early would find nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return keychain.isAnswering(); }, 5000));
    EXPECT_EQ(*awaitValue(keychain.load(QStringLiteral("auth.token"))), QStringLiteral("t"));
}

} // namespace
