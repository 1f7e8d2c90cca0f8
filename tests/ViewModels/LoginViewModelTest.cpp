// The sign-in view model over the real authentication service, the fake
// server's sign-in endpoints on loopback and an in-memory keychain.

#include "ViewModels/LoginViewModel.hpp"
#include "support/SessionRig.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;

// A model over a rig, with its success action counted.
struct LoginRig {
    // Construction builds only the session, so a test can still seed the keychain or script the
    // server before start() creates the model.
    explicit LoginRig(SessionRig::Options options = {})
        : session(std::move(options))
    {
    }

    // Call it after the keychain is seeded: constructing the model already begins loading the
    // saved accounts, and an account stored later would appear only after a reload.
    void start()
    {
        vm = std::make_unique<LoginViewModel>(*session.auth, *session.keychain);
        // The list is copied inside the action because a look at the model after the run could not
        // tell whether the refresh came before or after the success call. The lambda holds this,
        // so a started rig must stay where it is.
        vm->setOnSuccess([this] {
            ++successes;
            accountsAtSuccess = vm->savedAccounts();
        });
        // qWaitFor keeps the event loop turning, which the loading needs to progress, and gives up
        // after five seconds. A timeout is recorded as a failure but does not stop the test.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !vm->isLoadingSavedAccounts(); }, 5000));
    }

    // Runs an action of the model to its end.
    void run(QCoro::Task<> task) { runTask(std::move(task)); }

    // Members are destroyed in reverse order, so the session, declared first, outlives the model
    // built on its authentication service and keychain.
    SessionRig session;
    std::unique_ptr<LoginViewModel> vm;
    int successes = 0;
    QStringList accountsAtSuccess;
};

TEST(LoginViewModelTest, StartsEmptyWithRememberMeOnAndTheSavedAccounts)
{
    LoginRig rig;
    // The accounts go in out of order, the second one with capitals and outer spaces. The list
    // checked below has it trimmed, in lower case and sorted first, so neither the order of saving
    // nor the typed form survives.
    runTask(rig.session.keychain->saveAccount(qs("zoe@atelier-vert.fr"), qs("z")));
    runTask(rig.session.keychain->saveAccount(qs(" Aline@Atelier-Vert.fr "), qs("a")));
    rig.start();
    const LoginViewModel& vm = *rig.vm;
    EXPECT_EQ(vm.email(), QString());
    EXPECT_EQ(vm.password(), QString());
    EXPECT_TRUE(vm.rememberMe());
    EXPECT_FALSE(vm.isPasswordVisible());
    EXPECT_FALSE(vm.isBusy());
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_FALSE(vm.requiresTwoFactor());
    EXPECT_EQ(vm.savedAccounts(), (QStringList {qs("aline@atelier-vert.fr"), qs("zoe@atelier-vert.fr")}));
    EXPECT_FALSE(vm.keychainNotice());
}

TEST(LoginViewModelTest, WhenEachStepMayStart)
{
    LoginRig rig;
    rig.start();
    LoginViewModel& vm = *rig.vm;
    const struct {
        const char* email;
        const char* password;
        bool canLogin;
    } logins[] = {
        {"", "secret", false},
        {" \t \u00a0", "secret", false},  // spaces, tab and a no-break space only
        {"julien.petit@atelier-vert.fr", "", false},
        {"julien.petit@atelier-vert.fr", "   ", true}, // a password is never trimmed
        {"\n", "secret", true},                         // line breaks are not trimmed
        {"  julien.petit@atelier-vert.fr  ", "secret", true},
    };
    // One model goes through all the cases, so canLogin() has to follow the current fields and
    // keep nothing from the case before.
    for (const auto& c : logins) {
        SCOPED_TRACE(c.email);
        vm.setEmail(qs(c.email));
        vm.setPassword(qs(c.password));
        EXPECT_EQ(vm.canLogin(), c.canLogin);
    }
    // The length counts after trimming and needs at least six characters: " 12345\t" has seven but
    // keeps five and is refused, while eight pass. Letters and dashes pass too, so it is not a
    // digits-only rule.
    const struct {
        const char* code;
        bool canVerify;
    } codes[] = {
        {"12345", false}, {" 12345\t", false}, {"123456", true}, {"  123456 ", true}, {"ab-cd-ef", true}, {"12345678", true},
    };
    for (const auto& c : codes) {
        SCOPED_TRACE(c.code);
        vm.setTwoFactorCode(qs(c.code));
        // No challenge is pending here, so this answer speaks of the code's text alone; the next
        // test shows that verifying still sends nothing in that state.
        EXPECT_EQ(vm.canVerifyTwoFactor(), c.canVerify);
    }
}

