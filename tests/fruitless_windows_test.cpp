// The windows a search was seen to complete nothing in
// (search/shortcuts/fruitless_windows.h), against a plain list of every window
// recorded: the table may forget, but it never holds a window that no
// recorded window of the same amount holds, nor tells of entries that need
// no visit where no recorded window does; it always holds the windows
// inside the one just recorded; it forgets none of a few windows of one
// amount; and a bucket gives way to the amounts that cost more to find out.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "search/shortcuts/fruitless_windows.h"

namespace {

struct Recorded {
    float amount;
    std::size_t start;
    std::size_t end;
};

bool inside_recorded(const std::vector<Recorded>& recorded, float amount, std::size_t start,
                     std::size_t end) {
    for (const Recorded& r : recorded) {
        if (r.amount == amount && r.start <= start && r.end >= end) {
            return true;
        }
    }
    return false;
}

// The earliest position from `start` on from which a recorded window of the
// amount holds the rest of [start, end); `end` when there is none.
std::size_t recorded_from(const std::vector<Recorded>& recorded, float amount, std::size_t start,
                          std::size_t end) {
    std::size_t from = end;
    for (const Recorded& r : recorded) {
        if (r.amount == amount && r.end >= end) {
            from = std::min(from, std::max(start, r.start));
        }
    }
    return from;
}

TEST(FruitlessWindows, HoldsOnlyWhatARecordedWindowHolds) {
    std::mt19937_64 random(8);
    // Few slots against many amounts, so that windows and amounts are
    // forgotten all the time; many slots against few, so that they are not.
    // And a table that grows, many times over, as more amounts come.
    for (const auto& [slots, amounts] :
         {std::pair{2UL, 3U}, std::pair{16UL, 40U}, std::pair{1024UL, 40U}, std::pair{1024UL, 2U},
          std::pair{1UL << 14, 12000U}}) {
        FruitlessWindows table(slots);
        std::vector<Recorded> recorded;
        for (int step = 0; step < 20000; ++step) {
            const float amount = 0.01F * static_cast<float>(1 + random() % amounts);
            const std::size_t start = random() % 60;
            const std::size_t end = start + 1 + random() % 40;
            if (random() % 3 == 0) {
                table.add(amount, start, end, random() % 100);
                recorded.push_back({amount, start, end});
                // Two amounts always have room: every window inside the one
                // just recorded is held.
                const std::size_t inner_start = start + random() % (end - start);
                const std::size_t inner_end = inner_start + 1 + random() % (end - inner_start);
                if (amounts <= 2) {
                    ASSERT_TRUE(table.holds(amount, inner_start, inner_end)) << "step " << step;
                }
            }
            // What the table forgot it no longer tells: never a start earlier
            // than the windows recorded give.
            ASSERT_GE(table.fruitless_from(amount, start, end),
                      recorded_from(recorded, amount, start, end))
                << "slots " << slots << " step " << step;
            if (table.holds(amount, start, end)) {
                ASSERT_TRUE(inside_recorded(recorded, amount, start, end))
                    << "slots " << slots << " step " << step << ": held a window never recorded";
            }
        }
    }
}

TEST(FruitlessWindows, KeepsAFewWindowsOfOneAmount) {
    // As many windows as an amount keeps, none of which holds another.
    constexpr std::size_t kMost = FruitlessWindows::kPerAmount;
    auto window = [](std::size_t k) { return std::pair{10 + 2 * k, 20 + 3 * k}; };
    FruitlessWindows table(64);
    for (std::size_t k = 0; k < kMost; ++k) {
        table.add(1.5F, window(k).first, window(k).second, 1);
    }
    auto all_held_from = [&](std::size_t first) {
        for (std::size_t k = first; k < kMost; ++k) {
            const auto [start, end] = window(k);
            EXPECT_TRUE(table.holds(1.5F, start, end)) << k;
        }
    };
    for (std::size_t k = 0; k < kMost; ++k) {
        const auto [start, end] = window(k);
        EXPECT_TRUE(table.holds(1.5F, start + 1, end - 1)) << k;
        EXPECT_FALSE(table.holds(1.5F, start - 1, end)) << k;
        EXPECT_FALSE(table.holds(1.5F, start, end + 1)) << k;
        // From an earlier start: the entries from where the first window
        // reaching as far starts on.
        EXPECT_EQ(table.fruitless_from(1.5F, 5, end), start) << k;
        EXPECT_EQ(table.fruitless_from(1.5F, start + 1, end), start + 1) << k;
    }
    all_held_from(0);
    EXPECT_FALSE(table.holds(1.5F, 10, 23));
    EXPECT_FALSE(table.holds(2.5F, 12, 13));
    EXPECT_EQ(table.fruitless_from(1.5F, 5, window(kMost - 1).second + 1),
              window(kMost - 1).second + 1);
    EXPECT_EQ(table.fruitless_from(2.5F, 5, 19), 19U);
    // A window inside one kept adds nothing and drops nothing.
    table.add(1.5F, 11, 19, 1);
    all_held_from(0);
    // One that holds the first two takes their place and leaves room for
    // another.
    table.add(1.5F, 10, 23, 1);
    table.add(1.5F, 5, 8, 1);
    all_held_from(2);
    EXPECT_TRUE(table.holds(1.5F, 10, 23));
    EXPECT_TRUE(table.holds(1.5F, 5, 8));
    // One more, none holding another: the oldest kept makes way.
    table.add(1.5F, 100, 110, 1);
    EXPECT_FALSE(table.holds(1.5F, window(2).first, window(2).second));
    all_held_from(3);
    EXPECT_TRUE(table.holds(1.5F, 10, 23));
    EXPECT_TRUE(table.holds(1.5F, 5, 8));
    EXPECT_TRUE(table.holds(1.5F, 100, 110));
}

TEST(FruitlessWindows, GrowingKeepsTheAmountsHeld) {
    // Far more amounts than the table starts with, each of equal cost, so
    // that each takes its place when recorded: held at once, and nearly all
    // of them still held after the table has doubled several times (it is
    // never more than half full, so few buckets of two overflow).
    constexpr int kAmounts = 3000;
    FruitlessWindows table(1 << 14);
    auto amount = [](int k) { return 0.01F * static_cast<float>(k + 1); };
    for (int k = 0; k < kAmounts; ++k) {
        table.add(amount(k), 10, 20, 1);
        ASSERT_TRUE(table.holds(amount(k), 10, 20)) << k;
    }
    int held = 0;
    for (int k = 0; k < kAmounts; ++k) {
        held += table.holds(amount(k), 12, 18) ? 1 : 0;
    }
    EXPECT_GE(held, kAmounts * 9 / 10);
}

TEST(FruitlessWindows, AnAmountThatCostMoreIsKept) {
    // One bucket of two slots: every amount competes for it.
    FruitlessWindows table(2);
    table.add(1.0F, 0, 10, 100);
    table.add(2.0F, 0, 10, 50);
    // A cheaper amount does not take a place at once...
    table.add(3.0F, 0, 10, 10);
    EXPECT_TRUE(table.holds(1.0F, 0, 10));
    EXPECT_TRUE(table.holds(2.0F, 0, 10));
    EXPECT_FALSE(table.holds(3.0F, 0, 10));
    // ...but each challenge halves the worth of the cheaper one kept, so
    // in the end it takes that place.
    for (int challenge = 0; challenge < 3; ++challenge) {
        table.add(3.0F, 0, 10, 10);
    }
    EXPECT_TRUE(table.holds(1.0F, 0, 10));
    EXPECT_FALSE(table.holds(2.0F, 0, 10));
    EXPECT_TRUE(table.holds(3.0F, 0, 10));
}

}  // namespace
