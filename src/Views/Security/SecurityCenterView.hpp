#pragma once

// The security centre screen: title and refresh, the four summary tiles, the
// "Vue" picker and the pane of the chosen tab on a glass panel. It computes
// nothing but display texts; every outcome is the view model's toast.

#include <QPointer>
#include <QWidget>

#include <memory>

class QPushButton;

namespace vermix {

class AuditPane;
class CoalescedRefresh;
class CompliancePane;
class ForecastPane;
class SecurityCenterViewModel;
class SecurityKpiTile;
class SegmentedPicker;
class VaultPane;

class SecurityCenterView : public QWidget {
    Q_OBJECT

public:
    explicit SecurityCenterView(SecurityCenterViewModel& vm, QWidget* parent = nullptr);
    ~SecurityCenterView() override;

    QPushButton* refreshButton() const { return m_refresh; }
    const std::vector<SecurityKpiTile*>& tiles() const { return m_tiles; }
    SegmentedPicker* tabPicker() const { return m_picker; }
    CompliancePane* compliancePane() const { return m_compliance; }
    VaultPane* vaultPane() const { return m_vault; }
    AuditPane* auditPane() const { return m_audit; }
    ForecastPane* forecastPane() const { return m_forecast; }

private:
    void refresh();

    QPointer<SecurityCenterViewModel> m_vm;
    QPushButton* m_refresh = nullptr;
    std::vector<SecurityKpiTile*> m_tiles;
    SegmentedPicker* m_picker = nullptr;
    CompliancePane* m_compliance = nullptr;
    VaultPane* m_vault = nullptr;
    AuditPane* m_audit = nullptr;
    ForecastPane* m_forecast = nullptr;
    std::unique_ptr<CoalescedRefresh> m_coalesced;
};

} // namespace vermix
