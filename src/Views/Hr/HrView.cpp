/*
 * Lays out the human-resources screen once, then redraws it from the view model. Clicks, tab
 * choices and sheet dismissals go to the view model; its changed signal schedules refresh(), which
 * copies the state back into the widgets and ends with syncSheet(). The tab bar knows tabs by
 * their position in allHrTabs(). The dashboard and the list sections are built up front, and
 * switching tabs only changes which one is visible and refreshed.
 */
#include "Views/Hr/HrView.hpp"

#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/Hr/EmployeeDetailSheet.hpp"
#include "Views/Hr/HrDashboardSection.hpp"
#include "Views/Hr/HrFormSheet.hpp"
#include "Views/Hr/HrListSection.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

QString tabSymbol(HrTab tab)
{
    // There is no default case, so a compiler that checks enum switches can point out a tab
    // without a symbol. A value outside the cases gets the empty string below.
    switch (tab) {
    case HrTab::dashboard: return QStringLiteral("square.grid.2x2");
    case HrTab::employees: return QStringLiteral("person.2");
    case HrTab::leaves: return QStringLiteral("calendar");
    case HrTab::timesheets: return QStringLiteral("clock");
    case HrTab::payslips: return QStringLiteral("creditcard");
    case HrTab::contracts: return QStringLiteral("doc.text");
    }
    return {};
}

// Gives the tab's position in allHrTabs(); a tab missing from that list would give the list's
// size, one past the last valid index.
int tabIndex(HrTab tab)
{
    const auto& tabs = allHrTabs();
    return int(std::find(tabs.begin(), tabs.end(), tab) - tabs.begin());
}

} // namespace

HrView::HrView(HrViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(22);

    auto* header = new QHBoxLayout;
    const ScreenTitles titles = makeScreenTitles(QStringLiteral("Ressources humaines"), 28,
                                                 QStringLiteral("Collaborateurs, contrats, congés, temps et préparation de paie."));
    header->addLayout(titles.layout);
    header->addStretch(1);
    m_refresh = plainButton(QStringLiteral("Actualiser"), theme::font(theme::TextStyle::Body), theme::black(0.6),
                            QStringLiteral("arrow.clockwise"));
    m_refresh->setAccessibleName(QStringLiteral("Actualiser"));
    connect(m_refresh, &QPushButton::clicked, this, [this] { m_vm.reloadAll(); });
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter"));
    m_add->setIcon(icon(QStringLiteral("person.badge.plus"), Qt::white, 14));
    m_add->setAccessibleName(QStringLiteral("Ajouter un collaborateur"));
    connect(m_add, &QPushButton::clicked, this, [this] { m_vm.openEmployeeForm(); });
    header->addWidget(m_add, 0, Qt::AlignTop);
    layout->addLayout(header);

    m_loading = makeActivityRow(QMargins(0, 12, 0, 12));
    layout->addWidget(m_loading);
    const ErrorBanner banner = makeErrorBanner();
    m_banner = banner.row;
    m_bannerText = banner.text;
    layout->addWidget(m_banner);

    std::vector<PillTabBar::Tab> tabs;
    for (const HrTab tab : allHrTabs())
        tabs.push_back({hrTabTitle(tab), tabSymbol(tab)});
    m_tabBar = new PillTabBar(std::move(tabs), tabIndex(vm.selectedTab()));
    m_tabBar->setAccessibleName(QStringLiteral("Onglets des ressources humaines"));
    // The bar was filled in allHrTabs() order, so an index leads straight back to its tab; one
    // outside the list is ignored.
    connect(m_tabBar, &PillTabBar::tabChosen, this, [this](int index) {
        if (index >= 0 && index < int(allHrTabs().size()))
            m_vm.setSelectedTab(allHrTabs()[std::size_t(index)]);
    });
    layout->addWidget(m_tabBar, 0, Qt::AlignLeft);

    m_dashboard = new HrDashboardSection(vm);
    layout->addWidget(m_dashboard);
    const std::pair<HrTab, HrListSection::Kind> lists[] = {
        {HrTab::employees, HrListSection::Kind::employees}, {HrTab::leaves, HrListSection::Kind::leaves},
        {HrTab::timesheets, HrListSection::Kind::timesheets}, {HrTab::payslips, HrListSection::Kind::payslips},
        {HrTab::contracts, HrListSection::Kind::contracts},
    };
    for (const auto& [tab, kind] : lists) {
        auto* section = new HrListSection(vm, kind);
        // List sections start hidden; the refresh() that ends the constructor shows the selected
        // one.
        section->setVisible(false);
        layout->addWidget(section);
        m_sections.emplace_back(tab, section);
    }
    layout->addStretch(1);

    connect(&m_vm, &HrViewModel::changed, this, [this] { m_refreshSoon.schedule(); });
    refresh();
}

