// The company screen under the offscreen platform, over its view model on the
// fake server: the header and the groups in reading and in edit mode, the
// register card's states, and the shareholders section's rows, inline edit,
// two-step removal and add panel, with what each click sends.

#include "Views/Company/CompanyView.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "Views/Company/AddShareholderPanel.hpp"
#include "Views/Company/CompanyFieldsSection.hpp"
#include "Views/Company/InitialDisc.hpp"
#include "Views/Company/MemberLinkPicker.hpp"
#include "Views/Company/ShareholderRow.hpp"
#include "Views/Company/ShareholdersSection.hpp"
#include "Views/Company/SiretVerificationCard.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"
#include "support/SheetKeys.hpp"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>

#include <atomic>
#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeCompany;
using testing::FakeReply;
using testing::FakeServer;
using testing::runTask;
using testing::settleEvents;
using Field = CompanyViewModel::Field;

// The account that the read-only test passes to setCaller. The fake company then answers as this
// member, for whom the page offers no editing.
constexpr std::int64_t kKarimAccount = 6;

// Asks whether the widget would be on screen if its window were, so a hidden ancestor below the
// window counts as hidden while the state of the window itself does not matter. A null pointer
// gives false, which means an EXPECT_FALSE on it also passes for a widget that does not exist.
bool shown(const QWidget* w)
{
    return w && w->isVisibleTo(w->window());
}

// The order of the members matters, since each initializer uses the ones above it. The lambda
// given to rig assigns company, so company has to be constructed before rig; declared after it,
// its own initialization would come later and wipe the pointer. The view binds to the view model
// that rig holds, and frame takes the view. Destruction runs the other way, so frame goes before
// the view model does.
class CompanyViewTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCompany> company;
    testing::ModuleRig<CompanyViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    CompanyViewModel& vm = *rig.vm;
    // A plain pointer handed to frame below; the fixture itself never deletes it.
    CompanyView* view = new CompanyView(vm);
    testing::ScreenFrame frame {view, {QSize(1180, 900), true}};

    // Brings the page to the state in which a user finds it: the load runs to its end, then the
    // pending events let the widgets take the data. Clearing the requests last means that later
    // checks on what was sent see the test's own acts and not the load. A test that changes the
    // server's answers or the caller does so before this call.
    void loaded()
    {
        runTask(vm.load());
        settleEvents();
        rig.server->clearRequests();
    }
    // Looks the row up at each call. Tests that open or save an inline edit ask again by id
    // instead of relying on a pointer taken before the change.
    ShareholderRow* row(std::int64_t id) const { return view->shareholders()->row(id); }
};

// Groups are reached by index and their fields by the label shown to the user, so renaming a label
// or reordering the groups breaks these lookups. The editors must be hidden here, as reading mode
// shows values as text only.
TEST_F(CompanyViewTest, ReadingModeShowsTheRecordAsTextAndTheShareholders)
{
    loaded();
    EXPECT_EQ(view->disc()->text(), QStringLiteral("A"));
    EXPECT_EQ(view->subtitle()->text(), QStringLiteral("Atelier Vert SARL"));
    EXPECT_TRUE(shown(view->editButton()));
    EXPECT_FALSE(shown(view->saveButton()));
    EXPECT_FALSE(shown(view->siretCard()));
    EXPECT_EQ(view->group(0)->shownValue(QStringLiteral("SIRET")), QStringLiteral("91234567800017"));
    EXPECT_EQ(view->group(3)->shownValue(QStringLiteral("Capital social (€)")), QStringLiteral("20000"));
    EXPECT_FALSE(shown(view->group(0)->editor(QStringLiteral("SIRET"))));

    ASSERT_EQ(view->shareholders()->rowCount(), 3);
    EXPECT_EQ(row(1)->sharesLabel()->text(), QStringLiteral("1200 parts"));
    EXPECT_EQ(row(1)->percentageLabel()->text(), QStringLiteral("60.00 %"));
    EXPECT_EQ(row(1)->accountLabel()->text(), QStringLiteral("Compte 455000"));
    EXPECT_EQ(row(3)->accountLabel()->text(), QStringLiteral("Compte —"));
    EXPECT_EQ(row(3)->disc()->text(), QStringLiteral("B"));
    EXPECT_TRUE(shown(view->shareholders()->addButton()));
    frame.shoot(QStringLiteral("company-reading"), QSize(1280, 720));
}

