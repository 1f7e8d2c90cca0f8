// The settings under the offscreen platform, over the application's state
// signed in on the fake server: the account row, the second factor turned on
// through its sheet (the QR code on screen decodes to the provisioning URI,
// the code computed from its secret is accepted), the password form, the
// legal documents, and what a sign-out or an expiry leaves behind.

#include "ViewModels/AppState.hpp"
#include "ViewModels/Settings/SecurityViewModel.hpp"
#include "Services/AuthService.hpp"
#include "Services/SecretStore.hpp"
#include "Views/DesignSystem/ActivityIndicator.hpp"
#include "Views/DesignSystem/QRCodeView.hpp"
#include "Views/Settings/LegalInfoSection.hpp"
#include "Views/Settings/SecuritySettingsSection.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Settings/TwoFactorDisableSheet.hpp"
#include "Views/Settings/TwoFactorSetupSheet.hpp"
#include "support/FakeServer.hpp"
#include "support/FakeServerAuth.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/QrDecode.hpp"
#include "support/RunTask.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"
#include "support/Totp.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace vermix;
namespace shots = vermix::testing;
using vermix::testing::runTask;

namespace {

// Exercises the settings view, its sheets and its window on a real application state that talks to
// a fake server. SetUp() starts that state without a session; signIn() and show() then bring up
// the account a test needs, and waitStatus() waits for the second factor's status to be read.
// Checks look at both ends: what the widgets and view models show, and what the server's fakes
// have recorded. The security section lives only as long as a session, so it is fetched again
// through section() and is null when nobody is signed in.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

class SettingsViewTest : public ::testing::Test {
protected:
    std::unique_ptr<vermix::testing::FakeServer> server = std::make_unique<vermix::testing::FakeServer>();
    std::shared_ptr<vermix::testing::FakeAuth> fakeAuth = vermix::testing::installAuthRoutes(*server);
    // Shares the sign-in fake, so both fakes work on the same users: a second factor set through
    // fakeAuth shows in the status served by the security routes.
    std::shared_ptr<vermix::testing::FakeSecurity> security = [this] {
        vermix::testing::SecurityFakeOptions options;
        options.auth = fakeAuth;
        return vermix::testing::installSecurity(*server, options);
    }();
    QTemporaryDir dir;
    // Declared after the folder that holds its file, so it is destroyed first and can still write
    // there.
    QSettings settings {dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
    std::unique_ptr<AppState> state;
    SettingsView* view = nullptr;
    std::unique_ptr<shots::ScreenFrame> frame;

    void SetUp() override
    {
        const QString path = dir.filePath(QStringLiteral("appsettings.json"));
        // The file written here is handed to the state below as its settings resource, so it must
        // exist before the state is created.
        ASSERT_TRUE(server->writeAppSettings(path.toStdString()));
        AppState::Options options;
        options.settingsResource = path;
        options.dataFolder = dir.filePath(QStringLiteral("data"));
        options.secretStore = std::make_shared<MemorySecretStore>();
        // The state is given a pointer to the fixture's settings, which therefore have to outlive
        // it.
        options.settings = &settings;
        options.e2eEnabled = false;
        state = std::make_unique<AppState>(options);
        // Runs to its end before the test body, so every test begins after start-up, on the
        // sign-in screen.
        runTask(state->bootstrap());
    }

    // Taken down from the user inwards: the view uses the state, and the state talks to the
    // server. Resetting the server first would leave the others pointing at something destroyed.
    void TearDown() override
    {
        frame.reset();
        state.reset();
        server.reset();
    }

    // Calls the sign-in service directly, then sets the phase by hand because no sign-in screen is
    // there to do it. A failed ASSERT leaves only this helper, so the test carries on without a
    // session.
    void signIn(const char* email)
    {
        const auto result = runTask(state->auth().login(q(email), q(vermix::testing::kDemoPassword), false));
        ASSERT_TRUE(result.success);
        state->setPhase(AppState::Phase::shell);
    }

    // Also usable with nobody signed in; the view then shows no security section.
    void show()
    {
        view = new SettingsView(*state);
        frame = std::make_unique<shots::ScreenFrame>(view, shots::ScreenFrame::Options {QSize(760, 1500), false});
        shots::settleEvents();
    }

    // Looked up on each call because a sign-out destroys the section and the next sign-in makes
    // another; a pointer kept across the two would dangle.
    SecuritySettingsSection* section() const { return view->securitySection(); }

    void waitStatus()
    {
        // section() is tested first: without a session there is no security view model to ask.
        ASSERT_TRUE(QTest::qWaitFor([&] { return section() && !view->securityViewModel()->isLoadingStatus(); }, 10000));
        shots::settleEvents();
    }

    // Signed in with the second factor on, the disable sheet opened from its
    // row and in front; null when it did not open.
    TwoFactorDisableSheet* openDisableSheet()
    {
        signIn("julien.petit@atelier-vert.fr");
        // Set only after signIn(), which offers nothing but an email and a password.
        fakeAuth->setTwoFactor(2, true); // turned on since he signed in
        show();
        waitStatus();
        EXPECT_TRUE(section()->disableButton()->isVisible());
        section()->disableButton()->click();
        // ASSERT cannot be used in a function that returns a value, so a failure comes back as
        // null and the caller asserts on it.
        if (!QTest::qWaitFor([&] { return section()->disableSheet() && section()->disableSheet()->isVisible(); }, 5000))
            return nullptr;
        TwoFactorDisableSheet* sheet = section()->disableSheet();
        // Keys and focus go to the active window, so a sheet that could not be activated is
        // treated as not opened.
        return shots::activateWindowOf(sheet) ? sheet : nullptr;
    }
};

TEST_F(SettingsViewTest, TheAccountRowShowsTheSignedInEmailAndTheStatusOfItsSecondFactor)
{
    signIn("julien.petit@atelier-vert.fr");
    show();
    waitStatus();
    EXPECT_EQ(view->userValue()->text(), q("julien.petit@atelier-vert.fr"));
    // Only the start is compared; the text goes on after the dash with an explanation.
    EXPECT_TRUE(section()->statusText()->text().startsWith(q("Désactivée — ")));
    EXPECT_TRUE(section()->enableButton()->isVisible());
    EXPECT_FALSE(section()->disableButton()->isVisible());
    // The settings file is new for each test, so no check has been recorded yet.
    EXPECT_EQ(view->lastCheckValue()->text(), q("Jamais"));
    // Day before month, and zeros kept: 9:05 reads 09:05. The 14th cannot be mistaken for a month.
    EXPECT_EQ(SettingsView::formatCheckDate(QDateTime(QDate(2026, 12, 14), QTime(9, 5))), q("14/12/2026 09:05"));
}

TEST_F(SettingsViewTest, TurningTheSecondFactorOnWithTheCodeOfTheQrCodeShown)
{
    signIn("julien.petit@atelier-vert.fr");
    show();
    waitStatus();
    section()->enableButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return section()->setupSheet() && section()->setupSheet()->isVisible(); }, 10000));
    shots::settleEvents();
    TwoFactorSetupSheet* sheet = section()->setupSheet();

    // What a phone reads from the screen is the provisioning URI the server sent.
    const QImage painted = sheet->qrCode()->grab().toImage();
    // Decoded from the pixels of the widget on screen, so a code drawn too small or without
    // contrast would fail here even if its data were right.
    const std::optional<QString> decoded = vermix::testing::decodeQrCode(painted);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(*decoded, *view->securityViewModel()->setupProvisioningUri());
    EXPECT_TRUE(sheet->secretLine()->text().startsWith(q("Ou entrez ce code manuellement : ")));
    EXPECT_FALSE(shots::shoot(*sheet, sheet->size(), q("settings-two-factor-setup")).isEmpty());

    // The secret comes from the decoded picture and not from the view model: the rest of the test
    // then needs only what a phone would have read.
    const QString secret = QUrlQuery(QUrl(*decoded)).queryItemValue(q("secret"));
    // The code depends on the time, so it is computed right before it is typed.
    const std::string code = vermix::testing::totpCode(secret.toStdString(), vermix::testing::unixNow());
    QTest::keyClicks(sheet->codeField(), QString::fromStdString(code));
    sheet->confirmButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->showsBackupCodes(); }, 10000));
    // The backup codes are shown one to a line, ten in all.
    EXPECT_EQ(sheet->codesBox()->text().split(QLatin1Char('\n')).size(), 10);
    EXPECT_EQ(state->toast().toasts().front().message, q("Double authentification activée."));
    // User 2 is the one signed in; the server itself must hold the change, not only the screen.
    EXPECT_TRUE(security->twoFactorEnabled(2));

    sheet->finishButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section()->setupSheet(); }, 5000));
    shots::settleEvents();
    // Closing the sheet also drops the backup codes from the view model, so they do not outlive
    // the one time they are shown.
    EXPECT_FALSE(view->securityViewModel()->backupCodes());
    EXPECT_TRUE(section()->statusText()->text().startsWith(q("Activée — ")));
    EXPECT_TRUE(section()->disableButton()->isVisible());
}

