// The security centre drawn under the offscreen platform over a view model on
// the fake server: the tiles before and after the first load, the score's
// colour band, the tab picker, the vault's upload and keyboard download, the
// panels they open standing over the window, and the forecast's first 40 events.

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "Views/Security/AuditPane.hpp"
#include "Views/Security/CompliancePane.hpp"
#include "Views/Security/ForecastPane.hpp"
#include "Views/Security/SecurityCenterView.hpp"
#include "Views/Security/SecurityKpiTile.hpp"
#include "Views/Security/VaultPane.hpp"
#include "Views/Support/ScreenHost.hpp"
#include "support/FakeServerSecurity.hpp"
#include "support/HeldKeys.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/ShownFilePanel.hpp"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace vermix;
namespace shots = vermix::testing;
using vermix::testing::FakeReply;
using vermix::testing::ModuleRig;
using vermix::testing::runTask;

namespace {

// Runs the whole security screen, widgets and view model together, against canned server answers
// and canned file panels. Each test gets a fresh fixture: show() builds the screen in a frame and
// starts the load, waitLoaded() blocks until the answers are in, and showVault() goes on to the
// vault's tab. Replies and panel answers that a test wants changed must be set before the step
// that asks for them. After a click or an answer, pending events are settled or a condition is
// polled before the widgets are read.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

class SecurityCenterScreenTest : public ::testing::Test {
protected:
    QTemporaryDir temp;
    std::shared_ptr<vermix::testing::FakeSecurity> fake;
    // The lambda runs while the rig is being constructed and assigns the fake, so the fake has to
    // be declared above the rig: members are initialised in declaration order.
    ModuleRig<SecurityCenterViewModel> rig {[this](vermix::testing::FakeServer& server) {
        fake = vermix::testing::installSecurity(server);
    }};
    // An unset path or file stands for a cancelled panel. Both are read at the moment a panel is
    // asked for, so a test can set them just before the press.
    std::optional<QString> chosenPath;
    std::optional<QString> chosenFile;
    // Counts the questions put to the fixture's own save chooser, whatever it answers.
    int savePanelsAsked = 0;
    shots::ScopedSavePanel savePanel {[this](const QString&) {
        ++savePanelsAsked;
        return chosenPath;
    }};
    shots::ScopedOpenPanel openPanel {[this](const QString&) { return chosenFile; }};
    // Null until show() has run, so tileValues() and waitLoaded() belong after it.
    SecurityCenterView* screen = nullptr;
    std::unique_ptr<shots::ScreenFrame> frame;

    // The screen shown, then its first load started, as the screen host does.
    void show()
    {
        screen = new SecurityCenterView(*rig.vm);
        frame = std::make_unique<shots::ScreenFrame>(screen, shots::ScreenFrame::Options {QSize(1180, 1100), true});
        // Started once the screen is framed, so that the waiting state can be seen. show() returns
        // without waiting for the answers; waitLoaded() does that.
        rig.vm->load();
        shots::settleEvents();
    }

    // Keeps the order of tiles(): index 0 is the score and index 1 the number of documents.
    QStringList tileValues() const
    {
        QStringList values;
        for (SecurityKpiTile* tile : screen->tiles())
            values << tile->value();
        return values;
    }

    // Both conditions are needed: isLoading() alone is also false before a load begins, and the
    // summary alone may arrive while other reads are still running. A failed ASSERT here leaves
    // only this helper, and the calling test goes on.
    void waitLoaded()
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.vm->summary() && !rig.vm->isLoading(); }, 10000));
        shots::settleEvents();
    }

    // The screen loaded, on the vault's tab.
    void showVault()
    {
        show();
        waitLoaded();
        screen->tabPicker()->button(q("Coffre"))->click();
        shots::settleEvents();
    }

    // A small PDF in the test's folder, for the open panel to answer.
    QString pdfFile(const QString& name)
    {
        const QString path = temp.filePath(name);
        QFile out(path);
        // EXPECT and not ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The name is written after the PDF header, so files of different names differ in content
        // too. The QFile closes on leaving the function, which flushes the bytes before the caller
        // uses the path.
        out.write("%PDF-1.4 " + name.toUtf8());
        return path;
    }
};

