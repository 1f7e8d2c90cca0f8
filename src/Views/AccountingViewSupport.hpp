#pragma once

// Small drawing pieces shared by the accounting screens.

#include "Views/DesignSystem.hpp"
#include "Views/Icons.hpp"

#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <string>

namespace vermix::accountingui {

using theme::NamedColor;
using theme::TextStyle;

inline QString qs(const std::string& utf8)
{
    return QString::fromStdString(utf8);
}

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

// The text itself when it fits in `room`, else cut with an ellipsis. (Qt's
// elidedText cuts a text whose advance equals the room exactly.)
inline QString fitText(const QFontMetrics& metrics, const QString& text, int room)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    return metrics.elidedText(text, Qt::ElideRight, room);
}

// A text shown as a tooltip verbatim, even when it looks like markup.
inline QString plainToolTip(const QString& text)
{
    if (text.isEmpty())
        return {};
    return QStringLiteral("<qt>") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

// A label of a symbol in one colour.
inline QLabel* symbolLabel(const QString& symbol, const QColor& colour, int side, QWidget* parent = nullptr)
{
    auto* label = new QLabel(parent);
    label->setPixmap(symbolPixmap(symbol, colour, side, 2.0));
    label->setFixedSize(side, side);
    return label;
}

inline void drawSymbol(QPainter& painter, const QRectF& box, const QString& symbol, const QColor& colour, int side)
{
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pixmap = symbolPixmap(symbol, colour, side, dpr);
    const QPointF topLeft(box.center().x() - side / 2.0, box.center().y() - side / 2.0);
    painter.drawPixmap(QRectF(topLeft, QSizeF(side, side)), pixmap, QRectF(pixmap.rect()));
}

// A flat, borderless text button (the "plain" style), optionally with a symbol.
inline QPushButton* plainButton(const QString& text, const QFont& f, const QColor& colour, const QString& symbol = {},
                                QWidget* parent = nullptr)
{
    auto* button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setFont(f);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 2px 4px; background: transparent; }"));
    theme::setTextColor(button, colour);
    if (!symbol.isEmpty()) {
        const int side = QFontMetrics(f).height();
        button->setIcon(icon(symbol, colour, side));
        button->setIconSize(QSize(side, side));
    }
    return button;
}

// A symbol-only borderless button padded 6 points on every side.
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
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    return button;
}

// A glass panel inside a plain container: the panel's shadow is drawn by a
// sibling widget, so what is shown and hidden is the container, which takes
// the shadow along.
inline QWidget* hideableGlassPanel(QWidget* content, qreal radius, qreal padding, GlassPanel** panel = nullptr)
{
    auto* holder = new QWidget;
    auto* layout = new QVBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    GlassPanel* glass = glassPanel(content, radius, padding);
    layout->addWidget(glass);
    if (panel)
        *panel = glass;
    return holder;
}

// A capsule badge: text in `colour` on `fill`.
inline void drawCapsule(QPainter& painter, const QRectF& box, const QColor& fill)
{
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(box, box.height() / 2, box.height() / 2);
}

} // namespace vermix::accountingui