TEST_F(SettingsViewTest, EachSheetOpensOnItsFieldAndReturnSendsNothing)
{
    signIn("julien.petit@atelier-vert.fr");
    show();
    waitStatus();
    ASSERT_TRUE(shots::activateWindowOf(&frame->root()));
    // Returns a counter to be called later, not a number: the check compares counts taken at
    // different moments. The path is captured by value because the outer call has returned by
    // then.
    const auto count = [&](const char* path) { return [this, path] { return server->count("POST", path); }; };
    // Functions and not pointers, since each sheet exists only once its row has opened it.
    const auto setup = [&] { return section()->setupSheet(); };
    const auto disable = [&] { return section()->disableSheet(); };
    const auto legal = [&] { return view->legalSection()->openSheet(); };
    // The order matters: the account starts with the second factor off, the second row goes
    // through turning it on and the third through turning it off. The first row has no button and
    // no request to count.
    const shots::SheetKeysRow rows[] {
        // No field: the document's text, scrolled by the keys.
        {"legal document", [&] { view->legalSection()->linkRow(LegalDoc::cgu)->click(); }, legal,
         [&] { return static_cast<QWidget*>(legal()->findChild<QScrollArea*>()); }},
        // The code of the QR code typed: Return neither confirms nor cancels.
        {"second factor on", [&] { section()->enableButton()->click(); }, setup, [&] { return setup()->codeField(); },
         [&] {
             // Read when the field is filled, since the provisioning URI is there only after the
             // sheet has been opened.
             const QString secret =
                 QUrlQuery(QUrl(*view->securityViewModel()->setupProvisioningUri())).queryItemValue(q("secret"));
             QTest::keyClicks(setup()->codeField(),
                              QString::fromStdString(shots::totpCode(secret.toStdString(), shots::unixNow())));
         },
         [&] { return static_cast<QAbstractButton*>(setup()->confirmButton()); }, count("/api/v1/auth/2fa/confirm")},
        // The right password typed: Return does not turn the second factor off.
        {"second factor off", [&] { section()->disableButton()->click(); }, disable,
         [&] { return disable()->passwordField(); },
         [&] { QTest::keyClicks(disable()->passwordField(), q(shots::kDemoPassword)); },
         [&] { return static_cast<QAbstractButton*>(disable()->disableButton()); }, count("/api/v1/auth/2fa/disable")},
    };
    for (const shots::SheetKeysRow& row : rows) {
        // The last argument counts every request other than a GET, so a write to an unexpected
        // path is noticed too.
        shots::checkSheetKeys(row, state->api(), [&] {
            std::size_t writes = 0;
            for (const auto& request : server->requests())
                writes += request.method != "GET";
            return writes;
        });
        // A confirmation still running would change the section under the next row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->securityViewModel()->isConfirming(); }, 10000));
    }
    // The last row ends with the second factor off on the server.
    EXPECT_FALSE(security->twoFactorEnabled(2));
}

