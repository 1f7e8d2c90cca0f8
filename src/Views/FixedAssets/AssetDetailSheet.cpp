/*
 * Draws the sheet of one fixed asset: key figures, inventory label, components, a curve of net
 * book value and the depreciation schedule with its posting buttons. The constructor builds all of
 * it once from the detail it is given and keeps that detail as a snapshot. Clicks go to the view
 * model, which closes the sheet, loads a component's detail or posts a line. refresh() updates
 * only the posting buttons, so new figures or a newly posted line need a new sheet built from a
 * new detail.
 */
#include "Views/FixedAssets/AssetDetailSheet.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/FixedAssets/FixedAssetTexts.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "ViewModels/FrenchDates.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/DoubleClicks.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/QRCodeView.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/DesignSystem/Theme.hpp"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vermix {

using namespace fixedassettext;
using theme::NamedColor;
using theme::TextStyle;

namespace {

// A ceiling in pixels, not a fixed height: a shorter schedule takes only what it needs.
constexpr int kScheduleHeight = 260;

// Wraps a layout in a glass panel. The margins set here replace any the caller gave the layout, so
// every block of the sheet has the same padding.
QWidget* inPanel(QLayout* content, qreal radius = 14)
{
    auto* body = new QWidget;
    body->setLayout(content);
    content->setContentsMargins(14, 12, 14, 12);
    return glassPanel(body, radius, 0.0);
}

// Each schedule line is a separate layout, so nothing but equal fixed widths keeps the columns
// aligned from one line to the next.
QLabel* fixedLabel(const QString& text, const QFont& font, const QColor& colour, int width, Qt::Alignment align)
{
    QLabel* label = theme::makeLabel(text, font, colour);
    label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// Maps the stored status to its French text. Any value other than the two tested reads as
// "Localisé", so a new status needs its own branch here.
QString inventoryStatusLabel(const std::string& status)
{
    if (status == "missing")
        return QStringLiteral("Manquant");
    if (status == "to_be_reformed")
        return QStringLiteral("À réformer");
    return QStringLiteral("Localisé");
}

} // namespace

AssetDetailSheet::AssetDetailSheet(FixedAssetsViewModel& vm, FixedAssetDetailDto detail, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_detail(std::move(detail))
{
    // Bound to the member, not to the parameter, which has been moved from by now.
    const FixedAssetDto& a = m_detail.asset;
    setObjectName(QStringLiteral("AssetDetailSheet"));
    setAccessibleName(QStringLiteral("Détail de ") + qstr(a.name));
    setFixedWidth(760);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Header.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    m_title = theme::makeLabel(qstr(a.name), theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.85));
    // A depreciable asset reads like "Mobilier · Linéaire · Compte 2184"; otherwise the method
    // gives way to "Non amortissable". Any method but "declining" is shown as linear.
    m_subtitle = theme::makeLabel(
        a.isDepreciable ? qstr(a.categoryLabel) + QStringLiteral(" · ")
                              + (a.method == "declining" ? QStringLiteral("Dégressif") : QStringLiteral("Linéaire"))
                              + QStringLiteral(" · Compte ") + qstr(a.assetAccount)
                        : qstr(a.categoryLabel) + QStringLiteral(" · Non amortissable · Compte ") + qstr(a.assetAccount),
        theme::font(TextStyle::Caption), theme::black(0.5));
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    header->addLayout(titles, 1);
    m_close = symbolButton(QStringLiteral("xmark.circle.fill"), theme::black(0.3), 20, QStringLiteral("Fermer"));
    connect(m_close, &QToolButton::clicked, this, [this] { m_vm.closeDetail(); });
    header->addWidget(m_close, 0, Qt::AlignTop);
    column->addLayout(header);
    // Below the title, everything scrolls when the window is short.
    column = SheetBody::addTo(*column);

    // Figures.
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(0);
    // Each tile takes the same stretch, so the row divides evenly whether it holds three figures
    // or, for an asset that is not depreciable, two.
    const auto tile = [&](const QString& label, double value, const QColor& colour) {
        auto* t = new QVBoxLayout;
        t->setContentsMargins(12, 0, 12, 0);
        t->setSpacing(6);
        t->addWidget(theme::makeLabel(label, theme::font(TextStyle::Caption), theme::black(0.5)));
        t->addWidget(theme::makeLabel(wholeEuros(value), theme::systemFont(22, QFont::Bold, true), colour));
        tiles->addLayout(t, 1);
    };
    tile(QStringLiteral("Valeur d'origine"), a.acquisitionValueHt, theme::black(0.8));
    if (a.isDepreciable)
        tile(QStringLiteral("Amortissements cumulés"), a.accumulatedDepreciation, theme::named(NamedColor::Orange));
    tile(QStringLiteral("VNC actuelle"), a.netBookValue, theme::accent());
    column->addWidget(inPanel(tiles, 14));

    if (!a.isDepreciable) {
        auto* note = new QVBoxLayout;
        QLabel* text = theme::makeLabel(QStringLiteral("Cette immobilisation n'est pas amortissable : sa valeur reste inscrite "
                                                       "au bilan jusqu'à sa cession éventuelle, sans dotation annuelle."),
                                        theme::font(TextStyle::Caption), theme::black(0.5));
        text->setWordWrap(true);
        note->addWidget(text);
        column->addWidget(inPanel(note));
    }

    // Inventory label.
    auto* inventory = new QHBoxLayout;
    inventory->setSpacing(14);
    // Without a tag there is nothing to encode: no code is created, and the text beside it shows a
    // dash. Code using m_qr has to allow for that.
    if (a.inventoryTag) {
        m_qr = new QRCodeView(qstr(*a.inventoryTag));
        m_qr->setFixedSize(56, 56);
        inventory->addWidget(m_qr);
    }
    auto* inventoryTexts = new QVBoxLayout;
    inventoryTexts->setSpacing(2);
    m_tag = theme::makeLabel(QStringLiteral("Étiquette : ") + (a.inventoryTag ? qstr(*a.inventoryTag) : QStringLiteral("—")),
                             theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.7));
    inventoryTexts->addWidget(m_tag);
    inventoryTexts->addWidget(theme::makeLabel(QStringLiteral("Statut inventaire : ") + inventoryStatusLabel(a.inventoryStatus),
                                               theme::font(TextStyle::Caption2), theme::black(0.45)));
    if (a.lastInventoryCheckDate)
        inventoryTexts->addWidget(theme::makeLabel(
            QStringLiteral("Dernier pointage : ") + FrenchDateFormat::toDisplay(qstr(*a.lastInventoryCheckDate)),
            theme::font(TextStyle::Caption2), theme::black(0.4)));
    inventory->addLayout(inventoryTexts);
    inventory->addStretch(1);
    column->addWidget(inPanel(inventory));

