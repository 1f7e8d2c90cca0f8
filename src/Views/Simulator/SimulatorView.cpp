/*
 * Shows the cash projection and keeps it in step with the view model. The constructor builds the
 * fixed widgets once, and refresh then copies the model's state into them. User actions only write
 * to the model: its changed signal goes through scheduleRefresh back to refresh, which also
 * rebuilds the scenario rows and opens or closes the add sheet. The model is held by a guarded
 * pointer, so the handlers do nothing once it is gone.
 */
#include "Views/Simulator/SimulatorView.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/Simulator/AddScenarioSheet.hpp"
#include "Views/Simulator/ProjectionChart.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

// Zero counts as not negative, so it gets the green.
QColor signTint(bool negative)
{
    return theme::named(negative ? NamedColor::Red : NamedColor::Green);
}

// The kind's symbol on an accent disc.
class KindBadge : public QWidget {
public:
    explicit KindBadge(const QString& symbol)
    {
        setFixedSize(34, 34);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(theme::makeSymbolLabel(symbol, theme::accent(), 12), 0, Qt::AlignCenter);
    }

protected:
    // The widget is a fixed square, so the ellipse filling its rectangle is a circle. The symbol
    // is a child label and is painted on top.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(theme::accent(0.15));
        p.drawEllipse(rect());
    }
};

// Builds the panel of one scenario and hands its delete button back through the reference, so that
// the caller can connect it with the scenario's id.
QWidget* scenarioRow(const SimulationScenario& scenario, QToolButton*& remove)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(12);
    row->addWidget(new KindBadge(scenarioTypeSymbol(scenario.type)));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(theme::makeLabel(scenario.name, theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.85)));
    auto* tag = new FilledBox(theme::accent(0.12), 8);
    auto* tagLayout = new QHBoxLayout(tag);
    tagLayout->setContentsMargins(6, 2, 6, 2);
    tagLayout->addWidget(theme::makeLabel(scenarioTypeTitle(scenario.type), theme::font(TextStyle::Caption2, QFont::Bold),
                                          theme::accent()));
    titleRow->addWidget(tag);
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    texts->addWidget(theme::makeLabel(scenario.summary(), theme::font(TextStyle::Caption), theme::black(0.5)));
    row->addLayout(texts, 1);
    remove = new QToolButton;
    remove->setIcon(icon(QStringLiteral("xmark.circle.fill"), theme::black(0.3), 16));
    setBorderlessSymbolLook(remove);
    remove->setToolTip(QStringLiteral("Supprimer le scénario"));
    remove->setAccessibleName(QStringLiteral("Supprimer le scénario ") + scenario.name);
    // After a removal the next row's button can end up under the pointer, where the second press
    // of a double click would hit another scenario.
    doubleclicks::changesItsSpot(*remove, scenario.id.toString()); // the rows below slide up
    row->addWidget(remove);
    return glassPanel(content, 12, 0);
}

} // namespace

SummaryTile::SummaryTile(const QString& label, QWidget* parent)
    : QWidget(parent)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(4);
    column->addWidget(theme::makeLabel(label, theme::font(TextStyle::Caption), theme::black(0.5)));
    m_value = theme::makeLabel(QString(), theme::font(TextStyle::Title3, QFont::Bold), Qt::black);
    column->addWidget(m_value);
    outer->addWidget(glassPanel(content, 14, 0));
    setAccessibleName(label);
}

// Keeps the tint next to the label so that tint() can answer without reading it back from the
// widget's style.
void SummaryTile::setValue(double euros, const QColor& tint)
{
    m_tint = tint;
    m_value->setText(SimulatorView::euroText(euros));
    theme::setTextColor(m_value, tint);
}

QString SummaryTile::valueText() const
{
    return m_value->text();
}

QString SimulatorView::euroText(double euros)
{
    return QString::fromStdString(numtext::noDecimals(euros)) + QStringLiteral(" €");
}