TEST(LoginViewModelTest, AStepThatMayNotStartSendsNothing)
{
    LoginRig rig;
    rig.start();
    LoginViewModel& vm = *rig.vm;
    vm.setEmail(qs("   "));
    vm.setPassword(qs("secret"));
    // The action is called although canLogin() is false, since login() must hold the condition
    // itself and not count on a disabled button.
    rig.run(vm.login());
    vm.setTwoFactorCode(qs("123456")); // no challenge pending
    rig.run(vm.verifyTwoFactorCode());
    // With no filter this covers both steps at once: neither the sign-in nor the verification
    // reached the server.
    EXPECT_TRUE(rig.session.server->requests().empty());
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(rig.successes, 0);
}

TEST(LoginViewModelTest, SignInSendsTheTrimmedEmailAndRefreshesSavedAccountsFirst)
{
    for (const bool remember : {true, false}) {
        SCOPED_TRACE(remember ? "remembered" : "not remembered");
        // A fresh rig for each pass keeps the account stored by the first one, and its success
        // count, out of the second.
        LoginRig rig;
        // With one account already stored, the two outcomes differ by exactly one entry: not
        // remembering leaves this one alone, remembering adds the new one after it.
        runTask(rig.session.keychain->saveAccount(qs("aline@atelier-vert.fr"), qs("a")));
        rig.start();
        LoginViewModel& vm = *rig.vm;
        vm.setEmail(qs("  julien.petit@atelier-vert.fr\t"));
        vm.setPassword(qs(kDemoPassword));
        vm.setRememberMe(remember);
        rig.run(vm.login());

        EXPECT_EQ(rig.successes, 1);
        EXPECT_FALSE(vm.isBusy());
        EXPECT_FALSE(vm.errorMessage());
        const auto sent = rig.session.server->requests("POST", "/api/v1/auth/login");
        // An assertion rather than an expectation, because the next line reads the first element.
        ASSERT_EQ(sent.size(), 1u);
        // The fragment includes the closing quotes, so an address sent with its spaces or tab
        // would not match.
        EXPECT_NE(sent[0].plainBody().find(R"("email":"julien.petit@atelier-vert.fr")"), std::string::npos);
        EXPECT_EQ(vm.email(), qs("  julien.petit@atelier-vert.fr\t")); // the field keeps what was typed
        const QStringList expected = remember ? QStringList {qs("aline@atelier-vert.fr"), qs(kJulien)}
                                              : QStringList {qs("aline@atelier-vert.fr")};
        EXPECT_EQ(rig.accountsAtSuccess, expected);
        EXPECT_EQ(vm.password(), QString()); // the screen closes: no password stays behind
    }
}

TEST(LoginViewModelTest, ARefusedSignInShowsTheServersTextAndKeepsTheForm)
{
    LoginRig rig;
    rig.start();
    LoginViewModel& vm = *rig.vm;
    // An older message is put in place first, so the check after login() proves that the server's
    // text replaces it.
    vm.showSessionExpired();
    EXPECT_EQ(vm.errorMessage(), qs("Votre session a expiré, merci de vous reconnecter."));
    vm.setEmail(qs(kJulien));
    vm.setPassword(qs("mauvais"));
    rig.run(vm.login());
    EXPECT_EQ(vm.errorMessage(), qs("Identifiants invalides."));
    EXPECT_EQ(vm.password(), qs("mauvais"));
    EXPECT_FALSE(vm.isBusy());
    // The form is kept and the busy state is over, so another try can start at once.
    EXPECT_TRUE(vm.canLogin());
    EXPECT_EQ(rig.successes, 0);
}