TEST_F(CompanyViewTest, EmptyTextsShowDashesAndTheDiscAQuestionMark)
{
    // Set before loaded(), as the answer is read by the load. Only the role is present, so each
    // text checked below comes from a missing field.
    rig.server->reply("GET", "/api/v1/company", FakeReply::json(200, R"({"user_role":"owner"})"));
    loaded();
    EXPECT_EQ(view->disc()->text(), QStringLiteral("?"));
    EXPECT_EQ(view->subtitle()->text(), QStringLiteral("—"));
    EXPECT_EQ(view->group(1)->shownValue(QStringLiteral("Ville")), QStringLiteral("—"));
    // The country is the exception: left out of the answer it reads France and not a dash.
    EXPECT_EQ(view->group(1)->shownValue(QStringLiteral("Pays")), QStringLiteral("France"));
    EXPECT_EQ(view->group(3)->shownValue(QStringLiteral("Effectif")), QStringLiteral("—"));
}

TEST_F(CompanyViewTest, EditModeBindsTheFieldsAndCancelBringsBackTheTexts)
{
    loaded();
    frame.click(view->editButton());
    EXPECT_TRUE(vm.isEditing());
    EXPECT_TRUE(shown(view->saveButton()));
    EXPECT_TRUE(shown(view->siretCard()));
    QLineEdit* city = view->group(1)->editor(QStringLiteral("Ville"));
    ASSERT_TRUE(shown(city));
    EXPECT_EQ(city->text(), QStringLiteral("Lyon"));
    // Typing goes in at the cursor, so the old text is selected first; otherwise "Lyon" would
    // remain next to the new name.
    city->selectAll();
    QTest::keyClicks(city, QStringLiteral("Villeurbanne"));
    QTest::keyClick(city, Qt::Key_Return); // starts nothing
    settleEvents();
    // The draft in the view model follows the keystrokes, before any save. The empty list of
    // writes then shows that neither the typing nor Return sent the form.
    EXPECT_EQ(vm.field(Field::city), QStringLiteral("Villeurbanne"));
    EXPECT_TRUE(rig.writes().empty());
    frame.shoot(QStringLiteral("company-editing"), QSize(1280, 720));

    frame.click(view->cancelButton());
    EXPECT_FALSE(vm.isEditing());
    // Cancelling drops the draft: the city typed above is gone from the view and the loaded value
    // is back.
    EXPECT_EQ(view->group(1)->shownValue(QStringLiteral("Ville")), QStringLiteral("Lyon"));
    EXPECT_FALSE(shown(view->siretCard()));
}

TEST_F(CompanyViewTest, SaveSendsTheFormAndARefusalShowsTheBannerInEditMode)
{
    loaded();
    // QApplication::focusWidget() reports a widget only while a window of the application is
    // active, so the focus check at the end needs this first.
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    frame.click(view->editButton());
    QLineEdit* siret = view->group(0)->editor(QStringLiteral("SIRET"));
    // Six digits where the server wants fourteen. The form lets this through, so the refusal comes
    // from the server, unlike the faults of the next test, which are stopped before sending.
    frame.retype(siret, QStringLiteral("912 345"));
    frame.click(view->saveButton());
    // Both conditions are needed. Not being busy is also true before the save has started, and the
    // request is counted while its answer may still be on its way.
    ASSERT_TRUE(rig.waitFor([&] { return !vm.isBusy() && rig.count("PUT", "/api/v1/company") == 1; }));
    settleEvents();
    EXPECT_TRUE(shown(view->banner()));
    EXPECT_EQ(view->bannerText()->text(), QStringLiteral("Erreur lors de la sauvegarde : Le SIRET doit compter 14 chiffres."));
    EXPECT_TRUE(vm.isEditing());
    // A refusal leaves the typed text as it was, space included, so the user can correct it.
    EXPECT_EQ(siret->text(), QStringLiteral("912 345"));
    // The keyboard is back in the field worked in, not on "Enregistrer", which stays enabled.
    EXPECT_EQ(QApplication::focusWidget(), siret);
}

