#pragma once

#include <QString>

namespace vermix {

// Unicode space separators and horizontal tabs removed at both ends; line
// breaks stay (QString::trimmed would take them too).
QString trimSpacesAndTabs(const QString& text);

// The first user-perceived character (grapheme) of `text`, as written; empty
// for an empty text.
QString firstGrapheme(const QString& text);

} // namespace vermix
