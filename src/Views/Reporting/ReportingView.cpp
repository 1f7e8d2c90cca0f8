/*
 * Builds the reporting screen once, then only brings its widgets in line with the view model. User
 * actions go one way: the handlers call a setter or a command on the view model and leave the
 * screen's state alone. The view model's changed signal comes back through scheduleRefresh() to
 * refresh(), which reads the state again and sets visibility, texts, pickers and menu. The year
 * lists and the saved-views menu are rebuilt only when they differ from what was last shown. The
 * view model is not owned: it is held by a QPointer, which the handlers and refresh() test first.
 */
#include "Views/Reporting/ReportingView.hpp"

#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Fields.hpp"
#include "Views/DesignSystem/FilePanels.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/PillTabBar.hpp"
#include "Views/DesignSystem/SidewaysStrip.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/Reporting/BalanceSheetReportView.hpp"
#include "Views/Reporting/ComparisonReportView.hpp"
#include "Views/Reporting/DashboardReportView.hpp"
#include "Views/Reporting/EvolutionReportView.hpp"
#include "Views/Reporting/GeneralLedgerReportView.hpp"
#include "Views/Reporting/IncomeStatementReportView.hpp"
#include "Views/Reporting/RatiosReportView.hpp"
#include "Views/Reporting/SaveViewPrompt.hpp"
#include "Views/Reporting/TrialBalanceReportView.hpp"

#include <QComboBox>
#include <algorithm>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

namespace {

// The switch has no default, so a compiler that checks enum switches can point at a kind added
// without a symbol. The empty string at the end is reached only by a value outside the listed
// kinds.
QString chipSymbol(ReportKind kind)
{
    switch (kind) {
    case ReportKind::dashboard:
        return QStringLiteral("square.grid.2x2");
    case ReportKind::incomeStatement:
        return QStringLiteral("chart.bar.doc.horizontal");
    case ReportKind::balanceSheet:
        return QStringLiteral("scalemass");
    case ReportKind::trialBalance:
        return QStringLiteral("list.bullet.rectangle");
    case ReportKind::generalLedger:
        return QStringLiteral("book.closed");
    case ReportKind::comparison:
        return QStringLiteral("arrow.left.arrow.right.circle");
    case ReportKind::ratios:
        return QStringLiteral("percent");
    case ReportKind::evolution:
        return QStringLiteral("chart.xyaxis.line");
    }
    return {};
}

// The width is fixed so that long or changing year names do not move the widgets beside the
// picker. The combo is made without a parent and gets one from the layout it is added to.
QComboBox* yearCombo(const QString& accessibleName)
{
    auto* combo = new QComboBox;
    combo->setFixedWidth(190);
    combo->setAccessibleName(accessibleName);
    combo->setToolTip(accessibleName);
    combo->setFont(theme::font(TextStyle::Callout));
    return combo;
}

// Fills a year picker with the options and shows `selected` (no row when none matches).
void showYears(QComboBox* combo, const std::vector<FiscalYearOption>& years, const std::optional<FiscalYearOption>& selected)
{
    // Clearing, filling and selecting would emit index changes that no user made, so the combo
    // stays silent until the function returns.
    const QSignalBlocker block(combo);
    // With an equal count the rows are kept and only their texts rewritten. refreshYearPickers()
    // empties the combo first when the list itself changed, which leads here to a full refill.
    if (combo->count() != int(years.size())) {
        combo->clear();
        for (const auto& year : years)
            combo->addItem(qstr(year.name));
    } else {
        for (int i = 0; i < int(years.size()); ++i)
            combo->setItemText(i, qstr(years[std::size_t(i)].name));
    }
    // -1 leaves the combo without a current row: that is the result for an empty `selected` (the
    // loop never starts) and for a year no longer in the list. With three years and the second one
    // selected, the loop stops at index 1.
    int index = -1;
    for (int i = 0; selected && i < int(years.size()); ++i)
        if (years[std::size_t(i)] == *selected) {
            index = i;
            break;
        }
    combo->setCurrentIndex(index);
}

} // namespace

