#pragma once

// Small drawing helpers shared by the purchases screens: tone colours, plain
// labels and buttons, tooltips shown verbatim.

#include "ViewModels/Purchases/PurchaseTexts.hpp"
#include "Views/DesignSystem/DesignSystem.hpp"
#include "Views/DesignSystem/Icons.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <string>

namespace vermix::purchasesui {

using theme::NamedColor;
using theme::TextStyle;
using theme::makeSymbolLabel;

inline QString qs(const std::string& utf8) { return QString::fromStdString(utf8); }
inline QFont styleFont(TextStyle style, QFont::Weight weight = QFont::Normal) { return theme::font(style, weight); }

inline QColor toneColour(purchasetext::Tone tone, qreal opacity = 1.0)
{
    switch (tone) {
    case purchasetext::Tone::green: return theme::named(NamedColor::Green, opacity);
    case purchasetext::Tone::orange: return theme::named(NamedColor::Orange, opacity);
    case purchasetext::Tone::red: break;
    }
    return theme::named(NamedColor::Red, opacity);
}

// A text shown as a tooltip verbatim, even when it looks like markup.
inline QString plainToolTip(const QString& text)
{
    return text.isEmpty() ? QString() : QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// "&" stands for a mnemonic in button and menu texts: shown as typed.
inline QString literalMnemonic(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

inline QLabel* label(const QString& text, const QFont& f, const QColor& colour, QWidget* parent = nullptr)
{
    return theme::makeLabel(text, f, colour, parent);
}

} // namespace vermix::purchasesui
