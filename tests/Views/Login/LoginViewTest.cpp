// The sign-in screen under the offscreen platform, driven by the keyboard and
// the mouse, over the real view model, authentication service and the fake
// server's sign-in endpoints on loopback. Renders the screen's states to PNGs.

#include "ViewModels/LoginViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Login/LoginView.hpp"
#include "support/DoubleClick.hpp"
#include "support/LaptopScreen.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SessionRig.hpp"
#include "support/WidgetShots.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace vermix::testing {
namespace {

using namespace std::chrono_literals;

const QSize kScreenSize(1280, 800);

struct ScreenRig {
    explicit ScreenRig(SessionRig::Options options = {}, QStringList savedAccounts = {})
        : session(std::move(options))
    {
        for (const QString& email : savedAccounts)
            runTask(session.keychain->saveAccount(email, QStringLiteral("mdp-") + email.section(QLatin1Char('.'), 0, 0)));
        vm = std::make_unique<LoginViewModel>(*session.auth, *session.keychain);
        EXPECT_TRUE(QTest::qWaitFor([this] { return !vm->isLoadingSavedAccounts(); }, 5000));
        view = std::make_unique<LoginView>(*vm);
        view->setWindowAdjustmentEnabled(false);
        signedIn = std::make_unique<QSignalSpy>(view.get(), &LoginView::signedIn);
    }

    // Shows the screen in an active window, so that keyboard focus is real.
    void showActive()
    {
        view->resize(kScreenSize);
        view->show();
        QApplication::setActiveWindow(view.get());
        view->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    LoginForm& form() const { return *view->form(); }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    }

    SessionRig session;
    std::unique_ptr<LoginViewModel> vm;
    std::unique_ptr<LoginView> view;
    std::unique_ptr<QSignalSpy> signedIn;
};

// A widget is on screen when it and its ancestors up to the view are not hidden.
bool onScreen(const QWidget* widget)
{
    return widget && widget->isVisible();
}

TEST(LoginViewTest, RendersTheFormWithSavedAccounts)
{
    ScreenRig rig({}, {qs(kJulien), qs(kClaire), qs("élise.durand@atelier-vert.fr")});
    const auto chips = rig.form().savedAccountsRow()->chips();
    ASSERT_EQ(chips.size(), 3u);
    EXPECT_EQ(chips[0]->email(), qs(kClaire)); // the keychain's order
    EXPECT_EQ(chips[2]->email(), qs("élise.durand@atelier-vert.fr"));
    EXPECT_FALSE(rig.form().savedAccountsRow()->showsEmptyText());
    EXPECT_FALSE(onScreen(rig.form().errorLine()));
    EXPECT_FALSE(rig.form().loginButton()->isEnabled());
    EXPECT_TRUE(rig.form().rememberMeBox()->isChecked());
    EXPECT_EQ(rig.form().passwordEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(rig.form().passwordEdit()->placeholderText(), QString(8, QChar(0x2022)));
    EXPECT_FALSE(shoot(*rig.view, kScreenSize, QStringLiteral("login-form")).isEmpty());
    EXPECT_LE(rig.view->formPanel()->width(), LoginView::kFormPanelMaximumWidth);
    EXPECT_LE(rig.form().width(), LoginForm::kMaximumWidth);
    // Even when the form fits, the panel scrolls by its two 40-point paddings.
    EXPECT_EQ(rig.view->formScroll()->widget()->height(), rig.view->formScroll()->viewport()->height() + 80);
}

TEST(LoginViewTest, RendersTheSmallestWindowWithoutSavedAccounts)
{
    ScreenRig rig;
    const QSize smallest(LoginView::kMinimumWidth, LoginView::kMinimumHeight);
    EXPECT_EQ(rig.view->minimumSize(), smallest);
    EXPECT_TRUE(rig.form().savedAccountsRow()->showsEmptyText());
    EXPECT_TRUE(rig.form().savedAccountsRow()->chips().empty());
    EXPECT_FALSE(shoot(*rig.view, smallest, QStringLiteral("login-form-no-saved-accounts")).isEmpty());
    EXPECT_TRUE(onScreen(rig.form().loginButton()));
}

TEST(LoginViewTest, TabGoesEmailPasswordRememberMeButtonRoundAgainAndShiftTabBack)
{
    ScreenRig rig;
    rig.showActive();
    ASSERT_EQ(QApplication::focusWidget(), rig.form().emailEdit()); // where the screen opens
    const auto typeHere = [](const QString& text) { QTest::keyClicks(QApplication::focusWidget(), text); };
    const auto press = [](Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCoreApplication::processEvents();
    };
    typeHere(qs("julien.petit@atelier-vert.fr"));
    press();
    EXPECT_EQ(QApplication::focusWidget(), rig.form().passwordEdit());
    typeHere(qs("secret"));
    EXPECT_EQ(rig.vm->password(), qs("secret")); // typed text reaches the password
    press();
    EXPECT_EQ(QApplication::focusWidget(), rig.form().rememberMeBox());
    press();
    EXPECT_EQ(QApplication::focusWidget(), rig.form().loginButton());
    // Past the last control, the first again; and back the other way.
    press();
    EXPECT_EQ(QApplication::focusWidget(), rig.form().emailEdit());
    press(Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rig.form().loginButton());
    press(Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rig.form().rememberMeBox());
    press(Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rig.form().passwordEdit());
    press(Qt::ShiftModifier);
    EXPECT_EQ(QApplication::focusWidget(), rig.form().emailEdit());
}

TEST(LoginViewTest, TypingAndReturnSignIn)
{
    ScreenRig rig;
    rig.showActive();
    // The screen opens ready for typing, in the e-mail field.
    EXPECT_EQ(QApplication::focusWidget(), rig.form().emailEdit());

    QTest::keyClicks(rig.form().emailEdit(), qs("  julien.petit@atelier-vert.fr"));
    EXPECT_EQ(rig.vm->email(), qs("  julien.petit@atelier-vert.fr"));
    rig.vm->setPassword(qs("déjà là")); // Return in the e-mail field moves on even over a filled password
    QTest::keyClick(rig.form().emailEdit(), Qt::Key_Return);
    EXPECT_EQ(rig.form().focusedField(), LoginForm::Field::password);
    EXPECT_EQ(rig.session.server->requests().size(), 0u);

    rig.form().passwordEdit()->clear();
    rig.vm->setPassword(QString());
    QTest::keyClicks(rig.form().passwordEdit(), qs(kDemoPassword));
    EXPECT_EQ(rig.vm->password(), qs(kDemoPassword));
    EXPECT_TRUE(rig.form().loginButton()->isEnabled());
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);

    EXPECT_TRUE(rig.signedIn->wait(5000) || rig.signedIn->count() == 1);
    EXPECT_EQ(rig.signedIn->count(), 1);
    const auto sent = rig.session.server->requests("POST", "/api/v1/auth/login");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].plainBody(),
              std::string(R"({"email":"julien.petit@atelier-vert.fr","password":")") + kDemoPassword + "\"}");
}

