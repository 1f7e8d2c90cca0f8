/*
 * Shows the purchases dashboard held by the view model as five figure cards, two lists of rows and
 * a bar chart, with a spinner in their place while a load runs. The constructor builds the fixed
 * frame once and ends with refresh(), which compares the view model's dashboard revision with the
 * last one drawn and calls rebuild() only when they differ. rebuild() empties the cards and rows,
 * then creates them again from the current dashboard. showEvent() is where a load is requested,
 * and only when there is no dashboard yet.
 */
#include "Views/Purchases/PurchasesDashboardTab.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Purchases/PurchasesViewModel.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/Purchases/PurchasesViewSupport.hpp"

#include "Views/DesignSystem/Charts.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QChartView>
#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace vermix {

using namespace purchasesui;

namespace {

// A glass panel headed in headline type, its rows added to `rows`.
QWidget* headedPanel(const QString& title, QVBoxLayout** rows)
{
    // The title goes into the outer layout and not into `rows`, so clearing `rows` on a rebuild
    // leaves the heading in place.
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);
    layout->addWidget(theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.7)));
    *rows = new QVBoxLayout;
    (*rows)->setSpacing(6);
    layout->addLayout(*rows);
    // Hiding this holder hides the heading together with its rows. It is returned without a
    // parent, so the caller must put it in a layout.
    auto* holder = new QWidget;
    auto* outer = new QVBoxLayout(holder);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(glassPanel(content, 16, 0));
    return holder;
}

} // namespace

PurchaseKpiCard::PurchaseKpiCard(const QString& title, std::optional<double> value, const QColor& tint, bool isCount,
                                 QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_value(value)
    , m_tint(tint)
    , m_isCount(isCount)
{
    // The card paints its texts itself and has no child labels, so this name is what a screen
    // reader gets. It can be set once because title and value do not change after construction; an
    // absent amount reads "Impayé : —".
    setAccessibleName(title + QStringLiteral(" : ") + valueText());
    setMinimumHeight(sizeHint().height());
}

QString PurchaseKpiCard::valueText() const
{
    // Absent and zero stay distinct here: no value gives the dash, while 0 is formatted as a
    // number.
    if (!m_value)
        return QStringLiteral("—");
    return m_isCount ? QString::fromStdString(numtext::noDecimals(*m_value)) : purchasetext::wholeEuros(*m_value);
}

QSize PurchaseKpiCard::sizeHint() const
{
    // The height adds up what paintEvent() lays out: margin, caption, 6 pixels of gap, figure,
    // margin. With a caption 14 high and a figure 32 high that is 16 + 14 + 6 + 32 + 16 = 84.
    // Change both methods together, or the figure no longer fits.
    return QSize(180, 16 + QFontMetrics(theme::font(TextStyle::Caption)).height() + 6
                          + QFontMetrics(theme::font(TextStyle::LargeTitle, QFont::Bold)).height() + 16);
}

void PurchaseKpiCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    GlassPanelModifier panel;
    panel.cornerRadius = 16;
    // The half-pixel inset keeps the antialiased edge within the widget: a card 180 wide gets a
    // surface from 0.5 to 179.5.
    paintGlassSurface(painter, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), panel.surfaceLook());
    const QRect inner = rect().adjusted(16, 16, -16, -16);
    const QFont caption = theme::font(TextStyle::Caption);
    painter.setFont(caption);
    painter.setPen(theme::black(0.5));
    const int captionHeight = QFontMetrics(caption).height();
    painter.drawText(QRect(inner.left(), inner.top(), inner.width(), captionHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     fitText(QFontMetrics(caption), m_title, inner.width()));
    painter.setFont(theme::font(TextStyle::LargeTitle, QFont::Bold));
    painter.setPen(m_tint);
    painter.drawText(QRect(inner.left(), inner.top() + captionHeight + 6, inner.width(),
                           inner.height() - captionHeight - 6),
                     Qt::AlignLeft | Qt::AlignTop, valueText());
}

PurchasesDashboardTab::PurchasesDashboardTab(PurchasesViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The spinner and the content share one layout, and refresh() decides which of them is
    // visible.
    m_progress = new QWidget;
    auto* progress = new QHBoxLayout(m_progress);
    progress->addWidget(new ActivityIndicator(ActivityIndicator::Size::Regular), 0, Qt::AlignCenter);
    layout->addWidget(m_progress);

    m_content = new QWidget;
    auto* content = new QVBoxLayout(m_content);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(14);
    m_cardsHolder = new QWidget;
    // The 180 is also the width that PurchaseKpiCard::sizeHint() reports.
    m_grid = new AdaptiveGrid(180, 12, m_cardsHolder);
    content->addWidget(m_cardsHolder);
    m_top = headedPanel(QStringLiteral("Top fournisseurs"), &m_topRows);
    content->addWidget(m_top);
    m_categories = headedPanel(QStringLiteral("Répartition par catégorie"), &m_categoryRows);
    content->addWidget(m_categories);
    // A local pointer is enough because these rows are never cleared: the chart view stays and
    // rebuild() only swaps the chart inside it.
    QVBoxLayout* monthlyRows = nullptr;
    m_monthly = headedPanel(QStringLiteral("Évolution mensuelle"), &monthlyRows);
    m_chart = new QChartView;
    m_chart->setFixedHeight(160);
    charts::styleChartView(m_chart);
    m_chart->setAccessibleName(QStringLiteral("Évolution mensuelle des achats"));
    monthlyRows->addWidget(m_chart);
    content->addWidget(m_monthly);
    layout->addWidget(m_content);
    layout->addStretch(1);
    // m_shownRevision starts at the largest 64-bit value, so any other revision makes this first
    // call run rebuild().
    refresh();
}

