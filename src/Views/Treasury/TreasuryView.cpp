#include "Views/Treasury/TreasuryView.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/Treasury/BalanceHero.hpp"
#include "Views/Treasury/ClassifySheet.hpp"
#include "Views/Treasury/EmptyBankState.hpp"
#include "Views/Treasury/FilterBar.hpp"
#include "Views/Treasury/ToClassifyTab.hpp"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

} // namespace

QString TreasuryView::subtitleFor(std::size_t accountCount)
{
    if (accountCount < 2)
        return QStringLiteral("Classement des opérations assisté par IA");
    return qstr(numtext::integer(std::int64_t(accountCount))) + QStringLiteral(" comptes connectés · classement assisté par IA");
}

TreasuryView::TreasuryView(TreasuryViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(28);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    m_title = theme::makeLabel(QStringLiteral("Trésorerie"), theme::systemFont(28, QFont::Bold, true), theme::black(0.9));
    titles->addWidget(m_title);
    m_subtitle = theme::makeLabel(QString(), theme::font(TextStyle::Subheadline), theme::black(0.45));
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_controls = new QWidget;
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    m_fiscalYear = new QComboBox;
    m_fiscalYear->setAccessibleName(QStringLiteral("Exercice"));
    m_fiscalYear->setToolTip(QStringLiteral("Exercice"));
    m_fiscalYear->setFixedWidth(190);
    controls->addWidget(m_fiscalYear);
    header->addWidget(m_controls, 0, Qt::AlignTop);
    column->addLayout(header);

    m_busyRow = new QWidget;
    auto* busy = new QHBoxLayout(m_busyRow);
    busy->setContentsMargins(0, 30, 0, 30);
    m_busy = new ActivityIndicator(ActivityIndicator::Size::Regular);
    busy->addWidget(m_busy, 0, Qt::AlignCenter);
    column->addWidget(m_busyRow);

    m_banner = new QWidget;
    auto* banner = new QHBoxLayout(m_banner);
    banner->setContentsMargins(0, 0, 0, 0);
    banner->setSpacing(6);
    banner->addWidget(theme::makeSymbolLabel(QStringLiteral("exclamationmark.triangle"), theme::named(NamedColor::Red), 14));
    m_bannerText = theme::makeLabel(QString(), theme::font(TextStyle::Body), theme::named(NamedColor::Red));
    m_bannerText->setWordWrap(true);
    banner->addWidget(m_bannerText, 1);
    column->addWidget(m_banner);

    m_empty = new EmptyBankState;
    column->addWidget(m_empty);

    // The connected dashboard.
    m_dashboard = new QWidget;
    auto* dashboard = new QVBoxLayout(m_dashboard);
    dashboard->setContentsMargins(0, 0, 0, 0);
    dashboard->setSpacing(28);
    m_hero = new BalanceHero(vm);
    dashboard->addWidget(m_hero);

    auto* segments = new FilledBox(theme::black(0.05), 10);
    segments->setMaximumWidth(360);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(3, 3, 3, 3);
    segmentRow->setSpacing(2);
    m_tabs = new QButtonGroup(this);
    m_tabs->setExclusive(true);
    for (const TreasuryTab tab : allTreasuryTabs()) {
        auto* button = new QPushButton(treasuryTabTitle(tab));
        button->setAccessibleName(treasuryTabTitle(tab));
        button->setCheckable(true);
        button->setAutoDefault(false);
        button->setFont(theme::font(TextStyle::Body, QFont::DemiBold));
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; border-radius: 8px; padding: 6px 18px; background: transparent; }"
                                             "QPushButton:checked { background: white; }"));
        m_tabs->addButton(button, int(tab));
        segmentRow->addWidget(button, 1);
    }
    dashboard->addWidget(segments, 0, Qt::AlignLeft);
    m_filters = new FilterBar(vm);
    dashboard->addWidget(m_filters);
    m_toClassify = new ToClassifyTab(vm);
    dashboard->addWidget(m_toClassify);
    // The booked entries' list comes with its own tab; the frame keeps its place.
    m_classified = new QWidget;
    dashboard->addWidget(m_classified);
    column->addWidget(m_dashboard);
    column->addStretch(1);

    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_vm)
            m_vm->setSelectedTab(TreasuryTab(id));
    });
    connect(m_fiscalYear, &QComboBox::activated, this, [this](int index) {
        if (!m_vm || index < 0 || std::size_t(index) >= m_vm->fiscalYears().size())
            return;
        m_vm->setSelectedFiscalYear(m_vm->fiscalYears()[std::size_t(index)]);
    });
    connect(&vm, &TreasuryViewModel::changed, this, &TreasuryView::scheduleRefresh);
    refresh();
}