TEST_F(SettingsViewTest, AWrongDisablePasswordKeepsTheSheetWithItsMessage)
{
    TwoFactorDisableSheet* sheet = openDisableSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->passwordField()->echoMode(), QLineEdit::Password);
    QTest::mouseClick(sheet->passwordField(), Qt::LeftButton);
    QTest::keyClicks(sheet->passwordField(), q("pas le bon"));
    shots::settleEvents();
    // The message takes room kept for it: the buttons stay under the pointer.
    const QRect before = sheet->window()->geometry();
    // Measured relative to the sheet's window, so a button pushed down inside a window of
    // unchanged size is caught as well as a window that grows.
    const QPoint button = sheet->disableButton()->mapTo(sheet->window(), QPoint(0, 0));
    // A real mouse press, because it can move the focus to the button; the check below is that the
    // focus comes back to the password.
    QTest::mouseClick(sheet->disableButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->securityViewModel()->disableError().has_value(); }, 10000));
    shots::settleEvents();
    // "Désactiver" stays enabled while it runs; the keyboard is back in the password, not on it.
    EXPECT_EQ(QApplication::focusWidget(), sheet->passwordField());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_TRUE(sheet->errorLine()->text().contains(q("Mot de passe incorrect.")));
    EXPECT_EQ(sheet->window()->geometry(), before);
    EXPECT_EQ(sheet->disableButton()->mapTo(sheet->window(), QPoint(0, 0)), button);
    // The refused password stays in the field, where it can be corrected.
    EXPECT_EQ(sheet->passwordField()->text(), q("pas le bon"));
    // Said where it was refused, not under the password form of the window.
    EXPECT_FALSE(section()->errorLine()->isVisibleTo(section()));

    sheet->cancelButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !section()->disableSheet(); }, 5000));
    // Cancelling also clears the password held by the view model, not just the field that goes
    // away with the sheet.
    EXPECT_TRUE(view->securityViewModel()->disablePassword().isEmpty());
}

