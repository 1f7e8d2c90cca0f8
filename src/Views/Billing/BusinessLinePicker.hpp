#pragma once

// The "Activité" picker: "Non catégorisé" (no business line) then the loaded
// business lines by name. It writes the chosen id through the caller's setter
// and sends nothing.

#include "ViewModels/Billing/BillingViewModel.hpp"

#include <QComboBox>
#include <QPointer>

#include <functional>

namespace vermix {

class BusinessLinePicker : public QComboBox {
    Q_OBJECT

public:
    using Getter = std::function<std::optional<std::int64_t>()>;
    using Setter = std::function<void(std::optional<std::int64_t>)>;

    BusinessLinePicker(BillingViewModel& vm, Getter selection, Setter choose, QWidget* parent = nullptr);

    // Follows the loaded lines and the bound selection.
    void refresh();

private:
    QPointer<BillingViewModel> m_vm;
    Getter m_selection;
    Setter m_choose;
    std::uint64_t m_shownRevision = std::uint64_t(-1);
};

} // namespace vermix
