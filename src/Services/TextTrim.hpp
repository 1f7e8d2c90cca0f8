#pragma once

#include <QString>

namespace vermix {

// Unicode space separators and horizontal tabs removed at both ends; line
// breaks stay (QString::trimmed would take them too).
QString trimSpacesAndTabs(const QString& text);

// The first user-perceived character (grapheme) of `text`, as written; empty
// for an empty text.
QString firstGrapheme(const QString& text);

// Outside text made safe to show: control characters (line breaks and tabs
// aside), bidirectional controls and zero-width characters removed, so a
// server or file text cannot reorder or hide what the screen says.
QString visibleText(const QString& text);

} // namespace vermix