TEST_F(SecurityCenterScreenTest, BeforeTheFirstAnswerTilesReadZeroAndPanesWait)
{
    // Has to be in place before show(), which sends the request. The three seconds keep the
    // summary away while the checks below run, so the tiles are read in their waiting state.
    rig.server->reply("GET", "/api/v1/security/summary", FakeReply::json(200, "{}").after(std::chrono::seconds(3)));
    show();
    EXPECT_EQ(tileValues(), (QStringList {q("0%"), q("0"), q("0"), q("0")}));
    EXPECT_TRUE(screen->compliancePane()->showsProgress());
    EXPECT_TRUE(screen->forecastPane()->showsProgress());
}

// Counts exactly one request per path, which catches a read that is missing as well as a load
// started twice, for instance by both the host and the screen.
TEST_F(SecurityCenterScreenTest, OpeningSendsEachOfTheFiveReadsOnce)
{
    // Opened as the shell opens it: the host makes the view model and the
    // screen, shows them and starts the first load.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    ScreenHost* host = makeScreenHost<SecurityCenterViewModel, SecurityCenterView>(
        [this] { return rig.makeViewModel(); }, &window);
    layout->addWidget(host);
    window.resize(1180, 900);
    window.show();
    // This is the view model made for the host, not rig.vm, whose load() is not called in this
    // test.
    auto* vm = host->viewModel<SecurityCenterViewModel>();
    ASSERT_TRUE(vm);
    ASSERT_TRUE(QTest::qWaitFor([&] { return vm->summary() && !vm->isLoading(); }, 10000));
    for (const char* path : {"/api/v1/security/summary", "/api/v1/security/documents", "/api/v1/security/audit",
                             "/api/v1/security/compliance", "/api/v1/security/forecast"})
        EXPECT_EQ(rig.count("GET", path), 1u) << path;
}

TEST_F(SecurityCenterScreenTest, TheTilesAndScoreFollowTheFirstLoad)
{
    show();
    waitLoaded();
    const QStringList values = tileValues();
    EXPECT_EQ(values[0], q("82%"));
    // Compared with the fake's own count rather than a fixed number, so the sample documents can
    // change without touching this test.
    EXPECT_EQ(values[1], QString::number(fake->documentCount()));
    EXPECT_FALSE(screen->compliancePane()->showsProgress());
    EXPECT_EQ(screen->compliancePane()->scoreLabel()->text(), q("82%"));
    // A score of 82 falls in the orange band. The colour is read from the label's palette, so no
    // pixel has to be compared.
    EXPECT_EQ(screen->compliancePane()->scoreLabel()->palette().color(QPalette::WindowText),
              theme::named(theme::NamedColor::Orange));
    EXPECT_FALSE(shots::shoot(frame->root(), QSize(1180, 1100), q("security-compliance")).isEmpty());
}

TEST_F(SecurityCenterScreenTest, PickingATabShowsItsPaneAndSendsNothing)
{
    show();
    waitLoaded();
    // Taken once the first load is over; a request sent later by a tab change would make the final
    // comparison fail.
    const std::size_t requests = rig.server->requests().size();
    for (const char* title : {"Coffre", "Audit", "Prévisionnel", "Conformité"}) {
        QAbstractButton* segment = screen->tabPicker()->button(q(title));
        ASSERT_TRUE(segment) << title;
        segment->click();
        shots::settleEvents();
        // The view model's selected tab is checked through its title, so the click must have
        // reached the view model and not only the picker.
        EXPECT_EQ(securityCenterTabTitle(rig.vm->selectedTab()), q(title));
    }
    screen->tabPicker()->button(q("Audit"))->click();
    shots::settleEvents();
    EXPECT_TRUE(screen->auditPane()->isVisible());
    EXPECT_FALSE(screen->vaultPane()->isVisible());
    // The list must show one row for each event the view model already holds, with no further
    // read.
    EXPECT_EQ(screen->auditPane()->list()->model()->rowCount(), int(rig.vm->auditEvents().size()));
    EXPECT_EQ(rig.server->requests().size(), requests);
}

