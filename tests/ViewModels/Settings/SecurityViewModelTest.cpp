// Account security against the fake server over loopback: the second factor
// turned on with a real TOTP code and off with the password, the password
// change and the saved account that follows it, each request's exact body,
// and secrets that never leave memory.

#include "ViewModels/Settings/SecurityViewModel.hpp"

#include "ViewModels/LoginViewModel.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/ModuleRig.hpp"
#include "support/SessionRig.hpp"
#include "support/Totp.hpp"

#include <QDirIterator>
#include <condition_variable>
#include <mutex>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace vermix;
using vermix::testing::FakeReply;
using vermix::testing::FakeSecurity;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

// The expected texts are French and the source literals are UTF-8, so they are decoded explicitly
// before being compared with the view model's strings.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

class AccountSecurityTest : public ::testing::Test {
protected:
    // Declared before rig because rig's setup callback assigns it. Members are initialised in
    // declaration order, so placed after rig this pointer would be reset to null once the callback
    // had filled it.
    std::shared_ptr<FakeSecurity> fake;
    ModuleRig<SecurityViewModel> rig {[this](vermix::testing::FakeServer& server) {
        fake = vermix::testing::installSecurity(server);
    }};
    // A reference into rig, so it has to stay declared after it.
    SecurityViewModel& vm = *rig.vm;

    // Computes the code an authenticator app would show now, from the secret the fake holds for
    // account 1 rather than the one the view model displays. It dereferences the pending secret,
    // so a setup must have been started first.
    std::string currentCode() const
    {
        return vermix::testing::totpCode(*fake->pendingSecret(1), vermix::testing::unixNow());
    }

    std::vector<std::string> writeTargets() const
    {
        std::vector<std::string> out;
        for (const auto& request : rig.writes())
            out.push_back(request.target);
        return out;
    }
};

// The null body and the 500 both come after a plain "false", and each must leave that last known
// value in place.
TEST_F(AccountSecurityTest, StatusFollowsTheServerAndANullAnswerChangesNothing)
{
    runTask(vm.load());
    EXPECT_TRUE(vm.twoFactorEnabled());
    EXPECT_FALSE(vm.isLoadingStatus());

    rig.server->reply("GET", "/api/v1/auth/2fa/status", FakeReply::json(200, R"({"enabled": false})"));
    runTask(vm.load());
    EXPECT_FALSE(vm.twoFactorEnabled());

    rig.server->reply("GET", "/api/v1/auth/2fa/status", FakeReply::json(200, "null"));
    runTask(vm.load());
    EXPECT_FALSE(vm.twoFactorEnabled());

    // A failed status read is silent: no toast, and no error in any of the three forms.
    rig.server->reply("GET", "/api/v1/auth/2fa/status", FakeReply::error(500, "panne"));
    runTask(vm.load());
    EXPECT_FALSE(vm.twoFactorEnabled());
    EXPECT_TRUE(rig.toast.toasts().empty());
    EXPECT_FALSE(vm.setupError() || vm.disableError() || vm.passwordError());
}

