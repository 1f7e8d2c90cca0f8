#pragma once

// Clicks on the parts a list row's delegate draws: delegates act when the left
// button is let go over a part.

#include <QEvent>
#include <QMouseEvent>

#include <optional>

namespace vermix {

// Where the left button was let go, in the view's coordinates; nothing for any other event.
inline std::optional<QPoint> leftButtonReleaseAt(const QEvent* event)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return std::nullopt;
    const auto* mouse = static_cast<const QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton)
        return std::nullopt;
    return mouse->position().toPoint();
}

} // namespace vermix
