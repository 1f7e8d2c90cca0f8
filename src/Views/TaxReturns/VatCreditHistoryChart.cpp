/*
 * Draws the VAT credit history as two lines over period labels, with the data coming from the view
 * model. The constructor builds a fixed panel around one chart view and ends by calling refresh(),
 * which fills it. refresh() is meant to be called often: it compares the history's revision with
 * the one last drawn and builds a new chart when they differ. The series pointers and the category
 * list are replaced along with the chart, so a series pointer obtained earlier is dead after a
 * redraw.
 */
#include "Views/TaxReturns/VatCreditHistoryChart.hpp"

#include "Views/DesignSystem/Charts.hpp"

#include "Views/TaxReturns/TaxFormWidgets.hpp"

#include <QBarCategoryAxis>
#include <QChart>
#include <QGraphicsLayout>
#include <QChartView>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vermix {

using namespace taxui;

VatCreditHistoryChart::VatCreditHistoryChart(TaxReturnsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(10);
    column->addWidget(declarationSectionTitle(QStringLiteral("Historique du crédit de TVA")));
    m_view = new QChartView;
    m_view->setRenderHint(QPainter::Antialiasing);
    m_view->setFixedHeight(160);
    m_view->setStyleSheet(QStringLiteral("background: transparent;"));
    m_view->setAccessibleName(QStringLiteral("Historique du crédit de TVA"));
    column->addWidget(m_view);
    outer->addWidget(glassPanel(content, 14, 0));
    refresh();
}

void VatCreditHistoryChart::refresh()
{
    if (!m_vm)
        return;
    const auto& points = m_vm->creditHistory();
    // Settled before the revision test, so the panel's visibility follows the history even when
    // the drawing is kept.
    setVisible(!points.empty());
    if (m_shownRevision == m_vm->creditHistoryRevision())
        return;
    // The member starts at the largest 64-bit value, so a first revision of 0 or 1 already counts
    // as new and gets drawn.
    m_shownRevision = m_vm->creditHistoryRevision();

    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->legend()->setFont(theme::font(TextStyle::Caption2));
    m_credit = new QLineSeries;
    m_credit->setName(QStringLiteral("Crédit à reporter"));
    m_credit->setColor(green());
    m_due = new QLineSeries;
    m_due->setName(QStringLiteral("TVA nette due"));
    m_due->setColor(red());
    m_categories.clear();
    // Starting from 0 keeps the top of the scale at or above the axis floor. Credits of 1200 and 0
    // with dues of 0 and 300 give a top of 1200.
    double top = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
        // Category axes place their n-th label at x = n.
        m_credit->append(double(i), points[i].creditAReporter);
        m_due->append(double(i), points[i].tvaNetteDue);
        m_categories << QString::fromStdString(points[i].periodLabel);
        top = std::max({top, points[i].creditAReporter, points[i].tvaNetteDue});
    }
    chart->addSeries(m_credit);
    chart->addSeries(m_due);
    auto* x = new QBarCategoryAxis;
    x->append(m_categories);
    x->setLabelsFont(theme::font(TextStyle::Caption2));
    auto* y = new QValueAxis;
    y->setLabelsFont(theme::font(TextStyle::Caption2));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series can be attached to an axis once both belong to the chart, hence the addSeries() and
    // addAxis() calls above.
    for (QLineSeries* s : {m_credit, m_due}) {
        s->attachAxis(x);
        s->attachAxis(y);
        s->setPointsVisible(true);
    }
    charts::applyRoundRange(y, 0, top);
    charts::keepLabelsWhole(chart, x);
    // setChart() takes ownership of the new chart and releases the former one to the caller, which
    // must delete it. Its series and axes go with it.
    QChart* old = m_view->chart();
    m_view->setChart(chart);
    delete old;
}

} // namespace vermix
