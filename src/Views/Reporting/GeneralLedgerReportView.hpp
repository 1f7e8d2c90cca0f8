#pragma once

// The general ledger ("Grand livre"): six fixed columns, the lines of the page
// as received, and the line count under the table (the server's total when
// it sent one, so a cut page says how many lines exist).

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

class ReportTable;

class GeneralLedgerReportView : public QWidget {
    Q_OBJECT

public:
    explicit GeneralLedgerReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    ReportTable* table() const { return m_table; }
    QWidget* panel() const { return m_panel; }
    QLabel* countLabel() const { return m_count; }
    QLabel* cutNotice() const { return m_cutNotice; }

private:
    QPointer<ReportingViewModel> m_vm;
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_panel = nullptr;
    ReportTable* m_table = nullptr;
    QLabel* m_count = nullptr;
    QLabel* m_cutNotice = nullptr;
};

} // namespace vermix
