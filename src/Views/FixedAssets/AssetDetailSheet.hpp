#pragma once

// One asset's detail, drawn in the window: its name and accounts, its figures,
// the inventory label with its QR code, its components, the net book value
// over time and the depreciation schedule, each line with its posting action,
// in a scroll area of its own at most 260 high.

#include "Models/FixedAssetModels.hpp"

#include <QMap>
#include <QWidget>

class QChartView;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace vermix {

class FixedAssetsViewModel;
class QRCodeView;

class AssetDetailSheet : public QWidget {
    Q_OBJECT

public:
    AssetDetailSheet(FixedAssetsViewModel& vm, FixedAssetDetailDto detail, QWidget* parent = nullptr);

    // Redraws the posting controls from the view model.
    void refresh();

    QLabel* titleLabel() const { return m_title; }
    QLabel* subtitleLabel() const { return m_subtitle; }
    QToolButton* closeButton() const { return m_close; }
    QRCodeView* qrCode() const { return m_qr; }
    QLabel* tagLabel() const { return m_tag; }
    QChartView* chartView() const { return m_chart; }
    // The schedule's own scroll area (none for an asset that is not depreciable).
    QScrollArea* scheduleArea() const { return m_schedule; }
    // The posting button of a schedule line, when it has one.
    QPushButton* postButton(std::int64_t lineId) const { return m_postButtons.value(lineId); }
    QList<QLabel*> postedMarks() const;

private:
    FixedAssetsViewModel& m_vm;
    FixedAssetDetailDto m_detail;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QToolButton* m_close = nullptr;
    QRCodeView* m_qr = nullptr;
    QLabel* m_tag = nullptr;
    QChartView* m_chart = nullptr;
    QScrollArea* m_schedule = nullptr;
    QMap<std::int64_t, QPushButton*> m_postButtons;
};

} // namespace vermix
