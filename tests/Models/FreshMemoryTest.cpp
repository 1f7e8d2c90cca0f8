// Large blocks: every byte of every size writable and kept, the larger ones on
// pages of their own aligned to huge pages, ownership moving with the block.

#include "Models/FreshMemory.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

using vermix::LargeArray;
using vermix::LargeBlock;

namespace freshmemorytest {

constexpr std::size_t kMb = std::size_t(1) << 20;

// Writes a pattern over the whole array, then reads it all back.
bool holdsWhatIsWritten(const LargeArray<std::uint32_t>& array)
{
    for (std::size_t i = 0; i < array.size(); ++i)
        array[i] = std::uint32_t(i * 2654435761U);
    for (std::size_t i = 0; i < array.size(); ++i)
        if (array[i] != std::uint32_t(i * 2654435761U))
            return false;
    return true;
}

TEST(FreshMemoryTest, EverySizeIsWritableToItsLastByte)
{
    // Around the point where blocks get pages of their own, and around the
    // huge pages the mapping is rounded to.
    const std::vector<std::size_t> bytes {4,           4096,           kMb - 4, kMb,          kMb + 4, 2 * kMb - 4,
                                          2 * kMb,     2 * kMb + 4,    5 * kMb + 12, 24 * kMb};
    for (const std::size_t size : bytes) {
        SCOPED_TRACE(size);
        const LargeArray<std::uint32_t> array(size / sizeof(std::uint32_t));
        ASSERT_NE(array.data(), nullptr);
        EXPECT_TRUE(holdsWhatIsWritten(array));
#if defined(__linux__)
        EXPECT_EQ(array.ownPages(), size >= kMb);
        if (array.ownPages()) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(array.data()) % (2 * kMb), 0u);
        }
#endif
    }
}

TEST(FreshMemoryTest, EmptyArrayHoldsNothing)
{
    const LargeArray<std::uint64_t> none(0);
    EXPECT_EQ(none.size(), 0u);
    EXPECT_EQ(none.data(), nullptr);
    EXPECT_EQ(LargeArray<std::uint64_t>().data(), nullptr);
}

TEST(FreshMemoryTest, OwnershipMovesWithTheBlock)
{
    for (const std::size_t count : {std::size_t(16), 3 * kMb / sizeof(std::uint32_t)}) {
        SCOPED_TRACE(count);
        LargeArray<std::uint32_t> first(count);
        ASSERT_TRUE(holdsWhatIsWritten(first));
        std::uint32_t* const data = first.data();

        LargeArray<std::uint32_t> second(std::move(first));
        EXPECT_EQ(first.data(), nullptr);
        EXPECT_EQ(second.data(), data);
        EXPECT_EQ(second[count - 1], std::uint32_t((count - 1) * 2654435761U));

        // Assigned over a block of its own: that one is given back, this one kept.
        LargeArray<std::uint32_t> third(4 * kMb / sizeof(std::uint32_t));
        third = std::move(second);
        EXPECT_EQ(second.data(), nullptr);
        EXPECT_EQ(third.data(), data);
        EXPECT_TRUE(holdsWhatIsWritten(third));
    }
}

#if defined(__linux__)
// The last blocks of their own freed are kept for the next of their length:
// a ledger grouped again takes them as they were left, without the system
// clearing fresh pages first.
TEST(FreshMemoryTest, FreedBlockIsTakenAgainByTheNextOfItsLength)
{
    const auto fill = [](const LargeArray<std::uint32_t>& block, std::uint32_t value) {
        for (std::size_t i = 0; i < block.size(); ++i)
            block[i] = value;
    };
    constexpr std::size_t kCount = 3 * kMb / 2 / sizeof(std::uint32_t);
    std::uint32_t* first = nullptr;
    {
        const LargeArray<std::uint32_t> block(kCount);
        ASSERT_TRUE(block.ownPages());
        fill(block, 0xA5A5A5A5U);
        first = block.data();
    }
    // Rounded to the same huge page: the kept one, still as it was left.
    const LargeArray<std::uint32_t> again(2 * kMb / sizeof(std::uint32_t));
    ASSERT_EQ(again.data(), first);
    EXPECT_EQ(again[0], 0xA5A5A5A5U);
    EXPECT_EQ(again[kCount - 1], 0xA5A5A5A5U);
    EXPECT_TRUE(holdsWhatIsWritten(again));
    // Another length never gets it.
    const LargeArray<std::uint32_t> other(3 * kMb / sizeof(std::uint32_t));
    EXPECT_NE(other.data(), first);
    EXPECT_TRUE(holdsWhatIsWritten(other));
}

// Whether every page of the range is mapped (kept or in use), not given back.
bool mapped(const void* data, std::size_t bytes)
{
    std::vector<unsigned char> pages(bytes / 4096 + 1);
    return mincore(const_cast<void*>(data), bytes, pages.data()) == 0;
}

// Larger blocks are kept too, lazily freed, up to a limit: a grouping of a
// million lines takes its three blocks back without fresh pages, and a block
// past the limit goes back to the system at once.
TEST(FreshMemoryTest, LargeFreedBlocksAreKeptUpToTheirLimit)
{
    constexpr std::size_t kLength = 16 * kMb;
    const void* first = nullptr;
    const void* second = nullptr;
    {
        const LargeArray<std::uint32_t> a(kLength / sizeof(std::uint32_t));
        const LargeArray<std::uint32_t> b(kLength / sizeof(std::uint32_t));
        ASSERT_TRUE(a.ownPages() && b.ownPages());
        EXPECT_TRUE(holdsWhatIsWritten(a));
        EXPECT_TRUE(holdsWhatIsWritten(b));
        first = a.data();
        second = b.data();
    }
    EXPECT_TRUE(mapped(first, kLength));
    EXPECT_TRUE(mapped(second, kLength));
    const LargeArray<std::uint32_t> again(kLength / sizeof(std::uint32_t));
    const LargeArray<std::uint32_t> againToo(kLength / sizeof(std::uint32_t));
    EXPECT_TRUE((again.data() == first && againToo.data() == second) || (again.data() == second && againToo.data() == first));
    EXPECT_TRUE(holdsWhatIsWritten(again));
    EXPECT_TRUE(holdsWhatIsWritten(againToo));

    const void* past = nullptr;
    {
        const LargeArray<std::uint32_t> large(80 * kMb / sizeof(std::uint32_t));
        ASSERT_TRUE(large.ownPages());
        EXPECT_TRUE(holdsWhatIsWritten(large));
        past = large.data();
    }
    EXPECT_FALSE(mapped(past, 80 * kMb));
}
#endif

TEST(FreshMemoryTest, CountBeyondAddressableMemoryIsRefused)
{
    EXPECT_THROW(LargeArray<std::uint64_t>(std::numeric_limits<std::size_t>::max() / 4), std::bad_alloc);
    EXPECT_THROW(LargeBlock(std::numeric_limits<std::size_t>::max() - 4096), std::bad_alloc);
}

} // namespace freshmemorytest