// isHidden() reads the widget's own flag, so the answer holds even while the whole tab or its
// window is off screen; isVisible() would be false then.
bool PurchasesDashboardTab::showsProgress() const { return !m_progress->isHidden(); }
bool PurchasesDashboardTab::showsContent() const { return !m_content->isHidden(); }

std::vector<PurchaseKpiCard*> PurchasesDashboardTab::cards() const
{
    return m_grid->cardsAs<PurchaseKpiCard>();
}

QStringList PurchasesDashboardTab::chartCategories() const
{
    return charts::categories(m_chart->chart());
}

void PurchasesDashboardTab::refresh()
{
    // Refreshes also come for changes unrelated to the dashboard; the revision check keeps those
    // from recreating every card and row.
    if (m_vm.dashboardRevision() != m_shownRevision) {
        m_shownRevision = m_vm.dashboardRevision();
        rebuild();
    }
    const bool loading = m_vm.isLoadingDashboard();
    m_progress->setVisible(loading);
    // During a reload the old figures are hidden although they are still held. With no load
    // running and no dashboard, both the spinner and the content are hidden.
    m_content->setVisible(!loading && m_vm.dashboard().has_value());
}

void PurchasesDashboardTab::rebuild()
{
    // Clearing comes before the check for a dashboard, so old cards and rows go even when there is
    // nothing to replace them. The chart is left alone in that case, since refresh() hides the
    // whole content.
    m_grid->clear();
    clearLayout(m_topRows);
    clearLayout(m_categoryRows);
    const auto& dashboard = m_vm.dashboard();
    if (!dashboard)
        return;
    // An absent count becomes 0 and so shows as a number, never as the dash. Amounts are passed to
    // their cards unchanged.
    const auto count = [](const std::optional<std::int64_t>& value) { return double(value.value_or(0)); };
    m_grid->addCard(new PurchaseKpiCard(QStringLiteral("Total dépensé"), dashboard->totalSpent, theme::accent(), false));
    m_grid->addCard(new PurchaseKpiCard(QStringLiteral("Factures comptabilisées"), count(dashboard->invoiceCount),
                                        theme::black(0.6), true));
    m_grid->addCard(new PurchaseKpiCard(QStringLiteral("Fournisseurs"), count(dashboard->supplierCount),
                                        theme::named(NamedColor::Purple), true));
    m_grid->addCard(new PurchaseKpiCard(QStringLiteral("Impayé"), dashboard->unpaidAmount,
                                        theme::named(NamedColor::Orange), false));
    m_grid->addCard(new PurchaseKpiCard(QStringLiteral("En retard"), dashboard->overdueAmount,
                                        theme::named(NamedColor::Red), false));

    // An absent list and an empty one are treated alike: the panel is hidden and the loop runs
    // zero times. The same holds for the categories and months below.
    const auto& top = dashboard->topSuppliers;
    m_top->setVisible(top && !top->empty());
    for (const auto& supplier : top.value_or(std::vector<PurchaseTopSupplierDto> {})) {
        auto* row = new QHBoxLayout;
        row->addWidget(theme::makeLabel(supplier.supplierName ? qstr(*supplier.supplierName) : QStringLiteral("—"),
                             theme::font(TextStyle::Body), theme::black(0.85)), 1);
        row->addWidget(theme::makeLabel(qstr(numtext::integer(supplier.invoiceCount)) + QStringLiteral(" facture(s)"),
                             theme::font(TextStyle::Caption), theme::black(0.4)));
        QLabel* total = theme::makeLabel(purchasetext::euros(supplier.total), theme::font(TextStyle::Body, QFont::Bold), theme::black(0.85));
        // The fixed width aligns the totals of all rows in one column, while the stretch on the
        // name absorbs the rest of the line.
        total->setFixedWidth(90);
        total->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        row->addWidget(total);
        m_topRows->addLayout(row);
    }

    const auto& categories = dashboard->byCategory;
    m_categories->setVisible(categories && !categories->empty());
    for (const auto& category : categories.value_or(std::vector<PurchaseCategoryAmountDto> {})) {
        auto* row = new QHBoxLayout;
        // A category without a label is shown by its prefix, so its amount is never left unnamed.
        row->addWidget(theme::makeLabel(category.categoryLabel ? qstr(*category.categoryLabel) : qstr(category.categoryPrefix),
                             theme::font(TextStyle::Body), theme::black(0.85)), 1);
        row->addWidget(theme::makeLabel(purchasetext::euros(category.amount), theme::font(TextStyle::Body, QFont::Bold), theme::black(0.85)));
        m_categoryRows->addLayout(row);
    }

    const auto& months = dashboard->monthlyEvolution;
    m_monthly->setVisible(months && !months->empty());
    // Both lists grow in the same pass, so the label and the amount of a month share an index:
    // three months give three labels and three bars.
    QStringList labels;
    std::vector<double> amounts;
    for (const auto& month : months.value_or(std::vector<PurchaseMonthlyAmountDto> {})) {
        labels << purchasetext::monthCategory(month);
        amounts.push_back(month.amount);
    }
    // This runs without months too, so the bars of an earlier dashboard do not stay in the chart
    // view.
    charts::replaceChart(m_chart, charts::barChart(labels, amounts, QStringLiteral("Montant"), QStringLiteral("Mois"),
                                                   QStringLiteral("Montant")));
}

void PurchasesDashboardTab::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Qt sends show events again whenever the tab returns to the screen. The check avoids a reload
    // once a dashboard is held, and asks again if an earlier load left none.
    if (!m_vm.dashboard())
        m_vm.loadDashboard();
}

} // namespace vermix
