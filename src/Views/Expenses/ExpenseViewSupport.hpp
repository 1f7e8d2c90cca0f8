#pragma once

// Small drawing helpers shared by the expense-report screens: the colours of
// the status tones and the capsule badge of a status.

#include "ViewModels/Expenses/ExpenseTexts.hpp"
#include "ViewModels/ViewModelSupport.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/StatusRows.hpp"

#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QSignalBlocker>

#include <utility>
#include <vector>
#include <QPainter>

namespace vermix::expenseui {

using theme::NamedColor;
using theme::TextStyle;

inline QColor toneColour(expensetext::Tone tone, qreal opacity = 1.0)
{
    switch (tone) {
    case expensetext::Tone::green: return theme::named(NamedColor::Green, opacity);
    case expensetext::Tone::red: return theme::named(NamedColor::Red, opacity);
    case expensetext::Tone::orange: return theme::named(NamedColor::Orange, opacity);
    case expensetext::Tone::grey: break;
    }
    return theme::black(0.4 * opacity);
}

// The list's status badge: bold caption-2 text in `colour`, padded 8 × 3, on a
// capsule of the same colour at 12 %. Answers its width.
inline int paintBadge(QPainter& painter, const QPoint& topLeft, const QString& text, const QColor& colour)
{
    const QFont font = theme::font(TextStyle::Caption2, QFont::Bold);
    const QFontMetrics metrics(font);
    const QRect box(topLeft, QSize(metrics.horizontalAdvance(text) + 16, metrics.height() + 6));
    QColor fill = colour;
    fill.setAlphaF(colour.alphaF() * 0.12f);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    drawCapsule(painter, QRectF(box), fill);
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
    return box.width();
}

// Shows `items` (text shown, value kept) in `picker`, rebuilt only when they
// changed, and selects `current`: no selection when no item holds it.
inline void syncPicker(QComboBox& picker, const std::vector<std::pair<QString, QVariant>>& items, const QVariant& current)
{
    const QSignalBlocker quiet(&picker);
    bool same = picker.count() == int(items.size());
    for (int i = 0; same && i < picker.count(); ++i)
        same = picker.itemText(i) == items[std::size_t(i)].first && picker.itemData(i) == items[std::size_t(i)].second;
    if (!same) {
        picker.clear();
        for (const auto& [text, value] : items)
            picker.addItem(text, value);
    }
    picker.setCurrentIndex(picker.findData(current));
}

// The configuration's options as picker items.
template <class Options>
std::vector<std::pair<QString, QVariant>> optionItems(const Options& options)
{
    std::vector<std::pair<QString, QVariant>> items;
    for (const auto& option : options)
        items.emplace_back(qstr(option.label), qstr(option.value));
    return items;
}

// A caption over a control, for the form rows.
inline QLabel* fieldCaption(const QString& text)
{
    return theme::makeLabel(text, theme::font(TextStyle::Callout), theme::black(0.7));
}

} // namespace vermix::expenseui
