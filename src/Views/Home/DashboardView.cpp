/*
 * Builds the dashboard's widgets once, in the constructor, and from then on only adjusts them.
 * Each changed signal of the view model runs refresh(), which derives texts, visibility and
 * enabled state again from the view model's current state. User actions go the other way: the
 * picker and the refresh button call into the view model and touch no widget themselves.
 * m_shownYears and m_shownCards remember what the picker and the grid display, so that those two
 * are refilled only when the data differs.
 */
#include "Views/Home/DashboardView.hpp"

#include "Views/DesignSystem/ScreenTitles.hpp"

#include "Services/AuthService.hpp"
#include "ViewModels/AppState.hpp"
#include "ViewModels/Home/DashboardViewModel.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/Home/DashboardChart.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/Support/ScreenHost.hpp"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

// Compares the three fields that makeCard() draws; a further field drawn there must be added here,
// or its changes would not reach the screen. The four-iterator std::equal also compares the
// lengths, so an added or removed card counts as a difference.
bool sameCards(const std::vector<KpiCard>& a, const std::vector<KpiCard>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const KpiCard& x, const KpiCard& y) {
        return x.label == y.label && x.value == y.value && x.delta == y.delta;
    });
}

// A row of a symbol and a message in one colour: the offline banner and the error line.
QWidget* statusLine(const QString& symbol, const QColor& colour, QLabel** textOut)
{
    auto* line = new QWidget;
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // Top alignment keeps the symbol beside the first line when the message wraps.
    row->addWidget(theme::makeSymbolLabel(symbol, colour, 15), 0, Qt::AlignTop);
    auto* label = theme::makeLabel({}, theme::font(TextStyle::Body), colour);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    *textOut = label;
    return line;
}

// One indicator: label, value and optional change, on a glass card.
QWidget* makeCard(const KpiCard& card)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(6);
    auto* label = theme::makeLabel(qstr(card.label), theme::font(TextStyle::Caption), theme::black(0.5));
    label->setWordWrap(true);
    column->addWidget(label);
    auto* value = theme::makeLabel(qstr(card.value), theme::font(TextStyle::Title2, QFont::Bold), theme::black(0.9));
    value->setWordWrap(true);
    column->addWidget(value);
    if (card.delta) {
        // rfind with position 0 can match only at the start, so this is a starts-with test: "+12
        // %" is green, while "-3 %" and an unsigned "0 %" are red.
        const bool rising = card.delta->rfind('+', 0) == 0;
        auto* delta = theme::makeLabel(qstr(*card.delta), theme::font(TextStyle::Caption, QFont::Bold),
                                       theme::named(rising ? NamedColor::Green : NamedColor::Red));
        delta->setObjectName(QStringLiteral("delta"));
        column->addWidget(delta);
    }
    // Takes up spare height, so the texts stay at the top when the card is taller than its
    // content.
    column->addStretch();
    auto* panel = glassPanel(body, 16, 0.0);
    panel->setAccessibleName(qstr(card.label));
    return panel;
}

} // namespace

// ---- Content ----------------------------------------------------------------------

DashboardView::DashboardView(DashboardViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(24);

    // Header: greeting, fiscal-year picker, refresh.
    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    m_greeting = theme::makeLabel(vm.welcomeMessage(), theme::systemFont(26, QFont::Bold, true), theme::black(0.9));
    markScreenTitle(m_greeting);
    header->addWidget(m_greeting, 0, Qt::AlignVCenter);
    header->addStretch(1);

    // Caption and picker share one widget so that syncPicker() can hide both together.
    m_pickerBox = new QWidget;
    m_pickerBox->setFixedWidth(220);
    auto* pickerRow = new QHBoxLayout(m_pickerBox);
    pickerRow->setContentsMargins(0, 0, 0, 0);
    pickerRow->setSpacing(8);
    pickerRow->addWidget(theme::makeLabel(QStringLiteral("Exercice"), theme::font(TextStyle::Body), theme::black(0.85)));
    m_picker = new QComboBox;
    m_picker->setAccessibleName(QStringLiteral("Exercice"));
    // Takes the size hint from a minimum length instead of the longest entry, so a long year name
    // does not ask for more than the fixed-width box offers.
    m_picker->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    pickerRow->addWidget(m_picker, 1);
    header->addWidget(m_pickerBox, 0, Qt::AlignVCenter);

    m_refresh = new QToolButton;
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(icon(QStringLiteral("arrow.clockwise"), theme::black(0.6), 16));
    m_refresh->setIconSize(QSize(16, 16));
    m_refresh->setToolTip(QStringLiteral("Actualiser"));
    m_refresh->setAccessibleName(QStringLiteral("Actualiser"));
    m_refresh->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_refresh, 0, Qt::AlignVCenter);
    column->addLayout(header);

    m_banner = statusLine(QStringLiteral("wifi.slash"), theme::named(NamedColor::Orange), &m_bannerText);
    column->addWidget(m_banner);
    m_error = statusLine(QStringLiteral("exclamationmark.triangle"), theme::named(NamedColor::Red), &m_errorText);
    column->addWidget(m_error);

    m_progress = new ActivityIndicator(ActivityIndicator::Size::Regular);
    column->addWidget(m_progress, 0, Qt::AlignHCenter);

    m_grid = new AdaptiveGrid(200, 16);
    column->addLayout(m_grid);

    m_chart = new MonthlyRevenueExpensesChart;
    column->addWidget(m_chart);
    column->addStretch(1);

    // activated fires on a choice by the user and not on setCurrentIndex(), so syncPicker() cannot
    // feed back into the view model. The index is resolved in m_shownYears, the list the entries
    // were made from.
    connect(m_picker, &QComboBox::activated, this, [this](int index) {
        if (!m_vm || index < 0 || index >= int(m_shownYears.size()))
            return;
        m_vm->setSelectedFiscalYear(m_shownYears[std::size_t(index)]);
    });
    connect(m_refresh, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->load();
    });
    connect(&vm, &DashboardViewModel::changed, this, &DashboardView::refresh);
    // Draws the state reached before the connection was made. It has to come last, because
    // refresh() uses all the widgets created above.
    refresh();
}

