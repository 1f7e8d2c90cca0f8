#pragma once

#include <cstddef>
#include <limits>
#include <new>
#include <type_traits>

namespace vermix {

// Hints the system to back a large, fresh buffer with huge pages and faults it
// in at once: touching new pages one by one is what filling a large list of
// records or keys pays most for. Nothing happens below a few megabytes.
void prepareLargeBuffer(void* data, std::size_t bytes) noexcept;

// Asks that the fresh pages of a large buffer, filled by code that cannot
// prepare it (another library's), come as huge pages where the system allows.
// A hint: nothing is faulted in. Nothing happens below a few megabytes.
void adviseHugePages(void* data, std::size_t bytes) noexcept;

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

// Room for a large buffer that is written whole before it is read. From 1 MB
// on it gets pages of its own, aligned to huge pages and backed by them where
// the system allows, all faulted in at once, and given back when freed:
// touching small fresh pages one by one costs many times more, and the heap
// would hand out pages it has just given back. The last three such blocks
// freed, of up to 64 MB each, are kept for the next ones of their length
// (from 4 MB on, lazily freed: the system may take their pages back).
// Smaller blocks come from the heap. Throws std::bad_alloc when there is no
// memory.
class LargeBlock {
public:
    LargeBlock() noexcept = default;
    explicit LargeBlock(std::size_t bytes);
    LargeBlock(LargeBlock&& other) noexcept;
    LargeBlock& operator=(LargeBlock&& other) noexcept;
    LargeBlock(const LargeBlock&) = delete;
    LargeBlock& operator=(const LargeBlock&) = delete;
    ~LargeBlock() { release(); }

    void* data() const noexcept { return m_data; }
    // Whether the block has pages of its own rather than heap memory.
    bool ownPages() const noexcept { return m_mapped != 0; }

private:
    void release() noexcept;

    void* m_data = nullptr;
    std::size_t m_mapped = 0; // bytes mapped for it; 0 for heap memory
};

// `count` objects in a LargeBlock, for types that need no construction or
// destruction (each one is written before it is read).
template <typename T>
class LargeArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    LargeArray() noexcept = default;
    explicit LargeArray(std::size_t count)
        : m_block(count <= std::numeric_limits<std::size_t>::max() / sizeof(T) ? count * sizeof(T) : throw std::bad_alloc())
        , m_count(count)
    {
    }

    T* data() const noexcept { return static_cast<T*>(m_block.data()); }
    std::size_t size() const noexcept { return m_count; }
    T& operator[](std::size_t i) const noexcept { return data()[i]; }
    bool ownPages() const noexcept { return m_block.ownPages(); }

private:
    LargeBlock m_block;
    std::size_t m_count = 0;
};

// Blocks of 4 MB and more get pages of their own, given back to the system
// when freed; smaller ones come from the heap. Left to itself, glibc raises
// that limit to the largest block freed so far (up to 32 MB) and then keeps
// twice as much freed memory for the rest of the run: one 25 MB body and its
// records would leave 60 MB behind. Set once, by the first body read.
void fixLargeBlockLimits() noexcept;

} // namespace vermix
