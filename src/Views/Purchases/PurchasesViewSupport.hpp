#pragma once

// Small drawing helpers shared by the purchases screens: tone colours, plain
// labels and buttons, tooltips shown verbatim.

#include "ViewModels/Purchases/PurchaseTexts.hpp"
#include "Views/DesignSystem.hpp"
#include "Views/Icons.hpp"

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

// A flat, borderless text button (the "plain" style), optionally with a symbol.
inline QPushButton* plainButton(const QString& text, const QFont& f, const QColor& colour, const QString& symbol = {},
                                QWidget* parent = nullptr)
{
    auto* button = new QPushButton(literalMnemonic(text), parent);
    button->setFlat(true);
    button->setFont(f);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(text);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 4px; background: transparent; }"));
    theme::setTextColor(button, colour);
    if (!symbol.isEmpty()) {
        const int side = QFontMetrics(f).height();
        button->setIcon(icon(symbol, colour, side));
        button->setIconSize(QSize(side, side));
    }
    return button;
}

// A symbol-only borderless button with its French tooltip and accessible name.
inline QToolButton* symbolButton(const QString& symbol, const QColor& colour, int side, const QString& toolTip,
                                 QWidget* parent = nullptr)
{
    auto* button = new QToolButton(parent);
    button->setAutoRaise(true);
    button->setIcon(icon(symbol, colour, side));
    button->setIconSize(QSize(side, side));
    button->setFixedSize(side + 12, side + 12);
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(toolTip);
    button->setAccessibleName(toolTip);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

} // namespace vermix::purchasesui