TreasuryView::~TreasuryView()
{
    if (m_sheet)
        delete m_sheet.data();
}

QPushButton* TreasuryView::tabButton(TreasuryTab tab) const
{
    return qobject_cast<QPushButton*>(m_tabs->button(int(tab)));
}

void TreasuryView::scheduleRefresh()
{
    // The sheet follows at once: a record that is gone must not stay on screen.
    syncSheet();
    if (m_refreshPending)
        return;
    m_refreshPending = true;
    QTimer::singleShot(0, this, [this] {
        m_refreshPending = false;
        refresh();
    });
}

void TreasuryView::syncFiscalYears()
{
    const QSignalBlocker blocker(m_fiscalYear);
    if (m_shownYears != m_vm->fiscalYearsRevision()) {
        m_shownYears = m_vm->fiscalYearsRevision();
        m_fiscalYear->clear();
        for (const auto& year : m_vm->fiscalYears())
            m_fiscalYear->addItem(qstr(year.name));
    }
    int current = -1;
    const auto& selected = m_vm->selectedFiscalYear();
    for (std::size_t i = 0; selected && i < m_vm->fiscalYears().size(); ++i)
        if (m_vm->fiscalYears()[i] == *selected) {
            current = int(i);
            break;
        }
    m_fiscalYear->setCurrentIndex(current);
}

void TreasuryView::syncSheet()
{
    if (!m_vm)
        return;
    const auto& sheet = m_vm->classifySheet();
    if (m_sheet && (!sheet || sheet->identity() != m_sheet->identity())) {
        ClassifySheet* old = m_sheet;
        m_sheet = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (!sheet || m_sheet)
        return;
    m_sheet = new ClassifySheet(*m_vm, *sheet, window());
    const std::int64_t identity = sheet->identity();
    connect(m_sheet, &QDialog::rejected, this, [this, identity] {
        if (m_vm && m_vm->classifySheet() && m_vm->classifySheet()->identity() == identity)
            m_vm->closeClassifySheet();
    });
    m_sheet->open();
}

void TreasuryView::refresh()
{
    if (!m_vm)
        return;
    TreasuryViewModel& vm = *m_vm;
    const bool connected = vm.isConnected();
    m_subtitle->setText(subtitleFor(vm.accounts().size()));
    m_subtitle->setVisible(connected);
    m_controls->setVisible(connected);
    syncFiscalYears();
    m_fiscalYear->setVisible(!vm.fiscalYears().empty());
    m_busyRow->setVisible(vm.isBusy());
    m_banner->setVisible(vm.errorMessage().has_value());
    m_bannerText->setText(vm.errorMessage().value_or(QString()));
    m_empty->setVisible(!vm.isBusy() && !connected);
    m_dashboard->setVisible(connected);
    if (auto* button = tabButton(vm.selectedTab()))
        button->setChecked(true);
    const bool toClassify = vm.selectedTab() == TreasuryTab::toClassify;
    m_toClassify->setVisible(toClassify);
    m_classified->setVisible(!toClassify);
    m_hero->refresh();
    m_filters->refresh();
    m_toClassify->refresh();
    syncSheet();
}

} // namespace vermix