    // Components, each opening its own detail.
    if (!a.components.empty()) {
        auto* components = new QVBoxLayout;
        components->setSpacing(6);
        components->addWidget(theme::makeLabel(QStringLiteral("Composants"), theme::font(TextStyle::Caption, QFont::Bold),
                                               theme::black(0.5)));
        for (const auto& c : a.components) {
            auto* row = new QHBoxLayout;
            row->addWidget(theme::makeLabel(qstr(c.name), theme::font(TextStyle::Caption, QFont::Bold), theme::black(0.75)));
            row->addWidget(theme::makeLabel(QStringLiteral("· ") + qstr(c.categoryLabel), theme::font(TextStyle::Caption2),
                                            theme::black(0.45)));
            row->addStretch(1);
            row->addWidget(theme::makeLabel(QStringLiteral("VNC ") + wholeEuros(c.netBookValue), theme::font(TextStyle::Caption),
                                            theme::black(0.6)));
            auto* open = symbolButton(QStringLiteral("chart.line.uptrend.xyaxis"), theme::black(0.35), 12,
                                      QStringLiteral("Voir l'échéancier de ") + qstr(c.name));
            // The id is copied into the handler, since the loop's reference to the component is
            // gone from scope when the click comes.
            connect(open, &QToolButton::clicked, this, [this, id = c.id] { m_vm.loadDetail(id); });
            row->addWidget(open);
            components->addLayout(row);
        }
        column->addWidget(inPanel(components));
    }