TEST_F(AccountSecurityTest, SetupWithARealCodeTurnsTheSecondFactorOnAndShowsTheCodesOnce)
{
    runTask(vm.beginSetup());
    ASSERT_TRUE(vm.isSettingUp());
    ASSERT_TRUE(vm.setupSecret());
    ASSERT_TRUE(vm.setupProvisioningUri());
    // The account's @ has to arrive percent-encoded as %40 in the label of the otpauth URI.
    EXPECT_TRUE(vm.setupProvisioningUri()->startsWith(q("otpauth://totp/Vermix:claire.martin%40atelier-vert.fr?secret=")));
    EXPECT_TRUE(vm.setupProvisioningUri()->contains(*vm.setupSecret()));
    // Starting a setup posts an empty JSON object, not an empty body.
    EXPECT_EQ(rig.writes().back().plainBody(), "{}");

    const std::string code = currentCode();
    // A leading space and a trailing tab stand for a sloppy paste. For a code 123456 the field
    // holds " 123456\t", and the body checked below must still be {"code":"123456"}.
    vm.setConfirmCode(QStringLiteral(" ") + QString::fromStdString(code) + QStringLiteral("\t"));
    runTask(vm.confirmSetup());

    EXPECT_EQ(rig.writes().back().target, "/api/v1/auth/2fa/confirm");
    EXPECT_EQ(rig.writes().back().plainBody(), R"({"code":")" + code + R"("})");
    ASSERT_TRUE(vm.backupCodes());
    EXPECT_EQ(vm.backupCodes()->size(), 10);
    EXPECT_TRUE(vm.twoFactorEnabled());
    EXPECT_TRUE(vm.isSettingUp()) << "the sheet stays to show the codes";
    EXPECT_EQ(rig.lastToast(), q("Double authentification activée."));
    EXPECT_TRUE(fake->twoFactorEnabled(1));

    // Finishing drops the codes, the secret, the URI and the typed code together, so the backup
    // codes can't be shown again from this view model.
    vm.finishSetup();
    EXPECT_FALSE(vm.isSettingUp());
    EXPECT_FALSE(vm.backupCodes());
    EXPECT_FALSE(vm.setupSecret());
    EXPECT_FALSE(vm.setupProvisioningUri());
    EXPECT_TRUE(vm.confirmCode().isEmpty());
}

// Two setups whose answers come back in reverse order: the sheet would show a
// secret the server has already replaced, and the code made from it would be
// refused.
TEST_F(AccountSecurityTest, ActivateStartedTwiceKeepsTheSecretTheServerHolds)
{
    // Holds back the first setup answer until the test lets it go. The mutex guards both calls and
    // open, since the handler and the test body may run on different threads.
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        int calls = 0;
        bool open = false;
    };
    // Shared ownership, because the handler stored in the server outlives this test body: the
    // server belongs to the fixture and is destroyed later.
    auto gate = std::make_shared<Gate>();
    // The fake's own handler is fetched before it is replaced, so the wrapper can still produce
    // genuine secrets.
    const auto setup = rig.server->handlerFor("POST", "/api/v1/auth/2fa/setup");
    rig.server->handle("POST", "/api/v1/auth/2fa/setup", [gate, setup](const vermix::testing::RecordedRequest& request) {
        // The answer is made before the wait. The fake therefore replaces its secret in order of
        // arrival, while the replies could reach the client in the opposite order.
        const vermix::testing::FakeReply answer = setup(request);
        // The wait gives up the lock while it sleeps, which lets openGate take it. Its ten second
        // limit ends the wait even if the gate is never opened.
        std::unique_lock lock(gate->mutex);
        // The first answer waits for the gate; any later one goes at once.
        if (++gate->calls == 1)
            gate->changed.wait_for(lock, std::chrono::seconds(10), [&] { return gate->open; });
        return answer;
    });
    // The flag is set under the lock and tested by the wait's predicate, so opening the gate
    // before the handler starts to wait loses nothing.
    const auto openGate = [gate] {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
        gate->changed.notify_all();
    };

    // A QCoro task starts running when it is called, so the first setup is already under way when
    // the second begins. The second is awaited before the gate opens: if it had sent a request,
    // its newer secret would arrive first and then be overwritten by the older one.
    auto first = vm.beginSetup();
    auto second = vm.beginSetup();
    runTask(std::move(second));
    openGate();
    runTask(std::move(first));

    EXPECT_EQ(rig.count("POST", "/api/v1/auth/2fa/setup"), 1u);
    ASSERT_TRUE(vm.setupSecret());
    // The displayed secret has to be the one the fake will check codes against. The confirmation
    // below proves it with a code made from the fake's copy.
    EXPECT_EQ(vm.setupSecret()->toStdString(), fake->pendingSecret(1));
    vm.setConfirmCode(QString::fromStdString(currentCode()));
    runTask(vm.confirmSetup());
    EXPECT_FALSE(vm.setupError());
    EXPECT_TRUE(vm.backupCodes());
}

// Describes one write as data, so the same double start can be run on the confirmation, the
// deactivation and the password change.
struct TwiceCase {
    const char* name;
    const char* path;
    // Fills the form the write sends.
    std::function<void(SecurityViewModel&, const std::string& code)> fill;
    std::function<QCoro::Task<>(SecurityViewModel&)> start;
    // The state a single accepted write leaves.
    std::function<bool(const SecurityViewModel&)> done;
};