TEST(LoginViewTest, ReturnThenAClickSendOneSignIn)
{
    ScreenRig rig;
    auto fakeAuth = rig.session.fakeAuth;
    rig.session.server->handle("POST", "/api/v1/auth/login", [fakeAuth](const RecordedRequest& request) {
        return fakeAuth->login(request).after(300ms);
    });
    rig.showActive();
    QTest::keyClicks(rig.form().emailEdit(), qs(kJulien));
    QTest::keyClicks(rig.form().passwordEdit(), qs(kDemoPassword));
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);
    // While it runs, the button shows only the indicator and refuses clicks.
    EXPECT_TRUE(rig.form().loginButton()->isProgressVisible());
    EXPECT_EQ(rig.form().loginButton()->text(), QString());
    EXPECT_FALSE(rig.form().loginButton()->isEnabled());
    EXPECT_TRUE(rig.form().emailEdit()->isEnabled());
    EXPECT_FALSE(shoot(*rig.view, kScreenSize, QStringLiteral("login-form-busy")).isEmpty());
    QTest::mouseClick(rig.form().loginButton(), Qt::LeftButton);
    rig.form().loginButton()->click();

    EXPECT_TRUE(rig.signedIn->wait(5000));
    EXPECT_EQ(rig.session.server->count("POST", "/api/v1/auth/login"), 1u);
}

TEST(LoginViewTest, ReturnElsewhereInTheFormIsTheDefaultAction)
{
    ScreenRig rig;
    rig.showActive();
    rig.vm->setEmail(qs(kJulien));
    rig.vm->setPassword(qs(kDemoPassword));
    rig.form().rememberMeBox()->setFocus();
    QTest::keyClick(rig.form().rememberMeBox(), Qt::Key_Return);
    EXPECT_TRUE(rig.signedIn->wait(5000));
    EXPECT_EQ(rig.session.server->count("POST", "/api/v1/auth/login"), 1u);
    EXPECT_TRUE(rig.form().rememberMeBox()->isChecked()); // Return does not toggle the box
}

TEST(LoginViewTest, ABlankEmailKeepsTheButtonOffAndReturnDoesNothing)
{
    ScreenRig rig;
    rig.showActive();
    QTest::keyClicks(rig.form().emailEdit(), qs(" \t "));
    QTest::keyClicks(rig.form().passwordEdit(), qs("   "));
    EXPECT_FALSE(rig.form().loginButton()->isEnabled());
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);
    rig.settle();
    EXPECT_TRUE(rig.session.server->requests().empty());

    // A password of spaces counts once there is an e-mail.
    QTest::keyClicks(rig.form().emailEdit(), qs("a@b.fr"));
    EXPECT_TRUE(rig.form().loginButton()->isEnabled());
}

TEST(LoginViewTest, TheEyeShowsAndHidesThePassword)
{
    ScreenRig rig;
    rig.showActive();
    QTest::keyClicks(rig.form().passwordEdit(), qs("s3cret"));
    QLineEdit* password = rig.form().passwordEdit();
    rig.form().eyeButton()->click();
    EXPECT_TRUE(rig.vm->isPasswordVisible());
    EXPECT_EQ(password->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(rig.form().eyeButton()->accessibleName(), qs("Masquer le mot de passe"));
    rig.form().eyeButton()->click();
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_EQ(rig.form().eyeButton()->accessibleName(), qs("Afficher le mot de passe"));
    EXPECT_EQ(rig.vm->password(), qs("s3cret"));
    EXPECT_EQ(password->text(), qs("s3cret"));
}

TEST(LoginViewTest, ErrorLineShowsTheModelsMessage)
{
    ScreenRig rig;
    rig.showActive();
    rig.vm->showSessionExpired();
    ASSERT_TRUE(onScreen(rig.form().errorLine()));
    EXPECT_EQ(rig.form().errorLine()->text(), qs("Votre session a expiré, merci de vous reconnecter."));

    QTest::keyClicks(rig.form().emailEdit(), qs(kJulien));
    QTest::keyClicks(rig.form().passwordEdit(), qs("mauvais"));
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !rig.vm->isBusy(); }, 5000));
    EXPECT_EQ(rig.form().errorLine()->text(), qs("Identifiants invalides."));
    EXPECT_EQ(rig.form().loginButton()->text(), qs("Se connecter"));
    EXPECT_FALSE(rig.form().loginButton()->isProgressVisible());
    EXPECT_FALSE(shoot(*rig.view, kScreenSize, QStringLiteral("login-form-error")).isEmpty());
}

TEST(LoginViewTest, SecondFactorStepReplacesTheFormAndSignsIn)
{
    ScreenRig rig({}, {qs(kJulien)});
    rig.showActive();
    QTest::keyClicks(rig.form().emailEdit(), qs(kClaire));
    QTest::keyClicks(rig.form().passwordEdit(), qs(kDemoPassword));
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form().twoFactorStep() != nullptr; }, 5000));
    rig.settle();

    TwoFactorLoginStep* step = rig.form().twoFactorStep();
    EXPECT_FALSE(onScreen(rig.form().savedAccountsRow()));
    EXPECT_FALSE(onScreen(rig.form().emailEdit()));
    EXPECT_FALSE(onScreen(rig.form().passwordEdit()));
    EXPECT_TRUE(step->isCodeFocused());
    EXPECT_FALSE(step->verifyButton()->isEnabled());

    // Five digits: no verification, even on Return.
    QTest::keyClicks(step->codeEdit(), qs("12345"));
    EXPECT_FALSE(step->verifyButton()->isEnabled());
    QTest::keyClick(step->codeEdit(), Qt::Key_Return);
    rig.settle();
    EXPECT_EQ(rig.session.server->count("POST", "/api/v1/auth/2fa/verify"), 0u);

    // A wrong code: the error sits between the field and the button, the code stays.
    QTest::keyClick(step->codeEdit(), Qt::Key_0);
    EXPECT_TRUE(step->verifyButton()->isEnabled());
    step->verifyButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.vm->errorMessage().has_value() && !rig.vm->isBusy(); }, 5000));
    EXPECT_EQ(step->errorLine()->text(), qs("Code de vérification incorrect."));
    EXPECT_LT(step->codeField()->geometry().bottom(), step->errorLine()->geometry().top());
    EXPECT_LT(step->errorLine()->geometry().bottom(), step->verifyButton()->geometry().top());
    EXPECT_EQ(step->codeEdit()->text(), qs("123450"));
    EXPECT_FALSE(shoot(*rig.view, kScreenSize, QStringLiteral("login-two-factor")).isEmpty());

    // Back to the filled form, then a new challenge starts with an empty code and no error.
    step->backButton()->click();
    rig.settle();
    EXPECT_FALSE(rig.form().twoFactorStep());
    EXPECT_TRUE(onScreen(rig.form().emailEdit()));
    EXPECT_EQ(rig.form().emailEdit()->text(), qs(kClaire));
    EXPECT_EQ(rig.form().passwordEdit()->text(), qs(kDemoPassword));
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form().twoFactorStep() != nullptr; }, 5000));
    rig.settle();
    step = rig.form().twoFactorStep();
    EXPECT_EQ(step->codeEdit()->text(), QString());
    EXPECT_FALSE(onScreen(step->errorLine()));
    EXPECT_TRUE(step->isCodeFocused());

    QTest::keyClicks(step->codeEdit(), qs(" 123456 "));
    QTest::keyClick(step->codeEdit(), Qt::Key_Return);
    EXPECT_TRUE(rig.signedIn->wait(5000));
    EXPECT_EQ(rig.session.auth->currentUser()->email, kClaire);
}

