// The try-out's tour against the fake server, as scripts/try-out.sh runs it
// without a display: every screen and the states a user meets, each in its
// PNG, and a session whose renewal the server refuses in the middle of the
// tour, which must end on the sign-in screen instead of crashing.

#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerSampleCompany.hpp"
#include "support/FakeServerUpdates.hpp"
#include "tour/TourDriver.hpp"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <memory>

namespace vermix::testing {
namespace {

// Each test gets its own fake server, filled with the sample company, and its own temporary
// folder. A test first changes the server's answers if it needs to, then calls runTour(), and only
// then reads shots(), the log and the requests the server recorded.
class TourTest : public ::testing::Test {
protected:
    std::unique_ptr<FakeServer> server = std::make_unique<FakeServer>();
    // Must stay below the server: members are initialised in the order they are declared, and this
    // one dereferences it. Only the auth part of the installed sample is kept, so that a test can
    // revoke a session or ask which account sent a request.
    std::shared_ptr<FakeAuth> fakeAuth = installSampleCompany(*server).auth;
    QTemporaryDir dir;
    QString log;

    // Members are destroyed in reverse order, so without this the server would go last, after the
    // folder and the fixture's hold on the auth.
    void TearDown() override { server.reset(); }

    // Writes a settings file that points both the API and the release feed at the fake server,
    // runs the tour with the sample accounts and returns its result code. What the tour prints is
    // added to the log, which the failure messages show.
    int runTour()
    {
        const QString settings = dir.filePath(QStringLiteral("appsettings.json"));
        QFile file(settings);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning int does not allow.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The JSON is pasted together without escaping, so the base URL, the feed path and the
        // salt must hold no quote or backslash.
        file.write(QByteArray::fromStdString(R"({"Api": {"baseUrl": ")" + server->baseUrl()
                                             + R"(", "timeoutSeconds": 30}, "Updates": {"feedUrl": ")" + server->baseUrl()
                                             + kReleaseFeedPath + R"("}, "E2E": {"hkdfSalt": ")" + FakeServer::kTestSalt
                                             + "\"}}"));
        // Closing writes out what is still buffered. The destructor would do it only on return,
        // after the tour has needed the file.
        file.close();

        tour::TourOptions options;
        options.settingsFile = settings;
        // The same folder name as in shots(), which finds nothing if the two differ.
        options.folder = dir.filePath(QStringLiteral("tour"));
        options.email = QString::fromUtf8(kClaireEmail);
        options.password = QString::fromUtf8(kDemoPassword);
        options.code = QString::fromUtf8(kDemoTwoFactorCode);
        // A second account, without a second factor, for the page where one is set up. The first
        // account already has one and signs in with the code above.
        options.setupEmail = QString::fromUtf8(kJulienEmail);
        options.setupPassword = QString::fromUtf8(kDemoPassword);
        options.settle = std::chrono::milliseconds(150);
        options.sampleDay = QDate::fromString(QString::fromLatin1(kSampleToday), Qt::ISODate);
        QTextStream out(&log);
        return tour::runTour(options, out);
    }

    // The shots in order, without their numbers; the numbers must follow on.
    QStringList shots() const
    {
        // Sorting by name gives the order of the tour because the numbers are padded: 09 comes
        // before 10. A missing folder gives an empty list.
        const QStringList files = QDir(dir.filePath(QStringLiteral("tour"))).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name);
        QStringList names;
        // Exactly two digits: a file numbered 100 would not match and would fail the test.
        const QRegularExpression pattern(QStringLiteral("^(\\d\\d)-(.+)\\.png$"));
        for (const QString& file : files) {
            const auto match = pattern.match(file);
            EXPECT_TRUE(match.hasMatch()) << file.toStdString();
            // The first file must be 01, and after two names the next must be 03, so a gap or a
            // repeated number fails. A file that does not match reads as 0 and fails here too, but
            // still adds an empty name, which keeps the count right for the files after it.
            EXPECT_EQ(match.captured(1).toInt(), names.size() + 1) << file.toStdString();
            names << match.captured(2);
        }
        return names;
    }

    static constexpr const char* kClaireEmail = "claire.martin@atelier-vert.fr";
    static constexpr const char* kJulienEmail = "julien.petit@atelier-vert.fr"; // no second factor
};