    // Net book value over time: the putting in service, then each line's end.
    auto* line = new QLineSeries;
    line->setName(QStringLiteral("VNC"));
    double top = 0;
    int points = 0;
    QDateTime first, last;
    // Adds one point at local midnight of an ISO date, in milliseconds since the epoch as
    // QDateTimeAxis expects. A date that does not parse is skipped and not counted, so points is
    // the number really plotted.
    const auto addPoint = [&](const std::string& date, double value) {
        const auto parsed = FrenchDateFormat::parseIso(qstr(date));
        if (!parsed)
            return;
        const QDateTime at(*parsed, QTime(0, 0));
        line->append(double(at.toMSecsSinceEpoch()), value);
        top = std::max(top, value);
        // The first point seeds both bounds, as a default QDateTime is invalid and would spoil the
        // comparison. Taking min and max means the axis covers all points even if the schedule is
        // not in date order.
        first = points == 0 ? at : std::min(first, at);
        last = points == 0 ? at : std::max(last, at);
        ++points;
    };
    // An asset bought for 10 000 with year ends at 8 000 and 6 000 gives three points, and top is
    // 10 000. An opening line counts like any other, through its period end.
    addPoint(a.putInServiceDate, a.acquisitionValueHt);
    for (const auto& l : m_detail.schedule)
        addPoint(l.periodEnd, l.netBookValue);
    // One point draws no line, so a schedule without lines leaves the chart out.
    if (points >= 2) {
        auto* chart = new QChart;
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->setAnimationOptions(QChart::NoAnimation);
        auto* baseline = new QLineSeries;
        // The lower edge of the area repeats the curve's x values at 0, so the fill reaches down
        // to the axis under each point.
        for (const QPointF& p : line->points())
            baseline->append(p.x(), 0);
        auto* area = new QAreaSeries(line, baseline);
        // The area only points at its bounds: it must own them too.
        line->setParent(area);
        baseline->setParent(area);
        QLinearGradient fill(0, 0, 0, 1);
        // Coordinates run from 0 to 1 over the filled shape itself, so the fade spans its full
        // height whatever the chart's size.
        fill.setCoordinateMode(QGradient::ObjectBoundingMode);
        fill.setColorAt(0, theme::accent(0.25));
        fill.setColorAt(1, theme::accent(0));
        area->setBrush(fill);
        area->setPen(QPen(theme::accent(), 2));
        // The chart takes ownership of the area, and through it of the two bounding series.
        chart->addSeries(area);
        auto* x = new QDateTimeAxis;
        x->setFormat(QStringLiteral("MM/yyyy"));
        x->setLabelsFont(theme::font(TextStyle::Caption2));
        x->setTitleText(QStringLiteral("Date"));
        x->setTitleVisible(false);
        x->setRange(first, last);
        auto* y = new QValueAxis;
        y->setLabelsFont(theme::font(TextStyle::Caption2));
        y->setLabelFormat(QStringLiteral("%.0f"));
        y->setTitleText(QStringLiteral("VNC"));
        y->setTitleVisible(false);
        // The scale starts at 0, so the height of the curve shows the value itself and not just
        // its variation.
        charts::applyRoundRange(y, 0, top);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        // Comes after addSeries() and addAxis(): Qt Charts refuses to attach an axis to a series
        // unless both already belong to the same chart.
        area->attachAxis(x);
        area->attachAxis(y);
        m_chart = new QChartView;
        charts::styleChartView(m_chart);
        m_chart->setFixedHeight(160);
        m_chart->setAccessibleName(QStringLiteral("Valeur nette comptable dans le temps"));
        charts::replaceChart(m_chart, chart);
        auto* chartBox = new QVBoxLayout;
        chartBox->addWidget(m_chart);
        column->addWidget(inPanel(chartBox));
    } else {
        // With no area built, the series has neither parent nor chart to free it.
        delete line;
    }