// A second click that lands after the refusal must not send the same wrong password again.
TEST_F(SettingsViewTest, ADoubleClickOnDisableWithAWrongPasswordTriesThePasswordOnce)
{
    TwoFactorDisableSheet* sheet = openDisableSheet();
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->passwordField(), q("pas le bon"));
    const auto disables = [&] { return server->count("POST", "/api/v1/auth/2fa/disable"); };
    // The refusal comes back before the second click.
    shots::doubleClick(*sheet->disableButton(),
                       [&] { return disables() == 1 && view->securityViewModel()->disableError().has_value(); });
    shots::settleEvents();
    // Waits for every exchange to end before counting, so that a second request sent late would
    // still be seen.
    ASSERT_TRUE(QTest::qWaitFor([&] { return shots::exchangesDone(state->api()); }, 10000));
    EXPECT_EQ(disables(), 1u);
    // The same sheet as before the clicks, neither closed nor opened a second time.
    EXPECT_EQ(section()->disableSheet(), sheet);
    EXPECT_EQ(QApplication::focusWidget(), sheet->passwordField());
    EXPECT_TRUE(view->securityViewModel()->twoFactorEnabled());
}

TEST_F(SettingsViewTest, OnlyTheDisableButtonSendsWhenItCanAndOnlySuccessClosesTheSheet)
{
    TwoFactorDisableSheet* sheet = openDisableSheet();
    ASSERT_TRUE(sheet);
    QLineEdit* field = sheet->passwordField();
    const auto disables = [&] { return server->count("POST", "/api/v1/auth/2fa/disable"); };
    // One attempt with what it should leave behind; the number of requests adds up over the rows.
    struct Case {
        const char* typed;
        std::size_t sent;   // disable requests so far
        bool stillOpen;
    };
    // The accepted password has to stay last: it closes the sheet, and each row starts by using
    // the sheet and its field again.
    const Case cases[] {
        {"", 0, true},                  // nothing to send: nothing happens
        {"pas le bon", 1, true},        // refused: the sheet stays with its message
        {"AtelierVert2025", 2, false},  // accepted: the sheet closes
    };
    // The total after the previous row. In the third row Return must leave it at 1, and only the
    // button then brings it to 2.
    std::size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        field->setFocus();
        // Clears what the row before typed; a refused password stays in the field and would
        // otherwise be joined to the new one.
        field->selectAll();
        field->del();
        QTest::keyClicks(field, q(c.typed));
        QTest::keyClick(field, Qt::Key_Return); // sends nothing
        shots::settleEvents();
        EXPECT_EQ(disables(), sent);
        EXPECT_EQ(section()->disableSheet(), sheet);
        sheet->disableButton()->setFocus();
        // Sent even when the field is empty, to show that the button then sends nothing.
        QTest::keyClick(sheet->disableButton(), Qt::Key_Space);
        // For the empty row this holds at once, as the expected total is still 0.
        ASSERT_TRUE(QTest::qWaitFor([&] { return disables() == c.sent && !view->securityViewModel()->isDisabling(); }, 10000));
        shots::settleEvents();
        sent = c.sent;
        EXPECT_EQ(section()->disableSheet() != nullptr, c.stillOpen);
        // The second factor stays on exactly as long as the sheet stays open.
        EXPECT_EQ(view->securityViewModel()->twoFactorEnabled(), c.stillOpen);
    }
    EXPECT_FALSE(security->twoFactorEnabled(2));
}

