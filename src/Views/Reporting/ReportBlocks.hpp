#pragma once

// Small building blocks shared by the report views: a text row with a label
// on the leading side and an amount on the trailing side, and a glass card
// (a panel with its content inset) as the reports draw their columns.

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace vermix::reportui {

// "label …… value" on one line; the label is cut when too long.
QWidget* amountRow(const QString& label, const QFont& labelFont, const QString& value, const QFont& valueFont,
                   const QColor& valueColour, QLabel** valueLabel = nullptr);

// A card: a glass panel of `radius` whose content is inset by `margin` and
// stacked `spacing` apart; the column is handed back to fill.
QWidget* card(qreal radius, int margin, int spacing, QVBoxLayout** column);

// A thin horizontal divider.
QWidget* divider();

} // namespace vermix::reportui
