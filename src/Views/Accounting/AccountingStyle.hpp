#pragma once

// The accounting screens' own look: the amount formats ("%.2f": point, no
// grouping, no currency), the fonts and colours of their texts and symbols.
// Generic pieces (plain buttons, symbol buttons, capsules, fitted texts) are in
// the design system.

#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"

#include <QLabel>
#include <QWidget>

#include <cstdint>

namespace vermix {

// "1250.00", "-12.50": two decimals, a point, no grouping, no currency.
QString accountingAmount(double value);
QString accountingCents(std::int64_t cents);

namespace accountingui {

using theme::NamedColor;
using theme::TextStyle;

inline QFont styleFont(TextStyle style, QFont::Weight weight = QFont::Normal)
{
    return theme::font(style, weight);
}

inline QColor green(qreal opacity = 1.0)
{
    return theme::named(NamedColor::Green, opacity);
}
inline QColor red(qreal opacity = 1.0)
{
    return theme::named(NamedColor::Red, opacity);
}
inline QColor orange(qreal opacity = 1.0)
{
    return theme::named(NamedColor::Orange, opacity);
}

// Green for zero or more, red below zero.
inline QColor signColour(bool negative)
{
    return negative ? red() : green();
}

// A label of a symbol in one colour, drawn for a pixel ratio of 2.
inline QLabel* symbolLabel(const QString& symbol, const QColor& colour, int side, QWidget* parent = nullptr)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, colour, side, 2.0));
    label->setFixedSize(side, side);
    return label;
}

} // namespace accountingui

} // namespace vermix
