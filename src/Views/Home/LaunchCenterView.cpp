/*
 * Draws a LaunchCenterDto as a column of blocks under a fixed header: score band, notifications,
 * checklist, quality signals and stat tiles. The free functions each turn one part of the data
 * into widgets and keep no state; the view arranges the results and deletes them again. Each
 * changed signal runs refresh(), which updates the header and calls rebuildBlocks() only if the
 * data differs from m_shown, the copy behind the blocks on screen. Blocks are not updated in
 * place: one difference replaces them all.
 */
#include "Views/Home/LaunchCenterView.hpp"

#include "Models/NumberText.hpp"
#include "ViewModels/Home/LaunchCenterViewModel.hpp"
#include "Views/DesignSystem/AdaptiveGrid.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/Home/ScoreRing.hpp"
#include "Views/DesignSystem/FilePanels.hpp"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace vermix {

namespace {

using theme::NamedColor;
using theme::TextStyle;

QString integerText(std::int64_t value)
{
    return qstr(numtext::integer(value));
}

// Hands back the same label, so that a call can be nested inside addWidget().
QLabel* wrapped(QLabel* label)
{
    label->setWordWrap(true);
    return label;
}

// A filled dot of a given diameter.
class Dot : public QWidget {
public:
    // The fixed size makes the widget's rectangle a square, so the ellipse that fills it in
    // paintEvent() is a circle.
    Dot(const QColor& colour, int side, QWidget* parent = nullptr) : QWidget(parent), m_colour(colour)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Without this the default pen would add a thin dark outline around the dot.
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

QLabel* sectionTitle(const QString& title)
{
    return theme::makeLabel(title, theme::font(TextStyle::Headline), theme::black(0.86));
}

// symbol points at a string literal, which lives as long as the program, so the struct can be
// copied and returned freely.
struct LevelLook {
    const char* symbol;
    NamedColor colour;
};

// The match is exact and case-sensitive; an unknown or empty level falls through to the blue
// information look, so "Warning" is drawn blue, not orange.
LevelLook levelLook(const std::string& level)
{
    if (level == "critical")
        return {"exclamationmark.octagon.fill", NamedColor::Red};
    if (level == "warning")
        return {"exclamationmark.triangle.fill", NamedColor::Orange};
    if (level == "success")
        return {"checkmark.circle.fill", NamedColor::Green};
    return {"info.circle.fill", NamedColor::Blue};
}

QWidget* scoreBand(const LaunchCenterDto& center)
{
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(20);
    row->addWidget(new ScoreRing(center.score), 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    texts->addWidget(wrapped(theme::makeLabel(qstr(center.readinessLabel), theme::systemFont(24, QFont::Bold, true),
                                              theme::black(0.9))));
    texts->addWidget(wrapped(theme::makeLabel(qstr(center.companyName), theme::font(TextStyle::Headline), theme::black(0.58))));
    texts->addWidget(wrapped(theme::makeLabel(
        QStringLiteral("Ce score est calculé depuis les données réelles: société, exercice, banque, ventes, sécurité, "
                       "coffre, audit, équipe et alertes."),
        theme::font(TextStyle::Subheadline), theme::black(0.5))));
    // Inserted at index 0, above the labels already added, and matched by an equal stretch below
    // them: the two share the spare height and centre the texts beside the ring.
    texts->insertStretch(0, 1);
    texts->addStretch(1);
    row->addLayout(texts, 1);
    auto* panel = glassPanel(body, 20, 0.0);
    panel->setObjectName(QStringLiteral("scoreBand"));
    return panel;
}

// Makes the frame shared by the three list sections. The column comes back through columnOut with
// the title already in it, so whatever the caller adds lands below the title. The column belongs
// to the panel's body; the caller only borrows the pointer.
QWidget* sectionPanel(const QString& title, const QString& objectName, QVBoxLayout** columnOut)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    column->addWidget(sectionTitle(title));
    *columnOut = column;
    auto* panel = glassPanel(body, 18, 18.0);
    panel->setObjectName(objectName);
    return panel;
}

// One box per notification, in the order given. An empty list still yields the panel, with its
// title alone.
QWidget* notificationSection(const std::vector<LaunchNotificationDto>& notifications)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = sectionPanel(QStringLiteral("Notifications"), QStringLiteral("notifications"), &column);
    for (const LaunchNotificationDto& notification : notifications) {
        auto* box = new FilledBox(theme::white(0.48), 12);
        box->setAccessibleName(qstr(notification.identity()));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        const LevelLook look = levelLook(notification.level);
        auto* symbol = theme::makeSymbolLabel(QString::fromLatin1(look.symbol), theme::named(look.colour), 16);
        // The object name records which symbol was chosen, so a findChild() lookup can tell the
        // levels apart.
        symbol->setObjectName(QString::fromLatin1(look.symbol));
        row->addWidget(symbol, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(3);
        texts->addWidget(wrapped(theme::makeLabel(qstr(notification.title), theme::font(TextStyle::Subheadline, QFont::Bold),
                                                  theme::black(0.85))));
        texts->addWidget(wrapped(theme::makeLabel(qstr(notification.body), theme::font(TextStyle::Caption), theme::black(0.5))));
        row->addLayout(texts, 1);
        column->addWidget(box);
    }
    return panel;
}

// One card per check. The done flag decides three things together: a finished item has a green
// check mark and no action text, an open one has an orange dashed circle and its action label.
QWidget* checklistSection(const std::vector<LaunchCheckDto>& checklist)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = sectionPanel(QStringLiteral("Assistant de complétude"), QStringLiteral("checklist"), &column);
    auto* grid = new AdaptiveGrid(280, 12);
    column->addLayout(grid);
    for (const LaunchCheckDto& item : checklist) {
        auto* card = new FilledBox(theme::white(0.48), 12);
        card->setAccessibleName(qstr(item.id));
        auto* stack = new QVBoxLayout(card);
        stack->setContentsMargins(13, 13, 13, 13);
        stack->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        const QString symbol = item.done ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle.dashed");
        auto* mark = theme::makeSymbolLabel(symbol, theme::named(item.done ? NamedColor::Green : NamedColor::Orange), 15);
        mark->setObjectName(symbol);
        top->addWidget(mark, 0, Qt::AlignVCenter);
        top->addWidget(wrapped(theme::makeLabel(qstr(item.title), theme::font(TextStyle::Subheadline, QFont::Bold),
                                                theme::black(0.85))),
                       1);
        stack->addLayout(top);
        stack->addWidget(wrapped(theme::makeLabel(qstr(item.description), theme::font(TextStyle::Caption), theme::black(0.5))));
        if (!item.done) {
            auto* action = theme::makeLabel(qstr(item.actionLabel), theme::font(TextStyle::Caption, QFont::Bold), theme::accent());
            action->setObjectName(QStringLiteral("actionLabel"));
            stack->addWidget(wrapped(action));
        }
        // Pushes the texts to the top when the card is given more height than it needs, as a
        // finished item without an action line may be.
        stack->addStretch(1);
        grid->addCard(card);
    }
    return panel;
}

// The parameter cannot simply be called signals, which Qt defines as a macro unless its keywords
// are turned off.
QWidget* qualitySection(const std::vector<LaunchQualitySignalDto>& signalsList)
{
    QVBoxLayout* column = nullptr;
    QWidget* panel = sectionPanel(QStringLiteral("Qualité produit"), QStringLiteral("quality"), &column);
    for (const LaunchQualitySignalDto& signal : signalsList) {
        auto* box = new FilledBox(theme::white(0.48), 12);
        box->setAccessibleName(qstr(signal.label));
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(12);
        // Only the exact status "ok" is green; any other value, an empty one included, is orange.
        // The object name below repeats the same test, so the two must change together.
        auto* dot = new Dot(theme::named(signal.status == "ok" ? NamedColor::Green : NamedColor::Orange), 9);
        dot->setObjectName(signal.status == "ok" ? QStringLiteral("dot-ok") : QStringLiteral("dot-other"));
        row->addWidget(dot, 0, Qt::AlignVCenter);
        // This label keeps its natural width and does not wrap; the detail text next to it has the
        // stretch, so it takes the remaining width and wraps there.
        row->addWidget(theme::makeLabel(qstr(signal.label), theme::font(TextStyle::Subheadline, QFont::Bold), theme::black(0.85)),
                       0, Qt::AlignVCenter);
        row->addWidget(wrapped(theme::makeLabel(qstr(signal.detail), theme::font(TextStyle::Caption), theme::black(0.5))), 1,
                       Qt::AlignVCenter);
        column->addWidget(box);
    }
    return panel;
}

// The title serves both as the visible caption and as the panel's accessible name. The number's
// object name is the same in each tile, so a lookup has to start from the tile's panel.
QWidget* statTile(const QString& title, std::int64_t value, const QString& symbol)
{
    auto* body = new QWidget;
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    auto* tile = new FilledBox(theme::accent(0.12), 10);
    tile->setFixedSize(34, 34);
    auto* tileLayout = new QHBoxLayout(tile);
    tileLayout->setContentsMargins(0, 0, 0, 0);
    tileLayout->addWidget(theme::makeSymbolLabel(symbol, theme::accent(), 17), 0, Qt::AlignCenter);
    row->addWidget(tile, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(theme::makeLabel(title, theme::font(TextStyle::Caption), theme::black(0.48)));
    auto* number = theme::makeLabel(integerText(value), theme::systemFont(20, QFont::Bold, true), theme::black(0.9));
    number->setObjectName(QStringLiteral("value"));
    texts->addWidget(number);
    row->addLayout(texts, 1);
    auto* panel = glassPanel(body, 16, 0.0);
    panel->setAccessibleName(title);
    return panel;
}

// A layout, not a widget: the tiles' shadows must not be cut at its edges.
QGridLayout* statsSection(const LaunchStatsDto& stats)
{
    // Created without a parent: the grid and its tiles get one only when rebuildBlocks() adds the
    // grid to the view's layout.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(12);
    grid->addWidget(statTile(QStringLiteral("Banques"), stats.activeBankAccounts, QStringLiteral("banknote")), 0, 0);
    grid->addWidget(statTile(QStringLiteral("Factures"), stats.salesInvoices, QStringLiteral("doc.text")), 0, 1);
    grid->addWidget(statTile(QStringLiteral("Docs E2E"), stats.e2eDocuments, QStringLiteral("lock.doc")), 0, 2);
    grid->addWidget(statTile(QStringLiteral("Audit"), stats.auditEvents, QStringLiteral("list.bullet.clipboard")), 0, 3);
    // Equal stretch shares the spare width evenly among the four tiles. The bound has to match the
    // columns filled above; a fifth tile would otherwise get no stretch.
    for (int c = 0; c < 4; ++c) {
        grid->setColumnStretch(c, 1);
        grid->setColumnMinimumWidth(c, 10);
    }
    return grid;
}

// Covers each field the blocks draw. A field newly drawn but not compared here would stay outdated
// on screen, because refresh() would see no difference.
bool sameCenter(const LaunchCenterDto& a, const LaunchCenterDto& b)
{
    return a.score == b.score && a.readinessLabel == b.readinessLabel && a.companyName == b.companyName
        && a.checklist == b.checklist && a.notifications == b.notifications && a.qualitySignals == b.qualitySignals
        && a.stats == b.stats;
}

} // namespace

LaunchCenterView::LaunchCenterView(LaunchCenterViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(&vm)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(32, 32, 32, 32);
    m_column->setSpacing(22);

    // Header: title and subtitle, export and reload buttons.
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(theme::makeLabel(QStringLiteral("Lancement"), theme::systemFont(28, QFont::Bold, true), theme::black(0.9)));
    titles->addWidget(wrapped(theme::makeLabel(QStringLiteral("Onboarding, complétude, notifications, qualité produit et dossier PDF"),
                                               theme::font(TextStyle::Subheadline), theme::black(0.48))));
    header->addLayout(titles, 1);
    m_export = new QPushButton;
    m_export->setIcon(icon(QStringLiteral("doc.richtext"), theme::black(0.75), 14));
    m_export->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_export, 0, Qt::AlignTop);
    m_reload = new QToolButton;
    m_reload->setAutoRaise(true);
    m_reload->setIcon(icon(QStringLiteral("arrow.clockwise"), theme::black(0.6), 16));
    m_reload->setIconSize(QSize(16, 16));
    m_reload->setToolTip(QStringLiteral("Actualiser"));
    m_reload->setAccessibleName(QStringLiteral("Actualiser"));
    m_reload->setCursor(Qt::PointingHandCursor);
    header->addWidget(m_reload, 0, Qt::AlignTop);
    m_column->addLayout(header);

