#pragma once

#include <cstddef>

namespace vermix {

// Hints the system to back a large, fresh buffer with huge pages and faults it
// in at once: touching new pages one by one is what filling a large list of
// records or keys pays most for. Nothing happens below a few megabytes.
void prepareLargeBuffer(void* data, std::size_t bytes) noexcept;

} // namespace vermix