TEST_F(SettingsViewTest, ThePasswordButtonWaitsForTwoEqualNewPasswordsAndReturnChangesNothing)
{
    signIn("julien.petit@atelier-vert.fr");
    show();
    waitStatus();
    QTest::keyClicks(section()->currentPasswordField(), q("AtelierVert2025"));
    QTest::keyClicks(section()->newPasswordField(), q("Paysage2026Lyon"));
    // One letter short of the new password, so the two differ until the final "n" is typed below.
    QTest::keyClicks(section()->confirmPasswordField(), q("Paysage2026Lyo"));
    shots::settleEvents();
    EXPECT_FALSE(section()->passwordButton()->isEnabled());
    QTest::keyClicks(section()->confirmPasswordField(), q("n"));
    shots::settleEvents();
    ASSERT_TRUE(section()->passwordButton()->isEnabled());
    // Return in a password field changes nothing: only the button does.
    for (QLineEdit* field : {section()->currentPasswordField(), section()->newPasswordField(), section()->confirmPasswordField()}) {
        // Return must neither send nor clear, so the text is compared with what was there before
        // the key.
        const QString typed = field->text();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        shots::settleEvents();
        EXPECT_EQ(field->text(), typed);
    }
    EXPECT_EQ(server->count("POST", "/api/v1/auth/change-password"), 0u);
    // Asked of the server's fake: the old password still works after the three presses of Return.
    EXPECT_TRUE(fakeAuth->checkPassword(2, "AtelierVert2025"));
    section()->passwordButton()->click();
    // The fields are emptied once the change has been accepted, which makes this a sign of success
    // and not only of the click.
    ASSERT_TRUE(QTest::qWaitFor([&] { return section()->currentPasswordField()->text().isEmpty(); }, 10000));
    EXPECT_EQ(state->toast().toasts().front().message, q("Mot de passe modifié. Vous resterez connecté sur cet appareil."));
    EXPECT_TRUE(fakeAuth->checkPassword(2, "Paysage2026Lyon"));
}

TEST_F(SettingsViewTest, SigningOutDropsTheAccountSecurityWithItsSecrets)
{
    signIn("julien.petit@atelier-vert.fr");
    show();
    waitStatus();
    // Leaves a password typed but not sent, so that the sign-out has something to drop.
    QTest::keyClicks(section()->currentPasswordField(), q("AtelierVert2025"));
    view->signOutButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return state->phase() == AppState::Phase::login; }, 10000));
    shots::settleEvents();
    EXPECT_EQ(view->userValue()->text(), q("—"));
    // The view model must go with the section, since it is what holds the account's secrets.
    EXPECT_FALSE(view->securityViewModel());
    EXPECT_FALSE(view->securitySection());

    // Another user signs in: a fresh view model reads that user's own state.
    fakeAuth->setTwoFactor(2, true);
    // The second factor was just turned on for user 2 only, so "Désactivée" below can come only
    // from a fresh read for the new user and not from anything kept of the previous one.
    signIn("karim.haddad@atelier-vert.fr");
    ASSERT_TRUE(QTest::qWaitFor([&] { return section() && !view->securityViewModel()->isLoadingStatus(); }, 10000));
    shots::settleEvents();
    EXPECT_EQ(view->userValue()->text(), q("karim.haddad@atelier-vert.fr"));
    EXPECT_TRUE(section()->currentPasswordField()->text().isEmpty());
    EXPECT_TRUE(section()->statusText()->text().startsWith(q("Désactivée — ")));
}

// Whether the keyboard of `window` is on a button that acts (a check box only toggles).
bool keyboardOnAnActingButton(const QWidget& window)
{
    // QWidget::focusWidget() gives the child that has the focus or would get it when the window is
    // activated. With none, the cast yields null and the answer is false.
    const auto* button = qobject_cast<const QAbstractButton*>(window.focusWidget());
    return button && !qobject_cast<const QCheckBox*>(button);
}

