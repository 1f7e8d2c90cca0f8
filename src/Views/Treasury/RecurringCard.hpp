#pragma once

// "Opérations récurrentes détectées": the first five series the server found,
// each with its frequency, next expected date and average amount.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <vector>

class QLabel;
class QVBoxLayout;

namespace vermix {

class TreasuryViewModel;
struct RecurringSeriesDto;

class RecurringCard : public QWidget {
    Q_OBJECT

public:
    static constexpr std::size_t kShown = 5;

    explicit RecurringCard(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // "monthly · prochaine le 2025-05-05" (the frequency as received).
    static QString subtitleText(const RecurringSeriesDto& series);
    // "+120 €", "-45 €", "+0 €".
    static QString amountText(double averageAmount);

    QLabel* emptyNote() const { return m_emptyNote; }
    // The rows' label texts, in order.
    QStringList rowLabels() const;

private:
    QPointer<TreasuryViewModel> m_vm;
    QLabel* m_emptyNote = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowLayout = nullptr;
    std::vector<QLabel*> m_labels;
    std::vector<RecurringSeriesDto> m_shown;
};

} // namespace vermix