// One table runs five faults through three forms: the company form, the add panel and a
// shareholder's inline form. Each case opens its form, types, presses the saving button, checks
// where the keyboard is and closes the form for the next case.
TEST_F(CompanyViewTest, ARefusedFormPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    using Edit = std::function<QLineEdit*()>;
    // The fields are functions and not pointers so that each is looked up when the case uses it,
    // after its form has been opened.
    const Edit companyName = [&] { return view->group(0)->editor(QStringLiteral("Raison sociale")); };
    const Edit capital = [&] { return view->group(3)->editor(QStringLiteral("Capital social (€)")); };
    const Edit headCount = [&] { return view->group(3)->editor(QStringLiteral("Effectif")); };
    const Edit city = [&] { return view->group(1)->editor(QStringLiteral("Ville")); };
    const auto panel = [&] { return view->shareholders()->addPanel(); };
    struct Case {
        std::function<void()> open;
        // The field at fault is typed first: the last field worked in is another one.
        std::vector<std::pair<Edit, QString>> typed;
        Edit fault;
        std::function<QPushButton*()> button;
        std::function<void()> close;
    };
    const auto editCompany = [&] { frame.click(view->editButton()); };
    const auto saveCompany = [&]() -> QPushButton* { return view->saveButton(); };
    const auto cancelCompany = [&] { frame.click(view->cancelButton()); };
    // The faults are an empty company name, a capital in words, a head count with a decimal, zero
    // shares and an empty shareholder name. The second field typed in each case holds a valid
    // value; its role is to move the keyboard away, so that finding it back in the first field
    // shows that the fault decided the place.
    const Case cases[] {
        {editCompany, {{companyName, ""}, {city, "Lyon"}}, companyName, saveCompany, cancelCompany},
        {editCompany, {{capital, "vingt mille"}, {city, "Lyon"}}, capital, saveCompany, cancelCompany},
        {editCompany, {{headCount, "8,5"}, {city, "Lyon"}}, headCount, saveCompany, cancelCompany},
        {[&] { frame.click(view->shareholders()->addButton()); },
         {{[&] { return panel()->sharesField(); }, "0"}, {[&] { return panel()->nameField(); }, "Sophie Bernard"}},
         [&] { return panel()->sharesField(); }, [&]() -> QPushButton* { return panel()->addButton(); },
         [&] { frame.click(panel()->cancelButton()); }},
        {[&] { frame.click(row(3)->editButton()); },
         {{[&] { return row(3)->nameField(); }, ""}, {[&] { return row(3)->sharesField(); }, "250"}},
         [&] { return row(3)->nameField(); }, [&]() -> QPushButton* { return row(3)->saveButton(); },
         [&] { vm.cancelEditShareholder(); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index++);
        c.open();
        for (const auto& [field, typed] : c.typed)
            frame.retype(field(), typed);
        frame.click(c.button());
        // There is no wait for an answer here: the form is checked on the client, and the keyboard
        // has moved by the time the click is done.
        EXPECT_EQ(QApplication::focusWidget(), c.fault());
        // Each form has to be closed again, since the next case starts by clicking a button of
        // reading mode.
        c.close();
        settleEvents();
    }
    // Checked once after the loop, so it covers all five cases: a single request from any of them
    // would fail it.
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(CompanyViewTest, AMemberWhoMayNotEditSeesNoButtonAtAll)
{
    // The role comes with the load, so the caller has to be changed before it.
    company->setCaller(kKarimAccount);
    loaded();
    EXPECT_FALSE(shown(view->editButton()));
    EXPECT_FALSE(shown(view->saveButton()));
    EXPECT_FALSE(shown(view->cancelButton()));
    EXPECT_FALSE(shown(view->shareholders()->addButton()));
    EXPECT_FALSE(shown(row(1)->editButton()));
    EXPECT_FALSE(shown(row(1)->trashButton()));
    // The missing rights take away the buttons only; the three shareholders can still be read.
    EXPECT_EQ(view->shareholders()->rowCount(), 3);
}

TEST_F(CompanyViewTest, RegisterCardShowsEachStateOfTheCheck)
{
    loaded();
    frame.click(view->editButton());
    SiretVerificationCard* card = view->siretCard();
    // When result is false the card is expected to show the error text, and address and ceased are
    // not looked at.
    struct Case {
        const char* name;
        std::string answer;
        bool result;
        QString error;
        QString address;
        bool ceased;
    };
    // The first case pins how the address is put together: street, comma, postal code, city. With
    // no postal code its place stays empty, which leaves two spaces before GRENOBLE. In the second
    // case the activity is absent from the answer, and that must not count as ceased: the warning
    // needs an explicit false.
    const std::vector<Case> cases {
        {"found, ceased, no postal code", R"({"found":true,"company_name":"PAYSAGES","address":"7 IMPASSE","city":"GRENOBLE","is_active":false})",
         true, QString(), QStringLiteral("7 IMPASSE,  GRENOBLE"), true},
        {"found without address, activity unknown", R"({"found":true,"company_name":"CAFE DU MARCHE"})", true, QString(), QString(), false},
        {"not found", R"({"found":false})", false,
         QStringLiteral("Aucune entreprise trouvée avec ce numéro dans la base officielle."), QString(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rig.server->reply("GET", "/api/v1/company/verify-siret", FakeReply::json(200, c.answer));
        frame.click(card->checkButton());
        // The wait ends as soon as the flag is down, so it relies on the click having raised it;
        // otherwise the checks would read the card as the previous case left it.
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isVerifyingSiret(); }));
        settleEvents();
        EXPECT_EQ(card->showsResult(), c.result);
        EXPECT_EQ(card->errorText(), c.error);
        if (c.result) {
            EXPECT_EQ(card->resultAddress(), c.address);
            EXPECT_EQ(card->showsCeasedWarning(), c.ceased);
        }
    }
    rig.server->reply("GET", "/api/v1/company/verify-siret",
                      FakeReply::json(200, R"({"found":true,"company_name":"ATELIER VERT","city":"LYON"})"));
    frame.click(card->checkButton());
    ASSERT_TRUE(rig.waitFor([&] { return !vm.isVerifyingSiret(); }));
    settleEvents();
    // Using the result copies the register's name and city into the form's editors, which is why
    // the test stays in edit mode throughout.
    frame.click(card->useButton());
    EXPECT_EQ(view->group(0)->editor(QStringLiteral("Raison sociale"))->text(), QStringLiteral("ATELIER VERT"));
    EXPECT_EQ(view->group(1)->editor(QStringLiteral("Ville"))->text(), QStringLiteral("LYON"));
}

TEST_F(CompanyViewTest, RemovalAsksInTheRowThenSendsAndTheRowGoes)
{
    loaded();
    // This pointer serves while the row is there. After the removal is confirmed the test turns to
    // the row count and the requests and no longer touches it.
    ShareholderRow* bernard = row(3);
    frame.click(bernard->trashButton());
    EXPECT_TRUE(shown(bernard->confirmButton()));
    EXPECT_TRUE(shown(bernard->editButton())); // the pencil stays
    EXPECT_FALSE(shown(row(2)->confirmButton())); // only that row
    // Backing out returns the row to its first state and sends nothing, so the first click on the
    // bin alone can never remove anyone.
    frame.click(bernard->cancelRemovalButton());
    EXPECT_TRUE(shown(bernard->trashButton()));
    EXPECT_TRUE(rig.writes().empty());

    frame.click(bernard->trashButton());
    frame.click(bernard->confirmButton());
    ASSERT_TRUE(rig.waitFor([&] { return view->shareholders()->rowCount() == 2; }));
    EXPECT_EQ(rig.writes().back().target, "/api/v1/company/shareholders/3");
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Bernard Martin retiré(e) des associés."));
}

TEST_F(CompanyViewTest, AShareholderNamedInMarkupIsShownAsWrittenInTheTooltips)
{
    // Changes the name in the list's answer, so it must come before the load. Qt tooltips render
    // text that looks like markup, so a name passed on as it stands would lose its tags and show
    // in bold.
    rig.rewriteAnswers("GET", "/api/v1/company/shareholders", "Bernard Martin", "<b>Gras</b> & Cie");
    loaded();
    ShareholderRow* gras = row(3);
    ASSERT_TRUE(gras);
    frame.bringIntoView(gras->editButton(), gras->editButton()->rect().center());
    EXPECT_EQ(testing::shownToolTip(gras->editButton()), QStringLiteral("Modifier <b>Gras</b> & Cie"));
    EXPECT_EQ(testing::shownToolTip(gras->trashButton()), QStringLiteral("Retirer <b>Gras</b> & Cie des associés"));
    // The accessible name holds the same characters as the name itself, with no entities in place
    // of the brackets or the ampersand.
    EXPECT_EQ(gras->trashButton()->accessibleName(), QStringLiteral("Retirer <b>Gras</b> & Cie des associés"));
}

TEST_F(CompanyViewTest, PencilOpensTheInlineFormAndItsSaveSendsTheEdit)
{
    loaded();
    frame.click(row(3)->editButton());
    // Taken after the click that opens the form, so it is the row as it stands in edit mode.
    ShareholderRow* bernard = row(3);
    ASSERT_TRUE(bernard->showsEditForm());
    EXPECT_EQ(bernard->nameField()->text(), QStringLiteral("Bernard Martin"));
    EXPECT_EQ(bernard->sharesField()->text(), QStringLiteral("200"));
    // The members that can be linked arrive after the form has opened, and the picker is checked
    // only once they are there.
    ASSERT_TRUE(rig.waitFor([&] { return !vm.teamMembersForLinking().empty(); }));
    settleEvents();
    EXPECT_TRUE(shown(bernard->pickerRow()));
    EXPECT_EQ(bernard->picker()->currentText(), QStringLiteral("Aucun"));
    // Setting the index from code changes the selection but does not emit activated, the signal a
    // combo box keeps for a choice by the user. The next line emits it by hand so that the choice
    // reaches the form.
    bernard->picker()->setCurrentIndex(1);
    emit bernard->picker()->activated(1); // Claire Martin
    bernard->sharesField()->selectAll();
    QTest::keyClicks(bernard->sharesField(), QStringLiteral("250"));
    frame.click(bernard->saveButton());
    ASSERT_TRUE(rig.waitFor([&] { return !vm.editingShareholderId() && !vm.isSavingShareholder(); }));
    // Compared as text, so the order of the keys counts too. The unchanged name is sent along with
    // the new share count and the link.
    EXPECT_EQ(rig.writes().back().plainBody(), R"({"name":"Bernard Martin","shares_count":250,"linked_user_id":1})");
    settleEvents();
    EXPECT_FALSE(row(3)->showsEditForm());
    EXPECT_EQ(row(3)->sharesLabel()->text(), QStringLiteral("250 parts"));
}

TEST_F(CompanyViewTest, AddPanelOpensWithItsPickerAndAddsTheShareholder)
{
    loaded();
    frame.click(view->shareholders()->addButton());
    AddShareholderPanel* panel = view->shareholders()->addPanel();
    ASSERT_TRUE(shown(panel));
    ASSERT_TRUE(rig.waitFor([&] { return !vm.teamMembersForLinking().empty(); }));
    settleEvents();
    EXPECT_TRUE(shown(panel->linkBlock()));
    EXPECT_EQ(panel->picker()->count(), 6); // "Aucun" and five members with an account
    QTest::keyClicks(panel->nameField(), QStringLiteral("Sophie Bernard"));
    QTest::keyClicks(panel->sharesField(), QStringLiteral("100"));
    // The index is a position in the list and not an account: entry 3 must go out as
    // linked_user_id 5.
    panel->picker()->setCurrentIndex(3);
    emit panel->picker()->activated(3); // Sophie Bernard, account 5
    frame.scrollTo(view->shareholders());
    frame.shoot(QStringLiteral("company-shareholders"), QSize(1280, 720));
    frame.click(panel->addButton());
    ASSERT_TRUE(rig.waitFor([&] { return view->shareholders()->rowCount() == 4; }));
    settleEvents();
    EXPECT_EQ(rig.writes().back().plainBody(), R"({"name":"Sophie Bernard","shares_count":100,"linked_user_id":5})");
    EXPECT_FALSE(shown(panel));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Sophie Bernard ajouté(e) comme associé."));

    // Opened again, the panel starts empty; "Annuler" closes it.
    frame.click(view->shareholders()->addButton());
    // The same panel is used again after closing, so what was typed for the shareholder just added
    // must have been cleared.
    EXPECT_TRUE(panel->nameField()->text().isEmpty());
    frame.click(panel->cancelButton());
    EXPECT_FALSE(shown(panel));
}

// The add panel as a form: Return in its fields sends nothing; while « Ajouter »
// runs the keyboard stays in its fields, never on « Annuler » or a row's
// button; refused, the panel stays open with what was typed and the keyboard.
TEST_F(CompanyViewTest, TheAddPanelKeepsTheKeyboardInItsFieldsWhileItsAddRunsAndWhenRefused)
{
    loaded();
    frame.resize(QSize(1280, 720));
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    const std::string path = "/api/v1/company/shareholders";
    // The fake company's own handler is kept so that the accepted round really adds the
    // shareholder. The replacement below only decides between refusing and passing the request on.
    const auto served = rig.server->handlerFor("POST", path);
    std::atomic<bool> refuse = true; // read on the server's thread
    // The delay of 200 ms keeps the request running long enough for the test to see where the
    // keyboard is meanwhile. The handler holds refuse by reference, so it must not be called once
    // this test's body is over.
    rig.server->handle("POST", path, [served, &refuse](const testing::RecordedRequest& request) {
        return (refuse ? FakeReply::error(422, "Nom déjà utilisé par un associé.") : served(request))
            .after(std::chrono::milliseconds(200));
    });
    frame.click(view->shareholders()->addButton());
    AddShareholderPanel* panel = view->shareholders()->addPanel();
    ASSERT_EQ(QApplication::focusWidget(), panel->nameField());
    QTest::keyClicks(panel->nameField(), QStringLiteral("Sophie Bernard"));
    QTest::keyClick(panel->nameField(), Qt::Key_Return);
    QTest::keyClicks(panel->sharesField(), QStringLiteral("100"));
    QTest::keyClick(panel->sharesField(), Qt::Key_Return);
    settleEvents();
    EXPECT_TRUE(rig.writes().empty());
    EXPECT_TRUE(shown(panel));

    // The refused round comes first and nothing is typed again, so the second round can succeed
    // only if the panel kept its texts.
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused" : "accepted");
        refuse = refused;
        frame.click(panel->addButton());
        ASSERT_TRUE(rig.waitFor([&] { return vm.isSavingShareholder(); }));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus == panel->nameField() || focus == panel->sharesField()) << testing::describe(focus);
        // The end of the save is not enough: the wait also covers every exchange still open, so
        // that no late answer changes the page during the checks.
        ASSERT_TRUE(rig.waitFor([&] { return !vm.isSavingShareholder() && testing::exchangesDone(*rig.api); }));
        settleEvents();
        if (refused) {
            EXPECT_EQ(rig.lastToast(), QStringLiteral("Erreur : Nom déjà utilisé par un associé."));
            EXPECT_TRUE(shown(panel));
            EXPECT_EQ(panel->nameField()->text(), QStringLiteral("Sophie Bernard"));
            EXPECT_EQ(panel->sharesField()->text(), QStringLiteral("100"));
            EXPECT_TRUE(panel->isAncestorOf(QApplication::focusWidget())) << testing::describe(QApplication::focusWidget());
            EXPECT_TRUE(panel->addButton()->isEnabled());
        }
    }
    EXPECT_EQ(view->shareholders()->rowCount(), 4);
    // Both rounds reached the server, the refused one included, while the Return keys added
    // nothing.
    EXPECT_EQ(rig.writes().size(), 2u);
}