    // The schedule.
    if (a.isDepreciable) {
        column->addWidget(theme::makeLabel(QStringLiteral("Échéancier d'amortissement"), theme::font(TextStyle::Headline),
                                           theme::black(0.6)));
        auto* rows = new QWidget;
        auto* rowColumn = new QVBoxLayout(rows);
        rowColumn->setContentsMargins(0, 0, 6, 0); // a gap before the bar
        rowColumn->setSpacing(6);
        for (const auto& l : m_detail.schedule) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            // An opening line carries depreciation from before the schedule, so it gets "Reprise"
            // for the year and a dash for the amount, while its cumulative total and net value are
            // shown as usual.
            row->addWidget(fixedLabel(l.isOpening ? QStringLiteral("Reprise") : QString::fromStdString(numtext::integer(l.fiscalYear)),
                                      theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.75), 60, Qt::AlignLeft));
            row->addWidget(fixedLabel(FrenchDateFormat::toDisplay(qstr(l.periodStart)) + QStringLiteral(" → ")
                                          + FrenchDateFormat::toDisplay(qstr(l.periodEnd)),
                                      theme::font(TextStyle::Caption), theme::black(0.5), 160, Qt::AlignLeft));
            row->addWidget(fixedLabel(l.isOpening ? QStringLiteral("—") : euros(l.depreciationAmount),
                                      theme::font(TextStyle::Callout), theme::black(0.85), 90, Qt::AlignRight));
            row->addWidget(fixedLabel(euros(l.cumulativeDepreciation), theme::font(TextStyle::Caption), theme::black(0.5), 90,
                                      Qt::AlignRight));
            QLabel* nbv = theme::makeLabel(QStringLiteral("VNC ") + euros(l.netBookValue), theme::font(TextStyle::Caption),
                                           theme::black(0.5));
            // A minimum, not a fixed width, so a long amount widens this column instead of being
            // cut. With the other columns and the control it comes to 600 px before spacing,
            // within the sheet's 760.
            nbv->setMinimumWidth(100);
            nbv->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(nbv);
            row->addStretch(1);
            // Each branch below must set it, as it is used without a null check afterwards.
            QWidget* control = nullptr;
            // Tested before isPosted, so an opening line gets no posting button whatever its
            // posted flag says.
            if (l.isOpening) {
                control = theme::makeLabel(QStringLiteral("Historique"), theme::font(TextStyle::Caption2), theme::black(0.35));
            } else if (l.isPosted) {
                QLabel* posted = theme::makeLabel(QStringLiteral("✓ Comptabilisée"), theme::font(TextStyle::Caption2),
                                                  theme::named(NamedColor::Green));
                // postedMarks() finds the labels by this name; the two have to change together.
                posted->setObjectName(QStringLiteral("PostedMark"));
                control = posted;
            } else {
                QPushButton* post = plainButton(QStringLiteral("Comptabiliser"), theme::font(TextStyle::Caption, QFont::Bold),
                                                theme::accent());
                post->setAccessibleName(QStringLiteral("Comptabiliser la dotation ") + QString::fromStdString(numtext::integer(l.fiscalYear)));
                // The whole line is copied into the handler: the click posts it as it was when the
                // sheet was drawn.
                connect(post, &QPushButton::clicked, this, [this, l] { m_vm.postLine(l); });
                // Once posted, the sheet is drawn anew with its schedule back at the top:
                // an earlier year's button may then stand where this one was.
                doubleclicks::changesItsSpot(*post, QStringLiteral("comptabiliser la dotation ") + QString::number(l.id));
                // Keyed by line id for refresh(). Ids must be unique within a schedule, since a
                // second insert under the same key replaces the first, whose button would then
                // stop being updated.
                m_postButtons.insert(l.id, post);
                control = post;
            }
            control->setFixedWidth(100);
            row->addWidget(control, 0, Qt::AlignRight);
            auto* rowBody = new QWidget;
            rowBody->setLayout(row);
            row->setContentsMargins(12, 8, 12, 8);
            rowColumn->addWidget(glassPanel(rowBody, 10, 0.0));
        }
        // Takes up spare height, so the lines stay together at the top.
        rowColumn->addStretch(1);
        // The schedule scrolls on its own, at most 260 high, inside the body that scrolls as a whole.
        m_schedule = new QScrollArea;
        setUpClearScrollArea(m_schedule);
        styleSlimScrollBars(m_schedule, 4);
        m_schedule->setAccessibleName(QStringLiteral("Échéancier d'amortissement"));
        // Its posting buttons take the keyboard, and bring their line into view; not the area around them.
        m_schedule->setFocusPolicy(Qt::NoFocus);
        m_schedule->setWidget(rows);
        rows->setAutoFillBackground(false); // setWidget() turned it on: the sheet's background shows
        // A schedule 150 px high gets 150 and leaves no blank; one of 500 gets 260 and scrolls.
        // The hint is read once the rows are all in place.
        m_schedule->setFixedHeight(std::min(kScheduleHeight, rows->sizeHint().height()));
        column->addWidget(m_schedule);
    }
    // Run once here too, so a sheet built while a line is being posted starts with that button
    // disabled.
    refresh();
}

// Searches the whole widget tree below the sheet, as the marks sit deep inside the scroll area.
// The result is empty when no line is posted or there is no schedule.
QList<QLabel*> AssetDetailSheet::postedMarks() const
{
    return findChildren<QLabel*>(QStringLiteral("PostedMark"));
}

// Touches only lines that had a button when the sheet was built. When posting ends without a new
// sheet, the button becomes usable again with its usual text.
void AssetDetailSheet::refresh()
{
    for (auto it = m_postButtons.begin(); it != m_postButtons.end(); ++it) {
        // Asked line by line, so posting one year leaves the other buttons enabled.
        const bool posting = m_vm.isPostingLine(it.key());
        it.value()->setEnabled(!posting);
        it.value()->setText(posting ? QStringLiteral("…") : QStringLiteral("Comptabiliser"));
    }
}

} // namespace vermix
