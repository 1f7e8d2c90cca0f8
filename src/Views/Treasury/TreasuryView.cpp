/*
 * Builds the treasury screen once, then keeps it in step with its view model. Clicks on the header
 * and the tabs only call the view model; the screen changes when the changed signal comes back.
 * That signal brings the three sheets up to date at once and leaves the rest to a scheduled
 * refresh(). refresh() copies the state into the header, decides which parts are visible and
 * refreshes the cards and tabs. The sync functions compare the view model with what is shown, so
 * they can be called at any moment and do nothing when both agree.
 */
#include "Views/Treasury/TreasuryView.hpp"

#include "Views/DesignSystem/ScreenTitles.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/Treasury/BalanceHero.hpp"
#include "Views/Treasury/ClassifiedTab.hpp"
#include "Views/Treasury/ClassifySheet.hpp"
#include "Views/Treasury/EmptyBankState.hpp"
#include "Views/Treasury/FilterBar.hpp"
#include "Views/Treasury/ForecastCard.hpp"
#include "Views/Treasury/HealthRatiosStrip.hpp"
#include "Views/Treasury/RecurringCard.hpp"
#include "Views/Treasury/ThresholdEditorPopover.hpp"
#include "Views/Treasury/ToClassifyTab.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QDesktopServices>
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

