#pragma once

// Symbols of the interface. Screens name their icons with the symbol names of the design
// ("house", "chart.bar", "checkmark.circle.fill", ...); one table maps each name to the Bootstrap
// icon of the same meaning, whose SVG is compiled into the resources under ":/icons/".

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <span>

class QPainter;

namespace vermix {

struct SymbolIcon {
    const char* symbol;    // name used by the screens
    const char* bootstrap; // Bootstrap icon file name, without ".svg"
};

// Every symbol the screens use, in alphabetical order of the symbol name.
std::span<const SymbolIcon> symbolTable();

// True when the table maps the name.
bool isKnownSymbol(const QString& symbolName);

// Resource path of the symbol's SVG (":/icons/<bootstrap>.svg"), or of the neutral fallback icon
// when the name is unknown (empty text included).
QString symbolResourcePath(const QString& symbolName);

// Resource path of the neutral icon drawn for unknown names.
QString fallbackSymbolResourcePath();

// The symbol drawn in one flat colour in a square of `size` logical pixels. Never null for a
// positive size: an unknown name draws the fallback icon.
QPixmap symbolPixmap(const QString& symbolName, const QColor& colour, int size, qreal devicePixelRatio = 1.0);

// The symbol as a QIcon that renders sharply at any size and device pixel ratio; `size` is the
// size it reports by default. The disabled mode draws the colour at a third of its opacity.
QIcon icon(const QString& symbolName, const QColor& colour, int size);

// Registers the resources compiled into the screens library (logo, settings). Idempotent; the
// icon and logo helpers call it themselves.
void ensureViewResources();

// Draws a symbol of `side` logical pixels centred in `box`, sharp at the painter's pixel ratio.
void drawSymbol(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& colour, int side);

} // namespace vermix
