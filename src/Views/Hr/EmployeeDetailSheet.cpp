/*
 * Shows one employee's detail from the view model in a fixed-width dialog whose height follows
 * both its content and the window behind it. refresh() rebuilds the whole content when the
 * detail's revision has moved, puts it in the scroll area and ends with fitHeight(). The same
 * fitting runs again when the sheet is shown and, through an event filter, when the watched window
 * is resized. The sheet only reads the view model; refresh() has to be called for a new detail to
 * appear.
 */
#include "Views/Hr/EmployeeDetailSheet.hpp"

#include "ViewModels/Hr/HrTexts.hpp"
#include "ViewModels/Hr/HrViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/FocusScrollArea.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/SheetFrame.hpp"
#include "Views/Hr/HrComponents.hpp"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

constexpr int kSheetWidth = 720;
constexpr int kWindowMargin = 24; // kept free above and below the sheet

} // namespace

EmployeeDetailSheet::EmployeeDetailSheet(HrViewModel& vm, QWidget* parent)
    : QDialog(parent)
    , m_vm(vm)
{
    sheetframe::dress(*this, QStringLiteral("Fiche collaborateur"));
    setFixedWidth(kSheetWidth);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_scroll = new FocusScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    styleSlimScrollBars(m_scroll, 4);
    layout->addWidget(m_scroll);
    // Comes before refresh(), whose fitHeight() needs the watched window to cap the very first
    // height.
    watchWindow();
    refresh();
}

bool EmployeeDetailSheet::eventFilter(QObject* watched, QEvent* event)
{
    // Only observes: the event is passed on to the base class, so the window still handles its own
    // resize. By the time a resize event arrives the window already has its new height, which
    // fitHeight() reads.
    if (watched == m_watchedWindow && event->type() == QEvent::Resize)
        fitHeight();
    return QDialog::eventFilter(watched, event);
}

void EmployeeDetailSheet::showEvent(QShowEvent* event)
{
    // The sheet may have been given another parent since it was built, so the window is looked up
    // again before the height is fitted to it.
    watchWindow();
    fitHeight();
    QDialog::showEvent(event);
}

void EmployeeDetailSheet::watchWindow()
{
    // The window over which the sheet stands bounds its height, from the start
    // (the sheet is placed with the size it has as it opens) and when it is resized.
    QWidget* window = parentWidget() ? parentWidget()->window() : nullptr;
    // Makes repeated calls harmless: construction and each showing both come through here, and the
    // filter is moved only when the window differs.
    if (window == m_watchedWindow)
        return;
    if (m_watchedWindow)
        m_watchedWindow->removeEventFilter(this);
    m_watchedWindow = window;
    if (window)
        window->installEventFilter(this);
}

void EmployeeDetailSheet::fitHeight()
{
    if (!m_content)
        return;
    // Wrapped text makes the height depend on the width, so the content is asked for its height at
    // the sheet's own width when it supports that; otherwise its size hint is used.
    const int wanted = m_content->hasHeightForWidth() ? m_content->heightForWidth(kSheetWidth)
                                                      : m_content->sizeHint().height();
    int height = wanted;
    // With a window 800 high the cap is 800 - 48 = 752: content of 500 keeps its 500, content of
    // 1000 gets 752 and scrolls. The floor of 160 keeps the cap usable over a tiny window, but
    // shorter content still gets its own height. Without a window there is no cap.
    if (m_watchedWindow)
        height = std::min(wanted, std::max(160, m_watchedWindow->height() - 2 * kWindowMargin));
    setFixedHeight(height);
}

void EmployeeDetailSheet::refresh()
{
    // The content test lets the first call through whatever the revision is; later calls with an
    // unchanged revision leave the widgets and the scroll position alone.
    if (m_content && m_shownRevision == m_vm.detailRevision())
        return;
    m_shownRevision = m_vm.detailRevision();
    // Built whole before it is shown, so that its size counts every row; the
    // scroll area deletes the content it showed.
    m_content = new QWidget;
    auto* column = new QVBoxLayout(m_content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(18);
    buildContent(*column);
    m_scroll->setWidget(m_content);
    m_content->setAutoFillBackground(false); // setWidget() turned it on
    fitHeight();
}

void EmployeeDetailSheet::buildContent(QVBoxLayout& column)
{
    const auto& detail = m_vm.selectedEmployeeDetail();
    // No detail yet: the indicator is the whole content, and the window title stays as it was. The
    // next refresh() with a moved revision replaces it.
    if (!detail) {
        column.addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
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
    // The pill takes the label to display and the raw status code, since the colour is chosen from
    // the code.
    header->addWidget(new hrui::HrStatusPill(hrtext::employeeStatusLabel(status), status), 0, Qt::AlignVCenter);
    column.addLayout(header);

    auto* balances = new QGridLayout;
    balances->setVerticalSpacing(10);
    const auto& balance = employee.leaveBalance;
    // A missing balance record and a missing figure within it both show as zero days.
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
    column.addLayout(balances);

    const hrui::HrMiniPanel contracts = hrui::makeMiniPanel(QStringLiteral("Contrats"));
    // value_or() returns a list by value, and the loop keeps that temporary alive until it ends.
    // An absent list leaves the panel with its title only.
    for (const HrContractDto& contract : detail->contracts.value_or(std::vector<HrContractDto> {}))
        contracts.content->addWidget(hrui::makeRow(QStringLiteral("doc.text"), qstr(contract.contractType),
                                                   hrtext::shortDate(contract.startDate) + QStringLiteral(" · ")
                                                       + hrtext::euros(contract.grossMonthlySalary),
                                                   qstr(contract.status), qstr(contract.status)));
    column.addWidget(contracts.widget);

    const hrui::HrMiniPanel absences = hrui::makeMiniPanel(QStringLiteral("Dernières absences"));
    const auto leaves = detail->leaves.value_or(std::vector<HrLeaveDto> {});
    // Takes the first five entries in the order the detail holds them; nothing is sorted here, so
    // with eight leaves the last three are not shown.
    for (std::size_t i = 0; i < leaves.size() && i < 5; ++i) {
        const HrLeaveDto& leave = leaves[i];
        absences.content->addWidget(hrui::makeRow(QStringLiteral("calendar"), qstr(leave.typeLabel()),
                                                  hrtext::shortDate(leave.startDate) + QStringLiteral(" → ")
                                                      + hrtext::shortDate(leave.endDate),
                                                  qstr(leave.status), hrtext::days(leave.daysCount)));
    }
    column.addWidget(absences.widget);
}

} // namespace vermix
