#include "Models/FreshMemory.hpp"

#include <cstdint>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vermix {

namespace {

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
    constexpr std::size_t kLarge = std::size_t(4) << 20;
    if (bytes < kLarge)
        return;
    adviseLargeBuffer(data, bytes);
    prefaultBuffer(data, bytes);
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