// However the session ends, Préférences show nobody, nothing running and no
// sign-out: the window open then (its status load on the way), one closed
// then and opened again, and one made afterwards. None of them opens with
// the keyboard on a button, even one left there before, and Échap closes each.
// After an expiry the sign-in service still holds the user (a refused renewal
// leaves it), but the session is over.
TEST_F(SettingsViewTest, AfterAnExpiryPreferencesShowWhatASignOutLeaves)
{
    struct Row {
        const char* name;
        // Just before the window that stays open is opened.
        std::function<void()> beforeOpening;
        // Once it is open, its status load on the way.
        std::function<void(SettingsView&)> whileLoading;
    };
    // The two rows end the session at different moments, before the window opens and while it
    // loads, and must leave the same result.
    const Row rows[] {
        // The open window's status load meets the refusal; the renewal is refused too.
        {"expiry", [&] { fakeAuth->expireAccessTokens(); fakeAuth->revokeRefreshTokens(); }, [](SettingsView&) {}},
        {"sign-out", [] {}, [](SettingsView& open) { QTest::mouseClick(open.signOutButton(), Qt::LeftButton); }},
    };
    const auto loaded = [](SettingsView& view) {
        return view.securitySection() && !view.securityViewModel()->isLoadingStatus();
    };
    // Counts a spinner that is visible or still animating, so one that was hidden but never
    // stopped is found too.
    const auto spinning = [](SettingsView& view) {
        int shown = 0;
        for (const ActivityIndicator* spinner : view.findChildren<ActivityIndicator*>())
            shown += spinner->isVisible() || spinner->isAnimating();
        return shown;
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        signIn("julien.petit@atelier-vert.fr");
        // The window that will be closed when the session ends. It is shown first with a session,
        // so it has something to forget.
        auto reopened = std::make_unique<SettingsWindow>(*state);
        reopened->present();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(*reopened->view()); }, 10000));
        EXPECT_TRUE(reopened->view()->signOutButton()->isVisible());
        // The keyboard left on « Se déconnecter »: opened again, the window does not put it back there.
        reopened->view()->signOutButton()->setFocus(Qt::TabFocusReason);
        ASSERT_EQ(reopened->focusWidget(), reopened->view()->signOutButton());
        reopened->close();
        reopened->present();
        ASSERT_TRUE(shots::activateWindowOf(reopened.get()));
        EXPECT_FALSE(keyboardOnAnActingButton(*reopened));
        // Put back on the button before closing, so the later opening, without a session, starts
        // from the least favourable state.
        reopened->view()->signOutButton()->setFocus(Qt::TabFocusReason);
        reopened->close();

        row.beforeOpening();
        auto open = std::make_unique<SettingsWindow>(*state);
        open->present();
        // Proves that the status load is really under way; had it finished already, the row would
        // not test an interruption.
        ASSERT_TRUE(open->view()->securityViewModel() && open->view()->securityViewModel()->isLoadingStatus());
        row.whileLoading(*open->view());
        ASSERT_TRUE(QTest::qWaitFor([&] { return state->phase() == AppState::Phase::login; }, 10000));
        // The phase changes before everything is over. Waiting for the remaining exchanges and the
        // sign-out keeps a late answer from changing the windows during the checks.
        ASSERT_TRUE(QTest::qWaitFor([&] { return shots::exchangesDone(state->api()) && !state->auth().isSigningOut(); }, 10000));
        reopened->present();
        // Made only now, so it has never known the session.
        auto later = std::make_unique<SettingsWindow>(*state);
        later->present();
        shots::settleEvents();

        const std::pair<const char*, SettingsWindow*> windows[] {
            {"open", open.get()}, {"reopened", reopened.get()}, {"opened afterwards", later.get()}};
        for (const auto& [name, window] : windows) {
            SCOPED_TRACE(name);
            SettingsView& view = *window->view();
            EXPECT_EQ(view.userValue()->text().toStdString(), "—");
            EXPECT_FALSE(view.signOutButton()->isVisible());
            EXPECT_FALSE(view.securitySection());
            EXPECT_FALSE(view.securityViewModel());
            EXPECT_EQ(spinning(view), 0);
            // The three windows are open together and only one can have the keyboard, so each is
            // activated in its turn.
            ASSERT_TRUE(shots::activateWindowOf(window));
            EXPECT_FALSE(keyboardOnAnActingButton(*window));
            // Makes sure that the key sent next goes to this window and not to one of the other
            // two.
            EXPECT_EQ(QApplication::focusWidget(), window->focusWidget());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            EXPECT_FALSE(window->isVisible());
            // Shown again after Échap closed it, because the next part signs in with all three
            // windows open.
            window->present();
        }

        // The next sign-in is shown as any: its user, that user's second factor read.
        signIn("karim.haddad@atelier-vert.fr");
        for (const auto& [name, window] : windows) {
            SCOPED_TRACE(name);
            SettingsView& view = *window->view();
            ASSERT_TRUE(QTest::qWaitFor([&] { return loaded(view); }, 10000));
            shots::settleEvents();
            EXPECT_EQ(view.userValue()->text().toStdString(), "karim.haddad@atelier-vert.fr");
            EXPECT_TRUE(view.signOutButton()->isVisible());
            // This user has no second factor, hence the enable button.
            EXPECT_TRUE(view.securitySection()->enableButton()->isVisible());
            EXPECT_EQ(spinning(view), 0);
        }
        // Ends this session so that the next row starts from the sign-in screen, as the first one
        // did.
        state->logout();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->auth().isSigningOut(); }, 10000));
    }
}