ReportingView::ReportingView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    // The chooser is kept by the view model, which may call it after this screen is gone. The
    // QPointer is then null, and the panel opens without the link that would cancel it with the
    // screen.
    vm.setSaveChooser([self = QPointer<QWidget>(this)](QString name) { return SavePanel::choose(self, std::move(name)); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);

    // Header.
    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    const ScreenTitles titles = makeScreenTitles(QStringLiteral("Reporting"), 28,
                                                 QStringLiteral("États financiers et indicateurs, calculés depuis la comptabilité"));
    m_title = titles.title;
    header->addLayout(titles.layout);
    header->addStretch(1);
    m_yearPicker = yearCombo(QStringLiteral("Exercice"));
    header->addWidget(m_yearPicker, 0, Qt::AlignTop);
    // `activated` fires on a user's choice only, so the setCurrentIndex() of a refresh never comes
    // back here as a new selection. The index is checked against the present list because the
    // combo shows the list of the last refresh: row 4 is ignored if only two years remain.
    connect(m_yearPicker, &QComboBox::activated, this, [this](int index) {
        if (m_vm && index >= 0 && index < int(m_vm->fiscalYears().size()))
            m_vm->setSelectedFiscalYear(m_vm->fiscalYears()[std::size_t(index)]);
    });

    m_viewsButton = new QToolButton;
    m_viewsButton->setText(QStringLiteral("Vues"));
    m_viewsButton->setIcon(icon(QStringLiteral("star"), theme::black(0.7), 14));
    m_viewsButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click opens the menu at once, so the button needs no clicked handler; its entries are made
    // by refreshViewsMenu().
    m_viewsButton->setPopupMode(QToolButton::InstantPopup);
    m_viewsButton->setAccessibleName(QStringLiteral("Vues enregistrées"));
    m_viewsButton->setToolTip(QStringLiteral("Vues enregistrées"));
    m_viewsButton->setFocusPolicy(Qt::StrongFocus);
    m_viewsButton->setFont(theme::font(TextStyle::Callout, QFont::Bold));
    // Style sheet alphas run to 255: 179 is about 0.7 of it, to match the 0.7 black of the icon,
    // and 128 is about half. The last rule removes the arrow Qt draws on a button that has a menu.
    m_viewsButton->setStyleSheet(QStringLiteral(
        "QToolButton { color: rgba(0,0,0,179); background: rgba(255,255,255,128); border: none;"
        " border-radius: 16px; padding: 10px 12px; }"
        "QToolButton:focus { border: 2px solid palette(highlight); }"
        "QToolButton::menu-indicator { image: none; width: 0px; }"));
    m_viewsMenu = new QMenu(m_viewsButton);
    m_viewsButton->setMenu(m_viewsMenu);
    header->addWidget(m_viewsButton, 0, Qt::AlignTop);

    m_export = new GlassPrimaryButton(QStringLiteral("Exporter CSV"));
    m_export->setIcon(icon(QStringLiteral("square.and.arrow.up"), Qt::white, 14));
    m_export->setIconSize(QSize(14, 14));
    m_export->setAccessibleName(QStringLiteral("Exporter CSV"));
    header->addWidget(m_export, 0, Qt::AlignTop);
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->exportCurrentReport();
    });
    // Until here the header layout belongs to no widget; adding it to the column gives its widgets
    // this screen as parent.
    column->addLayout(header);

    // Report chips, scrolling sideways when the window is narrow.
    std::vector<PillTabBar::Tab> tabs;
    // Chip i stands for allReportKinds()[i]. The tabChosen handler and refresh() both convert
    // between kind and index by that order, so the tabs must be pushed in it, without skipping a
    // kind.
    for (ReportKind kind : allReportKinds())
        tabs.push_back({reportKindTitle(kind), chipSymbol(kind)});
    m_chips = new PillTabBar(std::move(tabs), 0);
    m_chips->setAccessibleName(QStringLiteral("Rapport"));
    m_chips->setTitleSize(theme::font(TextStyle::Callout).pixelSize()); // eight chips: the callout size fits them
    connect(m_chips, &PillTabBar::tabChosen, this, [this](int index) {
        if (m_vm && index >= 0 && index < int(allReportKinds().size()))
            m_vm->setSelectedReport(allReportKinds()[std::size_t(index)]);
    });
    // Never narrower than its chips: the row scrolls sideways when the window is narrow.
    auto* chipScroll = new SidewaysStrip;
    m_chipScroll = chipScroll;
    chipScroll->setContent(m_chips);
    chipScroll->setFocusPolicy(Qt::NoFocus);
    // The height is read once, here, and does not follow a later change of the chips' size hint.
    chipScroll->setFixedHeight(m_chips->sizeHint().height());
    // The bar draws its chips itself: the strip steps chip by chip, and the keyboard is on the current one.
    chipScroll->setParts({[this] {
                              std::vector<QRect> rects;
                              for (int i = 0; i < m_chips->count(); ++i)
                                  rects.push_back(m_chips->tabRect(i));
                              return rects;
                          },
                          [this] { return m_chips->hasFocus() ? m_chips->currentIndex() : -1; }});
    column->addWidget(chipScroll);

    m_busyRow = makeActivityRow(QMargins(0, 30, 0, 30));
    column->addWidget(m_busyRow);
    const ErrorBanner banner = makeErrorBanner();
    m_errorRow = banner.row;
    m_errorText = banner.text;
    column->addWidget(m_errorRow);

    // Comparison year.
    m_compareRow = new QWidget;
    auto* compare = new QHBoxLayout(m_compareRow);
    compare->setContentsMargins(0, 0, 0, 0);
    compare->setSpacing(10);
    compare->addWidget(theme::makeLabel(QStringLiteral("Comparer à :"), theme::font(TextStyle::Caption), theme::black(0.5)));
    m_comparePicker = yearCombo(QStringLiteral("Comparer à"));
    compare->addWidget(m_comparePicker);
    compare->addStretch(1);
    // Same rules as the fiscal-year picker: both combos list fiscalYears() in its own order, so
    // the row number indexes that list directly.
    connect(m_comparePicker, &QComboBox::activated, this, [this](int index) {
        if (m_vm && index >= 0 && index < int(m_vm->fiscalYears().size()))
            m_vm->setCompareFiscalYear(m_vm->fiscalYears()[std::size_t(index)]);
    });
    column->addWidget(m_compareRow);

    // Account filter of the general ledger: typing only writes it, Return or "Filtrer" loads.
    m_filterRow = new QWidget;
    auto* filter = new QHBoxLayout(m_filterRow);
    filter->setContentsMargins(0, 0, 0, 0);
    filter->setSpacing(10);
    m_filterField = makePlainLineEdit(QStringLiteral("Filtrer par numéro de compte (ex: 607000)"));
    m_filterField->setAccessibleName(QStringLiteral("Filtrer par numéro de compte"));
    GlassField* field = glassFieldStyle(m_filterField, false);
    field->followFocusOf(m_filterField);
    field->setFixedWidth(320);
    filter->addWidget(field);
    m_filterButton = plainButton(QStringLiteral("Filtrer"), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
    m_filterButton->setAccessibleName(QStringLiteral("Filtrer le grand livre"));
    filter->addWidget(m_filterButton);
    filter->addStretch(1);
    // `textEdited` is not emitted by setText(), so writing the filter back into the field during a
    // refresh does not call the setter again.
    connect(m_filterField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (m_vm)
            m_vm->setGeneralLedgerAccountFilter(text);
    });
    // Shared by Return and the button. The filter row is shown only for the general ledger, so the
    // current report loaded here is that one. The filter text is already in the view model,
    // written at each keystroke.
    const auto submit = [this] {
        if (m_vm)
            m_vm->loadCurrentReport();
    };
    connect(m_filterField, &QLineEdit::returnPressed, this, submit);
    connect(m_filterButton, &QPushButton::clicked, this, submit);
    column->addWidget(m_filterRow);

    // The eight report views; only the selected one shows.
    m_views[ReportKind::dashboard] = new DashboardReportView(vm);
    m_views[ReportKind::incomeStatement] = new IncomeStatementReportView(vm);
    m_views[ReportKind::balanceSheet] = new BalanceSheetReportView(vm);
    m_views[ReportKind::trialBalance] = new TrialBalanceReportView(vm);
    m_views[ReportKind::generalLedger] = new GeneralLedgerReportView(vm);
    m_views[ReportKind::comparison] = new ComparisonReportView(vm);
    m_views[ReportKind::ratios] = new RatiosReportView(vm);
    m_views[ReportKind::evolution] = new EvolutionReportView(vm);
    // Each kind in allReportKinds() needs its entry above: operator[] would otherwise insert a
    // null pointer, and setVisible() would be called on it. Hidden views take no room in the
    // column, so the selected one sits right under the rows above it.
    for (ReportKind kind : allReportKinds()) {
        m_views[kind]->setVisible(false);
        column->addWidget(m_views[kind]);
    }
    column->addStretch(1);

    // Later changes go through the scheduled refresh, while the first one is called directly so
    // that the widgets hold real state when the constructor returns.
    connect(&vm, &ReportingViewModel::changed, this, &ReportingView::scheduleRefresh);
    refresh();
}