TEST_F(TourTest, ShowsEveryScreenAndTheStatesAUserMeets)
{
    const int result = runTour();
    // Stops here if the tour broke off, instead of reporting each screen it did not reach.
    ASSERT_EQ(result, tour::kTourCompleted) << log.toStdString();
    const QStringList names = shots();
    // These names must be present, but other shots may exist beside them, and the list's order is
    // not compared as a whole.
    const QStringList expected = {
        QStringLiteral("connexion"),
        QStringLiteral("double-authentification"),
        QStringLiteral("dashboard"),
        QStringLiteral("accounting"),
        QStringLiteral("accounting-grand-livre"),
        QStringLiteral("accounting-fusion-de-comptes"),
        QStringLiteral("accounting-deplacement-de-ligne"),
        QStringLiteral("fixed-assets"),
        QStringLiteral("fixed-assets-cession"),
        QStringLiteral("fixed-assets-detail"),
        QStringLiteral("fixed-assets-annexe"),
        // Each module's step found its screen and reached its last state.
        QStringLiteral("treasury-a-classer"),
        QStringLiteral("treasury-analyses"),
        QStringLiteral("treasury-classement-suggere"),
        QStringLiteral("treasury-seuil-alerte"),
        QStringLiteral("treasury-classees"),
        QStringLiteral("treasury-reaffectation"),
        QStringLiteral("treasury-regles"),
        QStringLiteral("treasury-sans-banque"),
        QStringLiteral("billing-devis"),
        QStringLiteral("billing-convertir-devis"),
        QStringLiteral("billing-facture-situation"),
        QStringLiteral("billing-clients"),
        QStringLiteral("billing-client-siret-verifie"),
        QStringLiteral("billing-import-revue"),
        QStringLiteral("billing-modifier-facture"),
        QStringLiteral("billing-echeancier"),
        QStringLiteral("billing-tableau-de-bord"),
        QStringLiteral("purchases-analyse"),
        QStringLiteral("purchases-fiche-fournisseur"),
        QStringLiteral("purchases-tableau-de-bord"),
        QStringLiteral("expenses-a-valider"),
        QStringLiteral("expenses-nouveau-vehicule"),
        QStringLiteral("hr-conges"),
        QStringLiteral("hr-nouveau-collaborateur"),
        QStringLiteral("hr-nouvelle-absence"),
        QStringLiteral("hr-nouveau-contrat"),
        QStringLiteral("hr-fiche-collaborateur"),
        QStringLiteral("security-compliance"),
        QStringLiteral("security-vault"),
        QStringLiteral("security-audit"),
        QStringLiteral("security-forecast"),
        QStringLiteral("reporting-grand-livre"),
        QStringLiteral("reporting-sauvegarder-vue"),
        QStringLiteral("edi-tva-totaux"),
        QStringLiteral("edi-historique"),
        QStringLiteral("simulator-deux-scenarios"),
        QStringLiteral("company-edition"),
        QStringLiteral("company-associes"),
        QStringLiteral("users-nouveau-membre"),
        QStringLiteral("settings"),
        QStringLiteral("dashboard-toast-mise-a-jour"),
        QStringLiteral("dashboard-hors-ligne"),
        QStringLiteral("connexion-comptes-enregistres"),
        QStringLiteral("settings-two-factor-setup"),
        QStringLiteral("connexion-session-expiree"),
    };
    for (const QString& name : expected)
        EXPECT_TRUE(names.contains(name)) << name.toStdString() << " missing from " << names.join(u' ').toStdString();
    // back() on an empty list is undefined, so this has to stop the test.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.back(), QStringLiteral("connexion-session-expiree"));
    // indexOf() gives -1 for an absent name, which would count as earlier than any shot. The loop
    // above has already reported such a name.
    EXPECT_LT(names.indexOf(QStringLiteral("accounting-grand-livre")), names.indexOf(QStringLiteral("accounting-fusion-de-comptes")));
    // The setup of the second factor is shown to an account that has none: its
    // page says it is off, not "Activée" as Claire's does.
    EXPECT_LT(names.indexOf(QStringLiteral("connexion-comptes-enregistres")),
              names.indexOf(QStringLiteral("settings-two-factor-setup")));
    // Collects who asked for a setup, marking an account whose second factor is active once the
    // tour is over. Comparing the whole list checks the account, its state and the number of
    // requests together: a second request would add a second element and fail.
    std::vector<std::string> setupBy;
    for (const RecordedRequest& request : server->requests())
        if (request.method == "POST" && request.path == "/api/v1/auth/2fa/setup")
            if (const auto account = fakeAuth->accountFor(request))
                setupBy.push_back(account->email + (account->twoFactor ? " (second facteur actif)" : ""));
    EXPECT_EQ(setupBy, std::vector<std::string> {kJulienEmail});
    EXPECT_TRUE(log.contains(QStringLiteral("Renouvellement de session refusé : retour à l'écran de connexion."))) << log.toStdString();
    // The states were really met: the feed was read, the renewal asked for and refused.
    EXPECT_EQ(server->count("GET", kReleaseFeedPath), 1u + 1u); // the start-up check and the menu's
    EXPECT_GE(server->count("POST", "/api/v1/auth/refresh"), 1u);
}

TEST_F(TourTest, ARenewalRefusedDuringTheTourEndsOnTheSignInScreen)
{
    // The accounting screen's first read finds the session revoked.
    auto auth = fakeAuth;
    // Both calls matter: the 401 makes the session need a renewal, and the revoked refresh tokens
    // make the server refuse it. The lambda holds its own shared pointer, so the auth lives as
    // long as the handler.
    server->handle("GET", "/api/v1/accounting/entries", [auth](const RecordedRequest&) {
        auth->expireAccessTokens();
        auth->revokeRefreshTokens();
        return FakeReply::error(401, "Session expirée.");
    });

    // The log is read only if the comparison fails, thus after the tour has filled it.
    EXPECT_EQ(runTour(), tour::kSessionEnded) << log.toStdString();
    const QStringList names = shots();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names.back(), QString::fromLatin1(tour::kExpiredSignInShot));
    // The complete tour takes this shot, so its absence shows that this one stopped at the
    // accounting screen.
    EXPECT_FALSE(names.contains(QStringLiteral("accounting-grand-livre")));
    EXPECT_TRUE(log.contains(QStringLiteral("La session a pris fin pendant la visite (renouvellement refusé)")))
        << log.toStdString();
}

} // namespace
} // namespace vermix::testing
