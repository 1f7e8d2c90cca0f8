// The team screen under the offscreen platform, over its view model on the
// fake server: the count, the search and the sort, the painted rows with the
// signed-in member's mark and the two-step removal by mouse and keyboard, and
// the new-member panel with its masked password and its five roles.

#include "Views/Users/UsersView.hpp"

#include "ViewModels/Users/UsersViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Users/AddMemberPanel.hpp"
#include "Views/Users/UserRow.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/HeldKeys.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QComboBox>
#include <QLabel>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeCompany;
using testing::FakeServer;
using testing::runTask;
using testing::settleEvents;

// The caller id given to setCaller. It is not the id Karim's row goes by: his removal is sent to
// /api/v1/users/4 and isConfirming takes 4 for him, so the two numbers are not interchangeable.
constexpr std::int64_t kKarimAccount = 6;

// Asks whether the widget would show if its window did, so the answer depends on the hiding done
// inside the screen and not on the state of the window itself. A null pointer counts as not shown.
bool shown(const QWidget* w)
{
    return w && w->isVisibleTo(w->window());
}

// The order of the fields matters: the rig's setup lambda fills company while rig is being built,
// so company must already exist; vm refers into rig, view is built on vm, and frame takes view.
class UsersViewTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCompany> company;
    testing::ModuleRig<UsersViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    UsersViewModel& vm = *rig.vm;
    UsersView* view = new UsersView(vm);
    testing::ScreenFrame frame {view, {QSize(1180, 900), true}};

    // Runs the load to its end, lets the view settle, then forgets the requests it made, so that
    // later checks on the writes start from the user's own actions. Whatever changes the server's
    // answers, such as setCaller or rewriteAnswers, has to come before this call.
    void loaded()
    {
        runTask(vm.load());
        settleEvents();
        rig.server->clearRequests();
    }
    // Looks the row up in the model as it stands now, so a row number goes stale after a sort, a
    // search or a removal. Gives the first match, or -1 when nobody has that name.
    int rowOf(const QString& fullName) const
    {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->user(row).fullName == fullName)
                return row;
        return -1;
    }
    // Reads the actions from the delegate that paints the row, so the list follows the row's
    // state: one removal text at rest, two texts while it asks for confirmation, none where no
    // removal is offered.
    std::vector<QString> actionTexts(int row) const
    {
        std::vector<QString> out;
        for (const RowAction& a : view->list()->rowDelegate()->rowActions(view->model()->index(row)))
            out.push_back(a.text);
        return out;
    }
};

TEST_F(UsersViewTest, ShowsTheMembersTheCountAndTheAddButtonToAnOwner)
{
    loaded();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("6 membre(s)"));
    EXPECT_TRUE(shown(view->addButton()));
    ASSERT_EQ(view->model()->rowCount(), 6);
    EXPECT_EQ(view->model()->user(0).fullName, QStringLiteral("Claire Martin"));
    // The signed-in member's own row offers no removal; the others do.
    EXPECT_TRUE(actionTexts(rowOf(QStringLiteral("Claire Martin"))).empty());
    EXPECT_EQ(actionTexts(rowOf(QStringLiteral("Karim Haddad"))),
              std::vector<QString> {QStringLiteral("Retirer Karim Haddad de l'équipe")});
    frame.shoot(QStringLiteral("users-team"), QSize(1280, 720));

    // Capitals on purpose: "BERN" has to find "Bernard", so the search must ignore case.
    QTest::keyClicks(view->searchField(), QStringLiteral("BERN"));
    settleEvents();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1 membre(s)"));
    EXPECT_EQ(view->model()->user(0).fullName, QStringLiteral("Sophie Bernard"));
    view->searchField()->clear();
    // QLineEdit::clear() emits textChanged but not textEdited, which Qt keeps for the user's own
    // typing. The signal is sent by hand so that emptying the field counts as an edit; the six
    // rows must be back before the sort is checked by row number.
    emit view->searchField()->textEdited(QString());
    settleEvents();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("6 membre(s)"));

    view->sortPicker()->setCurrentIndex(1);
    // setCurrentIndex() called from code does not emit activated, which QComboBox keeps for a
    // choice made by the user, so the test emits it.
    emit view->sortPicker()->activated(1);
    settleEvents();
    EXPECT_EQ(vm.sortMode(), QStringLiteral("name"));
    EXPECT_EQ(view->model()->user(0).fullName, QStringLiteral("Claire Martin"));
    EXPECT_EQ(view->model()->user(3).fullName, QStringLiteral("Léa Fontaine")); // the accent is not first
    EXPECT_EQ(view->model()->user(5).fullName, QStringLiteral("Sophie Bernard"));
}

