#pragma once

// One team member as the team screen shows it, and the list's search and
// sort: pure calculations, no I/O.
//
// Search: spaces and tabs trimmed off the query, then a case-insensitive
// containment in the full name or the e-mail; accents stay significant.
// Sort (stable, so equals keep the server's order): texts compared by code
// point after canonical composition, case-sensitive, without locale.

#include "Models/AdminModels.hpp"

#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace vermix {

struct UserItem {
    std::int64_t id = 0;
    QString fullName;  // first and last name, spaces and tabs trimmed
    QString initials;  // first character of each name, as written
    QString email;
    std::optional<QString> jobTitle;
    std::optional<QString> department;
    QString role;
    QString status;
    bool isCurrentUser = false;

    QString roleLabel() const;
    QString statusLabel() const;
};

// The signed-in member is the one whose sign-in account is `currentUserId`;
// without either id nobody is.
UserItem makeUserItem(const UserItemDto& dto, std::optional<std::int64_t> currentUserId);

// "role" (the default for any other text), "name" or "status".
std::vector<UserItem> filterAndSortUsers(const std::vector<UserItem>& users, const QString& searchText,
                                         const QString& sortMode);

} // namespace vermix
