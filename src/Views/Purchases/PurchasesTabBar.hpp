#pragma once

// The segmented tab picker of the purchases screen: one checkable segment per
// tab, at most 420 points wide, reachable with Tab and the arrow keys.

#include "ViewModels/Purchases/PurchasesViewModel.hpp"

#include <QWidget>

#include <map>

class QButtonGroup;
class QPushButton;

namespace vermix {

class PurchasesTabBar : public QWidget {
    Q_OBJECT

public:
    explicit PurchasesTabBar(QWidget* parent = nullptr);

    void setSelection(PurchasesTab tab);
    PurchasesTab selection() const { return m_selection; }
    QPushButton* segment(PurchasesTab tab) const { return m_segments.at(tab); }

signals:
    void tabChosen(PurchasesTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PurchasesTab m_selection = PurchasesTab::invoices;
    QButtonGroup* m_group = nullptr;
    std::map<PurchasesTab, QPushButton*> m_segments;
};

} // namespace vermix