TEST(LoginViewTest, SavedAccountChipsFillAndForget)
{
    ScreenRig rig({}, {qs(kJulien), qs(kClaire)});
    rig.showActive();
    SavedAccountsRow* row = rig.form().savedAccountsRow();
    rig.form().setFocusedField(LoginForm::Field::email);
    QTest::keyClicks(rig.form().emailEdit(), qs("autre@exemple.fr"));

    SavedAccountChip* julienChip = row->chips()[1];
    ASSERT_EQ(julienChip->email(), qs(kJulien));
    QTest::mouseClick(julienChip, Qt::LeftButton, {}, QPoint(4, julienChip->height() / 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form().passwordEdit()->text() == qs("mdp-julien"); }, 5000));
    EXPECT_EQ(rig.form().emailEdit()->text(), qs(kJulien));
    // The address comes from the saved account: the password is what comes next.
    EXPECT_EQ(QApplication::focusWidget(), rig.form().passwordEdit());

    // Forgetting removes the chip; the fields keep the account just forgotten.
    julienChip->forgetButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == 1; }, 5000));
    EXPECT_EQ(row->chips()[0]->email(), qs(kClaire));
    EXPECT_EQ(rig.form().emailEdit()->text(), qs(kJulien));
    EXPECT_EQ(rig.form().passwordEdit()->text(), qs("mdp-julien"));

    row->chips()[0]->forgetButton()->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->showsEmptyText(); }, 5000));
    EXPECT_TRUE(row->chips().empty());
    EXPECT_FALSE(onScreen(row->strip()));
}

TEST(LoginViewTest, AKeychainThatDoesNotAnswerIsSaidOnTheRow)
{
    SessionRig::Options options;
    options.keychainTimeout = 200ms;
    ScreenRig rig(options);
    rig.showActive();
    rig.session.store->setSilent(true);
    runTask(rig.vm->reloadSavedAccounts());
    rig.settle();
    SavedAccountsRow* row = rig.form().savedAccountsRow();
    EXPECT_FALSE(row->showsEmptyText());
    QStringList texts;
    for (const QLabel* label : row->findChildren<QLabel*>()) {
        if (label->isVisible())
            texts << label->text();
    }
    EXPECT_TRUE(texts.contains(qs("Le trousseau du système ne répond pas.")));
    EXPECT_FALSE(shoot(*rig.view, kScreenSize, QStringLiteral("login-form-keychain-silent")).isEmpty());
    rig.session.store->setSilent(false);
}

