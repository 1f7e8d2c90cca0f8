#pragma once

// Room in a reply body's buffer for what comes next and, after it, the JSON
// reader's padding: the body is then read where it lies, not copied first.

#include "Models/Wire.hpp"

#include <QByteArray>

#include <algorithm>

namespace vermix {

// Grows `body`'s capacity, by doubling, to hold `size` bytes and the padding.
inline void reservePadded(QByteArray& body, qsizetype size)
{
    const qsizetype wanted = size + qsizetype(wire::kReadPadding);
    if (body.capacity() < wanted)
        body.reserve(std::max(2 * body.capacity(), wanted));
}

} // namespace vermix