TEST(LoginViewModelTest, ASecondStartWhileASignInRunsDoesNothing)
{
    LoginRig rig;
    rig.start();
    auto fakeAuth = rig.session.fakeAuth;
    // The usual answer is held back for 300 ms, which keeps the first sign-in waiting while the
    // second is started.
    rig.session.server->handle("POST", "/api/v1/auth/login", [fakeAuth](const RecordedRequest& request) {
        return fakeAuth->login(request).after(300ms);
    });
    LoginViewModel& vm = *rig.vm;
    vm.setEmail(qs(kJulien));
    vm.setPassword(qs(kDemoPassword));

    // A QCoro task runs as soon as it is called, up to its first suspension, so the busy flag can
    // be checked before anything awaits the task.
    QCoro::Task<> first = vm.login();
    EXPECT_TRUE(vm.isBusy()); // set before the first wait
    EXPECT_FALSE(vm.canLogin());
    QCoro::Task<> second = vm.login();
    // The second task is run first: it has nothing to wait for. Both are run to their end so that
    // no coroutine is left when the rig goes.
    rig.run(std::move(second));
    rig.run(std::move(first));

    EXPECT_EQ(rig.session.server->count("POST", "/api/v1/auth/login"), 1u);
    EXPECT_EQ(rig.successes, 1);
    EXPECT_FALSE(vm.isBusy());
}

TEST(LoginViewModelTest, SecondFactorStepFromChallengeToSuccess)
{
    LoginRig rig;
    rig.start();
    LoginViewModel& vm = *rig.vm;
    vm.setEmail(qs(kClaire));
    vm.setPassword(qs(kDemoPassword));
    rig.run(vm.login());

    // The first step ends in a challenge, not in success: the busy state is over, yet the success
    // action has not been called.
    ASSERT_TRUE(vm.requiresTwoFactor());
    EXPECT_TRUE(vm.pendingChallengeToken());
    EXPECT_EQ(vm.twoFactorCode(), QString());
    EXPECT_FALSE(vm.isBusy());
    EXPECT_EQ(rig.successes, 0);
    // Already remembered by the keychain, but listed only once the second step succeeds.
    EXPECT_TRUE(rig.session.savedPassword(qs(kClaire)));
    EXPECT_TRUE(vm.savedAccounts().isEmpty());

    vm.setTwoFactorCode(qs("000000"));
    rig.run(vm.verifyTwoFactorCode());
    EXPECT_EQ(vm.errorMessage(), qs("Code de vérification incorrect."));
    // A wrong code leaves both the text and the challenge in place, so the next attempt below
    // needs no new sign-in.
    EXPECT_EQ(vm.twoFactorCode(), qs("000000"));
    EXPECT_TRUE(vm.requiresTwoFactor());

    vm.setTwoFactorCode(qs(" 123456\t"));
    rig.run(vm.verifyTwoFactorCode());
    EXPECT_EQ(rig.successes, 1);
    EXPECT_FALSE(vm.errorMessage());
    EXPECT_EQ(rig.accountsAtSuccess, QStringList {qs(kClaire)});
    // The refused attempt was recorded too, hence back() to read the latest request. The code must
    // have lost its space and tab by then.
    EXPECT_NE(rig.session.server->requests("POST", "/api/v1/auth/2fa/verify").back().plainBody().find(R"("code":"123456")"),
              std::string::npos);
    // The step is over: neither the code, the challenge nor the password stay in the model.
    EXPECT_EQ(vm.twoFactorCode(), QString());
    EXPECT_FALSE(vm.pendingChallengeToken());
    EXPECT_EQ(vm.password(), QString());
    // Remember-me was left on, its starting value, so the tokens are stored; the next test is the
    // counterpart with it off.
    EXPECT_TRUE(rig.session.accessToken());
}

TEST(LoginViewModelTest, RememberMeTurnedOffDuringTheSecondStepStoresNoToken)
{
    LoginRig rig;
    rig.start();
    LoginViewModel& vm = *rig.vm;
    vm.setEmail(qs(kClaire));
    vm.setPassword(qs(kDemoPassword));
    rig.run(vm.login());
    ASSERT_TRUE(vm.requiresTwoFactor());
    // The first step ran with the option on and stored the password. Turning it off now shows that
    // the tokens follow the value at the time of verification.
    vm.setRememberMe(false);
    vm.setTwoFactorCode(qs(kDemoTwoFactorCode));
    rig.run(vm.verifyTwoFactorCode());

    EXPECT_EQ(rig.successes, 1);
    EXPECT_FALSE(rig.session.accessToken());
    EXPECT_FALSE(rig.session.refreshToken());
    EXPECT_TRUE(rig.session.savedPassword(qs(kClaire))); // stored at the first step, still there
    // The password is in the keychain, but the list stays as it was at the start: a success with
    // the option off does not bring the account in.
    EXPECT_TRUE(rig.accountsAtSuccess.isEmpty());
}

