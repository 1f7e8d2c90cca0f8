#pragma once

// The fixed-assets screen, hosted by the shell's ScreenHost (which owns the
// view model and starts its first load): the title with the asset count and
// the tool buttons, the busy row, the error banner, the summary cards and the
// register. Sheets are drawn inside the window over a dimmed layer, one at a
// time, as the view model's activeSheet() names them. Redraws are coalesced.

#include "ViewModels/FixedAssets/FixedAssetsViewModel.hpp"
#include "Views/DesignSystem/InWindowSheetHost.hpp"
#include "Views/Support/CoalescedRefresh.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;
class QPushButton;

namespace vermix {

class AssetDetailSheet;
class AssetFormSheet;
class AssetsListSection;
class DisposeSheet;
class FixedAssetSummaryCards;
class GlassPrimaryButton;

class FixedAssetsView : public QWidget {
    Q_OBJECT

public:
    explicit FixedAssetsView(FixedAssetsViewModel& vm, QWidget* parent = nullptr);
    ~FixedAssetsView() override;

    FixedAssetsViewModel& viewModel() const { return m_vm; }
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QPushButton* simulatorButton() const { return m_simulator; }
    QPushButton* annexButton() const { return m_annex; }
    QPushButton* inventoryButton() const { return m_inventory; }
    GlassPrimaryButton* addButton() const { return m_add; }
    QWidget* busyRow() const { return m_busy; }
    QWidget* errorBanner() const { return m_banner; }
    QLabel* errorLabel() const { return m_bannerText; }
    FixedAssetSummaryCards* summaryCards() const { return m_cards; }
    AssetsListSection* listSection() const { return m_list; }
    InWindowSheetHost* sheetHost() const { return m_sheets; }
    // The sheet shown, or null.
    QWidget* sheet() const;
    AssetFormSheet* formSheet() const;
    DisposeSheet* disposeSheet() const;
    AssetDetailSheet* detailSheet() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void syncSheet();
    // Échap on a sheet: what its own close or cancel button does.
    void cancelSheet();
    void placeSheetHost();

    FixedAssetsViewModel& m_vm;
    CoalescedRefresh m_refreshSoon {this, [this] { refresh(); }};
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_simulator = nullptr;
    QPushButton* m_annex = nullptr;
    QPushButton* m_inventory = nullptr;
    GlassPrimaryButton* m_add = nullptr;
    QWidget* m_busy = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    FixedAssetSummaryCards* m_cards = nullptr;
    AssetsListSection* m_list = nullptr;
    QPointer<InWindowSheetHost> m_sheets;
    QString m_shownSheetId;
    std::uint64_t m_shownDetailRevision = 0;
};

} // namespace vermix
