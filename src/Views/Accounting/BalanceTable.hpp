#pragma once

// The trial balance drawn as a four-column table (account, debit, credit,
// balance) with the server's totals.

#include "Models/AccountingModels.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QWidget>

#include <vector>

namespace vermix {

// The trial balance as a four-column table with the server's totals.
class BalanceTable : public QWidget {
    Q_OBJECT

public:
    explicit BalanceTable(QWidget* parent = nullptr);

    void setLines(std::vector<AccountingBalanceLineDto> lines, double totalDebit, double totalCredit);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void draw(QPainter& painter) const;

    std::vector<AccountingBalanceLineDto> m_lines;
    double m_totalDebit = 0;
    double m_totalCredit = 0;
    PaintCache m_paintCache;
};

} // namespace vermix