// GoogleTest finds this overload through the type's namespace. Without it, a failing case would be
// printed as the raw bytes of the struct.
void PrintTo(const TwiceCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface is used rather than TestWithParam because the fixture already derives from
// Test, and a second Test base would make it ambiguous.
class WriteStartedTwice : public AccountSecurityTest, public ::testing::WithParamInterface<TwiceCase> {};

// The second start is ignored while the first runs: the server answers once,
// and its refusal of a repeat can leave no false error beside the success.
TEST_P(WriteStartedTwice, IsSentOnceAndLeavesNoError)
{
    const TwiceCase& c = GetParam();
    runTask(vm.load());
    // Needed by all three cases, even those that ignore the code: currentCode() below reads the
    // pending secret, which exists only once a setup has begun.
    runTask(vm.beginSetup());
    c.fill(vm, currentCode());
    // Counted for this case's path alone, after the preparation, so the setup request above
    // doesn't enter the comparison.
    const std::size_t before = rig.count("POST", c.path);

    // Both calls are made before either is awaited, so the second one meets the first still in
    // progress.
    auto first = c.start(vm);
    auto second = c.start(vm);
    runTask(std::move(second));
    runTask(std::move(first));

    EXPECT_EQ(rig.count("POST", c.path), before + 1);
    EXPECT_FALSE(vm.setupError() || vm.disableError() || vm.passwordError());
    EXPECT_TRUE(c.done(vm));
    // One toast for the single success. A second success or a refusal reported by toast would make
    // it two.
    EXPECT_EQ(rig.toast.toasts().size(), 1u);
    EXPECT_FALSE(vm.isAnyWriteRunning());
}

INSTANTIATE_TEST_SUITE_P(
    Writes, WriteStartedTwice,
    ::testing::Values(
        TwiceCase {"Confirm", "/api/v1/auth/2fa/confirm",
                   [](SecurityViewModel& vm, const std::string& code) { vm.setConfirmCode(QString::fromStdString(code)); },
                   [](SecurityViewModel& vm) { return vm.confirmSetup(); },
                   [](const SecurityViewModel& vm) { return vm.backupCodes() && vm.twoFactorEnabled(); }},
        TwiceCase {"Disable", "/api/v1/auth/2fa/disable",
                   [](SecurityViewModel& vm, const std::string&) {
                       // The prompt is opened so that the done check below can see a successful
                       // deactivation close it.
                       vm.setShowDisablePrompt(true);
                       vm.setDisablePassword(QStringLiteral("AtelierVert2025"));
                   },
                   [](SecurityViewModel& vm) { return vm.disableTwoFactor(); },
                   [](const SecurityViewModel& vm) { return !vm.twoFactorEnabled() && !vm.showDisablePrompt(); }},
        TwiceCase {"ChangePassword", "/api/v1/auth/change-password",
                   [](SecurityViewModel& vm, const std::string&) {
                       vm.setCurrentPassword(QStringLiteral("AtelierVert2025"));
                       vm.setNewPassword(QStringLiteral("Paysage2026Lyon"));
                       vm.setConfirmNewPassword(QStringLiteral("Paysage2026Lyon"));
                   },
                   [](SecurityViewModel& vm) { return vm.changePassword(); },
                   [](const SecurityViewModel& vm) { return vm.currentPassword().isEmpty(); }}),
    [](const ::testing::TestParamInfo<TwiceCase>& info) { return std::string(info.param.name); });

// The length is checked before anything is sent, and a code of the wrong length is ignored without
// an error. "123456\n" counts as seven characters, because a line break is not trimmed as spaces
// and tabs are. "  12 34  " has nine characters as typed and five once its ends are trimmed, so it
// is six neither way.
TEST_F(AccountSecurityTest, CodesThatAreNotSixCharactersSendNothing)
{
    runTask(vm.beginSetup());
    // The setup request is already in this count, so the checks compare with it instead of with
    // zero.
    const std::size_t before = rig.writes().size();
    for (const char* typed : {"12345", "1234567", "123456\n", "", "  12 34  "}) {
        vm.setConfirmCode(q(typed));
        runTask(vm.confirmSetup());
        EXPECT_EQ(rig.writes().size(), before) << typed;
        EXPECT_FALSE(vm.setupError()) << typed;
        EXPECT_FALSE(vm.isConfirming());
    }
    // Six letters are the server's to refuse.
    vm.setConfirmCode(q("abcdef"));
    runTask(vm.confirmSetup());
    EXPECT_EQ(rig.writes().size(), before + 1);
}

TEST_F(AccountSecurityTest, AWrongCodeKeepsTheSheetAndTheCodeAndSaysWhy)
{
    runTask(vm.beginSetup());
    // Picks a code that differs from the real one: 000000, or 111111 in the rare case where the
    // real code is 000000.
    vm.setConfirmCode(q("000000") == QString::fromStdString(currentCode()) ? q("111111") : q("000000"));
    const QString typed = vm.confirmCode();
    runTask(vm.confirmSetup());
    EXPECT_EQ(vm.setupError(), q("Code invalide : Code de vérification incorrect."));
    EXPECT_TRUE(vm.isSettingUp());
    EXPECT_FALSE(vm.backupCodes());
    // The typed code stays in the field so that it can be corrected.
    EXPECT_EQ(vm.confirmCode(), typed);
    EXPECT_FALSE(vm.twoFactorEnabled());

    // Computed afresh, since a TOTP code holds only for its time step. A refusal leaves the
    // pending secret usable, so the same setup can be completed without starting over.
    vm.setConfirmCode(QString::fromStdString(currentCode()));
    runTask(vm.confirmSetup());
    EXPECT_FALSE(vm.setupError());
    EXPECT_TRUE(vm.backupCodes());
}

// Once the backup codes are shown the server has already turned the second factor on. Cancelling
// then only closes the sheet and drops the codes; it must not show the factor as off.
TEST_F(AccountSecurityTest, CancellingAfterTheCodesKeepsTheSecondFactorOnAndForgetsThem)
{
    runTask(vm.beginSetup());
    vm.setConfirmCode(QString::fromStdString(currentCode()));
    runTask(vm.confirmSetup());
    ASSERT_TRUE(vm.backupCodes());
    vm.cancelSetup();
    EXPECT_TRUE(vm.twoFactorEnabled());
    EXPECT_FALSE(vm.isSettingUp());
    EXPECT_FALSE(vm.backupCodes());
}

// With no sheet open there is nowhere to show an inline error, so the toast carries it: a fixed
// beginning followed by the server's own message.
TEST_F(AccountSecurityTest, AFailedStartSaysItByToastAndOpensNothing)
{
    rig.server->reply("POST", "/api/v1/auth/2fa/setup", FakeReply::error(503, "Service indisponible."));
    runTask(vm.beginSetup());
    EXPECT_FALSE(vm.isSettingUp());
    EXPECT_EQ(rig.lastToast(), q("Impossible de démarrer la configuration : Service indisponible."));
}

// One deactivation attempt and its outcome. The message is compared as a beginning, not as a
// whole, because an unreachable server ends it with a network error text that the test doesn't
// fix.
struct DisableCase {
    const char* name;
    std::optional<FakeReply> script; // none: the fake's own answer
    const char* password;
    bool stopServer;
    const char* message; // empty: success
};

void PrintTo(const DisableCase& c, std::ostream* os)
{
    *os << c.name;
}

class DisableSecondFactor : public AccountSecurityTest, public ::testing::WithParamInterface<DisableCase> {};

TEST_P(DisableSecondFactor, ReportsAWrongPasswordApartFromOtherFailures)
{
    const DisableCase& c = GetParam();
    // Loads the enabled state first, while the server still runs. The failure branch checks that
    // the factor is still on, which means something only if it was known to be on before.
    runTask(vm.load());
    vm.setShowDisablePrompt(true);
    vm.setDisablePassword(q(c.password));
    // Set after the load and on the deactivation route only, so the status answer is untouched.
    if (c.script)
        rig.server->reply("POST", "/api/v1/auth/2fa/disable", *c.script);
    if (c.stopServer)
        rig.stopServer();
    runTask(vm.disableTwoFactor());

    // An empty expected message marks the accepted case; any other text selects the failure
    // checks.
    if (QString(q(c.message)).isEmpty()) {
        EXPECT_FALSE(vm.twoFactorEnabled());
        EXPECT_FALSE(vm.showDisablePrompt());
        EXPECT_TRUE(vm.disablePassword().isEmpty());
        EXPECT_EQ(rig.lastToast(), q("Double authentification désactivée."));
        EXPECT_EQ(rig.writes().back().plainBody(), R"({"password":")" + std::string(c.password) + R"("})");
    } else {
        ASSERT_TRUE(vm.disableError());
        EXPECT_TRUE(vm.disableError()->startsWith(q(c.message))) << vm.disableError()->toStdString();
        // Said in the disable sheet only, not under the password form.
        EXPECT_FALSE(vm.passwordError());
        EXPECT_FALSE(vm.setupError());
        EXPECT_TRUE(vm.showDisablePrompt());
        // After a refusal the prompt stays open with the password still in it, so the user can
        // correct it or try again.
        EXPECT_EQ(vm.disablePassword(), q(c.password));
        EXPECT_TRUE(vm.twoFactorEnabled());
    }
    EXPECT_FALSE(vm.isDisabling());
}

// Forbidden answers 403 with "Interdit.", yet the sheet must say "Mot de passe incorrect.", so the
// server's wording is not shown for that status. A 500 is a different failure: its text "Erreur
// interne." is kept after the general beginning.
INSTANTIATE_TEST_SUITE_P(
    Answers, DisableSecondFactor,
    ::testing::Values(DisableCase {"Accepted", std::nullopt, "AtelierVert2025", false, ""},
                      DisableCase {"WrongPassword", std::nullopt, "mauvais", false, "Mot de passe incorrect."},
                      DisableCase {"Forbidden", FakeReply::error(403, "Interdit."), "x", false, "Mot de passe incorrect."},
                      DisableCase {"ServerFault", FakeReply::error(500, "Erreur interne."), "x", false,
                                   "Désactivation impossible : Erreur interne."},
                      DisableCase {"Unreachable", std::nullopt, "x", true, "Désactivation impossible : "}),
    [](const ::testing::TestParamInfo<DisableCase>& info) { return std::string(info.param.name); });

// Both forms fail on a wrong password, but with different texts, and the two messages must stand
// side by side without replacing each other.
TEST_F(AccountSecurityTest, EachFormKeepsItsOwnRefusal)
{
    runTask(vm.load());
    vm.setShowDisablePrompt(true);
    vm.setDisablePassword(q("mauvais"));
    runTask(vm.disableTwoFactor());
    vm.setCurrentPassword(q("mauvais"));
    vm.setNewPassword(q("Paysage2026Lyon"));
    vm.setConfirmNewPassword(q("Paysage2026Lyon"));
    runTask(vm.changePassword());
    EXPECT_EQ(vm.disableError(), q("Mot de passe incorrect."));
    EXPECT_EQ(vm.passwordError(), q("Impossible de changer le mot de passe : Mot de passe actuel incorrect."));
    EXPECT_FALSE(vm.setupError());

    // Sending a form again clears its own message only.
    vm.setDisablePassword(q("AtelierVert2025"));
    // This attempt succeeds, which clears the deactivation error, while the refusal under the
    // password form stays.
    runTask(vm.disableTwoFactor());
    EXPECT_FALSE(vm.disableError());
    EXPECT_TRUE(vm.passwordError());
}

// An empty password is stopped in the view model, so not a single write reaches the server.
// Closing the prompt also wipes what was typed, so reopening it starts from an empty field.
TEST_F(AccountSecurityTest, AnEmptyDisablePasswordSendsNothingAndClosingForgetsIt)
{
    vm.setShowDisablePrompt(true);
    runTask(vm.disableTwoFactor());
    EXPECT_TRUE(rig.writes().empty());
    vm.setDisablePassword(q("secret typed"));
    vm.setShowDisablePrompt(false);
    EXPECT_TRUE(vm.disablePassword().isEmpty());
}

TEST_F(AccountSecurityTest, PasswordButtonNeedsThreeFieldsAndTwoEqualNewOnes)
{
    // The fields are compared exactly as typed. "Nouveau2026Mot" and the same with a trailing
    // space differ, so the button stays off, while three single spaces turn it on. That last row
    // also shows that strength, and a new password equal to the current one, are not judged here.
    struct Case {
        const char *current, *next, *again;
        bool can;
    };
    const Case cases[] = {
        {"", "Nouveau2026Mot", "Nouveau2026Mot", false},
        {"AtelierVert2025", "", "", false},
        {"AtelierVert2025", "Nouveau2026Mot", "Nouveau2026Mot ", false},
        {"AtelierVert2025", "Nouveau2026Mot", "Nouveau2026Mot", true},
        {" ", " ", " ", true},
    };
    for (const Case& c : cases) {
        vm.setCurrentPassword(q(c.current));
        vm.setNewPassword(q(c.next));
        vm.setConfirmNewPassword(q(c.again));
        EXPECT_EQ(vm.canChangePassword(), c.can) << c.current << "|" << c.next << "|" << c.again;
    }
}

TEST_F(AccountSecurityTest, PasswordChangeSendsBothPasswordsAndEmptiesTheForm)
{
    vm.setCurrentPassword(q("AtelierVert2025"));
    vm.setNewPassword(q("Paysage2026Lyon"));
    vm.setConfirmNewPassword(q("Paysage2026Lyon"));
    runTask(vm.changePassword());
    // Fatal on purpose: the lines below index the first write, which must exist.
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes()[0].target, "/api/v1/auth/change-password");
    // The repeated password is only compared locally and never sent; the body holds the current
    // and the new one, in this order.
    EXPECT_EQ(rig.writes()[0].plainBody(), R"({"current_password":"AtelierVert2025","new_password":"Paysage2026Lyon"})");
    EXPECT_TRUE(vm.currentPassword().isEmpty());
    EXPECT_TRUE(vm.newPassword().isEmpty());
    EXPECT_TRUE(vm.confirmNewPassword().isEmpty());
    EXPECT_EQ(rig.lastToast(), q("Mot de passe modifié. Vous resterez connecté sur cet appareil."));

    // The old password no longer works, the new one does.
    vm.setCurrentPassword(q("AtelierVert2025"));
    vm.setNewPassword(q("Autre2026Jardin"));
    vm.setConfirmNewPassword(q("Autre2026Jardin"));
    // The first change really took effect in the fake, so the former password is now refused as
    // the current one.
    runTask(vm.changePassword());
    EXPECT_EQ(vm.passwordError(), q("Impossible de changer le mot de passe : Mot de passe actuel incorrect."));
}

