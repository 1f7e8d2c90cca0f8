/*
 * Builds the fixed-assets screen once, then keeps it in step with a shared view model. The buttons
 * only call that model; its changed signal schedules a coalesced refresh(), which rewrites the
 * labels, refreshes the cards and the list and ends in syncSheet(). There the model's active sheet
 * is compared with the id last shown, and a sheet is presented, dismissed or refreshed in place.
 * The sheet host may sit on an ancestor scroll area rather than on this view, so its place is
 * checked at each show and the destructor deletes it.
 */
#include "Views/FixedAssets/FixedAssetsView.hpp"

#include "Models/NumberText.hpp"
#include "Views/DesignSystem/Buttons.hpp"
#include "Views/DesignSystem/Icons.hpp"
#include "Views/DesignSystem/InWindowSheetHost.hpp"
#include "Views/DesignSystem/ScreenTitles.hpp"
#include "Views/DesignSystem/StatusRows.hpp"
#include "Views/DesignSystem/Theme.hpp"
#include "Views/FixedAssets/AssetDetailSheet.hpp"
#include "Views/FixedAssets/AssetFormSheet.hpp"
#include "Views/FixedAssets/AssetList.hpp"
#include "Views/FixedAssets/DisposeSheet.hpp"
#include "Views/FixedAssets/FixedAssetToolSheets.hpp"
#include "Views/FixedAssets/FixedAssetSummaryCards.hpp"

#include <QAbstractScrollArea>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace vermix {

using theme::TextStyle;