TEST(LoginViewTest, ManySavedAccountsStayOnOneScrollingLine)
{
    QStringList many;
    for (int i = 0; i < 12; ++i)
        many << QStringLiteral("collaborateur%1@atelier-vert.fr").arg(i, 2, 10, QLatin1Char('0'));
    ScreenRig rig({}, many);
    rig.showActive();
    rig.settle();
    const auto chips = rig.form().savedAccountsRow()->chips();
    ASSERT_EQ(chips.size(), 12u);
    for (SavedAccountChip* chip : chips)
        EXPECT_EQ(chip->y(), chips[0]->y());
    QScrollArea* strip = rig.form().savedAccountsRow()->strip();
    EXPECT_GT(strip->widget()->width(), strip->viewport()->width());
    EXPECT_EQ(strip->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_FALSE(shoot(*rig.view, kScreenSize, QStringLiteral("login-form-many-accounts")).isEmpty());
}

// Whether `widget` shows whole: clear of the strip's cues, inside the form
// panel's visible part and inside the window.
::testing::AssertionResult shownWhole(const QWidget* widget, const SidewaysStrip* strip, const LoginView& view)
{
    const QRect inStrip(widget->mapTo(strip->viewport(), QPoint(0, 0)), widget->size());
    if (!strip->clearArea().contains(inStrip))
        return ::testing::AssertionFailure() << widget->accessibleName().toStdString() << " spans " << inStrip.left()
                                             << ".." << inStrip.right() << " of a strip clear over "
                                             << strip->clearArea().left() << ".." << strip->clearArea().right();
    const QRect inPanel(widget->mapTo(view.formScroll()->viewport(), QPoint(0, 0)), widget->size());
    const QRect inWindow(widget->mapTo(&view, QPoint(0, 0)), widget->size());
    if (!view.formScroll()->viewport()->rect().contains(inPanel) || !view.rect().contains(inWindow))
        return ::testing::AssertionFailure() << widget->accessibleName().toStdString() << " is outside the form panel";
    return ::testing::AssertionSuccess();
}

TEST(LoginViewTest, EverySavedAccountIsReachedWholeAtLaptopSizeByTheKeyboardAndTheMouse)
{
    const struct {
        QStringList accounts;
        bool overflows;
    } cases[] = {
        {{qs(kClaire), qs(kJulien), qs("élise.durand@atelier-vert.fr")}, true},
        {{qs(kClaire), qs(kJulien)}, true},
        {{qs(kJulien)}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accounts.size());
        ScreenRig rig({}, c.accounts);
        showOnLaptopScreen(*rig.view);
        ASSERT_TRUE(activateWindowOf(rig.view.get()));
        SavedAccountsRow* row = rig.form().savedAccountsRow();
        SidewaysStrip* strip = row->strip();
        QScrollBar* sideways = strip->horizontalScrollBar();
        QAbstractButton* toRight = strip->cueButton(Qt::RightEdge);
        QAbstractButton* toLeft = strip->cueButton(Qt::LeftEdge);
        const auto chipOf = [&](const QString& email) -> SavedAccountChip* {
            for (SavedAccountChip* chip : row->chips())
                if (chip->email() == email)
                    return chip;
            return nullptr;
        };
        // A cue shows exactly where chips hide.
        const auto checkCues = [&] {
            EXPECT_EQ(toLeft->isVisible(), sideways->value() > 0);
            EXPECT_EQ(toRight->isVisible(), sideways->value() < sideways->maximum());
        };

        // Where the screen opens: the strip at its start, a cue on the right only when chips hide there.
        ASSERT_EQ(QApplication::focusWidget(), rig.form().emailEdit());
        EXPECT_EQ(sideways->maximum() > 0, c.overflows);
        EXPECT_FALSE(toLeft->isVisible());
        EXPECT_EQ(toRight->isVisible(), c.overflows);
        if (c.accounts.size() == 3) {
            EXPECT_FALSE(shoot(*rig.view, QSize(1280, 720), QStringLiteral("login-saved-accounts-cue")).isEmpty());
        }

        // By the keyboard: Maj+Tab from the e-mail goes back through each cross and chip,
        // from the last to the first; Tab comes forward again. Each shows whole.
        const std::vector<QWidget*> stops = row->tabStops();
        ASSERT_EQ(stops.size(), 2 * std::size_t(c.accounts.size()));
        const auto press = [](Qt::KeyboardModifiers modifiers) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
            QCoreApplication::processEvents();
        };
        for (auto stop = stops.rbegin(); stop != stops.rend(); ++stop) {
            press(Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), *stop);
            EXPECT_TRUE(shownWhole(*stop, strip, *rig.view));
            EXPECT_TRUE(shownWhole(qobject_cast<SavedAccountChip*>(*stop) ? *stop : (*stop)->parentWidget(), strip, *rig.view));
            checkCues();
        }
        press(Qt::ShiftModifier); // round to the form's end (the button is off: "Rester connecté")
        ASSERT_EQ(QApplication::focusWidget(), rig.form().rememberMeBox());
        for (QWidget* stop : stops) {
            press(Qt::NoModifier);
            ASSERT_EQ(QApplication::focusWidget(), stop);
            EXPECT_TRUE(shownWhole(stop, strip, *rig.view));
            EXPECT_TRUE(shownWhole(qobject_cast<SavedAccountChip*>(stop) ? stop : stop->parentWidget(), strip, *rig.view));
            checkCues();
        }
        press(Qt::NoModifier);
        EXPECT_EQ(QApplication::focusWidget(), rig.form().emailEdit());
        EXPECT_TRUE(rig.vm->email().isEmpty()); // passing over a chip chooses nothing

        // By the mouse, from the strip's start: the right cue brings the last chip whole,
        // whose cross forgets it; then the left cue brings the first one back, and so on.
        sideways->setValue(0);
        QStringList left = c.accounts;
        std::sort(left.begin(), left.end()); // the keychain's order
        for (bool fromTheEnd = true; !left.isEmpty(); fromTheEnd = !fromTheEnd) {
            const QString email = fromTheEnd ? left.takeLast() : left.takeFirst();
            SCOPED_TRACE(email.toStdString());
            QAbstractButton* cue = fromTheEnd ? toRight : toLeft;
            SavedAccountChip* chip = chipOf(email);
            ASSERT_NE(chip, nullptr);
            for (int clicks = 0; !shownWhole(chip, strip, *rig.view); ++clicks) {
                ASSERT_LT(clicks, c.accounts.size()) << "the cue does not bring the chip into view";
                ASSERT_TRUE(cue->isVisible());
                // The cue is what the pointer meets there.
                EXPECT_EQ(rig.view->childAt(cue->mapTo(rig.view.get(), cue->rect().center())), cue);
                // One click, one chip: the next one that way not wholly shown comes whole.
                std::vector<SavedAccountChip*> chips = row->chips();
                if (!fromTheEnd)
                    std::reverse(chips.begin(), chips.end());
                const auto next = std::find_if(chips.begin(), chips.end(), [&](SavedAccountChip* each) {
                    const QRect at(each->mapTo(strip->viewport(), QPoint(0, 0)), each->size());
                    return fromTheEnd ? at.right() > strip->clearArea().right() : at.left() < strip->clearArea().left();
                });
                ASSERT_NE(next, chips.end());
                QTest::mouseClick(cue, Qt::LeftButton);
                EXPECT_TRUE(shownWhole(*next, strip, *rig.view));
                checkCues();
            }
            QAbstractButton* forget = chip->forgetButton();
            const QPoint onCross = forget->mapTo(rig.view.get(), forget->rect().center());
            ASSERT_EQ(rig.view->childAt(onCross), forget);
            QTest::mouseClick(forget, Qt::LeftButton);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.vm->savedAccounts().contains(email); }, 5000));
            EXPECT_FALSE(rig.session.savedPassword(email).has_value()); // gone from the keychain
            EXPECT_EQ(rig.vm->savedAccounts().size(), left.size());
            rig.settle();
            // Fewer chips: the cues follow, and none shows once they all fit.
            checkCues();
            if (left.size() == 1) {
                EXPECT_FALSE(toLeft->isVisible() || toRight->isVisible());
            }
        }
        EXPECT_TRUE(row->showsEmptyText());
    }
}

// A click aimed at a cue lands where the cue stood even once it has gone at
// its end of the strip: there it meets nothing. Seven clicks at the place of
// each cue, at a user's pace or close enough for Qt to make double clicks of
// them, take the strip to that end and neither choose nor forget an account.
TEST(LoginViewTest, ClicksWhereTheCuesStandForgetNoAccount)
{
    const QStringList three {qs(kClaire), qs(kJulien), qs("élise.durand@atelier-vert.fr")};
    const struct {
        QStringList accounts;
        int gapMs;
    } cases[] = {{three, 700}, {three, 250}, {three.mid(0, 2), 700}, {three.mid(0, 2), 250}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.accounts.size()) + " accounts, clicks " + std::to_string(c.gapMs) + " ms apart");
        ScreenRig rig({}, c.accounts);
        showOnLaptopScreen(*rig.view);
        ASSERT_TRUE(activateWindowOf(rig.view.get()));
        rig.settle();
        SidewaysStrip* strip = rig.form().savedAccountsRow()->strip();
        QScrollBar* sideways = strip->horizontalScrollBar();
        ASSERT_GT(sideways->maximum(), 0) << "the chips fit: no cue to aim at";
        const int keychainCalls = rig.session.store->calls();
        int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        for (const Qt::Edge edge : {Qt::RightEdge, Qt::LeftEdge}) {
            SCOPED_TRACE(edge == Qt::RightEdge ? "right cue" : "left cue");
            QAbstractButton* cue = strip->cueButton(edge);
            const QPoint place = cue->mapToGlobal(cue->rect().center()); // shown or not, it stands there
            for (int click = 0; click < 7; ++click) {
                sendLeftButton(QEvent::MouseButtonPress, place, at);
                sendLeftButton(QEvent::MouseButtonRelease, place, at + 80);
                rig.settle();
                at += c.gapMs;
            }
            // The cue answered while it was there: the strip stands at that end.
            EXPECT_EQ(sideways->value(), edge == Qt::RightEdge ? sideways->maximum() : sideways->minimum());
            EXPECT_FALSE(cue->isVisible());
        }
        QTest::lastMouseTimestamp = at + QTest::mouseDoubleClickInterval;
        // Choosing or forgetting an account would have asked the keychain.
        EXPECT_EQ(rig.session.store->calls(), keychainCalls);
        QStringList kept = c.accounts;
        std::sort(kept.begin(), kept.end()); // the keychain's order
        EXPECT_EQ(rig.vm->savedAccounts().join(u' ').toStdString(), kept.join(u' ').toStdString());
        for (const QString& email : c.accounts)
            EXPECT_TRUE(rig.session.savedPassword(email).has_value()) << email.toStdString();
        EXPECT_TRUE(rig.vm->email().isEmpty());
    }
}