// "court" has five characters and passes the local checks, so it is the server that refuses it.
// Its reason appears under the form after the fixed beginning, with no toast, and the fields keep
// their content for another try.
TEST_F(AccountSecurityTest, ARefusedNewPasswordKeepsTheFieldsWithTheServersReason)
{
    vm.setCurrentPassword(q("AtelierVert2025"));
    vm.setNewPassword(q("court"));
    vm.setConfirmNewPassword(q("court"));
    runTask(vm.changePassword());
    EXPECT_EQ(vm.passwordError(),
              q("Impossible de changer le mot de passe : Le nouveau mot de passe doit contenir au moins 10 caractères, une "
                "majuscule, une minuscule et un chiffre."));
    EXPECT_EQ(vm.newPassword(), q("court"));
    EXPECT_EQ(vm.currentPassword(), q("AtelierVert2025"));
    EXPECT_TRUE(rig.toast.toasts().empty());
}

TEST_F(AccountSecurityTest, SecretsCodesAndPasswordsNeverReachAFileTheSettingsOrTheLog)
{
    QTemporaryDir home;
    // Test mode moves the standard locations away from the user's real folders, and the settings
    // path is redirected to the temporary folder. Both come before the first action, since the
    // settings path applies only to QSettings objects created afterwards.
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, home.path());

    runTask(vm.beginSetup());
    // The secret and the codes are copied while the view model still has them, because
    // finishSetup() below erases both.
    const QString secret = *vm.setupSecret();
    vm.setConfirmCode(QString::fromStdString(currentCode()));
    runTask(vm.confirmSetup());
    const QStringList codes = *vm.backupCodes();
    vm.finishSetup();
    vm.setCurrentPassword(q("AtelierVert2025"));
    vm.setNewPassword(q("Paysage2026Lyon"));
    vm.setConfirmNewPassword(q("Paysage2026Lyon"));
    runTask(vm.changePassword());
    // QSettings may hold changes in memory for a while; syncing puts them on disk before the
    // folders are searched.
    QSettings().sync();

    // With ten backup codes the list has 13 entries: the codes, the setup secret and the two
    // passwords.
    QStringList secrets = codes;
    secrets << secret << q("AtelierVert2025") << q("Paysage2026Lyon");
    const QStringList roots {home.path(), QStandardPaths::writableLocation(QStandardPaths::AppDataLocation),
                             QStandardPaths::writableLocation(QStandardPaths::ConfigLocation)};
    for (const QString& root : roots) {
        // Hidden files are included, since settings and caches are often kept under names starting
        // with a dot.
        QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            // A file that can't be read fails the test, instead of being passed over unsearched.
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            for (const QString& s : secrets)
                EXPECT_FALSE(bytes.contains(s.toUtf8())) << file.fileName().toStdString();
        }
    }
    // This is the fake's own log of writes, not rig.writes(), whose recorded bodies have to
    // contain the passwords.
    for (const std::string& line : fake->writes())
        for (const QString& s : secrets)
            EXPECT_EQ(line.find(s.toStdString()), std::string::npos) << line;
    for (const auto& toast : rig.toast.toasts())
        for (const QString& s : secrets)
            EXPECT_FALSE(toast.message.contains(s));
    // Test mode applies to the whole process, so leaving it on would move the paths of later tests
    // too.
    QStandardPaths::setTestModeEnabled(false);
}

