#pragma once

// The billing screen's segmented tab bar: one checkable segment per tab, at
// most 560 wide, reachable by keyboard (Tab, then Space).

#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QWidget>

#include <map>

class QButtonGroup;
class QPushButton;

namespace vermix {

class BillingTabBar : public QWidget {
    Q_OBJECT

public:
    explicit BillingTabBar(BillingTab selection, QWidget* parent = nullptr);

    BillingTab selection() const { return m_selection; }
    // Moves the selection without telling anyone (the view model already knows).
    void setSelection(BillingTab tab);
    QPushButton* segment(BillingTab tab) const { return m_segments.at(tab); }

signals:
    void tabChosen(BillingTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BillingTab m_selection;
    std::map<BillingTab, QPushButton*> m_segments;
};

} // namespace vermix