// Many double-click out of habit. The first click on a cross forgets its
// account at once and the row closes up: a neighbour's cross comes under the
// pointer, which has not moved. Neither a double click (at any pace within
// the system's interval), nor single clicks, however many, forget that
// neighbour while the pointer stays: only the account aimed at goes.
TEST(LoginViewTest, TwoClicksAtOneCrossForgetOnlyTheAccountAimedAt)
{
    const QString elise = qs("élise.durand@atelier-vert.fr");
    const QStringList three {qs(kClaire), qs(kJulien), elise}; // the keychain's order
    const struct {
        const char* what;
        int chip;
        std::vector<int> more; // the presses after the first, in ms from it
        int systemIntervalMs;
        bool doubleClick; // whether Qt makes the second press a double click
    } cases[] = {
        {"first chip, double click 90 ms", 0, {90}, 400, true},
        {"first chip, double click 250 ms", 0, {250}, 400, true},
        {"first chip, two clicks 250 ms apart", 0, {250}, 200, false},
        {"first chip, clicks again and again 700 ms apart", 0, {700, 1400, 2100}, 400, false},
        {"last chip, double click 90 ms", 2, {90}, 400, true},
        {"last chip, double click 250 ms", 2, {250}, 400, true},
        {"last chip, two clicks 250 ms apart", 2, {250}, 200, false},
        {"last chip, clicks again and again 700 ms apart", 2, {700, 1400, 2100}, 400, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DoubleClickInterval system(c.systemIntervalMs);
        ScreenRig rig({}, three);
        showOnLaptopScreen(*rig.view);
        ASSERT_TRUE(activateWindowOf(rig.view.get()));
        rig.settle();
        SavedAccountsRow* row = rig.form().savedAccountsRow();
        SavedAccountChip* aimed = row->chips()[std::size_t(c.chip)];
        const QString email = aimed->email();
        row->strip()->bringIntoView(aimed->geometry());
        rig.settle();
        QAbstractButton* forget = aimed->forgetButton();
        const QPoint place = forget->mapToGlobal(forget->rect().center());
        ASSERT_EQ(rig.view->childAt(rig.view->mapFromGlobal(place)), forget);
        const DoubleClickCount doubleClicks;

        const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        pointerArrivesAt(place, at);
        sendLeftButton(QEvent::MouseButtonPress, place, at);
        sendLeftButton(QEvent::MouseButtonRelease, place, at + 20);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == 2; }, 5000));
        rig.settle();
        // What makes the fault: another account's cross stands where the pointer is.
        const QWidget* under = rig.view->childAt(rig.view->mapFromGlobal(place));
        const std::vector<SavedAccountChip*> left = row->chips();
        ASSERT_TRUE(std::any_of(left.begin(), left.end(), [&](SavedAccountChip* chip) { return chip->forgetButton() == under; }))
            << "no cross slid under the pointer";
        const int keychainCalls = rig.session.store->calls();

        for (const int later : c.more) {
            sendLeftButton(QEvent::MouseButtonPress, place, at + later);
            sendLeftButton(QEvent::MouseButtonRelease, place, at + later + 20);
            rig.settle();
        }
        QTest::lastMouseTimestamp = at + c.more.back() + 20 + QTest::mouseDoubleClickInterval;
        EXPECT_EQ(doubleClicks.count() > 0, c.doubleClick) << "the clicks are not what the row says";
        EXPECT_EQ(rig.session.store->calls(), keychainCalls); // nothing forgotten, nothing chosen
        runTask(rig.vm->reloadSavedAccounts());
        QStringList kept = three;
        kept.removeAll(email);
        EXPECT_EQ(rig.vm->savedAccounts().join(u' ').toStdString(), kept.join(u' ').toStdString());
        EXPECT_FALSE(rig.session.savedPassword(email).has_value());
        for (const QString& other : kept)
            EXPECT_TRUE(rig.session.savedPassword(other).has_value()) << other.toStdString();
        EXPECT_TRUE(rig.vm->email().isEmpty());
    }
}

// A touchpad's click often drifts while the button is held. The spot aimed
// at is where the click came down and where it was let go: a click there a
// moment later, the pointer still, meets a neighbour's cross and forgets
// nothing more.
TEST(LoginViewTest, AClickThatDriftedWhileHeldKeepsItsSpotAndForgetsOneAccount)
{
    const QString elise = qs("élise.durand@atelier-vert.fr");
    const QStringList three {qs(kClaire), qs(kJulien), elise}; // the keychain's order
    const struct {
        const char* what;
        QPoint drift;
    } cases[] = {
        {"down", QPoint(0, 6)},
        {"right", QPoint(6, 0)},
        {"left", QPoint(-6, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRig rig({}, three);
        showOnLaptopScreen(*rig.view);
        ASSERT_TRUE(activateWindowOf(rig.view.get()));
        rig.settle();
        SavedAccountsRow* row = rig.form().savedAccountsRow();
        QAbstractButton* forget = row->chips().front()->forgetButton();
        const QPoint place = forget->mapToGlobal(forget->rect().center());
        const QPoint letGo = place + c.drift;
        ASSERT_EQ(rig.view->childAt(rig.view->mapFromGlobal(letGo)), forget) << "the drift leaves the cross";

        const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        pointerArrivesAt(place, at);
        driftingClick(place, c.drift, at);
        ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == 2; }, 5000));
        rig.settle();
        // What makes the fault: another account's chip or cross stands where the button was let go.
        const QWidget* under = rig.view->childAt(rig.view->mapFromGlobal(letGo));
        const std::vector<SavedAccountChip*> left = row->chips();
        ASSERT_TRUE(std::any_of(left.begin(), left.end(), [&](SavedAccountChip* chip) {
            return chip == under || chip->isAncestorOf(under);
        })) << "no other account under the pointer";
        const int keychainCalls = rig.session.store->calls();

        sendLeftButton(QEvent::MouseButtonPress, letGo, at + 250);
        sendLeftButton(QEvent::MouseButtonRelease, letGo, at + 270);
        rig.settle();
        QTest::lastMouseTimestamp = at + 270 + QTest::mouseDoubleClickInterval;
        EXPECT_EQ(rig.session.store->calls(), keychainCalls); // nothing forgotten, nothing chosen
        runTask(rig.vm->reloadSavedAccounts());
        EXPECT_EQ(rig.vm->savedAccounts(), (QStringList {qs(kJulien), elise}));
        EXPECT_TRUE(rig.session.savedPassword(qs(kJulien)).has_value());
        EXPECT_TRUE(rig.session.savedPassword(elise).has_value());
    }
}

