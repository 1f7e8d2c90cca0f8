#pragma once

// Where the preferences live: ~/.config/Vermix/Vermix.conf, the application
// naming its organisation. Earlier builds named none and kept them in
// ~/.config/Unknown Organization/Vermix.conf; the first start that finds no
// file in the new place copies that one over, so the update preferences and
// the stored-session note carry on.

#include <QString>

namespace vermix {

// Names the organisation, then carries the earlier file over once. Called
// after the application is named, before any QSettings is made.
void settleSettingsFile();

// Copies `earlier` to `current` when `current` does not exist yet and
// `earlier` does; true when it copied.
bool carryOverSettings(const QString& earlier, const QString& current);

} // namespace vermix