    // The generated blocks have a layout of their own, so rebuildBlocks() can empty it without
    // touching the header above or the progress indicator below.
    m_blocks = new QVBoxLayout;
    m_blocks->setContentsMargins(0, 0, 0, 0);
    m_blocks->setSpacing(22);
    m_column->addLayout(m_blocks);

    m_progress = new ActivityIndicator(ActivityIndicator::Size::Regular);
    m_progress->setContentsMargins(40, 40, 40, 40);
    auto* progressBox = new QHBoxLayout;
    progressBox->setContentsMargins(40, 40, 40, 40);
    progressBox->addWidget(m_progress, 0, Qt::AlignCenter);
    m_column->addLayout(progressBox);
    m_column->addStretch(1);

    // The button has no text yet; refresh() sets it, since it changes during an export. m_vm reads
    // as null once the view model is destroyed, and a click then does nothing.
    connect(m_export, &QPushButton::clicked, this, [this] {
        if (m_vm)
            m_vm->exportReadinessPdf();
    });
    connect(m_reload, &QToolButton::clicked, this, [this] {
        if (m_vm)
            m_vm->load();
    });
    connect(&vm, &LaunchCenterViewModel::changed, this, &LaunchCenterView::refresh);
    // The callback is handed to the view model, which may outlive this view. A captured QPointer
    // turns null when the view is destroyed, where a plain this would dangle.
    vm.setSaveLocationPicker([self = QPointer<QWidget>(this)](QString name) { return SavePanel::choose(self, std::move(name)); });
    // Shows what the view model already holds, for which no further signal need come. It follows
    // the creation of the widgets because it uses them.
    refresh();
}