// A chip and its cross act only when pressed and let go on them: a press on
// the cross slid onto the chip, or on the chip slid onto the cross, neither
// forgets nor chooses; a drift that stays on the chip chooses it. A press that
// carried out nothing leaves no spot: a click where it was let go, the pointer
// still, chooses the chip at once.
TEST(LoginViewTest, AChipAndItsCrossActOnlyWhenPressedAndLetGoOnThem)
{
    const struct {
        const char* what;
        bool pressOnCross;
        bool releaseOnCross;
        bool chosen;
    } cases[] = {
        {"the cross slid onto the chip", true, false, false},
        {"the chip slid onto the cross", false, true, false},
        {"the chip with a drift on it", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScreenRig rig({}, {qs(kClaire), qs(kJulien)});
        showOnLaptopScreen(*rig.view);
        ASSERT_TRUE(activateWindowOf(rig.view.get()));
        rig.settle();
        SavedAccountChip* chip = rig.form().savedAccountsRow()->chips().front();
        const QString aimed = chip->email();
        const QString other = aimed == qs(kClaire) ? qs(kJulien) : qs(kClaire);
        QAbstractButton* cross = chip->forgetButton();
        // The cross's left edge and the chip a few pixels beside it: a drift
        // shorter than a drag of the strip.
        const QPoint onCross = cross->mapToGlobal(QPoint(1, cross->height() / 2));
        const QPoint onChip = chip->mapToGlobal(QPoint(cross->geometry().left() - 3, chip->height() / 2));
        const QPoint press = c.pressOnCross ? onCross : onChip - QPoint(4, 0);
        const QPoint release = c.releaseOnCross ? onCross : onChip;
        ASSERT_LT((release - press).manhattanLength(), QApplication::startDragDistance());
        for (const QPoint& point : {onChip, onChip - QPoint(4, 0)}) {
            const QWidget* under = rig.view->childAt(rig.view->mapFromGlobal(point));
            ASSERT_TRUE(under == chip || (chip->isAncestorOf(under) && under != cross)) << "not on the chip";
        }
        const int keychainCalls = rig.session.store->calls();
        const int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
        pointerArrivesAt(press, at);
        driftingClick(press, release - press, at);
        rig.settle();
        EXPECT_EQ(rig.vm->email(), c.chosen ? aimed : QString());
        if (c.chosen)
            continue;
        EXPECT_EQ(rig.session.store->calls(), keychainCalls); // nothing forgotten, nothing chosen
        // Clicked again where the button was let go, the pointer still: what stands there acts.
        sendLeftButton(QEvent::MouseButtonPress, release, at + 450);
        sendLeftButton(QEvent::MouseButtonRelease, release, at + 470);
        QTest::lastMouseTimestamp = at + 470 + QTest::mouseDoubleClickInterval;
        if (c.releaseOnCross) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.vm->savedAccounts().size() == 1; }, 5000));
            EXPECT_EQ(rig.vm->savedAccounts(), QStringList {other});
        } else {
            rig.settle();
            EXPECT_EQ(rig.vm->email(), aimed);
            EXPECT_EQ(rig.vm->savedAccounts().size(), 2);
        }
    }
}

// A click aimed anew forgets at once, with no question: the pointer moved to
// the next cross after the first one was forgotten.
TEST(LoginViewTest, AClickOnTheNextCrossAfterThePointerMovedThereForgetsItAtOnce)
{
    const QString elise = qs("élise.durand@atelier-vert.fr");
    ScreenRig rig({}, {qs(kClaire), qs(kJulien), elise});
    showOnLaptopScreen(*rig.view);
    ASSERT_TRUE(activateWindowOf(rig.view.get()));
    rig.settle();
    SavedAccountsRow* row = rig.form().savedAccountsRow();
    QAbstractButton* first = row->chips()[0]->forgetButton();
    const QPoint place = first->mapToGlobal(first->rect().center());
    int at = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    pointerArrivesAt(place, at);
    sendLeftButton(QEvent::MouseButtonPress, place, at);
    sendLeftButton(QEvent::MouseButtonRelease, place, at + 20);
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == 2; }, 5000));
    rig.settle();

    // Off the spot and back onto the cross now there, 300 ms after the first click.
    SavedAccountChip* next = row->chips()[0];
    ASSERT_EQ(next->email(), qs(kJulien));
    QAbstractButton* cross = next->forgetButton();
    const QPoint aside = place + QPoint(0, 40);
    for (const QPoint& point : {aside, cross->mapToGlobal(cross->rect().center())})
        movePointer(point, at += 100);
    const QPoint onNext = cross->mapToGlobal(cross->rect().center());
    sendLeftButton(QEvent::MouseButtonPress, onNext, at += 100);
    sendLeftButton(QEvent::MouseButtonRelease, onNext, at + 20);
    QTest::lastMouseTimestamp = at + 20 + QTest::mouseDoubleClickInterval;
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == 1; }, 5000));
    EXPECT_TRUE(rig.view->findChildren<QMessageBox*>().isEmpty()); // no question first
    EXPECT_EQ(rig.vm->savedAccounts(), QStringList {elise});
    EXPECT_FALSE(rig.session.savedPassword(qs(kJulien)).has_value());
    EXPECT_TRUE(rig.session.savedPassword(elise).has_value());
}

