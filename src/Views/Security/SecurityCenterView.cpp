/*
 * Builds the security screen around one view model and keeps it in step with it. User actions go
 * to the view model, whose changed signal schedules a refresh through m_coalesced; refresh() then
 * rewrites the tiles, the picker and the panes from the current state. Nothing is changed directly
 * by a click, so the view model remains the one source of what is shown. The view holds it by a
 * QPointer and checks that before use, whereas the panes get a plain reference.
 */
#include "Views/Security/SecurityCenterView.hpp"

#include "ViewModels/Security/SecurityCenterViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FilePanels.hpp"
#include "Views/Security/AuditPane.hpp"
#include "Views/Security/CompliancePane.hpp"
#include "Views/Security/ForecastPane.hpp"
#include "Views/Security/SecurityKpiTile.hpp"
#include "Views/Security/VaultPane.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

SecurityCenterView::SecurityCenterView(SecurityCenterViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
    , m_coalesced(std::make_unique<CoalescedRefresh>(this, [this] { refresh(); }))
{
    // The view model may keep these callbacks longer than the view lives. A QPointer turns null
    // when the view is destroyed, where a captured this would dangle.
    vm.setOpenFilePicker([self = QPointer<QWidget>(this)](QString title) { return OpenPanel::choose(self, std::move(title)); });
    vm.setSaveLocationPicker([self = QPointer<QWidget>(this)](QString name) { return SavePanel::choose(self, std::move(name)); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(22);

    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(theme::makeLabel(QStringLiteral("Sécurité"), theme::systemFont(28, QFont::Bold, true), theme::black(0.9)));
    titles->addWidget(theme::makeLabel(QStringLiteral("Coffre documentaire, audit, conformité et prévisionnel consolidé"),
                                       theme::font(TextStyle::Subheadline), theme::black(0.48)));
    header->addLayout(titles);
    header->addStretch(1);
    m_refresh = new QPushButton(icon(QStringLiteral("arrow.clockwise"), theme::black(0.75), 14), QStringLiteral("Actualiser"));
    m_refresh->setAccessibleName(QStringLiteral("Actualiser la sécurité"));
    header->addWidget(m_refresh, 0, Qt::AlignTop);
    column->addLayout(header);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    // refresh() fills these tiles by index, so this order must match the order of its setValue()
    // calls.
    const std::pair<const char*, const char*> tiles[] = {{"Score", "checkmark.shield"},
                                                         {"Documents", "folder.badge.lock"},
                                                         {"Uploads E2E", "lock.rotation"},
                                                         {"Événements audit", "list.bullet.clipboard"}};
    int index = 0;
    for (const auto& [title, symbol] : tiles) {
        auto* tile = new SecurityKpiTile(QString::fromUtf8(title), QString::fromUtf8(symbol));
        m_tiles.push_back(tile);
        grid->addWidget(tile, 0, index);
        grid->setColumnStretch(index++, 1);
    }
    column->addLayout(grid);

    std::vector<SegmentedPicker::Choice> choices;
    // The title serves as both parts of a choice, so the picker hands a title back, and
    // securityCenterTabNamed() has to map it to the same tab. Titles must therefore differ from
    // tab to tab.
    for (const SecurityCenterTab tab : allSecurityCenterTabs())
        choices.push_back({securityCenterTabTitle(tab), securityCenterTabTitle(tab)});
    m_picker = new SegmentedPicker(std::move(choices), QStringLiteral("Vue"));
    column->addWidget(m_picker);

    auto* paneBody = new QWidget;
    auto* panes = new QVBoxLayout(paneBody);
    panes->setContentsMargins(0, 0, 0, 0);
    m_compliance = new CompliancePane(vm);
    m_vault = new VaultPane(vm);
    m_audit = new AuditPane(vm);
    m_forecast = new ForecastPane(vm);
    // The panes have four different types, so the casts give the braced list a single element
    // type. Adding them to the layout makes them children of paneBody before refresh() shows or
    // hides them.
    for (QWidget* pane : {static_cast<QWidget*>(m_compliance), static_cast<QWidget*>(m_vault),
                          static_cast<QWidget*>(m_audit), static_cast<QWidget*>(m_forecast)})
        panes->addWidget(pane);
    column->addWidget(glassPanel(paneBody, 18, 18.0));
    column->addStretch(1);

    connect(m_refresh, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->load();
    });
    connect(m_picker, &SegmentedPicker::picked, this, [this](const QString& title) {
        // A title that matches no tab is ignored. The panes are not switched here: that happens in
        // refresh(), once the view model reports the change.
        if (const auto tab = securityCenterTabNamed(title); tab && m_vm)
            m_vm->setSelectedTab(*tab);
    });
    connect(&vm, &SecurityCenterViewModel::changed, this, [this] { m_coalesced->schedule(); });
    // Called directly, not scheduled, so that the tiles and panes hold values as soon as the
    // constructor ends.
    refresh();
}

// Defined here because the header only forward-declares CoalescedRefresh, and the unique_ptr needs
// the complete type to delete it.
SecurityCenterView::~SecurityCenterView() = default;

void SecurityCenterView::refresh()
{
    // A refresh can still arrive after the view model is gone. The panes do not check their
    // reference themselves, so their refresh() calls below depend on this return.
    if (!m_vm)
        return;
    const SecurityCenterViewModel& vm = *m_vm;
    // Reads one field of the summary through a pointer to member. Until a summary exists every
    // figure is zero, so the first tile shows 0% and the others 0.
    const auto count = [&](auto member) { return vm.summary() ? (*vm.summary()).*member : std::int64_t(0); };
    m_tiles[0]->setValue(qstr(numtext::integer(count(&SecuritySummaryDto::complianceScore))) + QLatin1Char('%'));
    m_tiles[1]->setValue(qstr(numtext::integer(count(&SecuritySummaryDto::documentsCount))));
    m_tiles[2]->setValue(qstr(numtext::integer(count(&SecuritySummaryDto::e2eUploadsCount))));
    m_tiles[3]->setValue(qstr(numtext::integer(count(&SecuritySummaryDto::auditEventsCount))));

    m_picker->setValue(securityCenterTabTitle(vm.selectedTab()));
    m_compliance->setVisible(vm.selectedTab() == SecurityCenterTab::compliance);
    m_vault->setVisible(vm.selectedTab() == SecurityCenterTab::vault);
    m_audit->setVisible(vm.selectedTab() == SecurityCenterTab::audit);
    m_forecast->setVisible(vm.selectedTab() == SecurityCenterTab::forecast);
    // Hidden panes are refreshed as well, so a pane already holds current content when its tab is
    // chosen.
    m_compliance->refresh();
    m_vault->refresh();
    m_audit->refresh();
    m_forecast->refresh();
}

} // namespace vermix
