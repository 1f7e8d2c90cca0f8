// Clicks at one spot on the team screen, as the window system gives them at
// laptop size, on the controls whose act puts another act's control where
// they were: a member's bin gives way to « Confirmer » and « Annuler »,
// « Annuler » at its place; the new member's « Ajouter » closes its panel and
// the rows move up, a member's bin under the pointer. No click made there
// with the pointer still reaches what came; one after the pointer left and
// came back does.

#include "Views/Users/UsersView.hpp"

#include "ViewModels/Users/UsersViewModel.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/Users/AddMemberPanel.hpp"
#include "Views/Users/UserRow.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QLineEdit>
#include <QScrollArea>

#include <algorithm>
#include <functional>
#include <optional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;

constexpr std::int64_t kJulien = 2; // a member the owner may remove

// The team screen at 1280×720 for its owner, the fake server's answers following its state.
struct TeamScreen {
    std::shared_ptr<testing::FakeCompany> company;
    testing::ModuleRig<UsersViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    UsersView* view = new UsersView(*rig.vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};

    TeamScreen()
    {
        testing::runTask(rig.vm->load());
        settleEvents();
        rig.server->clearRequests();
    }

    GlassRowList* list() const { return view->list(); }
    const UserListModel& model() const { return *view->model(); }

    int rowOf(std::int64_t id) const
    {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().user(row).id == id)
                return row;
        return -1;
    }

    // Whether button `id` of a member's row stands under `global`; the member's, when one is asked for.
    bool rowButtonAt(const QString& id, const QPoint& global, std::optional<std::int64_t> member = {}) const
    {
        if (QApplication::widgetAt(global) != list()->viewport())
            return false;
        const QModelIndex index = list()->indexAt(list()->viewport()->mapFromGlobal(global));
        return index.isValid() && (!member || model().user(index.row()).id == *member)
            && list()->buttonRect(index.row(), id).contains(list()->viewport()->mapFromGlobal(global));
    }

    bool anyConfirming() const
    {
        for (int row = 0; row < model().rowCount(); ++row)
            if (model().isConfirming(model().user(row).id))
                return true;
        return false;
    }

    // The middle of member `id`'s button `button` on the screen, brought into view.
    QPoint rowButton(std::int64_t id, const QString& button) const
    {
        const QRect rect = list()->buttonRect(rowOf(id), button);
        EXPECT_FALSE(rect.isEmpty()) << button.toStdString();
        frame.bringIntoView(list()->viewport(), rect.center());
        return list()->viewport()->mapToGlobal(list()->buttonRect(rowOf(id), button).center());
    }

    // The new-member panel open and filled in, its « Ajouter » in view.
    AddMemberPanel* fillNewMember() const
    {
        frame.click(view->addButton());
        AddMemberPanel* panel = view->addPanel();
        frame.retype(panel->firstNameField(), QStringLiteral("Nicolas"));
        frame.retype(panel->lastNameField(), QStringLiteral("Roux"));
        frame.retype(panel->emailField(), QStringLiteral("nicolas.roux@atelier-vert.fr"));
        frame.retype(panel->passwordField(), QStringLiteral("Paysage-2025"));
        frame.bringIntoView(panel->addButton(), panel->addButton()->rect().center());
        return panel;
    }

    bool added() const { return idle() && !view->addPanel()->isVisible() && model().rowCount() == 7; }

    bool idle() const { return testing::exchangesDone(*rig.api); }
};

// The point of the new member's « Ajouter » nearest its middle where, once
// the member is added, a bin stands: measured on a screen of its own, before
// the one the clicks are played on is laid out the same way.
QPoint binUnderAjouter()
{
    TeamScreen screen;
    QWidget* add = screen.fillNewMember()->addButton();
    const QRect rect = testing::globalRect(*add);
    screen.frame.click(add);
    EXPECT_TRUE(testing::waitUntil([&] { return screen.added(); }));
    settleEvents();
    const QRect shown = testing::globalRect(*screen.frame.scrollArea()->viewport());
    for (int row = 0; row < screen.model().rowCount(); ++row) {
        const QRect bin = screen.list()->buttonRect(row, QStringLiteral("remove"));
        const QRect under = QRect(screen.list()->viewport()->mapToGlobal(bin.topLeft()), bin.size()) & rect & shown;
        if (!under.isEmpty())
            return QPoint(std::clamp(rect.center().x(), under.left(), under.right()),
                          std::clamp(rect.center().y(), under.top(), under.bottom()));
    }
    ADD_FAILURE() << "no bin comes under « Ajouter »";
    return rect.center();
}

// A control whose act puts another act's control at its spot.
struct Place {
    const char* what;
    // Where to click, when it is measured before the screen is made.
    std::function<QPoint()> measure;
    // Brings the screen to where the control is offered; answers the spot clicked.
    std::function<QPoint(TeamScreen&, const QPoint& measured)> prepare;
    // The first act done, and the other act's control under the pointer.
    std::function<bool(const TeamScreen&, const QPoint&)> changed;
    // The first act done once, and nothing else written.
    std::function<bool(const TeamScreen&)> firstActedOnce;
    // The act of the control that came.
    std::function<bool(const TeamScreen&)> otherActed;
};

const Place kPlaces[] = {
    {"a member's bin asks, « Annuler » at its place",
     {},
     [](TeamScreen& s, const QPoint&) { return s.rowButton(kJulien, QStringLiteral("remove")); },
     [](const TeamScreen& s, const QPoint& spot) {
         return s.model().isConfirming(kJulien) && s.rowButtonAt(QStringLiteral("cancel"), spot, kJulien);
     },
     [](const TeamScreen& s) { return s.model().isConfirming(kJulien) && s.rig.writes().empty(); },
     [](const TeamScreen& s) { return !s.model().isConfirming(kJulien); }},

    {"the new member's « Ajouter » gives way to a member's bin",
     binUnderAjouter,
     [](TeamScreen& s, const QPoint& measured) {
         s.fillNewMember();
         return measured;
     },
     [](const TeamScreen& s, const QPoint& spot) { return s.added() && s.rowButtonAt(QStringLiteral("remove"), spot); },
     [](const TeamScreen& s) { return s.rig.writes().size() == 1 && s.rig.count("POST", "/api/v1/users") == 1; },
     [](const TeamScreen& s) { return s.anyConfirming(); }},
};

// Clicked again at one spot with the pointer still, at any pace, each control
// acts once, and the control that came to its place does nothing.
TEST(UsersWorkflowClicksTest, ClicksAtOneSpotActOnceAndNeverReachTheControlThatCame)
{
    for (const Place& place : kPlaces) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(place.what) + ", " + c.what);
            const QPoint measured = place.measure ? place.measure() : QPoint();
            TeamScreen screen;
            const QPoint spot = place.prepare(screen, measured);
            testing::expectOneActAtOneSpot(screen, place, spot, c);
        }
    }
}

// Once the pointer has left the spot and come back, one click on the control
// that came acts at once.
TEST(UsersWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackActsAtOnce)
{
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        const QPoint measured = place.measure ? place.measure() : QPoint();
        TeamScreen screen;
        const QPoint spot = place.prepare(screen, measured);
        testing::expectTheActThatCameAfterLeaving(screen.frame.root(), screen, place, spot);
    }
}

} // namespace
} // namespace vermix