// The count appears from two accounts on: 0 and 1 give the general sentence, 2 gives "2 comptes
// connectés" and the rest.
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
    markScreenTitle(m_title);
    titles->addWidget(m_title);
    m_subtitle = theme::makeLabel(QString(), theme::font(TextStyle::Subheadline), theme::black(0.45));
    markScreenTitle(m_subtitle);
    titles->addWidget(m_subtitle);
    header->addLayout(titles);
    header->addStretch(1);
    m_controls = new QWidget;
    auto* controls = new QHBoxLayout(m_controls);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->setSpacing(10);
    m_fiscalYearTitle = theme::makeLabel(QStringLiteral("Exercice"), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.5));
    controls->addWidget(m_fiscalYearTitle);
    m_fiscalYear = new QComboBox;
    m_fiscalYear->setAccessibleName(QStringLiteral("Exercice"));
    m_fiscalYear->setToolTip(QStringLiteral("Exercice"));
    m_fiscalYear->setFixedWidth(190);
    m_fiscalYear->setCursor(Qt::PointingHandCursor);
    m_fiscalYear->setFont(theme::font(TextStyle::Callout, QFont::Bold));
    // The look of the header's "Règles" next to it.
    m_fiscalYear->setStyleSheet(QStringLiteral("QComboBox { border: 2px solid transparent; border-radius: 16px; padding: 6px 12px;"
                                               " background: rgba(255,255,255,128); color: rgba(0,0,0,179); }"
                                               "QComboBox:focus { border-color: palette(highlight); }"));
    m_fiscalYearTitle->setBuddy(m_fiscalYear);
    controls->addWidget(m_fiscalYear);
    m_rulesButton = new QPushButton(QStringLiteral("Règles"));
    m_rulesButton->setAccessibleName(QStringLiteral("Règles"));
    m_rulesButton->setIcon(icon(QStringLiteral("list.bullet.rectangle"), theme::black(0.7), 13));
    m_rulesButton->setAutoDefault(false);
    m_rulesButton->setCursor(Qt::PointingHandCursor);
    m_rulesButton->setFont(theme::font(TextStyle::Callout, QFont::Bold));
    m_rulesButton->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 16px; padding: 8px 12px;"
                                                " background: rgba(255,255,255,128); color: rgba(0,0,0,179); }"
                                                "QPushButton:focus { border-color: palette(highlight); }"));
    controls->addWidget(m_rulesButton);
    m_syncButton = new GlassPrimaryButton(QStringLiteral("Synchroniser"));
    m_syncButton->setAccessibleName(QStringLiteral("Synchroniser"));
    m_syncButton->setIcon(icon(QStringLiteral("arrow.triangle.2.circlepath"), Qt::white, 13));
    m_syncButton->setIconSize(QSize(13, 13));
    m_syncButton->setAutoDefault(false);
    // Syncing empties and narrows it: « Règles » slides over its left part.
    doubleclicks::changesItsSpot(*m_syncButton, QStringLiteral("synchroniser"));
    controls->addWidget(m_syncButton);
    header->addWidget(m_controls, 0, Qt::AlignTop);
    column->addLayout(header);

    m_busyRow = makeActivityRow(QMargins(0, 30, 0, 30), &m_busy);
    column->addWidget(m_busyRow);

    const ErrorBanner banner = makeErrorBanner();
    m_banner = banner.row;
    m_bannerText = banner.text;
    column->addWidget(m_banner);

    m_empty = new EmptyBankState(vm);
    column->addWidget(m_empty);

    // The connected dashboard.
    m_dashboard = new QWidget;
    auto* dashboard = new QVBoxLayout(m_dashboard);
    dashboard->setContentsMargins(0, 0, 0, 0);
    dashboard->setSpacing(28);
    m_ratios = new HealthRatiosStrip(vm);
    dashboard->addWidget(m_ratios);
    m_hero = new BalanceHero(vm);
    dashboard->addWidget(m_hero);
    auto* cards = new QHBoxLayout;
    cards->setSpacing(16);
    m_forecast = new ForecastCard(vm);
    cards->addWidget(m_forecast, 1, Qt::AlignTop);
    m_recurring = new RecurringCard(vm);
    cards->addWidget(m_recurring, 1, Qt::AlignTop);
    dashboard->addLayout(cards);

    auto* segments = new FilledBox(theme::black(0.05), 10);
    segments->setMaximumWidth(360);
    auto* segmentRow = new QHBoxLayout(segments);
    segmentRow->setContentsMargins(3, 3, 3, 3);
    segmentRow->setSpacing(2);
    // Exclusive, so checking one button unchecks the other and refresh() only has to check the
    // selected tab's.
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
        // The tab's own value serves as the button's id: the idClicked handler casts it back, and
        // tabButton() finds the button by it.
        m_tabs->addButton(button, int(tab));
        segmentRow->addWidget(button, 1);
    }
    dashboard->addWidget(segments, 0, Qt::AlignLeft);
    m_filters = new FilterBar(vm);
    dashboard->addWidget(m_filters);
    m_toClassify = new ToClassifyTab(vm);
    dashboard->addWidget(m_toClassify);
    m_classified = new ClassifiedTab(vm.booked());
    dashboard->addWidget(m_classified);
    column->addWidget(m_dashboard);
    column->addStretch(1);

    // idClicked comes from a click and not from setChecked(), so refresh() can check a button
    // without setting the tab again.
    connect(m_tabs, &QButtonGroup::idClicked, this, [this](int id) {
        if (m_vm)
            m_vm->setSelectedTab(TreasuryTab(id));
    });
    // activated is sent for the user's choice only, not when syncFiscalYears() moves the index.
    connect(m_fiscalYear, &QComboBox::activated, this, [this](int index) {
        // The combo box may still show an older list than the view model holds, as its refill
        // waits for the scheduled refresh, so the index is checked against the current years.
        if (!m_vm || index < 0 || std::size_t(index) >= m_vm->fiscalYears().size())
            return;
        m_vm->setSelectedFiscalYear(m_vm->fiscalYears()[std::size_t(index)]);
    });
    connect(m_rulesButton, &QPushButton::clicked, this, [this] {
        if (!m_vm)
            return;
        // The sheet opens at once; the list fills in when the rules arrive.
        m_vm->rules().setSheetShown(true);
        m_vm->rules().load();
    });
    connect(m_syncButton, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->sync();
    });
    // Only an https page reaches the browser (the view model checks the address).
    vm.setUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
    // The view model keeps this function and could call it after the screen is gone; the QPointer
    // then gives null instead of a dangling parent.
    vm.setSaveLocationPicker([self = QPointer<QWidget>(this)](QString name) { return SavePanel::choose(self, std::move(name)); });
    connect(&vm, &TreasuryViewModel::changed, this, &TreasuryView::scheduleRefresh);
    // The signal tells only of later changes, so the state the view model already has is shown
    // here.
    refresh();
}

