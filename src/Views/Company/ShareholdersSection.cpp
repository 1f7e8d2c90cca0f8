#include "Views/Company/ShareholdersSection.hpp"

#include "ViewModels/Company/CompanyViewModel.hpp"
#include "Views/Company/AddShareholderPanel.hpp"
#include "Views/Company/ShareholderRow.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <set>

namespace vermix {

using theme::TextStyle;

ShareholdersSection::ShareholdersSection(CompanyViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(theme::makeLabel(QStringLiteral("ASSOCIÉS"), theme::font(TextStyle::Headline), theme::black(0.55)));
    header->addStretch(1);
    m_addButton = new GlassPrimaryButton(QStringLiteral("Ajouter un associé"));
    m_addButton->setIcon(icon(QStringLiteral("person.badge.plus"), Qt::white, 14));
    m_addButton->setAccessibleName(QStringLiteral("Ajouter un associé"));
    connect(m_addButton, &QPushButton::clicked, this, [this] { m_vm.toggleAddShareholderPanel(); });
    header->addWidget(m_addButton);
    column->addLayout(header);

    m_panel = new AddShareholderPanel(vm);
    column->addWidget(m_panel);

    m_progress = makeActivityRow(QMargins());
    column->addWidget(m_progress);

    auto* empty = new GlassPanel(GlassPanelModifier {16, 16});
    empty->contentLayout()->addWidget(theme::makeLabel(QStringLiteral("Aucun associé enregistré pour le moment."),
                                                       theme::font(TextStyle::Callout), theme::black(0.45)));
    m_empty = empty;
    column->addWidget(m_empty);

    m_list = new QWidget;
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    column->addWidget(m_list);
    refresh();
}

ShareholderRow* ShareholdersSection::row(std::int64_t shareholderId) const
{
    const auto it = m_rows.find(shareholderId);
    return it == m_rows.end() ? nullptr : it->second;
}

void ShareholdersSection::refresh()
{
    m_addButton->setVisible(m_vm.canEdit());
    m_panel->setVisible(m_vm.isAddShareholderOpen());
    if (m_vm.isAddShareholderOpen())
        m_panel->refresh();

    const bool loading = m_vm.isLoadingShareholders();
    const bool empty = m_vm.shareholders().empty();
    m_progress->setVisible(loading);
    m_empty->setVisible(!loading && empty);
    m_list->setVisible(!loading && !empty);

    // One row per shareholder id, in the list's order; a row that stays keeps its state.
    std::set<std::int64_t> present;
    for (const auto& s : m_vm.shareholders())
        present.insert(s.id);
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (present.count(it->first)) {
            ++it;
            continue;
        }
        delete it->second;
        it = m_rows.erase(it);
    }
    int position = 0;
    for (const auto& s : m_vm.shareholders()) {
        ShareholderRow*& row = m_rows[s.id];
        if (!row)
            row = new ShareholderRow(m_vm, s, m_list);
        else
            row->setShareholder(s);
        if (m_listLayout->indexOf(row) != position) {
            m_listLayout->removeWidget(row);
            m_listLayout->insertWidget(position, row);
        }
        ++position;
    }
}

} // namespace vermix