// Fills every sensitive field and sends none of them but the setup request, then expects a single
// call to empty them all and to close both the sheet and the prompt.
TEST_F(AccountSecurityTest, ClearingSecretsEmptiesEverySensitiveField)
{
    runTask(vm.beginSetup());
    vm.setConfirmCode(q("123456"));
    vm.setShowDisablePrompt(true);
    vm.setDisablePassword(q("pw"));
    vm.setCurrentPassword(q("a"));
    vm.setNewPassword(q("b"));
    vm.setConfirmNewPassword(q("b"));
    vm.clearSecrets();
    EXPECT_FALSE(vm.setupSecret());
    EXPECT_FALSE(vm.setupProvisioningUri());
    EXPECT_FALSE(vm.isSettingUp());
    EXPECT_FALSE(vm.showDisablePrompt());
    // Taking these addresses works because the getters return references to the fields, not
    // copies.
    for (const QString* field : {&vm.confirmCode(), &vm.disablePassword(), &vm.currentPassword(), &vm.newPassword(),
                                 &vm.confirmNewPassword()})
        EXPECT_TRUE(field->isEmpty());
}

// ---- The saved account after a password change ----------------------------------------------

using vermix::testing::kJulien;
using vermix::testing::SessionRig;

// Stores as a keychain does, but once told, refuses to replace one account's item.
class ReplacementRefused final : public SecretStore {
public:
    // The refused account is fixed here, but writes succeed until refuse() is called, so the
    // account can first be saved normally.
    explicit ReplacementRefused(QString account) : m_account(std::move(account)) {}

