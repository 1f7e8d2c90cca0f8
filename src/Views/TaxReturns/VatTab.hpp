#pragma once

// The VAT tab: the period navigator, the deadline banner, the coherence
// warnings, the status pills, the actions of the period, then the form, the
// instalments of the simplified regime and the credit history chart.

#include "ViewModels/TaxReturns/TaxReturnsViewModel.hpp"
#include "Views/Support/FieldFocusFollower.hpp"
#include "Views/TaxReturns/TaxReturnsViewSupport.hpp"

#include <QPointer>

namespace vermix {

class CadreASection;
class CadreBSection;
class VatTotalsCard;
class VatInstalmentsSection;
class VatCreditHistoryChart;

// The text and look of the deadline banner for a period and today, or none.
struct DeadlineBanner {
    QString text;
    bool urgent = false; // red with the triangle; orange with the calendar otherwise
};
std::optional<DeadlineBanner> deadlineBanner(const std::optional<TvaPeriodDto>& period, const QDate& today);

// The coherence warnings of the loaded period, in their order.
QStringList coherenceWarnings(const std::optional<TvaPeriodDto>& period, const TvaBoxesDto& boxes);

class VatTab : public QWidget {
    Q_OBJECT

public:
    explicit VatTab(TaxReturnsViewModel& vm, QWidget* parent = nullptr);
    void refresh();

    QToolButton* previousButton() const { return m_previous; }
    QToolButton* nextButton() const { return m_next; }
    QLabel* periodLabel() const { return m_periodLabel; }
    QLabel* regimeCaption() const { return m_regime; }
    QWidget* body() const { return m_body; }
    QWidget* bannerBox() const { return m_banner; }
    QLabel* bannerLabel() const { return m_bannerText; }
    QStringList warningTexts() const;
    Pill* statusPill() const { return m_statusPill; }
    Pill* paymentPill() const { return m_paymentPill; }
    QPushButton* unvalidateButton() const { return m_unvalidate; }
    QPushButton* recalculateButton() const { return m_recalculate; }
    QPushButton* copyButton() const { return m_copy; }
    BusyButton* pdfButton() const { return m_pdf; }
    BusyButton* saveButton() const { return m_save; }
    BusyButton* validateButton() const { return m_validate; }
    CadreASection* cadreA() const { return m_cadreA; }
    CadreBSection* cadreB() const { return m_cadreB; }
    VatTotalsCard* totals() const { return m_totals; }
    VatInstalmentsSection* instalments() const { return m_instalments; }
    VatCreditHistoryChart* chart() const { return m_chart; }

private:
    // Reads what is typed in the form, before an action reads the boxes.
    void finishEdits();

    QPointer<TaxReturnsViewModel> m_vm;
    FieldFocusFollower m_focus;
    QToolButton* m_previous = nullptr;
    QToolButton* m_next = nullptr;
    QLabel* m_periodLabel = nullptr;
    QLabel* m_regime = nullptr;
    QWidget* m_busyRow = nullptr;
    QWidget* m_body = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerIcon = nullptr;
    QLabel* m_bannerText = nullptr;
    std::vector<QWidget*> m_warnings;
    std::vector<QLabel*> m_warningLabels;
    Pill* m_statusPill = nullptr;
    Pill* m_paymentPill = nullptr;
    QPushButton* m_unvalidate = nullptr;
    QPushButton* m_recalculate = nullptr;
    BusyButton* m_recalculateBusy = nullptr;
    QPushButton* m_copy = nullptr;
    BusyButton* m_pdf = nullptr;
    BusyButton* m_save = nullptr;
    BusyButton* m_validate = nullptr;
    CadreASection* m_cadreA = nullptr;
    CadreBSection* m_cadreB = nullptr;
    VatTotalsCard* m_totals = nullptr;
    VatInstalmentsSection* m_instalments = nullptr;
    VatCreditHistoryChart* m_chart = nullptr;
};

} // namespace vermix
