// Clicks at one spot on the company screen, as the window system gives them
// at laptop size, on the controls whose success puts another act's control
// where they were: « Modifier » and « Enregistrer » take turns at the
// header's end; a shareholder's « Confirmer » lets the next card slide up, its
// pencil at the end of « Confirmer »; a shareholder's « Enregistrer » and the
// new shareholder's « Ajouter » close their form, and a card's pencil comes
// under the pointer; a shareholder's pencil opens its form, « Enregistrer »
// where the pencil was, and its trash asks, « Annuler » where the trash was.
// No click made there with the pointer still reaches what came; one after the
// pointer left and came back does.

#include "Views/Company/CompanyView.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "Views/Company/AddShareholderPanel.hpp"
#include "Views/Company/ShareholderRow.hpp"
#include "Views/Company/ShareholdersSection.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "support/DoubleClick.hpp"
#include "support/FakeServerCompany.hpp"
#include "support/ModuleRig.hpp"
#include "support/ScreenFrame.hpp"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <functional>

#include <gtest/gtest.h>

namespace vermix {
namespace {

using testing::FakeServer;
using testing::settleEvents;

// The company screen at 1280×720, the fake server's answers following its state.
struct CompanyScreen {
    std::shared_ptr<testing::FakeCompany> company;
    testing::ModuleRig<CompanyViewModel> rig {[this](FakeServer& server) { company = testing::installCompany(server); }};
    CompanyViewModel& vm = *rig.vm;
    CompanyView* view = new CompanyView(vm);
    testing::ScreenFrame frame {view, {.size = QSize(1280, 720), .scrolls = true}};

    CompanyScreen()
    {
        testing::runTask(vm.load());
        settleEvents();
        rig.server->clearRequests();
    }

    ShareholderRow* row(std::int64_t id) const { return view->shareholders()->row(id); }

    // The point `at` of `widget` on the screen (its middle when none), brought into view.
    QPoint spotOf(QWidget* widget, QPoint at = {}) const
    {
        const QPoint point = at.isNull() ? widget->rect().center() : at;
        frame.bringIntoView(widget, point);
        return widget->mapToGlobal(point);
    }

    // Whether a shareholder's pencil stands under `global`.
    bool pencilAt(const QPoint& global) const
    {
        for (const auto& s : vm.shareholders())
            if (testing::standsAt(row(s.id)->editButton(), global))
                return true;
        return false;
    }

    bool idle() const { return testing::exchangesDone(*rig.api) && !vm.isBusy() && !vm.isSavingShareholder(); }

