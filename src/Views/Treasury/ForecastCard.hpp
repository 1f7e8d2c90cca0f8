#pragma once

// "Prévisionnel (90 jours)": the projected balance at 30, 60 and 90 days, the
// line of the projected balance, the overdue supplier invoices and the lowest
// projected point, each line only when the server's figures call for it.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class QLabel;

namespace vermix {

class ForecastChart;
class TreasuryViewModel;
struct TreasuryForecastDto;

class ForecastCard : public QWidget {
    Q_OBJECT

public:
    explicit ForecastCard(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();

    // "27317 €", or "—" without a value.
    static QString figureText(const std::optional<double>& value);
    // "1860 € de factures fournisseurs en retard de paiement" above 0.5 €; none otherwise.
    static std::optional<QString> overdueText(const TreasuryForecastDto& forecast);
    // "Point bas projeté : 10517 € vers le 2025-07-05" when the low point is
    // below today's balance (or below zero without one); red when below zero.
    struct LowPoint {
        QString text;
        bool negative = false;
    };
    static std::optional<LowPoint> lowPoint(const TreasuryForecastDto& forecast);

    QLabel* emptyNote() const { return m_emptyNote; }
    QLabel* figureLabel(int index) const { return m_figures[std::size_t(index)]; }
    ForecastChart* chart() const { return m_chart; }
    QLabel* overdueLabel() const { return m_overdue; }
    QLabel* lowPointLabel() const { return m_low; }
    bool showsChart() const;

private:
    QPointer<TreasuryViewModel> m_vm;
    QLabel* m_emptyNote = nullptr;
    QWidget* m_content = nullptr;
    std::array<QLabel*, 3> m_figures {};
    ForecastChart* m_chart = nullptr;
    QWidget* m_overdueRow = nullptr;
    QLabel* m_overdue = nullptr;
    QWidget* m_lowRow = nullptr;
    QLabel* m_lowIcon = nullptr;
    QLabel* m_low = nullptr;
};

} // namespace vermix