HrView::~HrView()
{
    // The sheet goes before the view model it observes.
    delete m_sheet;
}

// The dashboard is not in m_sections, so asking for it gives null.
HrListSection* HrView::section(HrTab tab) const
{
    for (const auto& [id, section] : m_sections)
        if (id == tab)
            return section;
    return nullptr;
}

void HrView::refresh()
{
    m_loading->setVisible(m_vm.isLoading());
    m_banner->setVisible(m_vm.errorMessage().has_value());
    m_bannerText->setText(m_vm.errorMessage().value_or(QString()));
    m_tabBar->setCurrentIndex(tabIndex(m_vm.selectedTab()));

    const HrTab tab = m_vm.selectedTab();
    // Hide before showing, so that the newly shown section lays out once.
    if (tab != HrTab::dashboard)
        m_dashboard->setVisible(false);
    for (const auto& [id, section] : m_sections)
        if (id != tab)
            section->setVisible(false);
    if (tab == HrTab::dashboard) {
        // Refreshed before it is shown, so a section appears with current data. Hidden sections
        // are left alone and may hold old content until their tab is chosen.
        m_dashboard->refresh();
        m_dashboard->setVisible(true);
    } else if (HrListSection* shown = section(tab)) {
        shown->refresh();
        shown->setVisible(true);
    }
    syncSheet();
}

// Matches the dialog to the view model's sheet by id. With sheet A open and B requested, A is
// closed, m_sheet becomes null and B opens in the same call; with nothing requested, the dialog is
// only closed.
void HrView::syncSheet()
{
    const auto& active = m_vm.activeSheet();
    const QString id = active ? active->id() : QString();
    if (m_sheet && id != m_sheetId) {
        // Cut before close(), so that closing from here does not run the finished handler below.
        m_sheet->disconnect(this);
        m_sheet->close();
        // Deletion waits for the event loop, so a sheet whose own event led here is not destroyed
        // while its code still runs.
        m_sheet->deleteLater();
        m_sheet = nullptr;
    }
    if (active && !m_sheet) {
        m_sheetId = id;
        if (active->kind == HrSheetKind::Kind::employeeDetail)
            m_sheet = new EmployeeDetailSheet(m_vm, this);
        else
            m_sheet = new HrFormSheet(m_vm, active->kind, this);
        // Any dismissal clears the sheet in the view model, unless another one took its place.
        connect(m_sheet, &QDialog::finished, this, [this, id] {
            if (m_vm.activeSheet() && m_vm.activeSheet()->id() == id)
                m_vm.setActiveSheet(std::nullopt);
        });
        m_sheet->open();
    }
    // Reached for a sheet just opened as well as for one already open. Without a sheet both casts
    // give null and nothing happens.
    if (auto* form = qobject_cast<HrFormSheet*>(m_sheet))
        form->refresh();
    else if (auto* detail = qobject_cast<EmployeeDetailSheet*>(m_sheet))
        detail->refresh();
}

} // namespace vermix
