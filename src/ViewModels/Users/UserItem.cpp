/*
 * Builds the rows of the team list from server data and produces the searched and sorted copy of
 * them. filterAndSortUsers keeps the matching rows, computes their sort keys once, sorts light
 * entries pointing at the rows, then copies the rows out in that order. The input list is left
 * untouched.
 */
#include "ViewModels/Users/UserItem.hpp"

#include "Services/TextTrim.hpp"
#include "ViewModels/Users/MemberRoles.hpp"
#include "ViewModels/ViewModelSupport.hpp"

#include <algorithm>

namespace vermix {

namespace {

using CodePoints = QList<uint>;

// Composition makes "é" and "e" plus a combining accent the same key. Comparing UTF-16 units
// instead would put characters beyond U+FFFF before those from U+E000 up.
CodePoints sortKey(const QString& text)
{
    return text.normalized(QString::NormalizationForm_C).toUcs4();
}

} // namespace

QString UserItem::roleLabel() const
{
    return vermix::roleLabel(role);
}

QString UserItem::statusLabel() const
{
    return vermix::statusLabel(status);
}

UserItem makeUserItem(const UserItemDto& dto, std::optional<std::int64_t> currentUserId)
{
    UserItem item;
    const QString first = qstr(dto.firstName);
    const QString last = qstr(dto.lastName);
    item.id = dto.id;
    // Trimming also removes the joining space when one of the names is empty.
    item.fullName = trimSpacesAndTabs(first + QLatin1Char(' ') + last);
    item.initials = firstGrapheme(visibleText(first)) + firstGrapheme(visibleText(last));
    item.email = qstr(dto.email);
    if (dto.jobTitle)
        item.jobTitle = qstr(*dto.jobTitle);
    if (dto.department)
        item.department = qstr(*dto.department);
    item.role = qstr(dto.role);
    item.status = qstr(dto.status);
    // The match is on authUserId, not on the `id` stored above.
    item.isCurrentUser = currentUserId && dto.authUserId && *currentUserId == *dto.authUserId;
    return item;
}

std::vector<UserItem> filterAndSortUsers(const std::vector<UserItem>& users, const QString& searchText,
                                         const QString& sortMode)
{
    const QString query = trimSpacesAndTabs(searchText);
    struct Keyed {
        // Points into `users`, which must stay unchanged until the rows are copied out.
        const UserItem* user;
        CodePoints name;
        CodePoints status;
        int rank;
    };
    std::vector<Keyed> kept;
    for (const UserItem& user : users) {
        if (!query.isEmpty() && !user.fullName.contains(query, Qt::CaseInsensitive)
            && !user.email.contains(query, Qt::CaseInsensitive))
            continue;
        kept.push_back({&user, sortKey(user.fullName), sortKey(user.status), roleOrder(user.role)});
    }
    if (sortMode == QLatin1String("name")) {
        std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) { return a.name < b.name; });
    } else if (sortMode == QLatin1String("status")) {
        std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) { return a.status < b.status; });
    } else {
        std::stable_sort(kept.begin(), kept.end(), [](const Keyed& a, const Keyed& b) {
            // Within one rank the name decides, so unknown roles mix with viewers alphabetically
            // by code point.
            return a.rank != b.rank ? a.rank < b.rank : a.name < b.name;
        });
    }
    std::vector<UserItem> out;
    out.reserve(kept.size());
    for (const Keyed& k : kept)
        out.push_back(*k.user);
    return out;
}

} // namespace vermix