TEST(LoginViewModelTest, LeavingTheSecondStepClearsItAndKeepsTheForm)
{
    LoginRig rig;
    rig.start();
    // A challenge without its token cannot be verified; only leaving the step helps.
    rig.session.server->reply("POST", "/api/v1/auth/login", FakeReply::json(200, R"({"requires_two_factor":true})"));
    LoginViewModel& vm = *rig.vm;
    vm.setEmail(qs(kClaire));
    vm.setPassword(qs(kDemoPassword));
    vm.setRememberMe(false);
    // The scripted reply asks for a second factor but carries no token, so the model enters the
    // step with nothing to verify against.
    rig.run(vm.login());
    ASSERT_TRUE(vm.requiresTwoFactor());
    EXPECT_FALSE(vm.pendingChallengeToken());
    // This code is long enough to pass the length rule, so only the missing token can explain that
    // no verification is sent.
    vm.setTwoFactorCode(qs("123456"));
    rig.run(vm.verifyTwoFactorCode());
    EXPECT_EQ(rig.session.server->count("POST", "/api/v1/auth/2fa/verify"), 0u);
    vm.showSessionExpired(); // any error line

    vm.cancelTwoFactor();
    EXPECT_FALSE(vm.requiresTwoFactor());
    EXPECT_EQ(vm.twoFactorCode(), QString());
    EXPECT_FALSE(vm.pendingChallengeToken());
    EXPECT_FALSE(vm.errorMessage());
    // Only the second step and the error line are cleared. Remember-me was set to false above, so
    // finding it false proves it was kept and not reset to its default.
    EXPECT_EQ(vm.email(), qs(kClaire));
    EXPECT_EQ(vm.password(), qs(kDemoPassword));
    EXPECT_FALSE(vm.rememberMe());
}

TEST(LoginViewModelTest, SavedAccountsAreChosenAndForgotten)
{
    LoginRig rig;
    runTask(rig.session.keychain->saveAccount(qs(kJulien), qs("mdp-julien")));
    runTask(rig.session.keychain->saveAccount(qs(kClaire), qs("mdp-claire")));
    rig.start();
    LoginViewModel& vm = *rig.vm;
    // Both the option and the error line get values other than their initial ones, so a selection
    // that touched either would show.
    vm.setRememberMe(false);
    vm.showSessionExpired();

    rig.run(vm.selectSavedAccount(qs(kJulien)));
    EXPECT_EQ(vm.email(), qs(kJulien));
    EXPECT_EQ(vm.password(), qs("mdp-julien"));
    EXPECT_FALSE(vm.rememberMe());
    EXPECT_TRUE(vm.errorMessage()); // left as it was

    // The password item is gone: the e-mail is filled, the password emptied.
    runTask(rig.session.store->remove(SessionRig::kIdentifier + qs(".savedAccounts"), qs(kClaire)));
    // The password field still holds the previous account's password at this point. It has to be
    // emptied, or it would be paired with the wrong e-mail.
    rig.run(vm.selectSavedAccount(qs(kClaire)));
    EXPECT_EQ(vm.email(), qs(kClaire));
    EXPECT_EQ(vm.password(), QString());

    // Selecting the account again fills both fields with it, so the checks after the forget
    // concern the very account being removed.
    rig.run(vm.selectSavedAccount(qs(kJulien)));
    rig.run(vm.forgetSavedAccount(qs(kJulien)));
    // The other account is still listed although its password item was removed above: a missing
    // password does not take the name off the list.
    EXPECT_EQ(vm.savedAccounts(), QStringList {qs(kClaire)});
    EXPECT_EQ(vm.email(), qs(kJulien)); // the fields keep the account just forgotten
    EXPECT_EQ(vm.password(), qs("mdp-julien"));
    EXPECT_FALSE(rig.session.savedPassword(qs(kJulien)));
}

