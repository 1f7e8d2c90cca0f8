#pragma once

// The classification rules the server learned from past classifications:
// read for the rules sheet, switched on or off, edited (account number and
// third party) and deleted. Owned by TreasuryViewModel, which forwards its
// changed() signal. A load replaces the list; an accepted update replaces the
// rule of that id, an accepted deletion removes it; nothing else writes it.

#include "Models/TreasuryModels.hpp"
#include "ViewModels/ModuleViewModel.hpp"

#include <cstdint>
#include <vector>

namespace vermix {

class BankRulesViewModel : public ModuleViewModel {
    Q_OBJECT

public:
    BankRulesViewModel(ApiService& api, ToastService& toast, QObject* parent = nullptr);

    const std::vector<BankRuleDto>& rules() const { return m_rules; }
    bool isLoading() const { return m_isLoading; }
    std::uint64_t revision() const { return m_revision; }

    // The sheet is shown while this is set.
    bool isSheetShown() const { return m_sheetShown; }
    void setSheetShown(bool shown);

    // Reads the rules; a failure or a damaged answer empties the list silently.
    QCoro::Task<> load();
    // Sends the rule's four changeable fields as given; on success the list
    // holds the rule as given. A second update of one rule while the first
    // runs is ignored.
    QCoro::Task<> updateRule(BankRuleDto rule);
    QCoro::Task<> deleteRule(BankRuleDto rule);
    bool isUpdating(std::int64_t ruleId) const;

private:
    void touch();

    std::vector<BankRuleDto> m_rules;
    bool m_isLoading = false;
    bool m_sheetShown = false;
    std::uint64_t m_revision = 0;
};

} // namespace vermix