    QCoro::Task<SecretResult> read(QString service, QString account) override { return m_inner.read(service, account); }
    QCoro::Task<SecretResult> write(QString service, QString account, QByteArray secret) override
    {
        // Only a write for the chosen account fails. Other accounts are still stored, and the
        // refusal comes back as a Failed result, not as an exception.
        if (m_refusing && account == m_account)
            co_return SecretResult {SecretResult::Status::Failed, {}, q("Écriture refusée par le trousseau.")};
        co_return co_await m_inner.write(service, account, secret);
    }
    // Removal keeps working after refuse(), so an entry that can no longer be updated can still be
    // deleted.
    QCoro::Task<SecretResult> remove(QString service, QString account) override
    {
        return m_inner.remove(service, account);
    }

    void refuse() { m_refusing = true; }
    const auto& items() const { return m_inner.items(); }

private:
    MemorySecretStore m_inner;
    QString m_account;
    bool m_refusing = false;
};

class SavedAccountAfterPasswordChange : public ::testing::Test {
protected:
    static constexpr const char* kNewPassword = "Paysage2026Lyon";

    SessionRig session;
    ToastService toast;

    void SetUp() override
    {
        vermix::testing::SecurityFakeOptions options;
        // The security routes share the session's accounts, so a password changed through them is
        // the one a later sign-in is checked against.
        options.auth = session.fakeAuth;
        vermix::testing::installSecurity(*session.server, options);
    }