TEST_F(UsersViewTest, AMemberWhoMayNotManageSeesNoAddButtonAndNoRemoval)
{
    // Set before loaded(), so that the load's answers are already those given to Karim.
    company->setCaller(kKarimAccount);
    loaded();
    EXPECT_FALSE(shown(view->addButton()));
    for (int row = 0; row < view->model()->rowCount(); ++row)
        EXPECT_TRUE(actionTexts(row).empty()) << row;
    // The search field still shows, so the missing button comes from the member's rights and not
    // from a screen that failed to appear.
    EXPECT_TRUE(shown(view->searchField()));
}

TEST_F(UsersViewTest, RemovalAsksInTheRowByMouseThenSendsAndTheRowGoes)
{
    loaded();
    const int karim = rowOf(QStringLiteral("Karim Haddad"));
    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("remove")));
    settleEvents();
    // The same row now offers two actions in place of one; nothing has been sent at this stage.
    EXPECT_EQ(actionTexts(karim), (std::vector<QString> {QStringLiteral("Confirmer le retrait de Karim Haddad"),
                                                         QStringLiteral("Annuler le retrait de Karim Haddad")}));
    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("cancel")));
    // Cancelling brings the row back to its single removal action, and the check below it makes
    // sure that asking and cancelling wrote nothing.
    EXPECT_EQ(actionTexts(karim).size(), 1u);
    EXPECT_TRUE(rig.writes().empty());

    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("remove")));
    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("confirm")));
    // The removal ends after an exchange with the server, so the row count is waited for, from 6
    // down to 5, before the request, the counter and the toast are read.
    ASSERT_TRUE(rig.waitFor([&] { return view->model()->rowCount() == 5; }));
    EXPECT_EQ(rig.writes().back().target, "/api/v1/users/4");
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("5 membre(s)"));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Karim Haddad retiré(e) de l'équipe."));
}

TEST_F(UsersViewTest, AMemberNamedInMarkupIsShownAsWrittenInTheRowTooltips)
{
    // Rewrites the first name inside the JSON answer. The last name is untouched, so the full name
    // becomes "<b>Gras</b> & Cie Haddad", which is what rowOf looks for below.
    rig.rewriteAnswers("GET", "/api/v1/users", "\"Karim\"", "\"<b>Gras</b> & Cie\"");
    loaded();
    const int gras = rowOf(QStringLiteral("<b>Gras</b> & Cie Haddad"));
    ASSERT_GE(gras, 0);
    GlassRowList* list = view->list();
    const QModelIndex index = view->model()->index(gras);
    // Brings the row into the viewport first: visualRect is relative to it, and the tooltip is
    // asked for at a point that has to lie on the painted button.
    list->scrollTo(index);
    const auto buttons = list->rowDelegate()->buttons(list->rowDelegate()->panelRect(list->visualRect(index)), index);
    ASSERT_EQ(buttons.size(), 1u);
    // Qt shows a tooltip as rich text when its string looks like markup, which would swallow the
    // <b> tags. Comparing the shown text with the raw name catches a name that was passed on
    // unescaped.
    EXPECT_EQ(testing::shownToolTip(list->viewport(), buttons.front().rect.center()),
              QStringLiteral("Retirer <b>Gras</b> & Cie Haddad de l'équipe"));
}