// A key that reaches a cross (Space, pressed or held) or a chip (Suppr) asks
// once, naming the account, before forgetting it; « Annuler » keeps it. Space
// on a chip chooses it.
TEST(LoginViewTest, AKeyOnACrossAsksBeforeForgettingAndSpaceOnAChipChoosesIt)
{
    ScreenRig rig({}, {qs(kClaire), qs(kJulien), qs("élise.durand@atelier-vert.fr")});
    showOnLaptopScreen(*rig.view);
    ASSERT_TRUE(activateWindowOf(rig.view.get()));
    SavedAccountsRow* row = rig.form().savedAccountsRow();
    QTest::keyClick(rig.form().emailEdit(), Qt::Key_Tab, Qt::ShiftModifier);
    SavedAccountChip* elise = row->chips()[2];
    ASSERT_EQ(QApplication::focusWidget(), elise->forgetButton());
    const auto answer = [](QMessageBox* box, const char* button) {
        for (QAbstractButton* each : box->buttons())
            if (each->text() == qs(button))
                QTest::mouseClick(each, Qt::LeftButton);
    };

    // Held down: one question, and nothing forgotten meanwhile.
    QTest::keyPress(elise->forgetButton(), Qt::Key_Space);
    for (int i = 0; i < 3; ++i)
        QTest::keyEvent(QTest::KeyAction::Press, elise->forgetButton(), Qt::Key_Space, Qt::NoModifier, -1);
    QTest::keyRelease(elise->forgetButton(), Qt::Key_Space);
    QPointer<QMessageBox> box = elise->forgetConfirmation();
    ASSERT_TRUE(box);
    EXPECT_EQ(rig.view->findChildren<QMessageBox*>().size(), 1);
    EXPECT_TRUE(box->text().contains(qs("élise.durand@atelier-vert.fr")));
    answer(box, "Annuler");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box; }, 5000));
    EXPECT_EQ(row->chips().size(), 3u);
    EXPECT_TRUE(rig.session.savedPassword(qs("élise.durand@atelier-vert.fr")).has_value());

    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == elise->forgetButton(); }, 5000));
    QTest::keyClick(elise->forgetButton(), Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(QApplication::focusWidget(), elise);
    QTest::keyClick(elise, Qt::Key_Delete);
    box = elise->forgetConfirmation();
    ASSERT_TRUE(box);
    answer(box, "Oublier");
    ASSERT_TRUE(QTest::qWaitFor([&] { return row->chips().size() == 2; }, 5000));
    EXPECT_EQ(rig.vm->savedAccounts(), QStringList({qs(kClaire), qs(kJulien)}));
    EXPECT_FALSE(rig.session.savedPassword(qs("élise.durand@atelier-vert.fr")).has_value());
    // The keyboard stays on the row, on the chip now where the forgotten one stood.
    SavedAccountChip* julien = row->chips()[1];
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == julien; }, 5000));
    QCoreApplication::processEvents();
    EXPECT_TRUE(shownWhole(julien, row->strip(), *rig.view));

    QTest::keyClick(julien, Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.form().passwordEdit()->text() == qs("mdp-julien"); }, 5000));
    EXPECT_EQ(rig.form().emailEdit()->text(), qs(kJulien));
}

// Forgotten by a key, an account leaves the keyboard on a neighbouring
// chip, or on the e-mail field once no account is left: never on nothing.
TEST(LoginViewTest, AnAccountForgottenByAKeyLeavesTheKeyboardOnANeighbour)
{
    const QString elise = qs("élise.durand@atelier-vert.fr");
    const struct {
        QStringList accounts;
        int chip;
        const char* landsOn; // an address, or "" for the e-mail field
    } cases[] = {
        {{qs(kClaire), qs(kJulien), elise}, 0, kJulien},
        {{qs(kClaire), qs(kJulien), elise}, 1, "élise.durand@atelier-vert.fr"},
        {{qs(kJulien)}, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accounts.join(u' ').toStdString() + ", chip " + std::to_string(c.chip));
        ScreenRig rig({}, c.accounts);
        showOnLaptopScreen(*rig.view);
        ASSERT_TRUE(activateWindowOf(rig.view.get()));
        SavedAccountsRow* row = rig.form().savedAccountsRow();
        SavedAccountChip* chip = row->chips()[std::size_t(c.chip)];
        chip->forgetButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(chip->forgetButton(), Qt::Key_Delete);
        QMessageBox* box = chip->forgetConfirmation();
        ASSERT_TRUE(box);
        for (QAbstractButton* each : box->buttons())
            if (each->text() == qs("Oublier"))
                QTest::mouseClick(each, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.vm->savedAccounts().size() == c.accounts.size() - 1; }, 5000));
        rig.settle();
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        if (*c.landsOn) {
            const auto* on = qobject_cast<SavedAccountChip*>(focus);
            ASSERT_TRUE(on) << focus->metaObject()->className() << " " << focus->accessibleName().toStdString();
            EXPECT_EQ(on->email(), qs(c.landsOn));
        } else {
            EXPECT_EQ(focus, rig.form().emailEdit()) << focus->metaObject()->className() << " "
                                                     << focus->accessibleName().toStdString();
        }
    }
}

// Under the pointer, the form's small symbol buttons (each saved account's
// cross, the password's eye while the field has the keyboard) stay as clear
// as the light form around them: nothing near black anywhere on them.
TEST(LoginViewTest, SymbolButtonsUnderThePointerStayClear)
{
    ScreenRig rig({}, {qs(kClaire), qs(kJulien)});
    rig.showActive();
    rig.form().setFocusedField(LoginForm::Field::password);
    SavedAccountsRow* row = rig.form().savedAccountsRow();
    std::vector<QAbstractButton*> buttons;
    for (SavedAccountChip* chip : row->chips())
        buttons.push_back(chip->forgetButton());
    buttons.push_back(rig.form().eyeButton());
    QWindow* window = rig.view->windowHandle();
    for (QAbstractButton* button : buttons) {
        SCOPED_TRACE(button->accessibleName().toStdString());
        if (auto* chip = qobject_cast<SavedAccountChip*>(button->parentWidget()))
            row->strip()->bringIntoView(chip->geometry());
        rig.settle();
        const QRect area(button->mapTo(rig.view.get(), QPoint(0, 0)), button->size());
        QTest::mouseMove(window, QPoint(2, 2));
        QTest::mouseMove(window, area.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return button->underMouse(); }, 5000));
        rig.settle();
        ASSERT_EQ(QApplication::focusWidget(), rig.form().passwordEdit());
        const QImage shown = rig.view->grab(area).toImage();
        int dark = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                dark += qGray(shown.pixel(x, y)) < 80;
        EXPECT_EQ(dark, 0) << "of " << shown.width() * shown.height() << " pixels";
    }
}

