#pragma once

// The company's member roles and statuses: plain texts compared exactly (no
// trimming, no change of case), their French labels and the roles' sort
// ranks. Only "owner" and "admin" manage; a missing or unknown role counts as
// "viewer". These checks only shape the screens: the server decides.

#include <QString>

namespace vermix {

inline constexpr const char* kViewerRole = "viewer";
inline constexpr const char* kNewMemberRole = "employee";

// "Propriétaire", "Administrateur"…; any other text unchanged.
QString roleLabel(const QString& role);
// 0 for "owner" up to 4 for "employee"; "viewer" and every other text 5.
int roleOrder(const QString& role);
// "owner" or "admin", exactly.
bool isManagingRole(const QString& role);

// "Actif", "En attente", "Inactif"; any other text unchanged.
QString statusLabel(const QString& status);

} // namespace vermix
