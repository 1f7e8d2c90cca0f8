#pragma once

// The "Écritures" tab: the journal entries as one list of painted cards
// (EntriesList), or the empty state; the rows are replaced only when the view
// model replaces its entries, and the rows of a next page are appended.
// "Charger les suivantes" reads that page.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

class QPushButton;

namespace vermix {

class EntriesList;
class ListHeightFitter;

// The "Écritures" tab: the entries' list, or the empty state.
class EntriesTab : public QWidget {
    Q_OBJECT

public:
    explicit EntriesTab(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsEmptyState() const;
    EntriesList* list() const { return m_list; }
    QPushButton* moreButton() const { return m_more; }

private:
    QPointer<AccountingViewModel> m_vm;
    QWidget* m_empty = nullptr;
    EntriesList* m_list = nullptr;
    ListHeightFitter* m_fitter = nullptr;
    QPushButton* m_more = nullptr;
};

} // namespace vermix