SimulatorView::SimulatorView(SimulatorViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(28, 28, 28, 28);
    column->setSpacing(20);

    auto* header = new QHBoxLayout;
    header->addLayout(makeScreenTitles(QStringLiteral("Simulateur \"et si\""), 24,
                                       QStringLiteral("Projetez l'impact d'une décision sur votre trésorerie avant de l'engager."))
                          .layout);
    header->addStretch(1);
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter un scénario"));
    m_add->setIcon(icon(QStringLiteral("plus"), Qt::white, 12));
    m_add->setAccessibleName(QStringLiteral("Ajouter un scénario"));
    m_add->setAutoDefault(false);
    header->addWidget(m_add, 0, Qt::AlignTop);
    column->addLayout(header);

    // Returns the whole row, which refresh shows or hides, and stores the indicator inside it in
    // m_busy.
    m_busyRow = makeActivityRow(QMargins(0, 0, 0, 0), &m_busy);
    column->addWidget(m_busyRow);

    auto* tiles = new QWidget;
    auto* grid = new AdaptiveGrid(192, 12, tiles);
    // The order matters: refresh fills these tiles by index, 0 to 3. A tile added or moved here
    // needs the same change there.
    for (const char* label : {"Solde bancaire actuel", "Tendance mensuelle moyenne", "Solde projeté (sans scénario)",
                              "Solde projeté (avec scénarios)"}) {
        auto* tile = new SummaryTile(QString::fromUtf8(label));
        grid->addCard(tile);
        m_tiles.push_back(tile);
    }
    column->addWidget(tiles);

    auto* chartContent = new QWidget;
    auto* chartColumn = new QVBoxLayout(chartContent);
    chartColumn->setContentsMargins(16, 16, 16, 16);
    chartColumn->setSpacing(10);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(16);
    // The colours repeat the pens of the two curves in ProjectionChart, accent and 30% black, and
    // have to change together with them.
    for (const auto& [text, colour] : {std::pair {QStringLiteral("Avec scénarios"), theme::accent()},
                                       std::pair {QStringLiteral("Sans scénario"), theme::black(0.3)}}) {
        auto* item = new QHBoxLayout;
        item->setSpacing(4);
        item->addWidget(theme::makeSymbolLabel(QStringLiteral("circle.fill"), colour, 8));
        item->addWidget(theme::makeLabel(text, theme::font(TextStyle::Caption), colour));
        legend->addLayout(item);
    }
    legend->addStretch(1);
    chartColumn->addLayout(legend);
    m_chart = new ProjectionChart;
    chartColumn->addWidget(m_chart);
    column->addWidget(glassPanel(chartContent, 16, 0));

    auto* horizonContent = new QWidget;
    auto* horizonRow = new QHBoxLayout(horizonContent);
    horizonRow->setContentsMargins(14, 14, 14, 14);
    horizonRow->setSpacing(16);
    m_horizonLabel = theme::makeLabel(QString(), theme::font(TextStyle::Callout), theme::black(0.85));
    horizonRow->addWidget(m_horizonLabel);
    m_horizon = new QSpinBox;
    // The range is set before the signal is connected, so a value moved by the new limits is not
    // written to the model.
    m_horizon->setRange(SimulatorViewModel::kMinHorizon, SimulatorViewModel::kMaxHorizon);
    m_horizon->setSingleStep(SimulatorViewModel::kHorizonStep);
    m_horizon->setAccessibleName(QStringLiteral("Horizon en mois"));
    horizonRow->addWidget(m_horizon);
    horizonRow->addStretch(1);
    column->addWidget(glassPanel(horizonContent, 14, 0));

    // Title and rows share this container, so hiding it when there is no scenario leaves no lone
    // heading.
    m_scenarios = new QWidget;
    auto* scenarios = new QVBoxLayout(m_scenarios);
    scenarios->setContentsMargins(0, 0, 0, 0);
    scenarios->setSpacing(8);
    scenarios->addWidget(theme::makeLabel(QStringLiteral("Scénarios actifs"), theme::font(TextStyle::Headline), theme::black(0.85)));
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(8);
    scenarios->addLayout(m_rows);
    column->addWidget(m_scenarios);
    column->addStretch(1);

    // Only sets the flag in the model; syncSheet opens the sheet when a refresh finds the flag
    // set.
    connect(m_add, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->setAddSheetOpen(true);
    });
    connect(m_horizon, &QSpinBox::valueChanged, this, [this](int months) {
        if (m_vm)
            m_vm->setHorizonMonths(months);
    });
    connect(&vm, &SimulatorViewModel::changed, this, &SimulatorView::scheduleRefresh);
    // Called directly so that the screen is filled as soon as it is built, without waiting for a
    // first signal.
    refresh();
}

// The sheet's parent is the window, not this view, so it would outlive the view if it were not
// deleted here. The guarded pointer is already null if the window destroyed it first.
SimulatorView::~SimulatorView()
{
    if (m_sheet)
        delete m_sheet.data();
}