// A sheet that is not open, or that its window has already deleted, is a null pointer here, and
// deleting null does nothing.
TreasuryView::~TreasuryView()
{
    // The sheets hang on the window, not on this screen.
    delete m_sheet.data();
    delete m_reclassifySheet.data();
    delete m_rulesSheet.data();
}

// Null when the group has no button with that id, which refresh() checks for.
QPushButton* TreasuryView::tabButton(TreasuryTab tab) const
{
    return qobject_cast<QPushButton*>(m_tabs->button(int(tab)));
}

// Splits a change in two: the sheets now, the rest of the screen through m_refreshSoon. Until that
// runs, the widgets may show an older state than the view model's.
void TreasuryView::scheduleRefresh()
{
    // The sheet follows at once: a record that is gone must not stay on screen.
    syncSheet();
    syncReclassifySheet();
    syncRulesSheet();
    m_refreshSoon.schedule();
}

void TreasuryView::syncFiscalYears()
{
    // Clearing, filling and selecting all move the combo box's index; its signals are held until
    // the function ends, so this copy is not announced as a new choice.
    const QSignalBlocker blocker(m_fiscalYear);
    // Refilled only when the list of years has moved; on other refreshes the items stay and only
    // the selection is set.
    if (m_shownYears != m_vm->fiscalYearsRevision()) {
        m_shownYears = m_vm->fiscalYearsRevision();
        m_fiscalYear->clear();
        for (const auto& year : m_vm->fiscalYears())
            m_fiscalYear->addItem(qstr(year.name));
    }
    // Stays -1 when no year is selected or the selected one is not in the list, and the combo box
    // then shows no item. With the second of three years selected it becomes 1.
    int current = -1;
    const auto& selected = m_vm->selectedFiscalYear();
    for (std::size_t i = 0; selected && i < m_vm->fiscalYears().size(); ++i)
        if (m_vm->fiscalYears()[i] == *selected) {
            current = int(i);
            break;
        }
    m_fiscalYear->setCurrentIndex(current);
}