// A slow keychain: the account's cross clicked again while its forget runs
// asks the keychain nothing more.
TEST(LoginViewModelTest, ASecondForgetOfAnAccountWhileTheFirstRunsIsIgnored)
{
    LoginRig rig;
    runTask(rig.session.keychain->saveAccount(qs(kJulien), qs("mdp-julien")));
    runTask(rig.session.keychain->saveAccount(qs(kClaire), qs("mdp-claire")));
    rig.start();
    LoginViewModel& vm = *rig.vm;
    // Silence begins only after start(), which would otherwise have to wait for the list. From
    // here the first forget stays unfinished.
    rig.session.store->setSilent(true);
    QCoro::Task<> first = vm.forgetSavedAccount(qs(kJulien));
    // The first task has already run to its first wait, so its own request is counted; an
    // unchanged number afterwards means the second call asked for nothing.
    const int asked = rig.session.store->calls();
    QCoro::Task<> second = vm.forgetSavedAccount(qs(kJulien));
    EXPECT_EQ(rig.session.store->calls(), asked);
    // The store answers again before either task is run to its end, so that the first can complete
    // its removal.
    rig.session.store->setSilent(false);
    rig.run(std::move(first));
    rig.run(std::move(second));
    EXPECT_EQ(vm.savedAccounts(), QStringList {qs(kClaire)});
    EXPECT_FALSE(rig.session.savedPassword(qs(kJulien)));

    // Once done, the same account may be forgotten again (saved anew meanwhile).
    runTask(rig.session.keychain->saveAccount(qs(kJulien), qs("mdp-julien")));
    // This would remove nothing if the mark of a running forget stayed set after the first one
    // ended.
    rig.run(vm.forgetSavedAccount(qs(kJulien)));
    EXPECT_FALSE(rig.session.savedPassword(qs(kJulien)));
}

TEST(LoginViewModelTest, AKeychainThatDoesNotAnswerIsSaidInFrench)
{
    SessionRig::Options options;
    // The keychain's wait ends after 200 ms, well within the five seconds that start() allows for
    // loading.
    options.keychainTimeout = 200ms;
    LoginRig rig(options);
    // The account is stored before the silence, so the empty list below comes from the missing
    // answer and not from an empty keychain.
    runTask(rig.session.keychain->saveAccount(qs(kJulien), qs("mdp")));
    rig.session.store->setSilent(true);
    rig.start();
    LoginViewModel& vm = *rig.vm;
    EXPECT_TRUE(vm.savedAccounts().isEmpty());
    EXPECT_EQ(vm.keychainNotice(), qs("Le trousseau du système ne répond pas."));

    // Signing in still works; only remembering is lost.
    vm.setEmail(qs(kJulien));
    vm.setPassword(qs(kDemoPassword));
    rig.run(vm.login());
    EXPECT_EQ(rig.successes, 1);

    rig.session.store->setSilent(false);
    // A reload that gets its answer both fills the list and withdraws the notice, without a new
    // model.
    rig.run(vm.reloadSavedAccounts());
    EXPECT_EQ(vm.savedAccounts(), QStringList {qs(kJulien)});
    EXPECT_FALSE(vm.keychainNotice());
}

TEST(LoginViewModelTest, TheModelMayGoAwayWhileASignInRuns)
{
    // Destroyed by its success action (the screen leaves the sign-in phase), or while waiting.
    for (const bool fromSuccess : {true, false}) {
        SCOPED_TRACE(fromSuccess ? "deleted by the success action" : "deleted while waiting");
        // The plain session is used because LoginRig owns its model through a unique_ptr, which
        // would delete it a second time.
        SessionRig session;
        auto fakeAuth = session.fakeAuth;
        session.server->handle("POST", "/api/v1/auth/login", [fakeAuth](const RecordedRequest& request) {
            return fakeAuth->login(request).after(200ms);
        });
        auto* vm = new LoginViewModel(*session.auth, *session.keychain);
        bool succeeded = false;
        // Capturing by reference is possible because the task is run to its end within the same
        // pass, while these locals still exist.
        vm->setOnSuccess([&] {
            succeeded = true;
            // The deletion also destroys the stored action while it is running, so nothing may
            // follow it here, and login() may not touch the model once the action returns.
            if (fromSuccess)
                delete vm;
        });
        vm->setEmail(qs(kJulien));
        vm->setPassword(qs(kDemoPassword));
        QCoro::Task<> running = vm->login();
        if (!fromSuccess)
            delete vm;
        // The coroutine must end normally without its model. Deleted while waiting, the model's
        // success action is not called, so succeeded stays false in that pass.
        runTask(std::move(running));
        EXPECT_EQ(succeeded, fromSuccess);
        EXPECT_TRUE(session.auth->currentUser()); // the session itself went through
    }
}

} // namespace
} // namespace vermix::testing
