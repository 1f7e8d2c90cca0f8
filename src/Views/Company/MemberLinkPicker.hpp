#pragma once

// The member a shareholder is linked to: "Aucun", then each member with a
// sign-in account ("Prénom Nom"), whose value is that account. The choice is
// written back only when the user picks: a value that matches no option
// (members not read yet) stays as it was.

#include "Models/AdminModels.hpp"

#include <QComboBox>

#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

class MemberLinkPicker : public QComboBox {
    Q_OBJECT

public:
    explicit MemberLinkPicker(QWidget* parent = nullptr);

    // Rebuilds the options when the members changed, then shows `value`.
    void present(const std::vector<UserItemDto>& members, const std::optional<std::int64_t>& value);

signals:
    void picked(std::optional<std::int64_t> authUserId);

private:
    std::vector<std::int64_t> m_shownAccounts;
};

} // namespace vermix
