#pragma once

#include <cstddef>

namespace vermix {

// Hints the system to back a large, fresh buffer with huge pages and faults it
// in at once: touching new pages one by one is what filling a large list of
// records or keys pays most for. Nothing happens below a few megabytes.
void prepareLargeBuffer(void* data, std::size_t bytes) noexcept;

// Blocks of 4 MB and more get pages of their own, given back to the system
// when freed; smaller ones come from the heap. Left to itself, glibc raises
// that limit to the largest block freed so far (up to 32 MB) and then keeps
// twice as much freed memory for the rest of the run: one 25 MB body and its
// records would leave 60 MB behind. Set once, by the first body read.
void fixLargeBlockLimits() noexcept;

} // namespace vermix
