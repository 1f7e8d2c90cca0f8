/*
 * Shows the year's key figures as a grid of cards. On the view model's changed signal, refresh()
 * compares the dashboard's revision with the last one drawn and, if it differs, empties the grid
 * and creates the cards anew. A card formats its value once, in its constructor, so new figures
 * always mean new cards. Without figures, a text takes the grid's place.
 */
#include "Views/Reporting/DashboardReportView.hpp"

#include "ViewModels/Reporting/ReportTexts.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

ReportKpiCard::ReportKpiCard(const QString& title, std::optional<double> value, const QColor& tint, const QString& icon,
                             QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_tint(tint)
{
    auto* inner = new QWidget;
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->setSpacing(6);
    head->addWidget(theme::makeSymbolLabel(icon, tint, 14));
    head->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption), theme::black(0.5)), 1);
    column->addLayout(head);
    // The optional goes through as it is, so wholeEuros() decides how an absent value reads,
    // instead of a 0 being put in here.
    m_value = theme::makeLabel(reporttext::wholeEuros(value), theme::font(TextStyle::Title2, QFont::Bold), theme::black(0.88));
    column->addWidget(m_value);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(glassPanel(inner, 16, 0));
    // Title and value are joined so that the card can be announced as one item.
    setAccessibleName(title + QStringLiteral(" : ") + m_value->text());
}

QString ReportKpiCard::valueText() const { return m_value->text(); }

DashboardReportView::DashboardReportView(ReportingViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_empty = theme::makeLabel(QStringLiteral("Aucune donnée pour cet exercice."), theme::font(TextStyle::Caption),
                               theme::black(0.4));
    column->addWidget(m_empty);
    m_gridHolder = new QWidget;
    m_grid = new AdaptiveGrid(200, 14, m_gridHolder);
    column->addWidget(m_gridHolder);
    connect(&vm, &ReportingViewModel::changed, this, &DashboardReportView::refresh);
    // Fills the page from what the view model already holds, without waiting for a signal.
    refresh();
}

// The grid is the only holder of the cards, so there is no second list to keep in step; pointers
// from here do not outlast the next rebuild.
std::vector<ReportKpiCard*> DashboardReportView::cards() const { return m_grid->cardsAs<ReportKpiCard>(); }

void DashboardReportView::refresh()
{
    // Other reports' changes arrive on the same signal and stop here.
    if (!m_vm || m_vm->reportRevision(ReportKind::dashboard) == m_revision)
        return;
    m_revision = m_vm->reportRevision(ReportKind::dashboard);
    const auto& kpis = m_vm->kpis();
    m_empty->setVisible(!kpis);
    m_gridHolder->setVisible(kpis.has_value());
    // Cleared before the early return, so figures that disappear leave no old cards in the hidden
    // grid.
    m_grid->clear();
    if (!kpis)
        return;
    // Only a known result below 0 is a loss: -1 turns the card red, while 0 or no value leaves it
    // green.
    const bool loss = kpis->netResult && *kpis->netResult < 0;
    struct Card {
        const char* title;
        std::optional<double> value;
        QColor tint;
        const char* icon;
    };
    // The order here is the order in which cards are added to the grid.
    const Card cards[] = {
        {"Chiffre d'affaires", kpis->revenue, theme::accent(), "arrow.up.right"},
        {"Charges", kpis->expenses, theme::black(0.6), "arrow.down.right"},
        {"Résultat net", kpis->netResult, theme::named(loss ? NamedColor::Red : NamedColor::Green), "checkmark.seal"},
        {"Trésorerie nette", kpis->netTreasury, theme::named(NamedColor::Blue), "banknote"},
        {"VNC immobilisations", kpis->fixedAssetsNetBookValue, theme::named(NamedColor::Purple), "building.2"},
        {"Dettes fournisseurs", kpis->supplierBalance, theme::named(NamedColor::Orange), "arrow.up.doc"},
        {"Créances clients", kpis->customerBalance, theme::named(NamedColor::Teal), "arrow.down.doc"},
    };
    // The titles contain accented letters and need decoding as UTF-8; the icon names are plain
    // ASCII, for which Latin-1 is enough.
    for (const Card& card : cards)
        m_grid->addCard(new ReportKpiCard(QString::fromUtf8(card.title), card.value, card.tint, QString::fromLatin1(card.icon)));
}

} // namespace vermix
