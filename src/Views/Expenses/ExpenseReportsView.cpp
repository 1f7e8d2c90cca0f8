/*
 * Keeps the expense screen in step with its view model. Clicks on the action and the tabs only
 * change the view model; its changed signal schedules a refresh(), which redraws the header, the
 * tab bar, the selected section and, last, the sheet. Sections live as long as the view and are
 * only hidden, whereas the tab bar is rebuilt when the set of tabs changes and a sheet is created
 * for each opening. The open sheet is matched to the view model's by id, so both ways of closing
 * it must keep m_sheet and m_sheetId together.
 */
#include "Views/Expenses/ExpenseReportsView.hpp"

#include "Views/DesignSystem/ScreenTitles.hpp"
#include "Views/Expenses/ExpenseViewSupport.hpp"
#include "Views/Expenses/NewReportSheet.hpp"
#include "Views/Expenses/ReportDetailSheet.hpp"
#include "Views/Expenses/ReportsListSection.hpp"
#include "Views/Expenses/VehicleFormSheet.hpp"
#include "Views/Expenses/VehiclesSection.hpp"

#include <QDialog>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using namespace expenseui;

namespace {

// No default case, so that compilers can warn of a tab without a symbol; the empty string after
// the switch serves values outside the enumeration.
QString tabSymbol(ExpenseTab tab)
{
    switch (tab) {
    case ExpenseTab::mine: return QStringLiteral("doc.text");
    case ExpenseTab::toApprove: return QStringLiteral("checkmark.seal");
    case ExpenseTab::vehicles: return QStringLiteral("car");
    }
    return {};
}

} // namespace

ExpenseReportsView::ExpenseReportsView(ExpenseReportsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(32, 32, 32, 32);
    m_layout->setSpacing(22);

    auto* header = new QHBoxLayout;
    const ScreenTitles titles = makeScreenTitles(
        QStringLiteral("Notes de frais"), 28,
        QStringLiteral("Kilomètres, repas, hébergement, transport — tout se calcule automatiquement et génère "
                       "l'écriture comptable à la validation."));
    m_title = titles.title;
    titles.subtitle->setWordWrap(true);
    header->addLayout(titles.layout, 1);
    m_action = new GlassPrimaryButton;
    m_action->setIcon(icon(QStringLiteral("plus"), Qt::white, 12));
    m_action->setIconSize(QSize(12, 12));
    // Reads the tab at the moment of the click, so one connection serves both actions. Nothing
    // happens for toApprove, where refresh() hides the button.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (m_vm.selectedTab() == ExpenseTab::mine) {
            m_vm.openNewReportForm();
        } else if (m_vm.selectedTab() == ExpenseTab::vehicles) {
            // Reset before the sheet is requested, so that it opens on the reset form.
            m_vm.resetVehicleForm();
            m_vm.setActiveSheet(ExpenseSheetKind::vehicleForm());
        }
    });
    header->addWidget(m_action, 0, Qt::AlignTop);
    m_layout->addLayout(header);

    // Also the anchor from which syncTabs() finds the tab bar's place.
    m_busy = makeActivityRow(QMargins(0, 20, 0, 20));
    m_layout->addWidget(m_busy);

    // The tab bar goes here (rebuilt when the role changes the tabs shown).
    m_mine = new ReportsListSection(vm, ReportsListSection::Source::mine,
                                    QStringLiteral("Aucune note de frais pour l'instant."));
    m_pending = new ReportsListSection(vm, ReportsListSection::Source::pending,
                                       QStringLiteral("Aucune note de frais à valider."));
    m_vehicles = new VehiclesSection(vm);
    // Hidden explicitly before they join the layout, or Qt would show all three along with the
    // view. refresh() then shows the selected one.
    for (QWidget* tab : {static_cast<QWidget*>(m_mine), static_cast<QWidget*>(m_pending), static_cast<QWidget*>(m_vehicles)}) {
        tab->setVisible(false);
        m_layout->addWidget(tab);
    }
    m_layout->addStretch(1);

    connect(&m_vm, &ExpenseReportsViewModel::changed, this, [this] { m_refreshSoon.schedule(); });
    refresh();
}

// Sheets are children of window(), which can outlive this view, so they are not left to Qt's
// parent ownership.
ExpenseReportsView::~ExpenseReportsView()
{
    // The sheet goes before the view model it observes.
    delete m_sheet;
}

// Each answers null when no sheet is open as well as when another kind is; syncSheet() relies on
// this to tell them apart.
ReportDetailSheet* ExpenseReportsView::detailSheet() const { return qobject_cast<ReportDetailSheet*>(m_sheet.data()); }
NewReportSheet* ExpenseReportsView::newReportSheet() const { return qobject_cast<NewReportSheet*>(m_sheet.data()); }
VehicleFormSheet* ExpenseReportsView::vehicleFormSheet() const { return qobject_cast<VehicleFormSheet*>(m_sheet.data()); }