// The widgets must all exist before the closing refresh(), which writes to the labels, the banner,
// the cards and the list without null checks.
FixedAssetsView::FixedAssetsView(FixedAssetsViewModel& vm, QWidget* parent)
    : QWidget(parent)
    , m_vm(vm)
{
    setObjectName(QStringLiteral("FixedAssetsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 28, 28, 28);
    layout->setSpacing(24);

    auto* header = new QHBoxLayout;
    header->setSpacing(10);
    const ScreenTitles titles = makeScreenTitles(QStringLiteral("Immobilisations"), 24);
    m_title = titles.title;
    m_subtitle = titles.subtitle;
    header->addLayout(titles.layout);
    header->addStretch(1);
    // The lambda adds each button to the header as it makes it, so the order of the calls is the
    // order on screen.
    const auto tool = [&](const QString& text, const QString& symbol) {
        QPushButton* button = plainButton(text, theme::font(TextStyle::Body), theme::black(0.6), symbol);
        button->setAccessibleName(text);
        header->addWidget(button, 0, Qt::AlignVCenter);
        return button;
    };
    m_simulator = tool(QStringLiteral("Simulateur fiscal"), QStringLiteral("chart.line.uptrend.xyaxis.circle"));
    m_annex = tool(QStringLiteral("Annexe fiscale"), QStringLiteral("doc.text.magnifyingglass"));
    m_inventory = tool(QStringLiteral("Inventaire"), QStringLiteral("qrcode.viewfinder"));
    connect(m_simulator, &QPushButton::clicked, this,
            [this] { m_vm.setActiveSheet(FixedAssetSheet::of(FixedAssetSheet::Kind::simulator)); });
    connect(m_annex, &QPushButton::clicked, this, [this] { m_vm.openTaxAnnexSheet(); });
    connect(m_inventory, &QPushButton::clicked, this, [this] { m_vm.openInventorySheet(); });
    m_add = new GlassPrimaryButton(QStringLiteral("Ajouter une immobilisation"));
    m_add->setIcon(icon(QStringLiteral("plus.circle"), Qt::white, 14));
    connect(m_add, &QPushButton::clicked, this, [this] { m_vm.openAddForm(); });
    header->addWidget(m_add, 0, Qt::AlignVCenter);
    layout->addLayout(header);

    m_busy = makeActivityRow(QMargins(0, 8, 0, 8));
    layout->addWidget(m_busy);
    const ErrorBanner banner = makeErrorBanner();
    m_banner = banner.row;
    m_bannerText = banner.text;
    layout->addWidget(m_banner);

    m_cards = new FixedAssetSummaryCards(vm);
    layout->addWidget(m_cards);
    m_list = new AssetsListSection(vm);
    layout->addWidget(m_list);
    layout->addStretch(1);

    connect(&m_vm, &FixedAssetsViewModel::changed, this, [this] { m_refreshSoon.schedule(); });
    // Called directly rather than scheduled, so the screen has its content at once. It also makes
    // the first sheet host.
    refresh();
}

FixedAssetsView::~FixedAssetsView()
{
    // The sheets observe the view model, which outlives this view only just.
    delete m_sheets;
}

void FixedAssetsView::showEvent(QShowEvent* event)
{
    // The view may have been put into a scroll area since it was built, so the host's place is
    // checked again. When nothing moved, placeSheetHost() returns early.
    QWidget::showEvent(event);
    placeSheetHost();
}

void FixedAssetsView::placeSheetHost()
{
    // Over the visible part of the screen: the scroll area the shell puts
    // this view in, not the scrolled content.
    QWidget* cover = this;
    // Walks up to the nearest scroll area; with none among the ancestors, the view itself is
    // covered.
    for (QWidget* w = parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(w)) {
            cover = w;
            break;
        }
    if (m_sheets && m_sheets->parentWidget() == cover)
        return;
    // A sheet open in the former host opens again in the new one.
    delete m_sheets;
    // With the id cleared, syncSheet() sees the active sheet as new and builds it in the new host.
    // If the old id stayed, the two would match and the new host would remain empty.
    m_shownSheetId.clear();
    m_sheets = new InWindowSheetHost(cover);
    // A close request goes to the view model, not to the host: the sheet leaves once a later
    // syncSheet() finds no active sheet.
    connect(m_sheets, &InWindowSheetHost::closeRequested, this, &FixedAssetsView::cancelSheet);
    syncSheet();
}

QWidget* FixedAssetsView::sheet() const
{
    return m_sheets ? m_sheets->sheet() : nullptr;
}

AssetFormSheet* FixedAssetsView::formSheet() const
{
    // The cast gives null both when no sheet is open and when the open one is of another class, so
    // callers can test the result alone.
    return qobject_cast<AssetFormSheet*>(sheet());
}

DisposeSheet* FixedAssetsView::disposeSheet() const
{
    return qobject_cast<DisposeSheet*>(sheet());
}

AssetDetailSheet* FixedAssetsView::detailSheet() const
{
    return qobject_cast<AssetDetailSheet*>(sheet());
}

void FixedAssetsView::refresh()
{
    m_subtitle->setText(QString::fromStdString(numtext::integer(std::int64_t(m_vm.assets().size())))
                        + QStringLiteral(" immobilisation(s) suivie(s)"));
    m_busy->setVisible(m_vm.isBusy());
    m_banner->setVisible(m_vm.errorMessage().has_value());
    m_bannerText->setText(m_vm.errorMessage().value_or(QString()));
    m_cards->refresh();
    m_list->refresh();
    // The pointer turns null by itself if the host dies with the widget it covers; a new host is
    // then made here.
    if (!m_sheets)
        placeSheetHost();
    syncSheet();
}

void FixedAssetsView::cancelSheet()
{
    // Disposal and detail have their own way out in the view model; the form, inventory, tax annex
    // and simulator share closeSheet().
    const auto& active = m_vm.activeSheet();
    if (!active)
        return;
    switch (active->kind) {
    case FixedAssetSheet::Kind::dispose: m_vm.cancelDispose(); break;
    case FixedAssetSheet::Kind::detail: m_vm.closeDetail(); break;
    default: m_vm.closeSheet(); break;
    }
}

void FixedAssetsView::syncSheet()
{
    if (!m_sheets)
        return;
    const auto& active = m_vm.activeSheet();
    // An empty id stands for no sheet.
    const QString id = active ? active->id() : QString();
    // A reloaded detail keeps its sheet's id but redraws whole.
    const bool detailMoved = active && active->kind == FixedAssetSheet::Kind::detail
        && m_shownDetailRevision != m_vm.detailRevision();
    if (id != m_shownSheetId || detailMoved) {
        // Both marks are stored before the sheet is built, so a nested call during construction
        // finds them current and does not build a second one.
        m_shownSheetId = id;
        m_shownDetailRevision = m_vm.detailRevision();
        QWidget* sheet = nullptr;
        if (active) {
            switch (active->kind) {
            case FixedAssetSheet::Kind::form: sheet = new AssetFormSheet(m_vm); break;
            // The disposal and detail kinds need their asset or detail set in the active sheet,
            // since it is dereferenced here unchecked.
            case FixedAssetSheet::Kind::dispose: sheet = new DisposeSheet(m_vm, *active->asset); break;
            case FixedAssetSheet::Kind::detail: sheet = new AssetDetailSheet(m_vm, *active->detail); break;
            case FixedAssetSheet::Kind::inventory: sheet = new InventorySheet(m_vm); break;
            case FixedAssetSheet::Kind::taxAnnex: sheet = new TaxAnnexSheet(m_vm); break;
            case FixedAssetSheet::Kind::simulator: sheet = new FiscalSimulatorSheet(m_vm); break;
            }
        }
        if (sheet)
            m_sheets->present(sheet, id);
        else
            m_sheets->dismiss();
        return;
    }
    // Same sheet as before: it is refreshed rather than replaced, so its widget stays alive.
    if (auto* form = formSheet())
        form->refresh();
    else if (auto* dispose = disposeSheet())
        dispose->refresh();
    else if (auto* detail = detailSheet())
        detail->refresh();
    else if (auto* inventory = qobject_cast<InventorySheet*>(this->sheet()))
        inventory->refresh();
    else if (auto* annex = qobject_cast<TaxAnnexSheet*>(this->sheet()))
        annex->refresh();
    else if (auto* simulator = qobject_cast<FiscalSimulatorSheet*>(this->sheet()))
        simulator->refresh();
}

} // namespace vermix