void LaunchCenterView::refresh()
{
    if (!m_vm)
        return;
    const LaunchCenterViewModel& vm = *m_vm;
    m_export->setText(vm.isExporting() ? QStringLiteral("Export...") : QStringLiteral("Dossier PDF"));
    // An export needs loaded data, and a second one cannot be started from here while the first is
    // running.
    m_export->setEnabled(!vm.isExporting() && vm.center().has_value());
    m_reload->setEnabled(!vm.isLoading());
    // Visible only while loading with nothing to show; during a reload the old blocks stay in
    // place and only the reload button is disabled.
    m_progress->setVisible(!vm.center() && vm.isLoading());

    // The first test catches data appearing or vanishing. The second is reached only when both
    // sides are filled or both empty, so once vm.center() holds a value m_shown does too and can
    // be dereferenced. Both empty gives false, and nothing is rebuilt.
    const bool differs = vm.center().has_value() != m_shown.has_value()
        || (vm.center() && !sameCenter(*vm.center(), *m_shown));
    if (differs) {
        // Must precede the call, because rebuildBlocks() reads m_shown and not the view model.
        m_shown = vm.center();
        rebuildBlocks();
    }
}

// Removes the old blocks, then builds new ones from m_shown; without data the area stays empty.
// m_blockWidgets lists the widgets to delete next time.
void LaunchCenterView::rebuildBlocks()
{
    // Later items move up after each takeAt(0), which returns null once the layout is empty.
    // Deleting a layout item does not delete the widget it manages, hence the second loop.
    while (QLayoutItem* item = m_blocks->takeAt(0))
        delete item; // the stats grid; the widgets go below
    // Deleted at once: deleteLater() would leave the old panels as children of the view, beside
    // the new ones, until the event loop ran.
    for (QWidget* block : m_blockWidgets)
        delete block;
    // Comes before the early return, so that no deleted pointer is left for the next rebuild to
    // delete again.
    m_blockWidgets.clear();
    if (!m_shown)
        return;
    // The order here is the order on screen, from top to bottom.
    m_blockWidgets = {scoreBand(*m_shown), notificationSection(m_shown->notifications),
                      checklistSection(m_shown->checklist), qualitySection(m_shown->qualitySignals)};
    for (QWidget* block : m_blockWidgets)
        m_blocks->addWidget(block);
    QGridLayout* stats = statsSection(m_shown->stats);
    m_blocks->addLayout(stats);
    // The tiles sit directly in the view rather than in a panel, so they are recorded one by one
    // for the next rebuild: four panels and four tiles make eight entries. This follows the loop
    // above, which would otherwise add the tiles to m_blocks as full-width rows.
    for (int i = 0; i < stats->count(); ++i)
        m_blockWidgets.push_back(stats->itemAt(i)->widget());
}

} // namespace vermix