void ExpenseReportsView::syncTabs()
{
    const std::vector<ExpenseTab> tabs = visibleExpenseTabs(m_vm.currentUserRole());
    const auto at = std::find(tabs.begin(), tabs.end(), m_vm.selectedTab());
    // The selected tab's place among those shown, or -1. With {mine, vehicles}, vehicles gives 1
    // and toApprove gives -1: a new bar then starts at 0, an existing one keeps its pill.
    const int current = at == tabs.end() ? -1 : int(at - tabs.begin());
    // The test for a missing bar makes the first pass build one even if the list equals the
    // initially empty m_shownTabs.
    if (tabs != m_shownTabs || !m_tabBar) {
        m_shownTabs = tabs;
        std::vector<PillTabBar::Tab> pills;
        for (const ExpenseTab tab : tabs)
            pills.push_back({expenseTabTitle(tab), tabSymbol(tab)});
        auto* bar = new PillTabBar(std::move(pills), std::max(current, 0));
        bar->setAccessibleName(QStringLiteral("Onglets des notes de frais"));
        connect(bar, &PillTabBar::tabChosen, this, [this](int index) {
            if (index >= 0 && index < int(m_shownTabs.size()))
                m_vm.setSelectedTab(m_shownTabs[std::size_t(index)]);
        });
        // The old bar is deleted at once, so this must not run inside its tabChosen signal. It
        // doesn't: that handler only sets the tab, and changed only schedules a refresh.
        if (m_tabBar) {
            delete m_layout->replaceWidget(m_tabBar, bar); // the old bar's item is ours to free
            delete m_tabBar;
        } else {
            // The header is item 0 and the busy row item 1, so the bar goes in at 2, ahead of the
            // sections.
            m_layout->insertWidget(m_layout->indexOf(m_busy) + 1, bar, 0, Qt::AlignLeft);
        }
        m_tabBar = bar;
        // A new widget joins the end of the focus chain, so each new bar has to be put after the
        // action button again.
        setTabOrder(m_action, m_tabBar);
    } else if (current >= 0) {
        m_tabBar->setCurrentIndex(current);
    }
}

void ExpenseReportsView::refresh()
{
    const ExpenseTab tab = m_vm.selectedTab();
    m_action->setVisible(tab != ExpenseTab::toApprove);
    const QString action = tab == ExpenseTab::vehicles ? QStringLiteral("Ajouter un véhicule")
                                                       : QStringLiteral("Nouvelle note de frais");
    m_action->setText(action);
    m_action->setAccessibleName(action);
    m_busy->setVisible(m_vm.isBusy());
    syncTabs();

    const std::pair<ExpenseTab, QWidget*> tabs[] {
        {ExpenseTab::mine, m_mine}, {ExpenseTab::toApprove, m_pending}, {ExpenseTab::vehicles, m_vehicles}};
    // Hide before showing, so that the newly shown tab's appearance runs once.
    for (const auto& [id, widget] : tabs)
        if (id != tab)
            widget->setVisible(false);
    // Only the selected section is brought up to date, and before it is shown, so it never appears
    // with old contents. The others wait until they are selected.
    switch (tab) {
    case ExpenseTab::mine: m_mine->refresh(); break;
    case ExpenseTab::toApprove: m_pending->refresh(); break;
    case ExpenseTab::vehicles: m_vehicles->refresh(); break;
    }
    for (const auto& [id, widget] : tabs)
        if (id == tab)
            widget->setVisible(true);
    syncSheet();
}

void ExpenseReportsView::closeSheet()
{
    if (!m_sheet)
        return;
    QDialog* sheet = m_sheet;
    m_sheet = nullptr;
    m_sheetId.clear();
    // Before close(), which emits finished: the handler from syncSheet() would clear the view
    // model's active sheet, and with it the one about to replace this.
    sheet->disconnect(this);
    sheet->close();
    sheet->deleteLater();
}

// Closes, opens or updates, in that order, so a change of id closes the old sheet and opens the
// new one in a single pass.
void ExpenseReportsView::syncSheet()
{
    const auto& active = m_vm.activeSheet();
    const QString id = active ? active->id() : QString();
    if (m_sheet && m_sheetId != id)
        closeSheet();
    if (!active)
        return;
    if (!m_sheet) {
        QDialog* sheet = nullptr;
        switch (active->kind) {
        case ExpenseSheetKind::Kind::reportDetail:
            // The sheet shows the selected report; without one it stays empty.
            if (m_vm.selectedReport())
                sheet = new ReportDetailSheet(m_vm, *m_vm.selectedReport(), window());
            else
                sheet = new QDialog(window());
            // The sheet was just built from this revision; noting it lets the next pass do a plain
            // refresh.
            m_shownDetailRevision = m_vm.detailRevision();
            break;
        case ExpenseSheetKind::Kind::newReport: sheet = new NewReportSheet(m_vm, window()); break;
        case ExpenseSheetKind::Kind::vehicleForm: sheet = new VehicleFormSheet(m_vm, window()); break;
        }
        m_sheet = sheet;
        m_sheetId = id;
        // Closed by the window system (Échap, the title bar): no sheet any more.
        connect(sheet, &QDialog::finished, this, [this] {
            // Forgotten before the view model is told, so that no refresh that follows tries to
            // close this dialog again.
            m_sheet = nullptr;
            m_sheetId.clear();
            m_vm.setActiveSheet(std::nullopt);
        });
        // Deferred, since the dialog is still emitting finished. The receiver is the sheet itself,
        // so closeSheet()'s disconnect leaves this connection in place.
        connect(sheet, &QDialog::finished, sheet, &QObject::deleteLater);
        // open() returns at once, without an event loop of its own; the sheet's end arrives
        // through finished.
        sheet->open();
        return;
    }
    if (auto* detail = detailSheet()) {
        // The report is handed over only when its revision moved: shown 4 and now 5 calls
        // setReport() and notes 5, and the next pass only refreshes. With no report selected the
        // revision is not noted, so one that comes later is still handed over.
        if (m_vm.detailRevision() != m_shownDetailRevision && m_vm.selectedReport()) {
            m_shownDetailRevision = m_vm.detailRevision();
            detail->setReport(*m_vm.selectedReport());
        } else {
            detail->refresh();
        }
    } else if (auto* form = newReportSheet()) {
        form->refresh();
    } else if (auto* form = vehicleFormSheet()) {
        form->refresh();
    }
}

} // namespace vermix
