/*
 * Builds three tool sheets for the fixed-assets screen: physical inventory, yearly tax annex and
 * tax simulator. Each constructor creates its permanent widgets once, then calls refresh(), which
 * copies the state of the shared FixedAssetsViewModel into them. User actions travel the other
 * way, as calls on the view model, and the sheets keep hardly any state of their own. Busy rows,
 * visibility and field texts are brought up to date on every refresh(), while the costly parts
 * (rows, table, chart) are rebuilt only when the view model's revision differs from the last one
 * shown. The helpers at the top give the sheets a common frame and number format.
 */
#include "Views/FixedAssets/FixedAssetToolSheets.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "Views/DesignSystem/ActivityIndicator.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Charts.hpp"
#include "Views/DesignSystem/Fields.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/Panel.hpp"
#include "Views/DesignSystem/QRCodeView.hpp"
#include "Views/DesignSystem/ScrollBars.hpp"
#include "Views/DesignSystem/SheetBody.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/FixedAssets/FixedAssetFormRows.hpp"
#include "Views/Support/ClearLayout.hpp"

#include <QApplication>
#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QClipboard>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QValueAxis>
#include <QVBoxLayout>

namespace vermix {

using theme::NamedColor;
using theme::TextStyle;

namespace {

// What a sheet needs back from frameSheet(): the column to fill and the close button, which comes
// back unconnected so that each constructor wires it to its own view model.
struct SheetFrame {
    QVBoxLayout* column = nullptr;
    QToolButton* close = nullptr;
};

// Title, close button and the sheet's column.
SheetFrame frameSheet(QWidget& sheet, const QString& title, int width)
{
    sheet.setFixedWidth(width);
    sheet.setAccessibleName(title);
    SheetFrame f;
    f.column = new QVBoxLayout(&sheet);
    f.column->setContentsMargins(24, 24, 24, 24);
    f.column->setSpacing(16);
    auto* header = new QHBoxLayout;
    QLabel* label = theme::makeLabel(title, theme::font(TextStyle::Title3, QFont::Bold), theme::black(0.85));
    // Wrapping and the stretch of 1 let a long title, such as the tax annex's, run over several
    // lines while the close button stays in the top right corner.
    label->setWordWrap(true);
    header->addWidget(label, 1);
    f.close = symbolButton(QStringLiteral("xmark.circle.fill"), theme::black(0.3), 20, QStringLiteral("Fermer"));
    header->addWidget(f.close, 0, Qt::AlignTop);
    f.column->addLayout(header);
    return f;
}

// Wraps content in a frameless, transparent scroll area, which takes ownership of it. The content
// should already have its layout when passed in, as QScrollArea requires for the widget to become
// visible.
QScrollArea* clearScroll(QWidget* content, int maxHeight)
{
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The second selector reaches the content widget, a grandchild of the scroll area by way of
    // its viewport. Child selectors stop at that depth, so widgets inside the content keep their
    // own backgrounds.
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    styleSlimScrollBars(scroll);
    scroll->setMaximumHeight(maxHeight);
    return scroll;
}

// Badge text and colour for one inventory status; the badge's fill is derived from the same
// colour.
struct InventoryLook {
    QString label;
    QColor colour;
};

// Maps a status code to its badge. Only "missing" and "to_be_reformed" are tested; "located" and
// every other value, an empty one included, take the green default at the end.
InventoryLook inventoryLook(const std::string& status)
{
    if (status == "missing")
        return {QStringLiteral("Manquant"), theme::named(NamedColor::Red)};
    if (status == "to_be_reformed")
        return {QStringLiteral("À réformer"), theme::named(NamedColor::Orange)};
    return {QStringLiteral("Localisé"), theme::named(NamedColor::Green)};
}

// Amount text without decimals, shared by the annex cells and the simulator totals so that both
// read alike.
QString whole(double value)
{
    return QString::fromStdString(numtext::noDecimals(value));
}

} // namespace

// ---- Inventory -----------------------------------------------------------------------------------

InventorySheet::InventorySheet(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setObjectName(QStringLiteral("InventorySheet"));
    SheetFrame f = frameSheet(*this, QStringLiteral("Campagne d'inventaire physique"), 640);
    m_close = f.close;
    // Closing is asked of the view model; the sheet neither hides nor deletes itself here.
    connect(m_close, &QToolButton::clicked, this, [this] { m_vm.closeSheet(); });
    f.column->addWidget(theme::makeLabel(
        QStringLiteral("Pointez chaque bien lors de votre inventaire annuel : localisé, manquant, ou à réformer."),
        theme::font(TextStyle::Caption), theme::black(0.5)));
    m_busy = makeActivityRow(QMargins(0, 8, 0, 8));
    f.column->addWidget(m_busy);
    // As tall as the rows, at most 420 pixels of them, less in a short window.
    auto* body = new SheetBody(420);
    // Rows go into the body's inner column, while m_scroll is the outer widget that refresh()
    // shows or hides. m_rows is kept only for the rows() accessor.
    m_rowLayout = body->column();
    m_rowLayout->setSpacing(6);
    m_rows = body->widget();
    m_scroll = body;
    f.column->addWidget(m_scroll);
    // Comes last because refresh() uses the busy row, the scroller and the row layout without null
    // checks.
    refresh();
}

// Shows the loading state, then rebuilds every row if the inventory changed. Rows are not updated
// one by one: a recorded check appears here once the view model's revision moves.
void InventorySheet::refresh()
{
    // Set before the revision test, since loading can start or stop while the items, and so the
    // revision, stay the same.
    m_busy->setVisible(m_vm.isLoadingInventory());
    m_scroll->setVisible(!m_vm.isLoadingInventory());
    // m_shown starts at the largest 64-bit value, which no ordinary revision equals, so the first
    // call builds the rows even at revision 0.
    if (m_shown == m_vm.inventoryRevision())
        return;
    m_shown = m_vm.inventoryRevision();
    clearLayout(m_rowLayout);
    // The map holds plain pointers to the buttons of the rows just cleared. Left in place, an
    // asset that has gone from the list would still answer statusMenu() with its old button.
    m_menus.clear();
    for (const auto& item : m_vm.inventoryItems()) {
        auto* body = new QWidget;
        auto* row = new QHBoxLayout(body);
        row->setContentsMargins(10, 10, 10, 10);
        row->setSpacing(12);
        // The tag is optional. Without one the row has no QR code, its texts start further left,
        // and the caption shows a dash in place of the tag.
        if (item.inventoryTag) {
            auto* qr = new QRCodeView(qstr(*item.inventoryTag));
            qr->setFixedSize(32, 32);
            row->addWidget(qr);
        }
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(theme::makeLabel(qstr(item.name), theme::font(TextStyle::Callout, QFont::Bold), theme::black(0.8)));
        texts->addWidget(theme::makeLabel(qstr(item.categoryLabel) + QStringLiteral(" · ")
                                              + (item.inventoryTag ? qstr(*item.inventoryTag) : QStringLiteral("—")),
                                          theme::font(TextStyle::Caption2), theme::black(0.45)));
        row->addLayout(texts, 1);
        const InventoryLook look = inventoryLook(item.inventoryStatus);
        QLabel* badge = theme::makeLabel(look.label, theme::font(TextStyle::Caption, QFont::Bold), look.colour);
        // This name is what the style sheet selector below matches, so the two must change
        // together.
        badge->setObjectName(QStringLiteral("InventoryBadge"));
        badge->setContentsMargins(8, 3, 8, 3);
        QColor fill = look.colour;
        fill.setAlphaF(0.15f);
        // HexArgb keeps the alpha, which the default name() format drops: 0.15 becomes 26 in
        // hexadecimal, giving #26rrggbb. Without it the fill would be opaque and the same colour
        // as the text.
        badge->setStyleSheet(QStringLiteral("#InventoryBadge { background: %1; border-radius: 9px; }").arg(fill.name(QColor::HexArgb)));
        row->addWidget(badge);
        auto* menuButton = symbolButton(QStringLiteral("ellipsis.circle"), theme::black(0.4), 16,
                                        QStringLiteral("Pointer ") + qstr(item.name));
        menuButton->setPopupMode(QToolButton::InstantPopup);
        // Parented to the button because setMenu() does not take ownership; the menu then goes
        // away with its row.
        auto* menu = new QMenu(menuButton);
        // These codes are what checkInventory() receives, and the last two must match the strings
        // tested in inventoryLook(). The labels are decoded as UTF-8 for their accents, while the
        // codes are plain ASCII.
        for (const auto& [status, label] : {std::pair {"located", "Localisé"}, std::pair {"missing", "Manquant"},
                                            std::pair {"to_be_reformed", "À réformer"}}) {
            QAction* action = menu->addAction(QString::fromUtf8(label));
            action->setData(QString::fromLatin1(status));
            // The item is captured by value, although the loop variable is a reference into the
            // view model's list, so the action still has valid data if that list is replaced while
            // the row exists. It is a snapshot from the time the row was built.
            connect(action, &QAction::triggered, this,
                    [this, item, status = QString::fromLatin1(status)] { m_vm.checkInventory(item, status); });
        }
        menuButton->setMenu(menu);
        // Keyed by asset id for statusMenu(); should an id occur twice, the later row's button is
        // the one found.
        m_menus.insert(item.id, menuButton);
        row->addWidget(menuButton);
        m_rowLayout->addWidget(glassPanel(body, 10, 0.0));
    }
    showAddedWidgets(m_rowLayout);
}

// ---- Tax annex -----------------------------------------------------------------------------------

TaxAnnexSheet::TaxAnnexSheet(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setObjectName(QStringLiteral("TaxAnnexSheet"));
    SheetFrame f = frameSheet(*this, QStringLiteral("Annexe fiscale — Tableau des immobilisations (2054) et amortissements (2055)"),
                              900);
    m_close = f.close;
    connect(m_close, &QToolButton::clicked, this, [this] { m_vm.closeSheet(); });

    auto* controls = new QHBoxLayout;
    QLabel* yearLabel = theme::makeLabel(QStringLiteral("Exercice"), theme::font(TextStyle::Callout), theme::black(0.55));
    controls->addWidget(yearLabel);
    m_year = new QSpinBox;
    // The range has to precede setValue(): a new spin box stops at 99 and would clamp a year to
    // that.
    m_year->setRange(FixedAssetsViewModel::kFirstAnnexYear, FixedAssetsViewModel::kLastAnnexYear);
    m_year->setFixedWidth(140);
    m_year->setFont(theme::font(TextStyle::Callout, QFont::Bold));
    m_year->setAccessibleName(QStringLiteral("Exercice"));
    m_year->setKeyboardTracking(false); // a typed year loads once, when typing ends
    yearLabel->setBuddy(m_year);
    // Set before the connection below, so that showing the current year does not count as a choice
    // made by the user.
    m_year->setValue(m_vm.taxAnnexYear());
    connect(m_year, &QSpinBox::valueChanged, this, [this](int year) {
        // Only a year that differs from the view model's starts a load.
        if (year != m_vm.taxAnnexYear())
            m_vm.loadTaxAnnex(year);
    });
    controls->addWidget(m_year);
    controls->addStretch(1);
    m_copy = plainButton(QStringLiteral("Copier en CSV"), theme::font(TextStyle::Body), theme::accent(),
                         QStringLiteral("doc.on.clipboard"));
    connect(m_copy, &QPushButton::clicked, this, [this] {
        // The CSV comes from the view model, not from the cells on screen. The refresh() that
        // follows is what changes the button's text, through m_copied.
        QApplication::clipboard()->setText(m_vm.taxAnnexCsv());
        m_copied = true;
        refresh();
    });
    controls->addWidget(m_copy);
    f.column->addLayout(controls);

    m_busy = makeActivityRow(QMargins(0, 8, 0, 8));
    f.column->addWidget(m_busy);
    m_table = new QWidget;
    m_tableRows = new QVBoxLayout(m_table);
    m_tableRows->setContentsMargins(0, 0, 0, 8);
    m_tableRows->setSpacing(4);
    auto* scroll = clearScroll(m_table, 380);
    // Overrides clearScroll(): the table keeps its own size and scrolls sideways if needed. Ten
    // cells of 90 pixels and nine gaps of 10 make 990, while the sheet leaves 900 - 2 × 24 = 852.
    // In return, refresh() has to size the table itself.
    scroll->setWidgetResizable(false);
    m_scroll = scroll;
    f.column->addWidget(m_scroll);
    refresh();
}

// The texts recorded by addRow() at the last rebuild, the total row last. The list is empty when
// there is no annex.
QList<QStringList> TaxAnnexSheet::shownCells() const
{
    return m_cells;
}

// Follows the view model in two stages: button text, year and visibility on every call, then the
// table only for a new revision.
void TaxAnnexSheet::refresh()
{
    m_copy->setText(m_copied ? QStringLiteral("Copié !") : QStringLiteral("Copier en CSV"));
    if (m_year->value() != m_vm.taxAnnexYear()) {
        // Blocks valueChanged while the stepper catches up with a year set elsewhere, so the
        // change is not handled as user input. The blocker ends with this if block.
        const QSignalBlocker quiet(m_year);
        m_year->setValue(m_vm.taxAnnexYear());
    }
    m_busy->setVisible(m_vm.isLoadingTaxAnnex());
    m_scroll->setVisible(!m_vm.isLoadingTaxAnnex() && m_vm.taxAnnex().has_value());
    if (m_shown == m_vm.taxAnnexRevision())
        return;
    // Recorded before the check for a missing annex, so a revision without one also counts as
    // shown: the old rows and cells are cleared once and the table stays empty.
    m_shown = m_vm.taxAnnexRevision();
    clearLayout(m_tableRows);
    m_cells.clear();
    const auto& annex = m_vm.taxAnnex();
    if (!annex)
        return;
    // Adds one line to the table and the same texts to m_cells, which keeps shownCells() in step
    // with the screen. Each line is a separate layout, so columns align only because every cell
    // has the same fixed width. The first cell alone may wrap, for long category names.
    const auto addRow = [&](const QStringList& cells, const QFont& font, const QColor& firstColour, const QColor& colour) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        for (int i = 0; i < cells.size(); ++i) {
            QLabel* cell = theme::makeLabel(cells[i], font, i == 0 ? firstColour : colour);
            cell->setFixedWidth(90);
            cell->setWordWrap(i == 0);
            row->addWidget(cell);
        }
        m_tableRows->addLayout(row);
        m_cells << cells;
    };
    addRow({QStringLiteral("Catégorie"), QStringLiteral("VB début"), QStringLiteral("Augment."), QStringLiteral("Diminut."),
            QStringLiteral("VB fin"), QStringLiteral("Amort. début"), QStringLiteral("Dotations"), QStringLiteral("Dim. amort."),
            QStringLiteral("Amort. fin"), QStringLiteral("VNC fin")},
           theme::font(TextStyle::Caption2, QFont::Bold), theme::black(0.45), theme::black(0.45));
    // Nine amounts in the order of the header's columns after the category; a change to one list
    // needs the same change in the other. The parameter is generic so that category rows and the
    // totals can both be passed.
    const auto amounts = [](const auto& r) {
        return QStringList {whole(r.grossValueStart), whole(r.increases), whole(r.decreases), whole(r.grossValueEnd),
                            whole(r.depreciationStart), whole(r.dotations), whole(r.depreciationDecreases),
                            whole(r.depreciationEnd), whole(r.netValueEnd)};
    };
    for (const auto& r : annex->rows)
        addRow(QStringList {qstr(r.categoryLabel)} + amounts(r), theme::font(TextStyle::Caption), theme::black(0.8),
               theme::black(0.7));
    // The divider goes into the layout but not into m_cells, so in shownCells() the total directly
    // follows the last category.
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setStyleSheet(QStringLiteral("color: rgba(0,0,0,30);"));
    m_tableRows->addWidget(divider);
    addRow(QStringList {QStringLiteral("TOTAL")} + amounts(annex->totals), theme::font(TextStyle::Caption, QFont::Bold),
           theme::black(0.8), theme::black(0.7));
    showAddedWidgets(m_tableRows);
    // Needed because the scroll area does not resize its content; it must run after the last row
    // is added.
    m_table->adjustSize();
    // Fits the scroller to the table, up to 380 pixels: a table 200 high gives 214, and from 366
    // upwards the cap applies and the rows scroll.
    m_scroll->setFixedHeight(std::min(380, m_table->sizeHint().height() + 14));
}