    bool wrote(const char* method, const char* path) const
    {
        return rig.writes().size() == 1 && rig.count(method, path) == 1;
    }
};

// A control whose success puts another act's control at its spot.
using Place = testing::SpotPlace<CompanyScreen>;

const Place kPlaces[] = {
    {"« Modifier » gives way to « Enregistrer »",
     [](CompanyScreen& s) { return s.spotOf(s.view->editButton()); },
     [](const CompanyScreen& s, const QPoint& spot) { return s.vm.isEditing() && testing::standsAt(s.view->saveButton(), spot); },
     [](const CompanyScreen& s) { return s.vm.isEditing() && s.rig.writes().empty(); },
     [](const CompanyScreen& s) { return s.rig.count("PUT", "/api/v1/company") > 0; }},

    {"« Enregistrer » gives way to « Modifier »",
     [](CompanyScreen& s) {
         s.frame.click(s.view->editButton());
         return s.spotOf(s.view->saveButton());
     },
     [](const CompanyScreen& s, const QPoint& spot) {
         return s.idle() && !s.vm.isEditing() && testing::standsAt(s.view->editButton(), spot);
     },
     [](const CompanyScreen& s) { return s.wrote("PUT", "/api/v1/company"); },
     [](const CompanyScreen& s) { return s.vm.isEditing(); }},

    // At the end of « Confirmer », where the next card's pencil comes.
    {"a shareholder's « Confirmer » lets the next card's pencil slide in",
     [](CompanyScreen& s) {
         s.frame.click(s.row(1)->trashButton());
         QPushButton* confirm = s.row(1)->confirmButton();
         return s.spotOf(confirm, QPoint(confirm->width() - 3, confirm->height() / 2));
     },
     [](const CompanyScreen& s, const QPoint& spot) { return s.idle() && !s.row(1) && s.pencilAt(spot); },
     [](const CompanyScreen& s) { return s.wrote("DELETE", "/api/v1/company/shareholders/1"); },
     [](const CompanyScreen& s) { return s.vm.editingShareholderId().has_value(); }},

    {"a shareholder's « Enregistrer » gives way to its card's pencil",
     [](CompanyScreen& s) {
         s.frame.click(s.row(1)->editButton());
         return s.spotOf(s.row(1)->saveButton());
     },
     [](const CompanyScreen& s, const QPoint& spot) {
         return s.idle() && !s.row(1)->showsEditForm() && testing::standsAt(s.row(1)->editButton(), spot);
     },
     [](const CompanyScreen& s) { return s.wrote("PUT", "/api/v1/company/shareholders/1"); },
     [](const CompanyScreen& s) { return s.vm.editingShareholderId().has_value(); }},

    {"a shareholder's pencil opens its form, « Enregistrer » at its place",
     [](CompanyScreen& s) { return s.spotOf(s.row(1)->editButton()); },
     [](const CompanyScreen& s, const QPoint& spot) {
         return s.row(1)->showsEditForm() && testing::standsAt(s.row(1)->saveButton(), spot);
     },
     [](const CompanyScreen& s) { return s.row(1)->showsEditForm() && s.rig.writes().empty(); },
     [](const CompanyScreen& s) { return s.rig.count("PUT", "/api/v1/company/shareholders/1") > 0; }},

    {"a shareholder's trash asks, « Annuler » at its place",
     [](CompanyScreen& s) { return s.spotOf(s.row(1)->trashButton()); },
     [](const CompanyScreen& s, const QPoint& spot) {
         return s.row(1)->isConfirmingRemoval() && testing::standsAt(s.row(1)->cancelRemovalButton(), spot);
     },
     [](const CompanyScreen& s) { return s.row(1)->isConfirmingRemoval() && s.rig.writes().empty(); },
     [](const CompanyScreen& s) { return !s.row(1)->isConfirmingRemoval(); }},

    {"the new shareholder's « Ajouter » gives way to a card's pencil",
     [](CompanyScreen& s) {
         s.frame.click(s.view->shareholders()->addButton());
         AddShareholderPanel* panel = s.view->shareholders()->addPanel();
         s.frame.retype(panel->nameField(), QStringLiteral("Marc Lefebvre"));
         s.frame.retype(panel->sharesField(), QStringLiteral("100"));
         return s.spotOf(panel->addButton());
     },
     [](const CompanyScreen& s, const QPoint& spot) {
         return s.idle() && !s.vm.isAddShareholderOpen() && s.view->shareholders()->rowCount() == 4 && s.pencilAt(spot);
     },
     [](const CompanyScreen& s) { return s.wrote("POST", "/api/v1/company/shareholders"); },
     [](const CompanyScreen& s) { return s.vm.editingShareholderId().has_value() || s.vm.isAddShareholderOpen(); }},
};

// Clicked again at one spot with the pointer still, at any pace, each control
// acts once, and the control that came to its place does nothing.
TEST(CompanyWorkflowClicksTest, ClicksAtOneSpotActOnceAndNeverReachTheControlThatCame)
{
    for (const Place& place : kPlaces) {
        for (const testing::ClicksAtOneSpot& c : testing::kClicksAtOneSpot) {
            SCOPED_TRACE(std::string(place.what) + ", " + c.what);
            CompanyScreen screen;
            const QPoint spot = place.prepare(screen);
            testing::expectOneActAtOneSpot(screen, place, spot, c);
        }
    }
}

// Once the pointer has left the spot and come back, one click on the control
// that came acts at once.
TEST(CompanyWorkflowClicksTest, AClickAfterThePointerLeftAndCameBackActsAtOnce)
{
    for (const Place& place : kPlaces) {
        SCOPED_TRACE(place.what);
        CompanyScreen screen;
        const QPoint spot = place.prepare(screen);
        testing::expectTheActThatCameAfterLeaving(screen.frame.root(), screen, place, spot);
    }
}

} // namespace
} // namespace vermix
