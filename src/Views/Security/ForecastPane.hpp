/*
 * Displays an optional forecast: refresh() writes its balances into the tiles and a capped copy of
 * its events into the model that the delegate paints from.
 */
#pragma once

// The forecast pane: four figures (today, 30 and 90 days, the low point),
// then the first 40 events of the consolidated 180-day forecast.

#include "Models/AdminModels.hpp"
#include "Views/DesignSystem/GlassRowList.hpp"
#include "Views/DesignSystem/RecordListModel.hpp"

#include <QWidget>

namespace vermix {

class SecurityCenterViewModel;
class SecurityKpiTile;

class ForecastEventModel : public RecordListModel<SecurityForecastEventDto> {
public:
    using RecordListModel::RecordListModel;
    QVariant data(const QModelIndex& index, int role) const override;
};

class ForecastEventDelegate : public GlassRowDelegate {
public:
    explicit ForecastEventDelegate(QObject* parent = nullptr);

protected:
    void paintRow(QPainter& painter, const QRect& rect, const QModelIndex& index) const override;
};

class ForecastPane : public QWidget {
    Q_OBJECT

public:
    // An upper limit for the list alone; the figures on the tiles come from the forecast itself,
    // not from the rows shown.
    static constexpr int kShownEvents = 40;

    explicit ForecastPane(SecurityCenterViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    bool showsProgress() const;
    const std::vector<SecurityKpiTile*>& tiles() const { return m_tiles; }
    GlassRowList* list() const { return m_list; }

private:
    // Not owned, and it must outlive every call to refresh().
    SecurityCenterViewModel& m_vm;
    QWidget* m_progress = nullptr;
    QWidget* m_tileRow = nullptr;
    // Filled once by the constructor, in the order by which refresh() indexes it.
    std::vector<SecurityKpiTile*> m_tiles;
    ForecastEventModel* m_model = nullptr;
    GlassRowList* m_list = nullptr;
};

} // namespace vermix