// The prompt's parent is the window, not this view, so it would outlive the screen if it were not
// deleted here. The QPointer is null when the prompt was never opened or has already deleted
// itself.
ReportingView::~ReportingView()
{
    if (m_prompt)
        delete m_prompt.data();
}

void ReportingView::scheduleRefresh() { m_refreshSoon.schedule(); }

void ReportingView::refreshYearPickers()
{
    // Emptying both combos changes their count, so showYears() refills them even when the new list
    // is as long as the old one. If 2023 and 2024 become 2024 and 2025, both rows are built anew.
    if (m_shownYears != m_vm->fiscalYears()) {
        m_shownYears = m_vm->fiscalYears();
        m_yearPicker->clear();
        m_comparePicker->clear();
    }
    showYears(m_yearPicker, m_vm->fiscalYears(), m_vm->selectedFiscalYear());
    showYears(m_comparePicker, m_vm->fiscalYears(), m_vm->compareFiscalYear());
}

void ReportingView::refreshViewsMenu()
{
    // The shown revision starts at the largest 64-bit value, so the first call builds the menu,
    // with its save entry, even when no view is saved.
    if (m_vm->savedViewsRevision() == m_shownViewsRevision)
        return;
    m_shownViewsRevision = m_vm->savedViewsRevision();
    m_viewsMenu->clear();
    for (const SavedReportViewDto& view : m_vm->savedViews()) {
        QString name = qstr(view.name.value_or("Vue"));
        // A menu text reads "&" as a shortcut mark.
        QAction* action = m_viewsMenu->addAction(name.replace(QLatin1Char('&'), QStringLiteral("&&")));
        // The action keeps the id alone, since a reference into savedViews() would dangle once
        // that list is replaced. If the view has gone by the time of the click, the search ends
        // without applying anything.
        const std::int64_t id = view.id;
        connect(action, &QAction::triggered, this, [this, id] {
            if (!m_vm)
                return;
            // Found again by id: the list may have been reloaded since the menu was built.
            for (const SavedReportViewDto& current : m_vm->savedViews())
                if (current.id == id) {
                    m_vm->applySavedView(current);
                    return;
                }
        });
    }
    if (!m_vm->savedViews().empty())
        m_viewsMenu->addSeparator();
    QAction* save = m_viewsMenu->addAction(QStringLiteral("Sauvegarder la vue actuelle…"));
    connect(save, &QAction::triggered, this, [this] {
        if (m_vm)
            m_vm->setShowSaveViewPrompt(true);
    });
}