// Brings the dialog in line with the view model in two steps: it drops one whose record is gone or
// replaced, then opens one if a record is wanted and none is shown. A change of record passes
// through both steps in one call.
void TreasuryView::syncSheet()
{
    if (!m_vm)
        return;
    const auto& sheet = m_vm->classifySheet();
    if (m_sheet && (!sheet || sheet->identity() != m_sheet->identity())) {
        ClassifySheet* old = m_sheet;
        // Cleared before the dialog is hidden, so a nested call finds no sheet here, and
        // disconnected so that its closing is not reported as the user's. deleteLater() is needed
        // because this can run inside the dialog's own rejected signal.
        m_sheet = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    // A dialog for the same record is left as it is, along with anything entered in it.
    if (!sheet || m_sheet)
        return;
    m_sheet = new ClassifySheet(*m_vm, *sheet, window());
    // Copied by value: the handler must remember which record this dialog was opened for, as the
    // view model may hold another by then.
    const std::int64_t identity = sheet->identity();
    connect(m_sheet, &QDialog::rejected, this, [this, identity] {
        // If the dialog for record 7 is dismissed when the view model already holds record 9,
        // nothing is closed.
        if (m_vm && m_vm->classifySheet() && m_vm->classifySheet()->identity() == identity)
            m_vm->closeClassifySheet();
    });
    // open() makes the dialog modal to its window and returns at once, so the view model's changes
    // keep arriving here.
    m_sheet->open();
}

// The same two steps as syncSheet(), with the record taken from the booked entries' own view
// model.
void TreasuryView::syncReclassifySheet()
{
    if (!m_vm)
        return;
    BookedEntriesViewModel& booked = m_vm->booked();
    const auto& sheet = booked.reclassifySheet();
    // The identity decides: a change that keeps the same entry leaves the dialog open, another
    // entry replaces it.
    if (m_reclassifySheet && (!sheet || sheet->identity() != m_reclassifySheet->identity())) {
        ReclassifySheet* old = m_reclassifySheet;
        m_reclassifySheet = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (!sheet || m_reclassifySheet)
        return;
    m_reclassifySheet = new ReclassifySheet(booked, *sheet, window());
    const std::int64_t identity = sheet->identity();
    connect(m_reclassifySheet, &QDialog::rejected, this, [this, identity] {
        // Looked up again through m_vm, since the view model may be gone or hold another entry
        // when the dialog is dismissed.
        if (m_vm && m_vm->booked().reclassifySheet() && m_vm->booked().reclassifySheet()->identity() == identity)
            m_vm->booked().closeReclassifySheet();
    });
    m_reclassifySheet->open();
}

// The rules have one sheet and no record to compare, so a flag is enough: hidden closes the
// dialog, shown opens it if there is none.
void TreasuryView::syncRulesSheet()
{
    if (!m_vm)
        return;
    const bool shown = m_vm->rules().isSheetShown();
    if (m_rulesSheet && !shown) {
        BankRulesSheet* old = m_rulesSheet;
        m_rulesSheet = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
    if (!shown || m_rulesSheet)
        return;
    m_rulesSheet = new BankRulesSheet(m_vm->rules(), window());
    // Dismissing the dialog clears the flag; otherwise the next change would find it still set,
    // with m_rulesSheet in place, and the button could not bring the sheet back.
    connect(m_rulesSheet, &QDialog::rejected, this, [this] {
        if (m_vm)
            m_vm->rules().setSheetShown(false);
    });
    m_rulesSheet->open();
}

// Sets each widget from the present state rather than from what changed, so one call is enough
// after any number of changes.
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
    m_fiscalYearTitle->setVisible(!vm.fiscalYears().empty());
    m_busyRow->setVisible(vm.isBusy());
    m_banner->setVisible(vm.errorMessage().has_value());
    m_bannerText->setText(vm.errorMessage().value_or(QString()));
    // The empty state waits until the work in progress ends, so it does not flash up while the
    // connection is still being looked up. The dashboard depends on the connection alone and stays
    // under the busy row.
    m_empty->setVisible(!vm.isBusy() && !connected);
    m_dashboard->setVisible(connected);
    if (auto* button = tabButton(vm.selectedTab()))
        button->setChecked(true);
    // Both tabs exist all the time and only their visibility switches, so each keeps its state
    // while the other is shown.
    const bool toClassify = vm.selectedTab() == TreasuryTab::toClassify;
    m_toClassify->setVisible(toClassify);
    m_classified->setVisible(!toClassify);
    const bool syncing = vm.isSyncing();
    // While syncing, the button is disabled and shows its progress in place of text and icon. The
    // minimum width of 90 keeps it from collapsing without them; 0 lifts that floor again.
    m_syncButton->setEnabled(!syncing);
    m_syncButton->setProgressVisible(syncing);
    m_syncButton->setText(syncing ? QString() : QStringLiteral("Synchroniser"));
    m_syncButton->setIcon(syncing ? QIcon() : icon(QStringLiteral("arrow.triangle.2.circlepath"), Qt::white, 13));
    m_syncButton->setMinimumWidth(syncing ? 90 : 0);
    // The strip takes no room until there are ratios, but is refreshed either way, so its content
    // is current when it appears.
    m_ratios->setVisible(vm.healthRatios().has_value());
    m_ratios->refresh();
    m_hero->refresh();
    m_forecast->refresh();
    m_recurring->refresh();
    m_filters->refresh();
    // Both tabs are refreshed, the hidden one too, so switching shows current rows.
    m_toClassify->refresh();
    m_classified->refresh();
    // Needed for the constructor's call, which does not pass through scheduleRefresh(): a sheet
    // the view model already wants open is opened here.
    syncSheet();
    syncReclassifySheet();
    syncRulesSheet();
}

} // namespace vermix
