#include "Models/FreshMemory.hpp"

#include <algorithm>
#include <cstdint>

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

void adviseLargeBuffer(void* data, std::size_t bytes) noexcept
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (bytes < 2 * kHugePage)
        return;
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t begin = (start + kHugePage - 1) & ~(kHugePage - 1);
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

} // namespace

void prepareLargeBuffer(void* data, std::size_t bytes) noexcept
{
    if (bytes < kLarge)
        return;
    adviseLargeBuffer(data, bytes);
    prefaultBuffer(data, bytes);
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
