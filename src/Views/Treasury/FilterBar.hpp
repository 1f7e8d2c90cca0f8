#pragma once

// The filter bar above both treasury lists: a search on the label and two
// amount bounds, applied on the server by "Filtrer" or Return, cleared by
// "Réinitialiser" (shown while a filter is entered), and "Exporter CSV" of the
// selected tab (a small progress indicator while it runs). The texts live in
// the view model; the bar holds none.

#include "Views/Support/FieldFocusFollower.hpp"

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace vermix {

class ActivityIndicator;
class TreasuryViewModel;

class FilterBar : public QWidget {
    Q_OBJECT

public:
    explicit FilterBar(TreasuryViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    QLineEdit* searchField() const { return m_search; }
    QLineEdit* minField() const { return m_min; }
    QLineEdit* maxField() const { return m_max; }
    QPushButton* applyButton() const { return m_apply; }
    QPushButton* resetButton() const { return m_reset; }
    QPushButton* exportButton() const { return m_export; }
    bool showsExportProgress() const;

private:
    QPointer<TreasuryViewModel> m_vm;
    FieldFocusFollower m_focus;
    QLineEdit* m_search = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_export = nullptr;
    QWidget* m_exportProgress = nullptr;
};

} // namespace vermix