TEST_F(CompanyViewTest, AfterAnEditOrAnAddThePageKeepsItsPlaceWithTheChangedRowInView)
{
    loaded();
    frame.resize(QSize(1180, 640));
    QApplication::setActiveWindow(&frame.root());
    QScrollBar* bar = frame.scrollArea()->verticalScrollBar();
    // True only when the whole widget lies within the visible part of the page; a row cut off at
    // an edge does not count.
    const auto inView = [&](const QWidget* w) {
        const QWidget* viewport = frame.scrollArea()->viewport();
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    frame.scrollTo(view->shareholders());
    settleEvents();
    // A premise and not a result: if the page were still near its top, the later checks that it
    // keeps its place would prove nothing.
    ASSERT_GT(bar->value(), 300); // well down the page

    // Editing Bernard Martin: the row stays in view, the keyboard back on its pencil.
    frame.click(row(3)->editButton());
    EXPECT_EQ(QApplication::focusWidget(), row(3)->nameField());
    row(3)->sharesField()->selectAll();
    QTest::keyClicks(row(3)->sharesField(), QStringLiteral("250"));
    // Read just before the save, so the comparison leaves out any scrolling done while opening the
    // form or typing.
    const int editedAt = bar->value();
    frame.click(row(3)->saveButton());
    ASSERT_TRUE(rig.waitFor([&] { return !vm.editingShareholderId() && !vm.isSavingShareholder(); }));
    settleEvents();
    EXPECT_EQ(row(3)->sharesLabel()->text(), QStringLiteral("250 parts"));
    // With the page at 500 before the save, 420 or more passes, while a jump back to the top would
    // fail.
    EXPECT_GE(bar->value(), editedAt - 80); // the form gave way to the shorter card, no more
    EXPECT_TRUE(inView(row(3)));
    EXPECT_EQ(QApplication::focusWidget(), row(3)->editButton());

    // Adding one: the page stays down, with the new row in view.
    frame.click(view->shareholders()->addButton());
    AddShareholderPanel* panel = view->shareholders()->addPanel();
    EXPECT_EQ(QApplication::focusWidget(), panel->nameField()); // the panel opens on its first field
    QTest::keyClicks(panel->nameField(), QStringLiteral("Sophie Bernard"));
    QTest::keyClicks(panel->sharesField(), QStringLiteral("100"));
    frame.click(panel->addButton());
    ASSERT_TRUE(rig.waitFor([&] { return view->shareholders()->rowCount() == 4 && !vm.isSavingShareholder(); }));
    settleEvents();
    ShareholderRow* added = nullptr;
    // The new shareholder's id comes from the server, so the row is found through its name. The
    // assertion after the loop stops the test if there is none.
    for (const auto& s : vm.shareholders())
        if (s.name == "Sophie Bernard")
            added = row(s.id);
    ASSERT_TRUE(added);
    EXPECT_GT(bar->value(), 300);
    EXPECT_TRUE(inView(added));
    EXPECT_EQ(QApplication::focusWidget(), view->shareholders()->addButton());
}

// At 1280×720, an act that puts the keyboard in a field scrolls the page so
// that the field, and the button that saves it when both fit, are in view, and
// no further: « Modifier », the add panel, a shareholder's pencil, a field at
// fault. Each control is clicked where the user sees it, the page left as is.
TEST_F(CompanyViewTest, TheFieldGivenTheKeyboardAndItsSaveButtonStayInView)
{
    loaded();
    frame.resize(QSize(1280, 720));
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    QScrollBar* bar = frame.scrollArea()->verticalScrollBar();
    const QWidget* viewport = frame.scrollArea()->viewport();
    const auto placeOf = [&](const QWidget* w) { return QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()); };
    // A click on a control in view (the user scrolls to it first), the page
    // where it stands: what moves it afterwards is the keyboard's.
    int clickedAt = 0;
    // The mouse event goes straight to the control, after bringing it into view only if part of it
    // is outside. The position is noted between the two steps, so the difference measured later
    // holds only what the page did in answer to the click.
    const auto clickInView = [&](QWidget* control) {
        if (!viewport->rect().contains(placeOf(control)))
            frame.bringIntoView(control, control->rect().center());
        clickedAt = bar->value();
        QTest::mouseClick(control, Qt::LeftButton);
        settleEvents();
    };
    const auto save = [&]() -> QWidget* { return view->saveButton(); };
    const auto panel = [&] { return view->shareholders()->addPanel(); };
    struct Case {
        const char* name;
        std::function<void()> act;
        std::function<QWidget*()> field;
        std::function<QWidget*()> button; // its saving button, wanted in view when both fit
        std::function<void()> close;
    };
    const Case cases[] {
        {"« Modifier »", [&] { clickInView(view->editButton()); },
         [&] { return view->group(0)->editor(QStringLiteral("Raison sociale")); }, save, [&] { clickInView(view->cancelButton()); }},
        {"« Ajouter un associé »", [&] { clickInView(view->shareholders()->addButton()); }, [&] { return panel()->nameField(); },
         [&] { return panel()->addButton(); }, [&] { clickInView(panel()->cancelButton()); }},
        {"a shareholder's pencil", [&] { clickInView(row(3)->editButton()); }, [&] { return row(3)->nameField(); },
         [&] { return row(3)->saveButton(); }, [&] { vm.cancelEditShareholder(); }},
        {"a field at fault",
         [&] {
             // This act clicks twice, and each click notes the position again. What counts in the
             // end is the movement after the refused save, not the one caused by opening the form.
             clickInView(view->editButton());
             QLineEdit* headCount = view->group(3)->editor(QStringLiteral("Effectif"));
             frame.retype(headCount, QStringLiteral("8,5"));
             clickInView(view->saveButton());
         },
         [&] { return view->group(3)->editor(QStringLiteral("Effectif")); }, save, [&] { clickInView(view->cancelButton()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the top, so no case profits from where the one before left the
        // page.
        bar->setValue(0);
        // The keyboard comes from outside the page, as from the sidebar.
        frame.root().setFocus(Qt::OtherFocusReason);
        settleEvents();
        c.act();
        QWidget* field = c.field();
        // The form settled: the team members it offers to link came.
        ASSERT_TRUE(rig.waitFor([&] { return QApplication::focusWidget() == field && testing::exchangesDone(*rig.api); }));
        settleEvents();
        const QRect fieldAt = placeOf(field);
        EXPECT_TRUE(viewport->rect().contains(fieldAt)) << fieldAt.y() << " in " << viewport->height();
        QRect wanted = fieldAt;
        const QRect buttonAt = placeOf(c.button());
        // Field and button are wanted together only if they fit with 32 pixels to spare. In a
        // viewport 700 high, a span of 668 still requires both; at 669 only the field has to be in
        // view.
        if (fieldAt.united(buttonAt).height() + 32 <= viewport->height()) {
            EXPECT_TRUE(viewport->rect().contains(buttonAt)) << buttonAt.y() << " in " << viewport->height();
            wanted = fieldAt.united(buttonAt);
        }
        // No further than it takes: a move down stops with them near the bottom, one up near the top.
        const int moved = bar->value() - clickedAt;
        // In the same viewport of 700, a move down must leave the lower edge of the pair at 660 or
        // below, so a page that scrolled on past it fails. A move up is held to the first 40
        // pixels in the same way, and a page that did not move has nothing more to prove.
        if (moved > 0) {
            EXPECT_GE(wanted.bottom(), viewport->height() - 40) << moved;
        } else if (moved < 0) {
            EXPECT_LE(wanted.top(), 40) << moved;
        }
        c.close();
        settleEvents();
    }
    EXPECT_TRUE(rig.writes().empty());
}

// Zero takes the singular as in French, where the plural starts at two. Percentages have two
// decimals and a point, so 33.3333 gives 33.33 and a round 100 still shows its zeros.
TEST_F(CompanyViewTest, ShareholderTexts)
{
    EXPECT_EQ(ShareholderRow::sharesText(0), QStringLiteral("0 part"));
    EXPECT_EQ(ShareholderRow::sharesText(1), QStringLiteral("1 part"));
    EXPECT_EQ(ShareholderRow::sharesText(2), QStringLiteral("2 parts"));
    EXPECT_EQ(ShareholderRow::percentageText(33.3333), QStringLiteral("33.33 %"));
    EXPECT_EQ(ShareholderRow::percentageText(100), QStringLiteral("100.00 %"));
    // The initial is a whole character put in upper case, accent kept, and not the first byte of
    // the UTF-8 name. An empty name gives a question mark.
    EXPECT_EQ(ShareholderRow::initialText("élise"), QStringLiteral("É"));
    EXPECT_EQ(ShareholderRow::initialText(""), QStringLiteral("?"));
    // An account that is present but empty leaves nothing after the word, unlike the dash that the
    // reading test expects for Bernard Martin.
    EXPECT_EQ(ShareholderRow::accountText(std::string()), QStringLiteral("Compte "));
}

} // namespace
} // namespace vermix
