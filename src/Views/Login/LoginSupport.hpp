#pragma once

// Small pieces shared by the sign-in screen's widgets: the row symbols, the
// column layouts, wrapping labels and the symbol button.

#include "Views/DesignSystem/DesignSystem.hpp"

#include <QKeyEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

namespace vermix::loginui {

using theme::TextStyle;

constexpr int kRowSymbolSize = 13;
constexpr int kRowSymbolFrame = 16;

inline QLabel* symbolLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setFixedWidth(kRowSymbolFrame);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

inline void setSymbol(QLabel* label, const QString& symbol, const QColor& colour, int size)
{
    label->setPixmap(symbolPixmap(symbol, colour, size, label->devicePixelRatioF()));
}

// A row symbol: accent while its field has the focus, black at 35 % otherwise.
inline QColor rowSymbolColour(bool focused)
{
    return focused ? theme::accent() : theme::black(0.35);
}

inline QWidget* vstack(QWidget* parent, int spacing, QVBoxLayout** layoutOut, QMargins margins = {})
{
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    *layoutOut = layout;
    return box;
}

inline QLabel* wrappingLabel(const QString& text, const QFont& font, const QColor& colour, QWidget* parent)
{
    QLabel* label = theme::makeLabel(text, font, colour, parent);
    label->setWordWrap(true);
    label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return label;
}

inline bool isReturnKey(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// A small plain button drawing only its symbol; its keyboard ring, where it
// takes the keyboard, is drawn by what holds it.
inline QToolButton* symbolButton(QWidget* parent)
{
    auto* button = new QToolButton(parent);
    setBorderlessSymbolLook(button, false);
    button->setFocusPolicy(Qt::NoFocus);
    button->setCursor(Qt::ArrowCursor);
    return button;
}

} // namespace vermix::loginui