void SimulatorView::scheduleRefresh()
{
    m_refreshSoon.schedule();
}

// Walks the layout instead of keeping a list of its own, so the result follows the rows as they
// stand. The delete button is the only tool button scenarioRow creates, so the first match in a
// row is the right one.
std::vector<QToolButton*> SimulatorView::deleteButtons() const
{
    std::vector<QToolButton*> out;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* row = m_rows->itemAt(i)->widget())
            if (auto* button = row->findChild<QToolButton*>())
                out.push_back(button);
    return out;
}

// Compares ids and their order with what is on screen and stops if they are equal, so a change of
// horizon leaves the rows and their buttons alone. Removing B from A, B, C gives A, C, which
// differs, and all rows are made again. Names and amounts are not compared: a row keeps its text
// for as long as the list of ids is the same.
void SimulatorView::rebuildScenarios()
{
    std::vector<QUuid> ids;
    for (const auto& s : m_vm->scenarios())
        ids.push_back(s.id);
    if (ids == m_shownScenarios)
        return;
    m_shownScenarios = ids;
    clearLayout(m_rows);
    for (const auto& scenario : m_vm->scenarios()) {
        QToolButton* remove = nullptr;
        m_rows->addWidget(scenarioRow(scenario, remove));
        // The handler keeps its own copy of the id, since a reference into the model's list could
        // dangle once the list changes.
        const QUuid id = scenario.id;
        connect(remove, &QToolButton::clicked, this, [this, id] {
            if (m_vm)
                m_vm->removeScenario(id);
        });
    }
}

// Brings the sheet in line with the model's flag. It acts only when the two disagree, so it can
// run on every refresh without opening a second sheet.
void SimulatorView::syncSheet()
{
    if (m_vm->isAddSheetOpen() && !m_sheet) {
        m_sheet = new AddScenarioSheet(*m_vm, window());
        // finished comes after both accept and reject, so adding and cancelling clear the flag the
        // same way. The sheet itself is disposed of by the other branch, on a later refresh.
        connect(m_sheet, &QDialog::finished, this, [this] {
            if (m_vm)
                m_vm->setAddSheetOpen(false);
        });
        // open() returns at once, unlike exec(), so refresh goes on and no nested event loop runs
        // inside it.
        m_sheet->open();
    } else if (!m_vm->isAddSheetOpen() && m_sheet) {
        AddScenarioSheet* old = m_sheet;
        // Cleared first, so that the view can make a new sheet while the old one still waits for
        // deletion. The disconnect keeps a late signal of the old sheet from clearing the flag for
        // the new one, and deleteLater lets any handler of the sheet that is still running return
        // first.
        m_sheet = nullptr;
        old->disconnect(this);
        old->hide();
        old->deleteLater();
    }
}

// Safe to repeat at will: it reads everything from the model and writes nothing back to it.
void SimulatorView::refresh()
{
    if (!m_vm)
        return;
    SimulatorViewModel& vm = *m_vm;
    m_busyRow->setVisible(vm.isLoadingBaseline());
    const std::vector<double> with = vm.project(true);
    const std::vector<double> without = vm.project(false);
    // The last value of a projection is the balance at the horizon. back() needs at least one
    // value, so project must not return an empty list.
    const double endWith = with.back();
    const double endWithout = without.back();
    m_tiles[0]->setValue(vm.baselineBalance(), Qt::black);
    m_tiles[1]->setValue(vm.baselineMonthlyTrend(), signTint(vm.baselineMonthlyTrend() < 0));
    m_tiles[2]->setValue(endWithout, Qt::black);
    // The colour tells the effect of the scenarios, not the sign of the balance: 12000 with them
    // against 15000 without is -3000, so it is red although the balance is positive. With no
    // difference it is green.
    m_tiles[3]->setValue(endWith, signTint(endWith - endWithout < 0));
    m_chart->setProjections(with, without);
    {
        // Without the blocker, setValue would emit valueChanged and send the model its own value
        // as if the user had typed it.
        const QSignalBlocker blocker(m_horizon);
        m_horizon->setValue(vm.horizonMonths());
    }
    m_horizonLabel->setText(QStringLiteral("Horizon : ") + QString::fromStdString(numtext::integer(vm.horizonMonths()))
                            + QStringLiteral(" mois"));
    m_scenarios->setVisible(!vm.scenarios().empty());
    rebuildScenarios();
    syncSheet();
}

} // namespace vermix
