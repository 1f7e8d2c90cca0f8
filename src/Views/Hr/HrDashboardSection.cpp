/*
 * Draws the HR summary held by the view model: a row of four indicator cards above three panels
 * for services, contracts and upcoming end dates. The section keeps one content widget and
 * rebuilds it entirely in refresh() when the summary's revision changes, so no label is ever
 * updated in place. Without a summary the content is a single empty-state message. The constructor
 * calls refresh() once; after that the owner has to call it when the view model changes.
 */
#include "Views/Hr/HrDashboardSection.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Hr/HrTexts.hpp"
#include "ViewModels/Hr/HrViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Hr/HrComponents.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

HrDashboardSection::HrDashboardSection(HrViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    refresh();
}

void HrDashboardSection::refresh()
{
    // The content test makes the first call build something even if the revisions happen to match.
    if (m_shownRevision == m_vm.summaryRevision() && m_content)
        return;
    m_shownRevision = m_vm.summaryRevision();
    // Deleting the widget takes its child widgets with it and removes it from the layout, so the
    // new content does not end up below the old. On the first call the pointer is null and the
    // delete does nothing.
    delete m_content;
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    m_layout->addWidget(m_content);

    const auto& summary = m_vm.summary();
    if (!summary) {
        column->addWidget(hrui::makeEmptyState(QStringLiteral("Aucune donnée RH chargée.")));
        // The revision is already recorded, so the message stays until the summary's revision
        // moves.
        return;
    }

    auto* cards = new QGridLayout;
    cards->setHorizontalSpacing(12);
    cards->setVerticalSpacing(12);
    const auto count = [](std::int64_t value) { return qstr(numtext::integer(value)); };
    // Each entry becomes one card, in this order from left to right; adding an entry adds a column
    // without further changes.
    const struct {
        QString title, value, icon;
        QColor tint;
    } kpis[] = {
        {QStringLiteral("Actifs"), count(summary->activeEmployees), QStringLiteral("person.2.fill"), theme::accent()},
        {QStringLiteral("En congé"), count(summary->onLeave), QStringLiteral("beach.umbrella"),
         theme::named(NamedColor::Orange)},
        {QStringLiteral("Congés à valider"), count(summary->pendingLeaves), QStringLiteral("checklist"),
         theme::named(NamedColor::Purple)},
        {QStringLiteral("Coût paie mensuel"), hrtext::euros(summary->monthlyPayroll), QStringLiteral("eurosign.circle"),
         theme::named(NamedColor::Green)},
    };
    int columnIndex = 0;
    for (const auto& kpi : kpis) {
        cards->addWidget(new hrui::HrKpiCard(kpi.title, kpi.value, kpi.icon, kpi.tint), 0, columnIndex);
        // Equal stretch shares the width evenly between the cards. The index advances here, after
        // the card has been placed in its column.
        cards->setColumnStretch(columnIndex++, 1);
    }
    column->addLayout(cards);

    auto* panels = new QHBoxLayout;
    panels->setSpacing(16);
    const hrui::HrMiniPanel services = hrui::makeMiniPanel(QStringLiteral("Services"));
    // An absent list and an empty one are treated alike, here and in the two panels below: each
    // shows its own message instead of a bare title.
    if (!summary->departments || summary->departments->empty())
        services.content->addWidget(hrui::makeEmptyInline(QStringLiteral("Aucun service renseigné.")));
    else
        for (const auto& entry : *summary->departments)
            services.content->addWidget(hrui::makeCountRow(qstr(entry.department), entry.count));

    const hrui::HrMiniPanel contracts = hrui::makeMiniPanel(QStringLiteral("Contrats"));
    if (!summary->contractTypes || summary->contractTypes->empty())
        contracts.content->addWidget(hrui::makeEmptyInline(QStringLiteral("Aucun contrat actif.")));
    else
        for (const auto& entry : *summary->contractTypes)
            contracts.content->addWidget(hrui::makeCountRow(qstr(entry.contractType), entry.count));

    const hrui::HrMiniPanel endings = hrui::makeMiniPanel(QStringLiteral("Échéances"));
    if (!summary->upcomingEndDates || summary->upcomingEndDates->empty()) {
        endings.content->addWidget(hrui::makeEmptyInline(QStringLiteral("Aucune échéance à 60 jours.")));
    } else {
        for (const auto& alert : *summary->upcomingEndDates) {
            auto* entry = new QWidget;
            auto* lines = new QVBoxLayout(entry);
            lines->setContentsMargins(0, 4, 0, 4);
            lines->setSpacing(2);
            lines->addWidget(theme::makeLabel(hrtext::employeeNameOr(alert.employeeName),
                                              theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.86)));
            // The type is optional; without one the line falls back to the generic word, as in
            // "Contrat · " followed by the end date.
            const QString type = alert.contractType ? qstr(*alert.contractType) : QStringLiteral("Contrat");
            lines->addWidget(theme::makeLabel(type + QStringLiteral(" · ") + hrtext::shortDate(alert.endDate),
                                              theme::font(TextStyle::Caption), theme::black(0.5)));
            endings.content->addWidget(entry);
        }
    }
    // The structs hold only pointers, so copying them into this list still refers to the same
    // panels. Equal stretch gives them the same width, and the top alignment lets each keep its
    // own height instead of growing to match the tallest.
    for (const hrui::HrMiniPanel& panel : {services, contracts, endings})
        panels->addWidget(panel.widget, 1, Qt::AlignTop);
    column->addLayout(panels);
}

} // namespace vermix