TEST_F(UsersViewTest, SupprAsksTheQuestionNeverTheRowsConfirmationWhichEchapDisarms)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(view->list()));
    GlassRowList* list = view->list();
    // Finds the row by name at each call, because a removal shifts the rows. Giving the list the
    // focus works only once its window is active, hence the activation just before.
    const auto keyboardOn = [&](const QString& name) {
        list->setFocus();
        list->setCurrentIndex(view->model()->index(rowOf(name)));
    };

    // Suppr held: the question naming the member, once, "Annuler" the default; Entrée held in it removes nobody.
    keyboardOn(QStringLiteral("Julien Petit"));
    testing::holdKey(Qt::Key_Delete);
    QMessageBox* box = testing::shownQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Retirer Julien Petit de l'équipe ?"));
    EXPECT_EQ(box->defaultButton()->text(), QStringLiteral("Annuler"));
    // The model is asked by member id, 2 for Julien Petit, not by row. The key opened the dialog
    // without also arming the row's own confirmation.
    EXPECT_FALSE(view->model()->isConfirming(2));
    testing::holdKey(Qt::Key_Return);
    // Waits for the dialog to be gone and the focus to be back on the list: from then on, repeats
    // of the held key would land on the row, and they must not arm it either.
    ASSERT_TRUE(rig.waitFor([&] { return !QApplication::activeModalWidget() && QApplication::focusWidget() == list; }));
    EXPECT_FALSE(view->model()->isConfirming(2));

    // The menu's item chosen by key asks the same question.
    keyboardOn(QStringLiteral("Julien Petit"));
    testing::pressKey(Qt::Key_Return);
    ASSERT_TRUE(rig.waitFor([&] { return testing::shownMenu() != nullptr; }));
    testing::pressKey(Qt::Key_Return); // nothing chosen yet: nothing runs
    ASSERT_NE(testing::shownMenu(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Down picks the menu's item, so this second Return has something to run, unlike the one
    // before it.
    testing::pressKey(Qt::Key_Down);
    testing::pressKey(Qt::Key_Return);
    box = testing::shownQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Retirer Julien Petit de l'équipe ?"));
    testing::pressKey(Qt::Key_Escape);
    ASSERT_TRUE(rig.waitFor([&] { return !QApplication::activeModalWidget(); }));
    // Lets pending exchanges finish before checking for writes; otherwise a request sent late
    // would go unnoticed and the check would pass too early.
    ASSERT_TRUE(rig.waitFor([&] { return testing::exchangesDone(*rig.api); }));
    EXPECT_TRUE(rig.writes().empty());

    // Armed by the mouse, Échap disarms it and leaves the keyboard on the row.
    const int karim = rowOf(QStringLiteral("Karim Haddad"));
    frame.click(list->viewport(), list->buttonRect(karim, QStringLiteral("remove")).center());
    EXPECT_TRUE(view->model()->isConfirming(4));
    // The current row is moved away from the armed one on purpose. Échap has to disarm Karim's row
    // although Julien's is current, and then bring the current row back to Karim's.
    list->setCurrentIndex(view->model()->index(rowOf(QStringLiteral("Julien Petit"))));
    testing::pressKey(Qt::Key_Escape);
    EXPECT_FALSE(view->model()->isConfirming(4));
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentIndex().row(), karim);

    // Armed again, then Suppr: the question, whose answer removes once.
    frame.click(list->viewport(), list->buttonRect(karim, QStringLiteral("remove")).center());
    keyboardOn(QStringLiteral("Karim Haddad"));
    testing::pressKey(Qt::Key_Delete);
    box = testing::shownQuestion();
    ASSERT_NE(box, nullptr);
    // The button is found by its text, since the dialog also holds "Annuler", its default. If no
    // button read "Retirer", nothing would be clicked and the wait below would fail.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == QStringLiteral("Retirer"))
            button->click();
    ASSERT_TRUE(rig.waitFor([&] { return view->model()->rowCount() == 5; }));
    // Exactly one write, although the row was armed by mouse and the question was answered as
    // well: the two ways to remove must not add up.
    ASSERT_EQ(rig.writes().size(), 1u);
    EXPECT_EQ(rig.writes().back().target, "/api/v1/users/4");
    EXPECT_FALSE(view->list()->currentIndex().isValid()); // on no other member's row
}

