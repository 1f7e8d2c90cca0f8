#pragma once

// The "Écritures" tab: one card per journal entry, or the empty state; the
// cards are rebuilt only when the view model replaces its entries, and the
// cards of a next page are appended. "Charger les suivantes" reads that page.

#include "ViewModels/Accounting/AccountingViewModel.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <vector>

class QPushButton;
class QVBoxLayout;

namespace vermix {

class EntryCard;

// The "Écritures" tab: one card per entry, or the empty state.
class EntriesTab : public QWidget {
    Q_OBJECT

public:
    explicit EntriesTab(AccountingViewModel& vm, QWidget* parent = nullptr);

    void refresh();
    bool showsEmptyState() const;
    std::vector<EntryCard*> cards() const { return m_cards; }
    QPushButton* moreButton() const { return m_more; }

private:
    QPointer<AccountingViewModel> m_vm;
    QWidget* m_empty = nullptr;
    QWidget* m_list = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QPushButton* m_more = nullptr;
    std::vector<EntryCard*> m_cards;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
