#pragma once

#include <cstddef>

namespace vermix {

// Hints the system to back a large, fresh buffer with huge pages and faults it
// in at once: touching new pages one by one is what filling a large list of
// records or keys pays most for. Nothing happens below a few megabytes.
void prepareLargeBuffer(void* data, std::size_t bytes) noexcept;

// For a large buffer filled from its start whose final size is only
// estimated: pages are faulted in a few megabytes ahead of what is written,
// never the whole reservation at once.
class FreshFill {
public:
    // A new buffer of `bytes`, of which the first `written` are in use.
    void start(void* data, std::size_t bytes, std::size_t written) noexcept;
    // Before bytes up to `written` are used.
    void reach(std::size_t written) noexcept
    {
        if (written > m_ready)
            advance(written);
    }

private:
    void advance(std::size_t written) noexcept;

    char* m_data = nullptr;
    std::size_t m_bytes = 0;
    std::size_t m_ready = ~std::size_t(0);
};

// Blocks of 4 MB and more get pages of their own, given back to the system
// when freed; smaller ones come from the heap. Left to itself, glibc raises
// that limit to the largest block freed so far (up to 32 MB) and then keeps
// twice as much freed memory for the rest of the run: one 25 MB body and its
// records would leave 60 MB behind. Set once, by the first body read.
void fixLargeBlockLimits() noexcept;

} // namespace vermix