// Refills the list if the years changed, then moves the selection. It dereferences m_vm unchecked,
// so the caller must have tested it, as refresh() does.
void DashboardView::syncPicker()
{
    const auto& years = m_vm->fiscalYears();
    if (years != m_shownYears) {
        // Keeps clear() and addItem() from emitting index changes. The blocker ends with this
        // block, so the selection below needs its own.
        const QSignalBlocker block(m_picker);
        m_picker->clear();
        for (const FiscalYearOption& option : years)
            m_picker->addItem(qstr(option.name));
        m_shownYears = years;
    }
    const auto& selected = m_vm->selectedFiscalYear();
    // -1 is Qt's "no entry selected"; it remains when no year is selected or the selected one is
    // not in the list. With three years and the second selected, index becomes 1. The comparison
    // below must follow the refill, since Qt selects the first entry by itself when an empty combo
    // box is filled.
    int index = -1;
    if (selected) {
        const auto found = std::find(m_shownYears.begin(), m_shownYears.end(), *selected);
        if (found != m_shownYears.end())
            index = int(found - m_shownYears.begin());
    }
    if (m_picker->currentIndex() != index) {
        const QSignalBlocker block(m_picker);
        m_picker->setCurrentIndex(index);
    }
    m_pickerBox->setVisible(!years.empty());
}

void DashboardView::refresh()
{
    if (!m_vm)
        return;
    const DashboardViewModel& vm = *m_vm;

    m_greeting->setText(vm.welcomeMessage());
    syncPicker();
    m_refresh->setEnabled(!vm.isBusy());

    m_bannerText->setText(QStringLiteral("Mode hors-ligne (") + vm.offlineReason().value_or(QStringLiteral("raison inconnue"))
                          + QStringLiteral(") — données du cache"));
    m_banner->setVisible(vm.isOffline());
    m_errorText->setText(vm.errorMessage().value_or(QString()));
    m_error->setVisible(vm.errorMessage().has_value());
    // Shown only while there are no cards yet; a later reload keeps the present cards in view and
    // merely disables the refresh button.
    m_progress->setVisible(vm.isBusy() && vm.kpiCards().empty());

    // The signal also arrives for changes that leave the cards alone, such as the busy state; the
    // existing card widgets are then kept.
    if (!sameCards(vm.kpiCards(), m_shownCards)) {
        m_shownCards = vm.kpiCards();
        m_grid->clear();
        for (const KpiCard& card : m_shownCards)
            m_grid->addCard(makeCard(card));
    }

    m_chart->setBars(vm.chartBars());
    m_chart->setVisible(!vm.chartBars().empty());
}

// ---- Host ------------------------------------------------------------------------

QWidget* hostDashboard(AppState& state, QWidget* parent)
{
    // The lambda holds state by reference, so state must still exist when the host runs it. The
    // user is read at that moment, not when the host is made; with nobody signed in the first name
    // is empty.
    return makeScreenHost<DashboardViewModel, DashboardView>(
        [&state] {
            const auto& user = state.auth().currentUser();
            const QString firstName = user ? qstr(user->firstName) : QString();
            return std::make_unique<DashboardViewModel>(state.api(), state.cache(), state.toast(), firstName);
        },
        parent);
}

} // namespace vermix