TEST_F(UsersViewTest, ARefusedMemberPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    frame.click(view->addButton());
    AddMemberPanel* panel = view->addPanel();
    ASSERT_TRUE(shown(panel));
    // One refused form: the four texts to type and the field that must get the focus. The pointers
    // come from the open panel, so the table is built after it is shown.
    struct Case {
        QString firstName, lastName, email, password;
        QLineEdit* fault;
    };
    // Each case has a single fault, so the expected field is unambiguous: an empty first name, a
    // last name made of spaces, an empty email, and "court", 5 characters where at least 8 are
    // needed.
    const Case cases[] {
        {"", "Roux", "nicolas.roux@atelier-vert.fr", "Paysage-2025", panel->firstNameField()},
        {"Nicolas", "  ", "nicolas.roux@atelier-vert.fr", "Paysage-2025", panel->lastNameField()},
        {"Nicolas", "Roux", "", "Paysage-2025", panel->emailField()},
        {"Nicolas", "Roux", "nicolas.roux@atelier-vert.fr", "court", panel->passwordField()},
    };
    // The panel stays open from one case to the next, so every field is retyped to replace the
    // text left by the previous case.
    for (const Case& c : cases) {
        // The department is typed last: the field at fault is not the last one worked in.
        frame.retype(panel->firstNameField(), c.firstName);
        frame.retype(panel->lastNameField(), c.lastName);
        frame.retype(panel->emailField(), c.email);
        frame.retype(panel->passwordField(), c.password);
        frame.retype(panel->departmentField(), QStringLiteral("Chantiers"));
        frame.click(panel->addButton());
        EXPECT_EQ(QApplication::focusWidget(), c.fault) << c.fault->accessibleName().toStdString();
        EXPECT_TRUE(shown(panel));
    }
    EXPECT_TRUE(rig.writes().empty());
}

TEST_F(UsersViewTest, NewMemberPanelMasksThePasswordOffersFiveRolesAndOnlyAjouterCreates)
{
    loaded();
    // Without an active window QApplication::focusWidget() gives null, and the focus checks below
    // would mean nothing.
    QApplication::setActiveWindow(&frame.root());
    frame.click(view->addButton());
    AddMemberPanel* panel = view->addPanel();
    ASSERT_TRUE(shown(panel));
    EXPECT_EQ(QApplication::focusWidget(), panel->firstNameField()); // the panel opens on its first field
    EXPECT_EQ(panel->passwordField()->echoMode(), QLineEdit::Password);
    QStringList roles;
    for (int i = 0; i < panel->rolePicker()->count(); ++i)
        roles << panel->rolePicker()->itemText(i);
    // The order counts as much as the labels: index 1, chosen further down, has to be "Manager"
    // for the view model to hold "manager".
    EXPECT_EQ(roles, (QStringList {QStringLiteral("Employé"), QStringLiteral("Manager"), QStringLiteral("Comptable"),
                                   QStringLiteral("Administrateur"), QStringLiteral("Lecture seule")}));
    EXPECT_EQ(panel->rolePicker()->currentText(), QStringLiteral("Employé"));

    QTest::keyClicks(panel->firstNameField(), QStringLiteral("Nicolas"));
    QTest::keyClicks(panel->lastNameField(), QStringLiteral("Roux"));
    QTest::keyClicks(panel->emailField(), QStringLiteral("nicolas.roux@atelier-vert.fr"));
    QTest::keyClicks(panel->passwordField(), QStringLiteral("Paysage-2025"));
    QTest::keyClicks(panel->jobTitleField(), QStringLiteral("Paysagiste chantier"));
    QTest::keyClicks(panel->departmentField(), QStringLiteral("Chantiers"));
    panel->rolePicker()->setCurrentIndex(1);
    emit panel->rolePicker()->activated(1);
    settleEvents();
    EXPECT_EQ(vm.newRole(), QStringLiteral("manager"));
    frame.shoot(QStringLiteral("users-new-member"), QSize(1280, 720));

    // The form right, Return in any of its fields creates nothing: only "Ajouter" does.
    for (QLineEdit* field : {panel->firstNameField(), panel->lastNameField(), panel->emailField(), panel->passwordField(),
                             panel->jobTitleField(), panel->departmentField()}) {
        const QString typed = field->text();
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Return);
        settleEvents();
        EXPECT_TRUE(shown(panel));
        EXPECT_EQ(field->text(), typed);
    }
    EXPECT_TRUE(rig.writes().empty());

    frame.click(panel->addButton());
    ASSERT_TRUE(rig.waitFor([&] { return view->model()->rowCount() == 7; }));
    settleEvents();
    EXPECT_FALSE(shown(panel));
    // Closed, it gives the keyboard back to the button that opened it.
    EXPECT_EQ(QApplication::focusWidget(), view->addButton());
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("7 membre(s)"));
    // Compared as a whole string, so the order of the keys matters too. The role goes out as the
    // code "manager", not as the label shown in the picker.
    EXPECT_EQ(rig.writes().back().plainBody(),
              R"({"first_name":"Nicolas","last_name":"Roux","email":"nicolas.roux@atelier-vert.fr","password":"Paysage-2025",)"
              R"("role":"manager","job_title":"Paysagiste chantier","department":"Chantiers"})");

    // Opened again it is empty; typing then "Annuler" clears it.
    frame.click(view->addButton());
    EXPECT_TRUE(panel->firstNameField()->text().isEmpty());
    QTest::keyClicks(panel->firstNameField(), QStringLiteral("Ines")); // QTest types ASCII only
    frame.click(panel->cancelButton());
    EXPECT_FALSE(shown(panel));
    // Checks the view model as well as the screen: a text kept there could come back the next time
    // the panel opens.
    EXPECT_TRUE(vm.newField(UsersViewModel::NewMemberField::firstName).isEmpty());
}

