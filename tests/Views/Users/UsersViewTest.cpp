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

constexpr std::int64_t kKarimAccount = 6;

bool shown(const QWidget* w)
{
    return w && w->isVisibleTo(w->window());
}

class UsersViewTest : public ::testing::Test {
protected:
    std::shared_ptr<FakeCompany> company;
    testing::ModuleRig<UsersViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    UsersViewModel& vm = *rig.vm;
    UsersView* view = new UsersView(vm);
    testing::ScreenFrame frame {view, {QSize(1180, 900), true}};

    void loaded()
    {
        runTask(vm.load());
        settleEvents();
        rig.server->clearRequests();
    }
    int rowOf(const QString& fullName) const
    {
        for (int row = 0; row < view->model()->rowCount(); ++row)
            if (view->model()->user(row).fullName == fullName)
                return row;
        return -1;
    }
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

    QTest::keyClicks(view->searchField(), QStringLiteral("BERN"));
    settleEvents();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("1 membre(s)"));
    EXPECT_EQ(view->model()->user(0).fullName, QStringLiteral("Sophie Bernard"));
    view->searchField()->clear();
    emit view->searchField()->textEdited(QString());
    settleEvents();
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("6 membre(s)"));

    view->sortPicker()->setCurrentIndex(1);
    emit view->sortPicker()->activated(1);
    settleEvents();
    EXPECT_EQ(vm.sortMode(), QStringLiteral("name"));
    EXPECT_EQ(view->model()->user(0).fullName, QStringLiteral("Claire Martin"));
    EXPECT_EQ(view->model()->user(3).fullName, QStringLiteral("Léa Fontaine")); // the accent is not first
    EXPECT_EQ(view->model()->user(5).fullName, QStringLiteral("Sophie Bernard"));
}

TEST_F(UsersViewTest, AMemberWhoMayNotManageSeesNoAddButtonAndNoRemoval)
{
    company->setCaller(kKarimAccount);
    loaded();
    EXPECT_FALSE(shown(view->addButton()));
    for (int row = 0; row < view->model()->rowCount(); ++row)
        EXPECT_TRUE(actionTexts(row).empty()) << row;
    EXPECT_TRUE(shown(view->searchField()));
}

TEST_F(UsersViewTest, RemovalAsksInTheRowByMouseThenSendsAndTheRowGoes)
{
    loaded();
    const int karim = rowOf(QStringLiteral("Karim Haddad"));
    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("remove")));
    settleEvents();
    EXPECT_EQ(actionTexts(karim), (std::vector<QString> {QStringLiteral("Confirmer le retrait de Karim Haddad"),
                                                         QStringLiteral("Annuler le retrait de Karim Haddad")}));
    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("cancel")));
    EXPECT_EQ(actionTexts(karim).size(), 1u);
    EXPECT_TRUE(rig.writes().empty());

    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("remove")));
    ASSERT_TRUE(view->list()->clickButton(karim, QStringLiteral("confirm")));
    ASSERT_TRUE(rig.waitFor([&] { return view->model()->rowCount() == 5; }));
    EXPECT_EQ(rig.writes().back().target, "/api/v1/users/4");
    EXPECT_EQ(view->countLabel()->text(), QStringLiteral("5 membre(s)"));
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Karim Haddad retiré(e) de l'équipe."));
}

TEST_F(UsersViewTest, AMemberNamedInMarkupIsShownAsWrittenInTheRowTooltips)
{
    rig.rewriteAnswers("GET", "/api/v1/users", "\"Karim\"", "\"<b>Gras</b> & Cie\"");
    loaded();
    const int gras = rowOf(QStringLiteral("<b>Gras</b> & Cie Haddad"));
    ASSERT_GE(gras, 0);
    GlassRowList* list = view->list();
    const QModelIndex index = view->model()->index(gras);
    list->scrollTo(index);
    const auto buttons = list->rowDelegate()->buttons(list->rowDelegate()->panelRect(list->visualRect(index)), index);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(testing::shownToolTip(list->viewport(), buttons.front().rect.center()),
              QStringLiteral("Retirer <b>Gras</b> & Cie Haddad de l'équipe"));
}