// ---- Simulator -----------------------------------------------------------------------------------

FiscalSimulatorSheet::FiscalSimulatorSheet(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
    , m_focus(vm, QStringLiteral("simulator"))
{
    setObjectName(QStringLiteral("FiscalSimulatorSheet"));
    SheetFrame f = frameSheet(*this, QStringLiteral("Simulateur d'impact fiscal"), 640);
    m_close = f.close;
    connect(m_close, &QToolButton::clicked, this, [this] { m_vm.closeSheet(); });
    QLabel* intro = theme::makeLabel(QStringLiteral("Comparez l'amortissement linéaire et dégressif pour un investissement, et "
                                                    "estimez l'économie d'impôt sur les sociétés."),
                                     theme::font(TextStyle::Caption), theme::black(0.5));
    intro->setWordWrap(true);
    // Below the title, everything scrolls when the window is short.
    f.column = SheetBody::addTo(*f.column);
    f.column->addWidget(intro);

    // Builds a labelled edit in the given row and returns it. The apply argument writes the text
    // into one member of SimulatorFields, which is all that differs between the four fields.
    const auto field = [this](QHBoxLayout* row, const QString& label, const QString& placeholder, auto apply) {
        auto* box = new QVBoxLayout;
        box->setSpacing(4);
        QLabel* text = theme::makeLabel(label, theme::font(TextStyle::Caption), theme::black(0.55));
        box->addWidget(text);
        QLineEdit* edit = makePlainLineEdit(placeholder);
        edit->setAccessibleName(label);
        text->setBuddy(edit);
        box->addWidget(glassFieldStyle(edit, false));
        row->addLayout(box, 1);
        // textEdited fires for typing but not for setText(), so refresh() can write into the edits
        // without sending the text back to the view model. The text is passed on as typed, without
        // parsing here.
        connect(edit, &QLineEdit::textEdited, this, [this, apply](const QString& t) {
            m_vm.editSimulator([&](SimulatorFields& s) { apply(s, t); });
        });
        return edit;
    };
    auto* first = new QHBoxLayout;
    first->setSpacing(14);
    m_value = field(first, QStringLiteral("Valeur d'acquisition HT (€)"), QStringLiteral("10000"),
                    [](SimulatorFields& s, const QString& t) { s.acquisitionValue = t; });
    m_residual = field(first, QStringLiteral("Valeur résiduelle (€)"), QStringLiteral("0"),
                       [](SimulatorFields& s, const QString& t) { s.residualValue = t; });
    f.column->addLayout(first);
    auto* second = new QHBoxLayout;
    second->setSpacing(14);
    m_duration = field(second, QStringLiteral("Durée (mois)"), QStringLiteral("60"),
                       [](SimulatorFields& s, const QString& t) { s.durationMonths = t; });
    m_rate = field(second, QStringLiteral("Taux IS (%)"), QStringLiteral("25"),
                   [](SimulatorFields& s, const QString& t) { s.taxRate = t; });
    f.column->addLayout(second);

    m_run = new GlassPrimaryButton(QStringLiteral("Simuler"));
    m_run->setIcon(icon(QStringLiteral("sparkles"), Qt::white, 14));
    connect(m_run, &QPushButton::clicked, this, [this] { m_vm.simulate(); });
    f.column->addWidget(m_run, 0, Qt::AlignLeft);

    // One container for the totals, chart and note, so that refresh() can show or hide the results
    // with a single call.
    m_results = new QWidget;
    auto* results = new QVBoxLayout(m_results);
    results->setContentsMargins(0, 0, 0, 0);
    results->setSpacing(16);
    auto* totalsBody = new QWidget;
    auto* totals = new QHBoxLayout(totalsBody);
    totals->setContentsMargins(14, 14, 14, 14);
    totals->setSpacing(20);
    // Adds a coloured heading with an empty value label under it and returns that label for
    // refresh() to fill.
    const auto block = [&](const QString& title, const QColor& colour) {
        auto* b = new QVBoxLayout;
        b->setSpacing(4);
        b->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption, QFont::Bold), colour));
        QLabel* value = theme::makeLabel(QString(), theme::font(TextStyle::Callout), theme::black(0.85));
        b->addWidget(value);
        totals->addLayout(b);
        return value;
    };
    m_linearTotal = block(QStringLiteral("Linéaire"), theme::accent());
    m_decliningTotal = block(QStringLiteral("Dégressif"), theme::named(NamedColor::Orange));
    totals->addStretch(1);
    results->addWidget(glassPanel(totalsBody, 14, 0.0));
    m_chart = new QChartView;
    charts::styleChartView(m_chart);
    m_chart->setFixedHeight(220);
    m_chart->setAccessibleName(QStringLiteral("Dotations par année, linéaire et dégressif"));
    auto* chartBox = new QVBoxLayout;
    chartBox->setContentsMargins(14, 14, 14, 14);
    chartBox->addWidget(m_chart);
    auto* chartBody = new QWidget;
    chartBody->setLayout(chartBox);
    results->addWidget(glassPanel(chartBody, 14, 0.0));
    QLabel* note = theme::makeLabel(QStringLiteral("La courbe dégressive concentre l'économie d'impôt sur les premières années — "
                                                   "un avantage de trésorerie même si le total sur la durée de vie est "
                                                   "identique en linéaire."),
                                    theme::font(TextStyle::Caption2), theme::black(0.4));
    note->setWordWrap(true);
    results->addWidget(note);
    f.column->addWidget(m_results);
    // Each edit is registered under the name of its SimulatorFields member, before refresh() makes
    // its first call to follow().
    m_focus.add({{QStringLiteral("acquisitionValue"), m_value},
                 {QStringLiteral("residualValue"), m_residual},
                 {QStringLiteral("durationMonths"), m_duration},
                 {QStringLiteral("taxRate"), m_rate}});
    refresh();
}