// A password filled from a saved account is selected wherever the keyboard
// lands on it (at once as the account is chosen, by Tab, by a click), so that
// typing it again replaces it and the sign-in sends what was typed. A password
// typed here keeps the caret where a click puts it.
TEST(LoginViewTest, TypingOverAChosenSavedPasswordReplacesIt)
{
    enum class Fill { chipClicked, chipSpace, typed };
    enum class Land { asChosen, tabBack, click };
    const struct {
        const char* name;
        Fill fill;
        Land land;
        const char* sent;
    } cases[] = {
        {"chip clicked, typed at once", Fill::chipClicked, Land::asChosen, "x"},
        {"chip chosen by Space, typed at once", Fill::chipSpace, Land::asChosen, "x"},
        {"chip clicked, Maj+Tab away and Tab back", Fill::chipClicked, Land::tabBack, "x"},
        {"chip clicked, a click in the e-mail then in the password", Fill::chipClicked, Land::click, "x"},
        {"typed here, a click at its start", Fill::typed, Land::click, "xmdp-julien"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRig rig({}, {qs(kClaire), qs(kJulien)});
        rig.showActive();
        QLineEdit* password = rig.form().passwordEdit();
        QWindow* window = rig.view->windowHandle();
        const auto clickAt = [&](QWidget* widget, QPoint point) {
            QTest::mouseClick(window, Qt::LeftButton, {}, widget->mapTo(rig.view.get(), point));
            rig.settle();
        };
        SavedAccountChip* julien = rig.form().savedAccountsRow()->chips()[1];
        ASSERT_EQ(julien->email(), qs(kJulien));
        switch (c.fill) {
        case Fill::chipClicked:
            clickAt(julien, QPoint(4, julien->height() / 2));
            break;
        case Fill::chipSpace:
            julien->setFocus(Qt::TabFocusReason);
            QTest::keyClick(julien, Qt::Key_Space);
            break;
        case Fill::typed:
            QTest::keyClicks(rig.form().emailEdit(), qs(kJulien));
            QTest::keyClick(rig.form().emailEdit(), Qt::Key_Return);
            QTest::keyClicks(password, qs("mdp-julien"));
            break;
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return password->text() == qs("mdp-julien"); }, 5000));
        ASSERT_EQ(QApplication::focusWidget(), password);
        switch (c.land) {
        case Land::asChosen: break;
        case Land::tabBack:
            QTest::keyClick(password, Qt::Key_Tab, Qt::ShiftModifier);
            ASSERT_EQ(QApplication::focusWidget(), rig.form().emailEdit());
            QTest::keyClick(rig.form().emailEdit(), Qt::Key_Tab);
            break;
        case Land::click:
            clickAt(rig.form().emailEdit(), rig.form().emailEdit()->rect().center());
            ASSERT_EQ(QApplication::focusWidget(), rig.form().emailEdit());
            clickAt(password, QPoint(1, password->height() / 2));
            break;
        }
        ASSERT_EQ(QApplication::focusWidget(), password);
        QTest::keyClicks(password, qs("x"));
        EXPECT_EQ(password->text(), qs(c.sent));
        EXPECT_EQ(rig.vm->password(), qs(c.sent));

        QTest::keyClick(password, Qt::Key_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.session.server->requests("POST", "/api/v1/auth/login").empty(); }, 5000));
        const auto sent = rig.session.server->requests("POST", "/api/v1/auth/login");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].plainBody(),
                  std::string(R"({"email":"julien.petit@atelier-vert.fr","password":")") + c.sent + "\"}");
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.vm->isBusy(); }, 5000));
    }
}

// The form at its fullest (three saved accounts, a refusal's error line) at
// 1280x720: the row, the error line, the password that keeps the keyboard and
// the button all lie whole inside the form panel's visible part and the window.
TEST(LoginViewTest, AtLaptopSizeARefusalWithSavedAccountsKeepsTheFormInView)
{
    ScreenRig rig({}, {qs(kClaire), qs(kJulien), qs("élise.durand@atelier-vert.fr")});
    showOnLaptopScreen(*rig.view);
    ASSERT_TRUE(activateWindowOf(rig.view.get()));
    QTest::keyClicks(rig.form().emailEdit(), qs(kJulien));
    QTest::keyClick(rig.form().emailEdit(), Qt::Key_Return);
    QTest::keyClicks(rig.form().passwordEdit(), qs("mauvais"));
    QTest::keyClick(rig.form().passwordEdit(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.vm->isBusy() && rig.form().errorLine()->isVisible(); }, 5000));
    rig.settle();
    EXPECT_EQ(QApplication::focusWidget(), rig.form().passwordEdit());
    const QWidget* viewport = rig.view->formScroll()->viewport();
    for (const QWidget* widget : {static_cast<const QWidget*>(rig.form().savedAccountsRow()),
                                  static_cast<const QWidget*>(rig.form().errorLine()),
                                  static_cast<const QWidget*>(rig.form().passwordEdit()),
                                  static_cast<const QWidget*>(rig.form().loginButton())}) {
        SCOPED_TRACE(widget->metaObject()->className());
        EXPECT_TRUE(viewport->rect().contains(QRect(widget->mapTo(viewport, QPoint(0, 0)), widget->size())));
        EXPECT_TRUE(rig.view->rect().contains(QRect(widget->mapTo(rig.view.get(), QPoint(0, 0)), widget->size())));
    }
}

TEST(LoginViewTest, ChipInitialIsTheFirstCharacterUpperCased)
{
    const struct {
        const char* email;
        const char* initial;
    } cases[] = {
        {"julien.petit@atelier-vert.fr", "J"},
        {"élise@atelier-vert.fr", "É"},
        {"e\u0301lise@atelier-vert.fr", "E\u0301"}, // one perceived character made of two code points
        {"42@atelier-vert.fr", "4"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.email);
        EXPECT_EQ(SavedAccountChip::initialOf(qs(c.email)), qs(c.initial));
    }
}

TEST(LoginViewTest, BrandPanelShowsTheProductAndItsVersion)
{
    BrandPanel panel;
    ASSERT_EQ(panel.features().size(), 4u);
    EXPECT_EQ(panel.features()[0].title, qs("Trésorerie"));
    EXPECT_EQ(panel.features()[3].subtitle, qs("Gérez les accès de votre entreprise"));
    EXPECT_TRUE(BrandPanel::versionLine().startsWith(qs("Vermix Desktop ")));
    QStringList texts;
    for (const QLabel* label : panel.findChildren<QLabel*>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(qs("Vermix")));
    EXPECT_TRUE(texts.contains(BrandPanel::tagline()));
    EXPECT_TRUE(texts.contains(qs("Achats & Facturation")));
    EXPECT_LE(panel.maximumWidth(), 560);
}

TEST(LoginViewTest, TheScreenMaximisesItsWindowOnce)
{
    SessionRig session;
    LoginViewModel vm(*session.auth, *session.keychain);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new LoginView(vm, &window);
    layout->addWidget(view);
    window.resize(1100, 720);
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return window.isMaximized(); }, 2000));
    EXPECT_TRUE(view->windowMaximizer()->hasAdjusted());

    // The user may resize afterwards; showing the screen again changes nothing.
    window.showNormal();
    view->hide();
    view->show();
    settleEvents(); // a maximising would be queued by now
    EXPECT_FALSE(window.isMaximized());
}

} // namespace
} // namespace vermix::testing
