/*
 * Answers questions about member roles from one fixed table of labels and ranks, and about
 * statuses through exact comparisons. A text without a match serves as its own label.
 */
#include "ViewModels/Users/MemberRoles.hpp"

namespace vermix {

namespace {

struct RoleRow {
    const char* value;
    const char* label;
    int rank;
};

constexpr RoleRow kRoles[] = {
    {"owner", "Propriétaire", 0},     {"admin", "Administrateur", 1}, {"manager", "Manager", 2},
    {"accountant", "Comptable", 3},   {"employee", "Employé", 4},     {"viewer", "Lecture seule", 5},
};

// The pointer leads into the static table, so it stays valid; null means an unknown role, which
// callers must handle.
const RoleRow* roleRow(const QString& role)
{
    for (const RoleRow& row : kRoles)
        if (role == QLatin1String(row.value))
            return &row;
    return nullptr;
}

} // namespace

QString roleLabel(const QString& role)
{
    const RoleRow* row = roleRow(role);
    return row ? QString::fromUtf8(row->label) : role;
}

int roleOrder(const QString& role)
{
    const RoleRow* row = roleRow(role);
    // Same rank as "viewer" in kRoles; change both together.
    return row ? row->rank : 5;
}

bool isManagingRole(const QString& role)
{
    return role == QLatin1String("owner") || role == QLatin1String("admin");
}

QString statusLabel(const QString& status)
{
    if (status == QLatin1String("active"))
        return QStringLiteral("Actif");
    if (status == QLatin1String("pending"))
        return QStringLiteral("En attente");
    if (status == QLatin1String("inactive"))
        return QStringLiteral("Inactif");
    return status;
}

} // namespace vermix