// Brings fields, button and focus up to date on every call, then redraws the totals and chart for
// a result not yet shown.
void FiscalSimulatorSheet::refresh()
{
    const SimulatorFields& s = m_vm.simulatorFields();
    for (auto [edit, text] : {std::pair {m_value, s.acquisitionValue}, std::pair {m_residual, s.residualValue},
                              std::pair {m_duration, s.durationMonths}, std::pair {m_rate, s.taxRate}})
        if (edit->text() != text)
            edit->setText(text);
    // Disabled during a run, so a second click cannot start another simulation.
    m_run->setEnabled(!m_vm.isSimulating());
    m_run->setProgressVisible(m_vm.isSimulating());
    m_focus.follow();
    const auto& result = m_vm.simulateResult();
    m_results->setVisible(result.has_value());
    // Without a result the panel is hidden and m_shown stays as it was; the previous chart remains
    // in the hidden panel until a new result replaces it.
    if (!result || m_shown == m_vm.simulateRevision())
        return;
    m_shown = m_vm.simulateRevision();
    m_linearTotal->setText(QStringLiteral("Économie IS totale : ") + whole(result->linear.totalTaxSaving) + QStringLiteral(" €"));
    m_decliningTotal->setText(QStringLiteral("Économie IS totale : ") + whole(result->declining.totalTaxSaving)
                              + QStringLiteral(" €"));

    auto* chart = new QChart;
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->setAnimationOptions(QChart::NoAnimation);
    // Years of both schedules without repeats, in order of first appearance, linear first. With
    // linear covering 2025 to 2027 and declining 2025 to 2028, the list has four entries and 2028
    // comes last.
    QStringList years;
    for (const auto* schedule : {&result->linear.schedule, &result->declining.schedule})
        for (const auto& row : *schedule) {
            const QString year = QString::fromStdString(numtext::integer(row.year));
            if (!years.contains(year))
                years << year;
        }
    double top = 0;
    // Adds one schedule to the chart as a line and raises top to its highest amount. Both calls
    // must therefore come before the vertical range is set from top.
    const auto series = [&](const QString& name, const std::vector<FixedAssetSimulateYearRowDto>& rows, const QColor& colour) {
        auto* line = new QLineSeries;
        line->setName(name);
        line->setPen(QPen(colour, 2));
        for (const auto& row : rows) {
            // The x value is the year's position in the list, not the year itself, because a
            // category axis places its labels at 0, 1, 2 and so on. In the example above, 2028 is
            // drawn at 3.
            line->append(years.indexOf(QString::fromStdString(numtext::integer(row.year))), row.depreciationAmount);
            top = std::max(top, row.depreciationAmount);
        }
        chart->addSeries(line);
        return line;
    };
    auto* linear = series(QStringLiteral("Linéaire"), result->linear.schedule, theme::accent());
    auto* declining = series(QStringLiteral("Dégressif"), result->declining.schedule, theme::named(NamedColor::Orange));
    auto* x = new QBarCategoryAxis;
    x->append(years);
    x->setLabelsFont(theme::font(TextStyle::Caption2));
    x->setTitleText(QStringLiteral("Année"));
    x->setTitleVisible(false);
    auto* y = new QValueAxis;
    y->setLabelsFont(theme::font(TextStyle::Caption2));
    y->setLabelFormat(QStringLiteral("%.0f"));
    y->setTitleText(QStringLiteral("Dotation"));
    y->setTitleVisible(false);
    // Both lines share this range, so their heights can be compared directly.
    charts::applyRoundRange(y, 0, top);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    charts::keepLabelsWhole(chart, x);
    // Series and axes can be attached only once both belong to the chart, hence this loop after
    // addSeries() and addAxis().
    for (auto* l : {linear, declining}) {
        l->attachAxis(x);
        l->attachAxis(y);
    }
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(theme::font(TextStyle::Caption));
    // The finished chart goes in through the helper rather than QChartView::setChart(), which
    // hands the previous chart back to the caller to delete.
    charts::replaceChart(m_chart, chart);
}

} // namespace vermix
