// The tables of the ends that searches from further back keep asking about
// (search/shortcuts/deep_end_tables.h), against the plain search: once an
// end's searches have counted the work they wait for, the end has a table,
// and a window it or an earlier end closes is never ruled out where the
// plain search completes its amount (or, for the amounts that lead to a
// starting level, enters one), whatever the bounds the counts chose; with
// no room, no end has one.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "search/shortcuts/deep_end_tables.h"
#include "search/shortcuts/float_keys.h"
#include "search/shortcuts/given_back_memory.h"
#include "search/shortcuts/reach_table.h"
#include "support/generated_lists.h"
#include "support/inner_search.h"

namespace {

// Invoices and credit notes, in cents, a third of them negative.
std::vector<float> signed_cents(std::size_t length, std::mt19937_64& random) {
    std::vector<float> entries;
    for (std::size_t i = 0; i < length; ++i) {
        const float x = typed_cents(1 + random() % 3000);
        entries.push_back(random() % 3 == 0 ? -x : x);
    }
    return entries;
}

TEST(DeepEndTables, NeverRuleOutWhatThePlainSearchCompletes) {
    std::mt19937_64 random(808);
    const KeyRange positive{key_of(std::numeric_limits<float>::denorm_min()),
                            key_of(std::numeric_limits<float>::max())};
    std::size_t ruled_out = 0;
    std::size_t tables = 0;
    for (int trial = 0; trial < 24; ++trial) {
        const bool landing = trial % 2 == 1;
        const std::vector<float> entries = signed_cents(8 + random() % 7, random);
        const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
        const std::size_t length = entries.size();
        const float total = typed_cents(1 + random() % 4000);
        const NearlyEqualled starting = nearly_equalled_range(total);
        ASSERT_TRUE(starting.found);
        // Room for every table, or for one at a time.
        const std::size_t memory = trial % 4 < 2 ? std::size_t{1} << 24 : std::size_t{1} << 14;
        DeepEndTables deep(entry_at, positive, landing ? starting.ranges : std::vector<KeyRange>{},
                           memory, std::numeric_limits<std::size_t>::max(), 40, 1000);
        // Searches of the last few ends from starts well before them, for
        // amounts of the entries' size, each counting as a few branches.
        for (int search = 0; search < 200; ++search) {
            const std::size_t end = length - random() % 3;
            const std::size_t start = random() % (end - 2);
            deep.count(typed_cents(1 + random() % 6000), start, end, 1 + random() % 3);
        }
        for (std::size_t end = 1; end <= length; ++end) {
            const ReachTable* table = deep.at_or_after(end);
            if (table == nullptr) {
                continue;
            }
            tables += end == length ? 1 : 0;
            for (int ask = 0; ask < 300; ++ask) {
                const std::size_t start = random() % end;
                const float amount = typed_cents(1 + random() % 8000);
                if (table->completable(amount, start)) {
                    continue;
                }
                ++ruled_out;
                const bool plain = landing ? plain_search_lands(entry_at, amount, start, end, total)
                                           : inner_search_completes(entry_at, amount, start, end);
                ASSERT_FALSE(plain)
                    << describe(entries) << (landing ? ", landing" : "") << ", amount " << amount
                    << ", start " << start << ", end " << end;
            }
        }
    }
    // The tables were there and told something.
    EXPECT_GT(tables, 12U);
    EXPECT_GT(ruled_out, 1000U);
}

TEST(DeepEndTables, NoRoomNoTable) {
    const std::vector<float> entries = {12.5F, -3.25F, 7.0F, 1.5F, -0.75F, 4.0F, 9.99F, 2.0F};
    const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
    const KeyRange positive{key_of(std::numeric_limits<float>::denorm_min()), key_of(1e6F)};
    for (const std::size_t memory : {std::size_t{0}, std::size_t{1} << 24}) {
        // No room, or room in its own memory but none left in the run's
        // (where the allocator tells what it has handed out).
        if (memory != 0 && bytes_in_use() == 0) {
            continue;
        }
        const std::size_t most_run = memory == 0 ? std::numeric_limits<std::size_t>::max() : 0;
        DeepEndTables deep(entry_at, positive, {}, memory, most_run, 10, 1000);
        for (int search = 0; search < 50; ++search) {
            deep.count(10.0F, 1, entries.size(), 1);
        }
        EXPECT_EQ(deep.at_or_after(entries.size()), nullptr) << memory;
    }
}

}  // namespace
