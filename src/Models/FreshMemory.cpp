#include "Models/FreshMemory.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <mutex>
#include <new>
#include <utility>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vermix {

namespace {

// Below this, buffers are left to the heap as they are.
constexpr std::size_t kLarge = std::size_t(4) << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

std::uintptr_t hugePageUp(std::uintptr_t at) noexcept
{
    return (at + kHugePage - 1) & ~(kHugePage - 1);
}

// Asks for huge pages over the whole huge pages inside [data, data + bytes).
void adviseLargeBuffer(void* data, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = hugePageUp(start);
    const std::uintptr_t end = (start + bytes) & ~(kHugePage - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE); // only a hint
#else
    (void)data;
    (void)bytes;
#endif
}

// Faults in the whole pages inside [data, data + bytes) in one call, without
// touching their contents (a hint: nothing happens where the system cannot).
void prefaultBuffer(void* data, std::size_t bytes) noexcept
{
#if defined(__linux__)
#ifndef MADV_POPULATE_WRITE
    constexpr int MADV_POPULATE_WRITE = 23; // Linux 5.14; older kernels refuse it, which costs nothing
#endif
    constexpr std::uintptr_t kPage = 4096;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kPage - 1) & ~(kPage - 1);
    const std::uintptr_t end = (start + bytes) & ~(kPage - 1);
    if (end > begin)
        (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_POPULATE_WRITE);
#else
    (void)data;
    (void)bytes;
#endif
}

// From here on, a LargeBlock gets pages of its own.
constexpr std::size_t kOwnPagesFrom = std::size_t(1) << 20;

// Fresh pages for `length` bytes (whole huge pages), aligned to a huge page,
// backed by huge pages where the system allows and faulted in; nullptr where
// the system gives none.
void* mapHugeAligned(std::size_t length) noexcept
{
#if defined(__linux__)
    // One huge page more than needed, then what lies outside the aligned part is unmapped.
    void* const mapped = mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = hugePageUp(start);
    if (aligned > start)
        (void)munmap(mapped, aligned - start);
    const std::uintptr_t end = start + length + kHugePage;
    if (end > aligned + length)
        (void)munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
    void* const data = reinterpret_cast<void*>(aligned);
    adviseLargeBuffer(data, length);
    prefaultBuffer(data, length);
    return data;
#else
    (void)length;
    return nullptr;
#endif
}

// Lets the system take the pages of a block back whenever it needs memory,
// the block staying mapped (its pages then come back cleared). False where
// the system cannot.
bool freeLazily(void* data, std::size_t length) noexcept
{
#if defined(__linux__) && defined(MADV_FREE)
    return madvise(data, length, MADV_FREE) == 0;
#else
    (void)data;
    (void)length;
    return false;
#endif
}

// The last blocks of their own given back are kept for the next ones of the
// same length: a ledger grouped again, after each change the user makes,
// takes its blocks (three per grouping) warm instead of asking the system
// for pages it must clear first. Blocks of up to a few megabytes stay as
// they are; larger ones are kept lazily freed. Never destroyed: blocks may
// be freed late.
class KeptBlocks {
public:
    void* take(std::size_t length) noexcept
    {
        void* data = nullptr;
        {
            const std::lock_guard lock(m_lock);
            for (Kept& kept : m_blocks)
                if (kept.data && kept.length == length) {
                    data = std::exchange(kept.data, nullptr);
                    break;
                }
        }
        // Pages the system has taken back are faulted in again at once.
        if (data && length > kKeptAsIsUpTo)
            prefaultBuffer(data, length);
        return data;
    }