// A chosen segment is drawn in a heavier weight, which makes its label wider than the unchosen
// one; a segment sized for the normal weight would cut it off.
TEST_F(SecurityCenterScreenTest, TheChosenSegmentHasRoomForItsSemiboldLabel)
{
    show();
    waitLoaded();
    for (const char* title : {"Conformité", "Coffre", "Audit", "Prévisionnel"}) {
        auto* segment = qobject_cast<QPushButton*>(screen->tabPicker()->button(q(title)));
        ASSERT_TRUE(segment) << title;
        segment->click();
        shots::settleEvents();
        ASSERT_TRUE(segment->isChecked());
        // The room the style leaves for the label of a chosen segment, against the label's width in its weight.
        QStyleOptionButton option;
        // initFrom() copies the widget's general state but knows nothing of a button's text or of
        // its being checked, so both are added by hand before the style is asked for the contents
        // rectangle.
        option.initFrom(segment);
        option.text = segment->text();
        option.state |= QStyle::State_On;
        const QRect room = segment->style()->subElementRect(QStyle::SE_PushButtonContents, &option, segment);
        // The weight is changed on a copy of the font, used for measuring only.
        QFont chosen = segment->font();
        chosen.setWeight(QFont::DemiBold);
        EXPECT_GE(room.width(), QFontMetrics(chosen).horizontalAdvance(segment->text())) << title;
    }
}

TEST_F(SecurityCenterScreenTest, TheAddButtonUploadsSealedAndSaysUploadWhileItRuns)
{
    showVault();
    // Set before the key press, since the open panel's chooser reads it when asked.
    chosenFile = pdfFile(q("attestation-urssaf.pdf"));
    // The 400 ms delay keeps the upload running long enough for the label, the disabled button and
    // the focus to be checked in the middle of it.
    rig.server->reply("POST", "/api/v1/security/documents/upload-e2e",
                      FakeReply::json(200, R"({"id": 99, "title": "t", "file_name": "f", "file_size": 1,
                                               "encrypted_at_rest": true, "uploaded_via_e2e": true})")
                          .after(std::chrono::milliseconds(400)));
    VaultPane* vault = screen->vaultPane();
    QTest::keyClicks(vault->titleField(), q("Attestation URSSAF 2026"));
    // The button is pressed from the keyboard because it then holds the focus when it is disabled.
    // Qt moves the focus on from a widget being disabled, and this test checks where it ends up.
    vault->addButton()->setFocus();
    QTest::keyClick(vault->addButton(), Qt::Key_Space);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.vm->isUploading(); }, 5000));
    shots::settleEvents();
    EXPECT_EQ(vault->addButton()->text(), q("Upload..."));
    EXPECT_FALSE(vault->addButton()->isEnabled());
    // The keyboard stays in the form, not on the list of documents below.
    EXPECT_TRUE(vault->titleField()->hasFocus());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.vm->isUploading(); }, 10000));
    shots::settleEvents();
    EXPECT_EQ(vault->addButton()->text(), q("Ajouter"));
    EXPECT_TRUE(vault->titleField()->hasFocus());
    // One write in all, and its body once opened must carry the title as typed.
    const auto writes = rig.writes();
    ASSERT_EQ(writes.size(), 1u);
    ASSERT_TRUE(writes[0].openedBody);
    EXPECT_NE(writes[0].openedBody->find(R"("title":"Attestation URSSAF 2026")"), std::string::npos);
    // A successful upload empties the title, ready for the next document.
    EXPECT_TRUE(vault->titleField()->text().isEmpty());
}

