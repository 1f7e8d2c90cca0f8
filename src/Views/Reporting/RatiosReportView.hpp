/*
 * Declares a card that fixes its texts at construction, and the view that replaces its set of
 * cards when the view model reports a new revision.
 */
#pragma once

// The financial ratios ("Ratios financiers"): four cards in an adaptive grid
// and the note that they are approximate.

#include "ViewModels/Reporting/ReportingViewModel.hpp"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace vermix {

class AdaptiveGrid;

class RatioCard : public QWidget {
    Q_OBJECT

public:
    RatioCard(const QString& title, std::optional<double> value, const QString& suffix, const QString& subtitle,
              QWidget* parent = nullptr);

    QString title() const { return m_title; }
    // The value as displayed, unit included.
    QString valueText() const;

private:
    QString m_title;
    QLabel* m_value = nullptr;
};

class RatiosReportView : public QWidget {
    Q_OBJECT

public:
    explicit RatiosReportView(ReportingViewModel& vm, QWidget* parent = nullptr);

    // Does nothing while the report's revision is the one already shown, so repeated calls cost
    // little.
    void refresh();

    QLabel* emptyLabel() const { return m_empty; }
    QLabel* noteLabel() const { return m_note; }
    // Empty while there is no record.
    std::vector<RatioCard*> cards() const;

private:
    QPointer<ReportingViewModel> m_vm;
    // Revision of the record on screen; all bits set means none yet.
    std::uint64_t m_revision = ~std::uint64_t(0);
    QLabel* m_empty = nullptr;
    QWidget* m_gridHolder = nullptr;
    AdaptiveGrid* m_grid = nullptr;
    QLabel* m_note = nullptr;
};

} // namespace vermix