void ReportingView::refresh()
{
    // Once the view model is destroyed the widgets keep what they last showed.
    if (!m_vm)
        return;
    const ReportingViewModel& vm = *m_vm;
    const bool hasYears = !vm.fiscalYears().empty();
    m_yearPicker->setVisible(hasYears);
    refreshYearPickers();
    refreshViewsMenu();

    m_export->setVisible(vm.canExportCurrentReport());
    // While exporting, the text and icon give way to the progress mark, and the width is held at
    // 90 so that the empty button does not shrink. setFixedWidth() sets both the minimum and the
    // maximum, so both are released afterwards.
    const bool exporting = vm.isExporting();
    m_export->setText(exporting ? QString() : QStringLiteral("Exporter CSV"));
    m_export->setIcon(exporting ? QIcon() : icon(QStringLiteral("square.and.arrow.up"), Qt::white, 14));
    m_export->setProgressVisible(exporting);
    if (exporting) {
        m_export->setFixedWidth(90);
    } else {
        m_export->setMinimumWidth(0);
        m_export->setMaximumWidth(QWIDGETSIZE_MAX);
    }

    const int chip = int(std::find(allReportKinds().begin(), allReportKinds().end(), vm.selectedReport())
                         - allReportKinds().begin());
    // Scrolling only when the chip changes leaves the user's own sideways scrolling alone during
    // refreshes that have another cause.
    if (m_chips->currentIndex() != chip) {
        m_chips->setCurrentIndex(chip);
        // The chosen chip stays in sight when the row is wider than the window.
        m_chipScroll->bringIntoView(m_chips->tabRect(chip));
    }

    m_busyRow->setVisible(vm.isBusy());
    m_errorRow->setVisible(vm.errorMessage().has_value());
    m_errorText->setText(vm.errorMessage().value_or(QString()));
    // The comparison year needs both the comparison report and at least one year to choose from;
    // the filter row depends on the report only.
    m_compareRow->setVisible(vm.selectedReport() == ReportKind::comparison && hasYears);
    m_filterRow->setVisible(vm.selectedReport() == ReportKind::generalLedger);
    // setText() moves the caret to the end, so it is called only on a real difference. Someone
    // typing in the middle of a number keeps their place, because the view model already holds the
    // same text.
    if (m_filterField->text() != vm.generalLedgerAccountFilter())
        m_filterField->setText(vm.generalLedgerAccountFilter());
    for (const auto& [kind, view] : m_views)
        view->setVisible(kind == vm.selectedReport());

    // The save-view prompt follows the view model both ways.
    if (vm.showSaveViewPrompt()) {
        if (!m_prompt) {
            m_prompt = new SaveViewPrompt(*m_vm, window());
            m_prompt->setAttribute(Qt::WA_DeleteOnClose);
            m_prompt->open();
        }
        m_prompt->refresh();
    } else if (m_prompt) {
        // The pointer is cleared before close(), because closing emits `finished`, which the
        // prompt passes on to the view model. A refresh that ran during that call would find no
        // prompt to close a second time. WA_DeleteOnClose then frees the dialog.
        SaveViewPrompt* prompt = m_prompt;
        m_prompt = nullptr;
        prompt->close();
    }
}

} // namespace vermix
