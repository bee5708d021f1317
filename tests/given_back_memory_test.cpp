// What the allocator tells of the memory it has handed out
// (search/shortcuts/given_back_memory.h): a block held counts, and stops
// counting once freed; a large one and many small ones alike.
#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <vector>

#include "search/shortcuts/given_back_memory.h"

namespace {

constexpr std::size_t kBlock = std::size_t{8} << 20;

// Where a block held is shown to the world, so that the compilers make it
// though nothing reads it.
void* volatile shown = nullptr;

// The bytes in use while `make()` is held, and after it is freed, beside
// those before.
template <typename Make>
void counts_while_held(Make make) {
    const std::size_t before = bytes_in_use();
    if (before == 0) {
        GTEST_SKIP() << "this allocator does not tell";
    }
    auto held = make();
    shown = &held;
    const std::size_t during = bytes_in_use();
    held = decltype(held)();
    shown = nullptr;
    const std::size_t after = bytes_in_use();
    EXPECT_GE(during, before + kBlock);
    EXPECT_LT(after, during - kBlock / 2);
}

TEST(BytesInUse, CountALargeBlockWhileItIsHeld) {
    counts_while_held([] { return std::vector<char>(kBlock, 1); });
}

TEST(BytesInUse, CountSmallBlocksWhileTheyAreHeld) {
    counts_while_held([] {
        std::vector<std::unique_ptr<char[]>> blocks;
        for (std::size_t k = 0; k < kBlock / 4096; ++k) {
            blocks.emplace_back(new char[4096]());
        }
        return blocks;
    });
}

}  // namespace