// « Se déconnecter » follows the phase while the window is open: offered while
// the session is restored at start-up and while it lasts, not on the sign-in screen.
TEST_F(SettingsViewTest, TheSignOutIsOfferedWhileASessionIsOnOrBeingRestored)
{
    SettingsWindow window(*state);
    window.present();
    ASSERT_TRUE(shots::activateWindowOf(&window));
    // Each step starts from where the one before left the state, so the order is part of the test.
    const struct {
        const char* name;
        std::function<void()> reach;
        bool offered;
    } steps[] {
        {"sign-in screen", [] {}, false},
        {"restore at start-up", [&] { state->setPhase(AppState::Phase::splash); }, true},
        {"session", [&] { signIn("julien.petit@atelier-vert.fr"); }, true},
        {"signed out",
         [&] {
             state->logout();
             EXPECT_TRUE(QTest::qWaitFor([&] { return state->phase() == AppState::Phase::login; }, 10000));
         },
         false},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        step.reach();
        // The phase can reach the sign-in screen while the sign-out is still running; the button's
        // enabled state is read only when that is over.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !state->auth().isSigningOut(); }, 10000));
        shots::settleEvents();
        EXPECT_EQ(window.view()->signOutButton()->isVisible(), step.offered);
        // Enabled even while hidden: a sign-out must not leave the button disabled for the next
        // session.
        EXPECT_TRUE(window.view()->signOutButton()->isEnabled());
    }
    EXPECT_EQ(state->phase(), AppState::Phase::login);
}

// Échap closes the sheet in front of the settings window, then the window.
TEST_F(SettingsViewTest, EscapeClosesTheSheetInFrontThenTheWindow)
{
    SettingsWindow window(*state);
    window.present();
    ASSERT_TRUE(shots::activateWindowOf(&window));
    LegalInfoSection* legal = window.view()->legalSection();
    legal->linkRow(LegalDoc::cgu)->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return legal->openSheet() && legal->openSheet()->isVisible(); }, 5000));
    // Without this the focus could still be in the window behind, and Échap would close that one
    // instead.
    ASSERT_TRUE(shots::activateWindowOf(legal->openSheet()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !legal->openSheet(); }, 5000));
    // One press closes one thing: the sheet is gone and the window is still there.
    EXPECT_TRUE(window.isVisible());
    // The keyboard has to be back in the window before the second press.
    ASSERT_TRUE(shots::activateWindowOf(&window));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(window.isVisible());
}

TEST_F(SettingsViewTest, EachLegalRowOpensItsDocumentInAFixedSheet)
{
    show();
    // Neither "Mentions" nor "confidentialité" in lower case is taken for a document; an unknown
    // value gives no document rather than a default.
    EXPECT_FALSE(legalDocFromRawValue(q("Mentions")));
    EXPECT_FALSE(legalDocFromRawValue(q("confidentialité")));
    for (const LegalDoc doc : allLegalDocs()) {
        view->legalSection()->linkRow(doc)->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->legalSection()->openSheet(); }, 5000));
        LegalDocSheet* sheet = view->legalSection()->openSheet();
        EXPECT_EQ(sheet->doc(), doc);
        // The size is the same for each document, however long its text.
        EXPECT_EQ(sheet->size(), QSize(520, 420));
        if (doc == LegalDoc::cgu)
            EXPECT_FALSE(shots::shoot(*sheet, sheet->size(), q("settings-legal-cgu")).isEmpty());
        sheet->closeButton()->click();
        // Waits for the sheet to be gone, so the next turn of the loop cannot pick up the previous
        // document's sheet.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->legalSection()->openSheet(); }, 5000));
    }
    // This test never signs in: the legal documents open without a session, and the account row
    // shows a dash.
    EXPECT_EQ(view->userValue()->text(), q("—"));
    EXPECT_FALSE(view->securitySection()) << "nobody is signed in";
}

} // namespace