    // The password changed in the settings, as the settings screen wires it.
    void changePassword()
    {
        // This view model lives only for the call, so what the tests check afterwards comes from
        // the session, its keychain and the server. It is given the session's auth service along
        // with the API.
        SecurityViewModel vm(*session.api, toast, session.auth.get());
        vm.setCurrentPassword(q(vermix::testing::kDemoPassword));
        vm.setNewPassword(q(kNewPassword));
        vm.setConfirmNewPassword(q(kNewPassword));
        runTask(vm.changePassword());
        // The text after << is evaluated only when the check fails, that is, when there is an
        // error to dereference.
        ASSERT_FALSE(vm.passwordError()) << vm.passwordError()->toStdString();
    }

    QStringList savedAccounts() { return runTask(session.keychain->savedAccountEmails()); }
};

TEST_F(SavedAccountAfterPasswordChange, TheChipSignsInWithTheNewPasswordOnceTheSessionEnded)
{
    ASSERT_TRUE(session.signIn(kJulien, true).success);
    changePassword();
    // The saved entry must already hold the new password here, before the logout.
    EXPECT_EQ(session.savedPassword(q(kJulien)), kNewPassword);

    runTask(session.auth->logout());
    LoginViewModel login(*session.auth, *session.keychain);
    // The list of saved accounts loads asynchronously once the view model is built, so the test
    // waits for it, five seconds at most.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !login.isLoadingSavedAccounts(); }, 5000));
    ASSERT_EQ(login.savedAccounts(), QStringList {q(kJulien)});
    // No password is typed: choosing the account has to supply the saved one. The sign-in
    // therefore succeeds only if the new password was stored, as the server no longer accepts the
    // old one.
    runTask(login.selectSavedAccount(q(kJulien)));
    runTask(login.login());
    EXPECT_FALSE(login.errorMessage()) << login.errorMessage()->toStdString();
    ASSERT_TRUE(session.auth->currentUser());
    EXPECT_EQ(session.auth->currentUser()->email, kJulien);
}