TEST_F(UsersViewTest, ADoubleClickOnAjouterAddsOnceAndArmsNoBinThatSlidUnderIt)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    GlassRowList* list = view->list();
    // Where the rows' bins stand while the panel is shut: the rows come back there once it shuts.
    std::vector<QRect> bins;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (const QRect bin = list->buttonRect(row, QStringLiteral("remove")); !bin.isEmpty())
            bins.emplace_back(list->viewport()->mapToGlobal(bin.topLeft()), bin.size());
    frame.click(view->addButton());
    AddMemberPanel* panel = view->addPanel();
    ASSERT_TRUE(shown(panel));
    QTest::keyClicks(panel->firstNameField(), QStringLiteral("Nicolas"));
    QTest::keyClicks(panel->lastNameField(), QStringLiteral("Roux"));
    QTest::keyClicks(panel->emailField(), QStringLiteral("nicolas.roux@atelier-vert.fr"));
    QTest::keyClicks(panel->passwordField(), QStringLiteral("Paysage-2025"));
    settleEvents();
    const QRect add(panel->addButton()->mapToGlobal(QPoint(0, 0)), panel->addButton()->size());
    QPoint spot;
    // Takes the first bin that overlaps « Ajouter » and aims at the middle of the shared area, a
    // point that lies on both. A spot left at QPoint(), which is null, means that no overlap was
    // found.
    for (const QRect& bin : bins)
        if (add.intersects(bin)) {
            spot = add.intersected(bin).center();
            break;
        }
    ASSERT_FALSE(spot.isNull()) << "no bin slides under « Ajouter » at this size";

    // The condition describes the screen once the first click has taken effect: 6 members plus the
    // new one make 7 rows, and the panel is shut. The point is given in the button's own
    // coordinates.
    testing::doubleClick(*panel->addButton(), [&] { return view->model()->rowCount() == 7 && !shown(panel); }, 90,
                         panel->addButton()->mapFromGlobal(spot));
    settleEvents();
    // The second click came down on a row's bin.
    const QPoint onList = list->viewport()->mapFromGlobal(spot);
    const QModelIndex under = list->indexAt(onList);
    ASSERT_TRUE(under.isValid());
    ASSERT_TRUE(list->buttonRect(under.row(), QStringLiteral("remove")).contains(onList));
    EXPECT_EQ(rig.writes().size(), 1u);
    // Goes over all the rows by member id, since the new member may have shifted them and the
    // armed one could be any of them.
    for (int row = 0; row < view->model()->rowCount(); ++row)
        EXPECT_FALSE(view->model()->isConfirming(view->model()->user(row).id)) << row;
    EXPECT_EQ(QApplication::focusWidget(), view->addButton());
}

TEST_F(UsersViewTest, ARefusedFormKeepsThePanelOpenWithItsTexts)
{
    loaded();
    frame.click(view->addButton());
    AddMemberPanel* panel = view->addPanel();
    QTest::keyClicks(panel->firstNameField(), QStringLiteral("Ines")); // QTest types ASCII only
    QTest::keyClicks(panel->lastNameField(), QStringLiteral("Morel"));
    QTest::keyClicks(panel->emailField(), QStringLiteral("ines.morel@atelier-vert.fr"));
    QTest::keyClicks(panel->passwordField(), QStringLiteral("court"));
    frame.click(panel->addButton());
    // The toast is read right after the click, without waiting for an exchange: the form is
    // refused before anything is sent, as the empty list of writes confirms.
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Mot de passe trop court (min. 8 caractères)."));
    EXPECT_TRUE(shown(panel));
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral("ines.morel@atelier-vert.fr"));
    EXPECT_TRUE(rig.writes().empty());
}

} // namespace
} // namespace vermix
