#pragma once

// The four health-ratio cards above the balance: net treasury, estimated
// working capital, days of cash left and monthly charges, in whole euros.
// Drawn only while the server gave ratios.

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <array>

class QLabel;

namespace vermix {

class TreasuryViewModel;
struct TreasuryHealthRatiosDto;

class HealthRatiosStrip : public QWidget {
    Q_OBJECT

public:
    struct Card {
        QString title;
        QString value;
        QString subtitle; // empty: none
        QString icon;
        QColor tint;
    };

    explicit HealthRatiosStrip(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    // The four cards, left to right, for a set of ratios.
    static std::array<Card, 4> cards(const TreasuryHealthRatiosDto& ratios);
    // "12480 €": no decimals, ties to even, no grouping.
    static QString wholeEuros(double value);
    QLabel* valueLabel(int card) const { return m_values[std::size_t(card)]; }

private:
    QPointer<TreasuryViewModel> m_vm;
    std::array<QLabel*, 4> m_titles {};
    std::array<QLabel*, 4> m_values {};
    std::array<QLabel*, 4> m_subtitles {};
    std::array<QLabel*, 4> m_icons {};
};

} // namespace vermix
