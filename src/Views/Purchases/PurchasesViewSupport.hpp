#pragma once

// Small drawing helpers shared by the purchases screens: tone colours and
// texts shown as typed in buttons.

#include "ViewModels/Purchases/PurchaseTexts.hpp"
#include "ViewModels/ViewModelSupport.hpp"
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

inline QColor toneColour(purchasetext::Tone tone, qreal opacity = 1.0)
{
    switch (tone) {
    case purchasetext::Tone::green: return theme::named(NamedColor::Green, opacity);
    case purchasetext::Tone::orange: return theme::named(NamedColor::Orange, opacity);
    case purchasetext::Tone::red: break;
    }
    return theme::named(NamedColor::Red, opacity);
}

// "&" stands for a mnemonic in button and menu texts: shown as typed.
inline QString literalMnemonic(QString text) { return text.replace(QLatin1Char('&'), QStringLiteral("&&")); }

} // namespace vermix::purchasesui