    // Keeps the block, or gives it back (false) when it is too large.
    // The oldest kept block makes room.
    bool keep(void* data, std::size_t length) noexcept
    {
        if (length > kKeptUpTo || (length > kKeptAsIsUpTo && !freeLazily(data, length)))
            return false;
        void* oldest = nullptr;
        std::size_t oldestLength = 0;
        {
            const std::lock_guard lock(m_lock);
            Kept* slot = &m_blocks[0];
            for (Kept& kept : m_blocks) {
                if (!kept.data) {
                    slot = &kept;
                    break;
                }
                if (kept.age < slot->age)
                    slot = &kept;
            }
            oldest = slot->data;
            oldestLength = slot->length;
            *slot = Kept {data, length, ++m_age};
        }
#if defined(__linux__)
        if (oldest)
            (void)munmap(oldest, oldestLength);
#endif
        return true;
    }

private:
    static constexpr std::size_t kKeptAsIsUpTo = std::size_t(4) << 20; // the heap's own trim threshold
    static constexpr std::size_t kKeptUpTo = std::size_t(64) << 20;   // a ledger of four million lines
    struct Kept {
        void* data = nullptr;
        std::size_t length = 0;
        std::uint64_t age = 0;
    };
    std::mutex m_lock;
    std::array<Kept, 3> m_blocks {};
    std::uint64_t m_age = 0;
};

KeptBlocks& keptBlocks()
{
    static KeptBlocks* const kept = new KeptBlocks;
    return *kept;
}

} // namespace

LargeBlock::LargeBlock(std::size_t bytes)
{
    if (bytes == 0)
        return;
    // No object can be that large.
    if (bytes > std::size_t(std::numeric_limits<std::ptrdiff_t>::max()))
        throw std::bad_alloc();
    if (bytes >= kOwnPagesFrom) {
        const std::size_t length = std::size_t(hugePageUp(bytes)); // no overflow below the limit above
        void* data = keptBlocks().take(length);
        if (!data)
            data = mapHugeAligned(length);
        if (data) {
            m_data = data;
            m_mapped = length;
            return;
        }
    }
    m_data = ::operator new(bytes); // throws std::bad_alloc
}

LargeBlock::LargeBlock(LargeBlock&& other) noexcept
    : m_data(std::exchange(other.m_data, nullptr))
    , m_mapped(std::exchange(other.m_mapped, 0))
{
}

LargeBlock& LargeBlock::operator=(LargeBlock&& other) noexcept
{
    if (this != &other) {
        release();
        m_data = std::exchange(other.m_data, nullptr);
        m_mapped = std::exchange(other.m_mapped, 0);
    }
    return *this;
}

void LargeBlock::release() noexcept
{
    if (!m_data)
        return;
#if defined(__linux__)
    if (m_mapped != 0) {
        if (!keptBlocks().keep(m_data, m_mapped))
            (void)munmap(m_data, m_mapped);
        m_data = nullptr;
        m_mapped = 0;
        return;
    }
#endif
    ::operator delete(m_data);
    m_data = nullptr;
}

void prepareLargeBuffer(void* data, std::size_t bytes) noexcept
{
    if (bytes < kLarge)
        return;
    adviseLargeBuffer(data, bytes);
    prefaultBuffer(data, bytes);
}

void adviseHugePages(void* data, std::size_t bytes) noexcept
{
    if (bytes >= kLarge)
        adviseLargeBuffer(data, bytes);
}

void FreshFill::start(void* data, std::size_t bytes, std::size_t written) noexcept
{
    m_data = static_cast<char*>(data);
    m_bytes = bytes;
    if (bytes < kLarge) {
        m_ready = bytes; // small: left to the heap
        return;
    }
    adviseLargeBuffer(data, bytes); // a hint only: nothing is faulted in by it
    m_ready = written;
}

void FreshFill::advance(std::size_t written) noexcept
{
    const std::size_t end = std::min(m_bytes, std::max(written, m_ready + kLarge));
    prefaultBuffer(m_data + m_ready, end - m_ready);
    m_ready = end;
}

void fixLargeBlockLimits() noexcept
{
#if defined(__GLIBC__)
    static const bool fixed = [] {
        constexpr int kLargeBlock = 4 << 20; // from here on, result buffers are prepared page-wise anyway
        mallopt(M_MMAP_THRESHOLD, kLargeBlock);
        mallopt(M_TRIM_THRESHOLD, kLargeBlock);
        return true;
    }();
    (void)fixed;
#endif
}

} // namespace vermix