// Two presses may ask for only one panel and send one file, and the button must work again
// afterwards.
TEST_F(SecurityCenterScreenTest, PressingAddAgainWhileItsPanelIsUpOpensNoOtherAndUploadsOnce)
{
    showVault();
    const QString file = pdfFile(q("kbis.pdf"));
    const std::size_t before = fake->documentCount();
    // Keeps its question unanswered until answer() is called, which is what lets the second press
    // happen while the first panel is still up.
    shots::HeldPanel panel;
    const shots::ScopedOpenPanel held {panel.chooser()};
    QPushButton* add = screen->vaultPane()->addButton();

    add->click();
    // No events are settled between the two presses, so the second one meets the state the first
    // left at once.
    add->click();
    ASSERT_TRUE(panel.isWaiting());
    EXPECT_EQ(panel.asked().size(), 1);
    panel.answer(file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.lastToast() == q("Document ajouté au coffre chiffré."); }, 10000));
    // The toast alone is not the end: the upload and the loading must both be over before the
    // counts are compared.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.vm->isUploading() && !rig.vm->isLoading(); }, 10000));
    EXPECT_EQ(rig.count("POST", "/api/v1/security/documents/upload-e2e"), 1u);
    EXPECT_EQ(fake->documentCount(), before + 1);

    // The next press opens the panel again; a cancel sends nothing.
    shots::settleEvents();
    ASSERT_TRUE(add->isEnabled());
    add->click();
    // asked() adds up over the whole test: one panel from the double press, one from this press.
    EXPECT_EQ(panel.asked().size(), 2);
    panel.answer(std::nullopt);
    shots::settleEvents();
    EXPECT_EQ(rig.count("POST", "/api/v1/security/documents/upload-e2e"), 1u);
    EXPECT_FALSE(isFilePanelOpen());
}

TEST_F(SecurityCenterScreenTest, EnterPressedTwiceOnADocumentDownloadsItOnceWithOneSavePanel)
{
    showVault();
    GlassRowList* list = screen->vaultPane()->list();
    ASSERT_GT(list->model()->rowCount(), 0);
    shots::HeldPanel panel;
    const shots::ScopedSavePanel held {panel.chooser()};
    list->setFocus();
    // Return acts on the current row, so a row has to be made current as well as the list focused.
    list->setCurrentIndex(list->model()->index(0, 0));

    // Once while the document downloads, once more while its panel is up.
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return panel.isWaiting(); }, 10000));
    QTest::keyClick(list, Qt::Key_Return);
    const QString path = temp.filePath(q("copie.pdf"));
    panel.answer(path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.lastToast() == q("Document déchiffré et téléchargé."); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.vm->isLoading(); }, 10000));
    EXPECT_EQ(panel.asked().size(), 1);
    // Counted by route with {id} in place of the number, so a download of any document would be
    // included.
    EXPECT_EQ(rig.count("GET", "/api/v1/security/documents/{id}/download"), 1u);
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(SecurityCenterScreenTest, TheVaultsOpenAndSavePanelsStandOverTheWindowThatAskedForThem)
{
    showVault();
    // While this object lives the real file dialogs are used in place of the fixture's canned
    // answers, so there is a window whose position can be checked.
    const shots::RealFilePanels real;
    const QWidget& window = frame->root();

    // "Ajouter": the open panel, over the window; cancelled, nothing is sent.
    frame->click(screen->vaultPane()->addButton());
    QFileDialog* panel = shots::shownFilePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_TRUE(shots::standsOver(*panel, window));
    panel->reject();
    // The first panel must be gone before the next one is looked for, or shownFilePanel() could
    // find it again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isFilePanelOpen() && !rig.vm->isUploading(); }, 10000));

    // A document's download: the save panel, over the window.
    GlassRowList* list = screen->vaultPane()->list();
    ASSERT_GT(list->model()->rowCount(), 0);
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    panel = shots::shownFilePanel();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_TRUE(shots::standsOver(*panel, window));
    panel->reject();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !isFilePanelOpen() && !rig.vm->isLoading(); }, 10000));
    // Neither the cancelled open panel nor the save panel led to an upload.
    EXPECT_EQ(rig.count("POST", "/api/v1/security/documents/upload-e2e"), 0u);
}