// Signed in without saving the account. Changing the password updates an existing entry but must
// not create one.
TEST_F(SavedAccountAfterPasswordChange, AnAccountNotSavedStaysUnsaved)
{
    ASSERT_TRUE(session.signIn(kJulien, false).success);
    changePassword();
    EXPECT_TRUE(savedAccounts().isEmpty());
    EXPECT_FALSE(session.savedPassword(q(kJulien)));
}

TEST_F(SavedAccountAfterPasswordChange, AnAccountTheKeychainWillNotUpdateIsForgotten)
{
    auto store = std::make_shared<ReplacementRefused>(q(kJulien));
    session.auth.reset(); // it holds the keychain service being replaced
    // The service is swapped while no auth service uses it, and the session restarts before the
    // sign-in, so that the account is saved through the refusing store.
    session.keychain = std::make_unique<KeychainService>(store, SessionRig::kIdentifier);
    session.restart();
    ASSERT_TRUE(session.signIn(kJulien, true).success);
    ASSERT_EQ(savedAccounts(), QStringList {q(kJulien)});

    // Called after the sign-in, otherwise the first save would fail too and there would be no
    // entry to forget.
    store->refuse();
    changePassword();
    EXPECT_TRUE(savedAccounts().isEmpty());
    // The stored item must be gone as well, not just its place in the list: what it holds is the
    // old password, which would be refused at the next sign-in.
    EXPECT_EQ(store->items().count({SessionRig::kIdentifier + q(".savedAccounts"), q(kJulien)}), 0u);
}

} // namespace
