#include "Views/Hr/EmployeeDetailSheet.hpp"

#include "ViewModels/Hr/HrTexts.hpp"
#include "ViewModels/Hr/HrViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Hr/HrComponents.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

EmployeeDetailSheet::EmployeeDetailSheet(HrViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
{
    sheetframe::dress(*this, QStringLiteral("Fiche collaborateur"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSizeConstraint(QLayout::SetFixedSize);
    refresh();
}

void EmployeeDetailSheet::refresh()
{
    if (m_content && m_shownRevision == m_vm.detailRevision())
        return;
    m_shownRevision = m_vm.detailRevision();
    delete m_content;
    m_content = new QWidget;
    m_content->setFixedWidth(720);
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    m_layout->addWidget(m_content);

    const auto& detail = m_vm.selectedEmployeeDetail();
    if (!detail) {
        column->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
        return;
    }
    const HrEmployeeDto& employee = detail->employee;
    setWindowTitle(hrtext::displayName(employee));

    auto* header = new QHBoxLayout;
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    names->addWidget(theme::makeLabel(hrtext::displayName(employee), theme::font(TextStyle::Title2, QFont::Bold),
                                      theme::black(0.9)));
    names->addWidget(theme::makeLabel(hrtext::employeeCaption(employee), theme::font(TextStyle::Body),
                                      theme::black(0.5)));
    header->addLayout(names, 1);
    const QString status = qstr(employee.status);
    header->addWidget(new hrui::HrStatusPill(hrtext::employeeStatusLabel(status), status), 0, Qt::AlignVCenter);
    column->addLayout(header);

    auto* balances = new QGridLayout;
    balances->setVerticalSpacing(10);
    const auto& balance = employee.leaveBalance;
    const double paid = balance ? balance->remainingPaidLeave.value_or(0) : 0;
    const double rtt = balance ? balance->remainingRtt.value_or(0) : 0;
    balances->addWidget(new hrui::HrKpiCard(QStringLiteral("Congés restants"), hrtext::days(paid),
                                            QStringLiteral("calendar"), theme::accent()),
                        0, 0);
    balances->addWidget(new hrui::HrKpiCard(QStringLiteral("RTT restants"), hrtext::days(rtt),
                                            QStringLiteral("clock.badge.checkmark"), theme::named(NamedColor::Orange)),
                        0, 1);
    balances->setColumnStretch(0, 1);
    balances->setColumnStretch(1, 1);
    column->addLayout(balances);

    const hrui::HrMiniPanel contracts = hrui::makeMiniPanel(QStringLiteral("Contrats"));
    for (const HrContractDto& contract : detail->contracts.value_or(std::vector<HrContractDto> {}))
        contracts.content->addWidget(hrui::makeRow(QStringLiteral("doc.text"), qstr(contract.contractType),
                                                   hrtext::shortDate(contract.startDate) + QStringLiteral(" · ")
                                                       + hrtext::euros(contract.grossMonthlySalary),
                                                   qstr(contract.status), qstr(contract.status)));
    column->addWidget(contracts.widget);

    const hrui::HrMiniPanel absences = hrui::makeMiniPanel(QStringLiteral("Dernières absences"));
    const auto leaves = detail->leaves.value_or(std::vector<HrLeaveDto> {});
    for (std::size_t i = 0; i < leaves.size() && i < 5; ++i) {
        const HrLeaveDto& leave = leaves[i];
        absences.content->addWidget(hrui::makeRow(QStringLiteral("calendar"), qstr(leave.typeLabel()),
                                                  hrtext::shortDate(leave.startDate) + QStringLiteral(" → ")
                                                      + hrtext::shortDate(leave.endDate),
                                                  qstr(leave.status), hrtext::days(leave.daysCount)));
    }
    column->addWidget(absences.widget);
}

} // namespace vermix