TEST_F(SecurityCenterScreenTest, EnterOnADocumentDownloadsItAndItsMenuNamesIt)
{
    showVault();
    GlassRowList* list = screen->vaultPane()->list();
    ASSERT_GT(list->model()->rowCount(), 0);
    const QString title = qstr(rig.vm->documents().front().title);

    // The caller owns the menu that makeRowMenu() returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(list->makeRowMenu(list->model()->index(0, 0)));
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), q("Télécharger « ") + title + q(" »"));

    // With a path set the save panel is accepted; left unset, as in the test of the held key, it
    // counts as cancelled.
    chosenPath = temp.filePath(q("copie.pdf"));
    list->setFocus();
    list->setCurrentIndex(list->model()->index(0, 0));
    QTest::keyClick(list, Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(*chosenPath); }, 10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.lastToast() == q("Document déchiffré et téléchargé."); }, 10000));
    EXPECT_FALSE(shots::shoot(frame->root(), QSize(1180, 1100), q("security-vault")).isEmpty());
}

TEST_F(SecurityCenterScreenTest, EntreePressedAgainOrHeldOnADocumentWritesNothingAndHeldDownloadsItOnce)
{
    showVault();
    GlassRowList* list = screen->vaultPane()->list();
    ASSERT_GT(list->model()->rowCount(), 0);
    const auto keyboardOnRow = [&] { return vermix::testing::keyboardOnRow(list); };
    // Nothing is under way when no request is in flight, no panel is open and no write runs.
    // Checking the requests alone would miss the time spent in the panel.
    const auto settled = [&] {
        return vermix::testing::exchangesDone(*rig.api) && !isFilePanelOpen() && !rig.vm->isAnyWriteRunning();
    };
    const vermix::testing::RowKeysCase document {"a vault document", keyboardOnRow, [&] { return rig.writes().size(); },
                                                 settled};
    vermix::testing::checkRowKeys(document); // each panel answered "Annuler"

    // Held, Entrée downloads once: one save panel.
    savePanelsAsked = 0;
    // Asserted again because the key checks just made have opened panels, and the held key has to
    // land on a row.
    ASSERT_NE(keyboardOnRow(), nullptr);
    vermix::testing::holdKey(Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(settled, 10000));
    EXPECT_EQ(savePanelsAsked, 1);
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(SecurityCenterScreenTest, TheForecastShowsItsFirstFortyEventsInOrder)
{
    // Built as text, with a comma before each event but the first.
    std::string events;
    // 55 events, more than the 40 shown. The day is 10 + i % 20, so it falls back to the 10th at
    // event 20 and the reply is not in date order. Sorted by date, three events would share each
    // early day and row 39 would hold event 13; in the reply's order it holds event 39.
    for (int i = 0; i < 55; ++i)
        events += std::string(i ? "," : "") + R"({"date": "2026-01-)" + std::to_string(10 + i % 20) + R"(", "label": "Évènement )"
            + std::to_string(i) + R"(", "amount": -0.4, "kind": "other", "running_balance": -12})";
    rig.server->reply("GET", "/api/v1/security/forecast",
                      FakeReply::json(200, R"({"current_balance": 48250.37, "projected30": 41000, "projected90": 39000,
                                               "projected180": 52000, "lowest_balance": 35399.82,
                                               "lowest_balance_date": "2026-04-30", "events": [)" + events + "]}"));
    show();
    waitLoaded();
    screen->tabPicker()->button(q("Prévisionnel"))->click();
    shots::settleEvents();
    ForecastPane* pane = screen->forecastPane();
    ASSERT_EQ(pane->list()->model()->rowCount(), 40);
    EXPECT_TRUE(pane->list()->model()->index(39, 0).data().toString().contains(q("Évènement 39")));
    // The amount -0.4 rounds to zero but keeps its minus sign.
    EXPECT_TRUE(pane->list()->model()->index(0, 0).data().toString().contains(q("-0 €")));
    // 48250.37 is shown without its cents and without a thousands separator.
    EXPECT_EQ(pane->tiles()[0]->value(), q("48250 €"));
    EXPECT_FALSE(shots::shoot(frame->root(), QSize(1180, 1400), q("security-forecast")).isEmpty());
}

} // namespace