TEST_F(UsersViewTest, DeleteAsksAndTheRowMenuConfirmsFromTheKeyboard)
{
    loaded();
    const int julien = rowOf(QStringLiteral("Julien Petit"));
    view->list()->setFocus();
    view->list()->setCurrentIndex(view->model()->index(julien));
    frame.key(view->list(), Qt::Key_Delete);
    EXPECT_TRUE(view->model()->isConfirming(2));
    EXPECT_TRUE(rig.writes().empty());
    // Entrée opens the row's menu: its "Confirmer" and "Annuler", nothing sent yet.
    frame.key(view->list(), Qt::Key_Return);
    QMenu* menu = nullptr;
    ASSERT_TRUE(rig.waitFor([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Confirmer le retrait de Julien Petit"));
    EXPECT_TRUE(rig.writes().empty());
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    ASSERT_TRUE(rig.waitFor([&] { return view->model()->rowCount() == 5; }));
    EXPECT_EQ(rig.writes().back().target, "/api/v1/users/2");
    EXPECT_FALSE(view->list()->currentIndex().isValid()); // on no other member's row
}

TEST_F(UsersViewTest, ARefusedMemberPutsTheKeyboardInTheFieldAtFaultAndSendsNothing)
{
    loaded();
    ASSERT_TRUE(testing::activateWindowOf(&frame.root()));
    frame.click(view->addButton());
    AddMemberPanel* panel = view->addPanel();
    ASSERT_TRUE(shown(panel));
    struct Case {
        QString firstName, lastName, email, password;
        QLineEdit* fault;
    };
    const Case cases[] {
        {"", "Roux", "nicolas.roux@atelier-vert.fr", "Paysage-2025", panel->firstNameField()},
        {"Nicolas", "  ", "nicolas.roux@atelier-vert.fr", "Paysage-2025", panel->lastNameField()},
        {"Nicolas", "Roux", "", "Paysage-2025", panel->emailField()},
        {"Nicolas", "Roux", "nicolas.roux@atelier-vert.fr", "court", panel->passwordField()},
    };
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
    QApplication::setActiveWindow(&frame.root());
    frame.click(view->addButton());
    AddMemberPanel* panel = view->addPanel();
    ASSERT_TRUE(shown(panel));
    EXPECT_EQ(QApplication::focusWidget(), panel->firstNameField()); // the panel opens on its first field
    EXPECT_EQ(panel->passwordField()->echoMode(), QLineEdit::Password);
    QStringList roles;
    for (int i = 0; i < panel->rolePicker()->count(); ++i)
        roles << panel->rolePicker()->itemText(i);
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
    EXPECT_EQ(rig.writes().back().plainBody(),
              R"({"first_name":"Nicolas","last_name":"Roux","email":"nicolas.roux@atelier-vert.fr","password":"Paysage-2025",)"
              R"("role":"manager","job_title":"Paysagiste chantier","department":"Chantiers"})");

    // Opened again it is empty; typing then "Annuler" clears it.
    frame.click(view->addButton());
    EXPECT_TRUE(panel->firstNameField()->text().isEmpty());
    QTest::keyClicks(panel->firstNameField(), QStringLiteral("Ines")); // QTest types ASCII only
    frame.click(panel->cancelButton());
    EXPECT_FALSE(shown(panel));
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
    for (const QRect& bin : bins)
        if (add.intersects(bin)) {
            spot = add.intersected(bin).center();
            break;
        }
    ASSERT_FALSE(spot.isNull()) << "no bin slides under « Ajouter » at this size";

    testing::doubleClick(*panel->addButton(), [&] { return view->model()->rowCount() == 7 && !shown(panel); }, 90,
                         panel->addButton()->mapFromGlobal(spot));
    settleEvents();
    // The second click came down on a row's bin.
    const QPoint onList = list->viewport()->mapFromGlobal(spot);
    const QModelIndex under = list->indexAt(onList);
    ASSERT_TRUE(under.isValid());
    ASSERT_TRUE(list->buttonRect(under.row(), QStringLiteral("remove")).contains(onList));
    EXPECT_EQ(rig.writes().size(), 1u);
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
    EXPECT_EQ(rig.lastToast(), QStringLiteral("Mot de passe trop court (min. 8 caractères)."));
    EXPECT_TRUE(shown(panel));
    EXPECT_EQ(panel->emailField()->text(), QStringLiteral("ines.morel@atelier-vert.fr"));
    EXPECT_TRUE(rig.writes().empty());
}

} // namespace
} // namespace vermix
