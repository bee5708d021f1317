// The table of amounts that the entries of a list can complete, and from how
// late a start (search/shortcuts/reach_table.h), against the plain search of
// every window [start, end) (support/inner_search.h): for every start and
// many amounts, near the sums of subsets, an ulp or two either side of them,
// and random ones; what the table promises when its build gives up; and the
// tables worked out only from a lowest start on, of completable amounts and
// of the amounts that lead to a starting level.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "dialogue/read_number.h"
#include "search/shortcuts/cell_table.h"
#include "search/shortcuts/float_keys.h"
#include "search/shortcuts/given_back_memory.h"
#include "search/shortcuts/reach_table.h"
#include "support/generated_lists.h"
#include "support/inner_search.h"
#include "support/test_name.h"

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kDenormMin = std::numeric_limits<float>::denorm_min();
const KeyRange kEveryKey{key_of(-kInf), key_of(kInf)};

enum class Kind {
    kCents,         // amounts with cents, as typed
    kWhole,         // small whole numbers, many repeated
    kRepeatedCent,  // a few cent values, each many times
    kCentsAndOdd,   // cents with zeros and NaN among them
    kSigned,        // whole numbers and cents of both signs, zeros of both signs
    kExtreme,       // infinities, tiny and huge entries, denormals
    kTolerance,     // whole numbers and entries the size of their tolerance
};

struct ListCase {
    const char* what;
    Kind kind;
    // Whether the table covers every key, or only the amounts below a
    // starting level: positive and no larger than the entries' total.
    bool every_key;
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what;
}

const ListCase kLists[] = {
    {"cent amounts", Kind::kCents, false},
    {"cent amounts over every key", Kind::kCents, true},
    {"small whole numbers", Kind::kWhole, false},
    {"a few cent values repeated", Kind::kRepeatedCent, false},
    {"cents with zeros and NaN", Kind::kCentsAndOdd, false},
    {"entries of both signs", Kind::kSigned, true},
    {"infinities, tiny and huge entries", Kind::kExtreme, true},
    {"entries the size of the tolerance of others", Kind::kTolerance, false},
};

float entry_of(Kind kind, std::mt19937_64& random) {
    switch (kind) {
        case Kind::kCents:
            return typed_cents(1 + random() % 5000);
        case Kind::kWhole:
            return static_cast<float>(1 + random() % 6);
        case Kind::kRepeatedCent: {
            const std::uint64_t values[] = {10, 25, 5, 199};
            return typed_cents(values[random() % 4]);
        }
        case Kind::kCentsAndOdd:
            switch (random() % 8) {
                case 0:
                    return random() % 2 == 0 ? 0.0F : -0.0F;
                case 1:
                    return kNaN;
                default:
                    return typed_cents(1 + random() % 300);
            }
        case Kind::kSigned: {
            const float x =
                random() % 2 == 0 ? static_cast<float>(random() % 7) : typed_cents(random() % 1000);
            return random() % 3 == 0 ? -x : x;
        }
        case Kind::kExtreme: {
            const float values[] = {kInf, -kInf,          1e-30F,     1e-8F,  3e38F, 1.0F,
                                    2.5F, 3 * kDenormMin, kDenormMin, -1e-8F, 0.0F,  1e30F};
            return values[random() % (sizeof values / sizeof values[0])];
        }
        case Kind::kTolerance: {
            // An ulp of one is 2^-23: what is left of an amount just past
            // the nearly-equal range of an entry is of this size.
            const float values[] = {1.0F,     2.0F,     4.0F,         0x1p-22F,
                                    0x1p-21F, 0x1p-20F, 3 * 0x1p-23F, 0x1.8p-21F};
            return values[random() % (sizeof values / sizeof values[0])];
        }
    }
    return 0.0F;
}

// Amounts to ask about: the sums of random subsets added up either way,
// their neighbours two ulps either side, and random amounts; over every key
// also zeros, negative amounts, infinities and NaN.
std::vector<float> amounts_for(const std::vector<float>& entries, bool every_key,
                               std::mt19937_64& random) {
    std::vector<float> amounts;
    auto with_neighbours = [&amounts](float amount) {
        float below = amount;
        float above = amount;
        amounts.push_back(amount);
        for (int step = 0; step < 2; ++step) {
            below = std::nextafter(below, -kInf);
            above = std::nextafter(above, kInf);
            amounts.push_back(below);
            amounts.push_back(above);
        }
    };
    for (int i = 0; i < 40; ++i) {
        const std::uint64_t subset = random();
        float forward = 0.0F;
        for (std::size_t j = 0; j < entries.size(); ++j) {
            if (((subset >> j) & 1U) != 0) {
                forward += entries[j];
            }
        }
        float backward = 0.0F;
        for (std::size_t j = entries.size(); j-- > 0;) {
            if (((subset >> j) & 1U) != 0) {
                backward += entries[j];
            }
        }
        with_neighbours(forward);
        if (backward != forward) {
            with_neighbours(backward);
        }
    }
    for (int i = 0; i < 20; ++i) {
        amounts.push_back(typed_cents(random() % 20000));
        amounts.push_back(static_cast<float>(random() % 40));
    }
    if (every_key) {
        for (const float special : {0.0F, -0.0F, -1.0F, -2.5F, kInf, -kInf, kNaN, 1e-30F}) {
            amounts.push_back(special);
        }
    }
    return amounts;
}

// The range of amounts a table is built for: every key, or the positive
// amounts up to the total of the positive entries, a little over.
KeyRange amounts_range(const std::vector<float>& entries, bool every_key) {
    if (every_key) {
        return kEveryKey;
    }
    float total = 0.0F;
    for (const float x : entries) {
        total += x > 0.0F ? x : 0.0F;
    }
    return {key_of(kDenormMin), key_of(total * 1.01F + 1.0F)};
}

class ReachTableCase : public testing::TestWithParam<ListCase> {};

TEST_P(ReachTableCase, CompletableExactlyWhenThePlainSearchCompletes) {
    const ListCase& c = GetParam();
    std::mt19937_64 random(static_cast<std::uint64_t>(c.kind) * 7 + (c.every_key ? 1 : 0));
    // Per size of cells, the questions answered by the cells and those left
    // to the table.
    std::size_t answered[4] = {};
    std::size_t asked[4] = {};
    std::size_t answered_later = 0;
    for (std::size_t length = 0; length <= 14; length += 1 + random() % 3) {
        std::vector<float> entries;
        for (std::size_t i = 0; i < length; ++i) {
            entries.push_back(entry_of(c.kind, random));
        }
        const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
        const KeyRange range = amounts_range(entries, c.every_key);
        std::size_t work = 0;
        const ReachTable table = build_reach_table(entry_at, entries.size(), range,
                                                   std::numeric_limits<std::size_t>::max(), &work);
        ASSERT_TRUE(table.complete()) << describe(entries);
        // Laid out by cells of a unit, a tenth, a hundredth and a thousandth,
        // over the amounts up to some way past the sums asked.
        std::vector<CellTable> by_cells;
        for (const double per_unit : {1.0, 10.0, 100.0, 1000.0}) {
            by_cells.emplace_back(table, per_unit, std::min(float_of(range.hi), 2000.0F));
        }
        if (c.kind == Kind::kCents && !c.every_key) {
            EXPECT_TRUE(by_cells[2].whole()) << describe(entries);
        }
        // Worked out from a later start only, the table and its cells know
        // nothing about the starts before it.
        const std::size_t lowest = entries.size() / 2;
        const ReachTable later =
            build_reach_table(entry_at, entries.size(), range,
                              std::numeric_limits<std::size_t>::max(), nullptr, lowest);
        const CellTable later_cells(later, 100.0, std::min(float_of(range.hi), 2000.0F));
        NothingFound nothing;
        for (const float amount : amounts_for(entries, c.every_key, random)) {
            const bool covered =
                !std::isnan(amount) && range.lo <= key_of(amount) && key_of(amount) <= range.hi;
            std::int64_t latest = -1;
            for (std::size_t start = 0; start <= entries.size() + 1; ++start) {
                const bool plain = covered && inner_search_completes(entry_at, amount, start,
                                                                     entries.size(), &nothing);
                if (plain) {
                    latest = static_cast<std::int64_t>(start);
                }
                ASSERT_EQ(table.completable(amount, start), plain)
                    << "entries" << describe(entries) << ", amount " << amount << " (bits "
                    << std::bit_cast<std::uint32_t>(amount) << "), start " << start;
                const bool hopeful = plain || start < lowest;
                ASSERT_EQ(later.completable(amount, start), hopeful)
                    << "from " << lowest << ", entries" << describe(entries) << ", amount "
                    << amount << ", start " << start;
                const CellTable::Answer later_answer = later_cells.completable(amount, start);
                if (later_answer != CellTable::Answer::kAskTheTable) {
                    ASSERT_EQ(later_answer == CellTable::Answer::kYes, hopeful)
                        << "cells from " << lowest << ", entries" << describe(entries)
                        << ", amount " << amount << ", start " << start;
                    ++answered_later;
                }
                for (std::size_t k = 0; k < by_cells.size(); ++k) {
                    const CellTable::Answer answer = by_cells[k].completable(amount, start);
                    if (answer == CellTable::Answer::kAskTheTable) {
                        ++asked[k];
                        continue;
                    }
                    ASSERT_EQ(answer == CellTable::Answer::kYes, plain)
                        << "cells " << k << ", entries" << describe(entries) << ", amount "
                        << amount << " (bits " << std::bit_cast<std::uint32_t>(amount)
                        << "), start " << start;
                    ++answered[k];
                }
            }
            if (!std::isnan(amount)) {
                ASSERT_EQ(table.latest_start(key_of(amount)), latest)
                    << "entries" << describe(entries) << ", amount " << amount;
            }
        }
    }
    // By cents, amounts with cents are answered by the cells alone; cells of
    // a whole unit hold ranges too far apart for 16 bits.
    if (c.kind == Kind::kCents) {
        EXPECT_GT(answered[2], 1000U);
        EXPECT_GT(answered_later, 1000U);
        EXPECT_GT(asked[0], 0U);
        EXPECT_GT(answered[0], 0U);
    }
}

INSTANTIATE_TEST_SUITE_P(ReachTable, ReachTableCase, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return test_name(info.param.what);
                         });

// Starts past 16 bits, and amounts of a range over several cells, are left to
// the table; a table given up on leaves it everything.
TEST(ReachTable, CellsLeaveToTheTableWhatTheyCannotHold) {
    const auto ask = CellTable::Answer::kAskTheTable;
    std::vector<float> entries(66000, typed_cents(500000));
    entries.push_back(typed_cents(125));
    const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
    const KeyRange range{key_of(kDenormMin), key_of(100.0F)};
    const ReachTable late =
        build_reach_table(entry_at, entries.size(), range, std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(late.completable(typed_cents(125), 66000));
    const CellTable late_cells(late, 100.0, 100.0F);
    EXPECT_FALSE(late_cells.whole());
    EXPECT_EQ(late_cells.completable(typed_cents(125), 0), ask);
    EXPECT_EQ(late_cells.completable(typed_cents(300), 0), ask);

    // With cells of a hundred units the ranges near 1.25 and 2.50 share a
    // cell, too far apart in keys for 16 bits.
    const std::vector<float> two = {typed_cents(125), typed_cents(250)};
    const auto two_at = [&two](std::size_t i) { return two[i]; };
    const ReachTable table =
        build_reach_table(two_at, two.size(), range, std::numeric_limits<std::size_t>::max());
    const CellTable coarse(table, 0.01, 100.0F);
    EXPECT_FALSE(coarse.whole());
    EXPECT_EQ(coarse.completable(typed_cents(125), 0), ask);
    // Cells narrower than a key: every range of two keys or more spans
    // several.
    const std::vector<float> tiny = {1e-44F, 3 * kDenormMin, 2 * kDenormMin};
    const auto tiny_at = [&tiny](std::size_t i) { return tiny[i]; };
    const ReachTable tiny_table =
        build_reach_table(tiny_at, tiny.size(), {key_of(kDenormMin), key_of(1e-43F)},
                          std::numeric_limits<std::size_t>::max());
    // 9 and 10 times the least denormal, 1e-44 and one more entry, are the
    // one range of two keys; 1e-44 alone is completable from the first
    // start only.
    ASSERT_TRUE(tiny_table.completable(9 * kDenormMin, 0));
    ASSERT_TRUE(tiny_table.completable(10 * kDenormMin, 0));
    ASSERT_FALSE(tiny_table.completable(1e-44F, 1));
    const CellTable narrow(tiny_table, 1e46, 1e-43F);
    EXPECT_FALSE(narrow.whole());
    EXPECT_EQ(narrow.completable(9 * kDenormMin, 0), ask);
    EXPECT_EQ(narrow.completable(10 * kDenormMin, 1), ask);
    EXPECT_EQ(narrow.completable(1e-44F, 0), CellTable::Answer::kYes);
    EXPECT_EQ(narrow.completable(1e-44F, 1), CellTable::Answer::kNo);
    const CellTable by_cents(table, 100.0, 100.0F);
    EXPECT_EQ(by_cents.completable(typed_cents(375), 0), CellTable::Answer::kYes);
    EXPECT_EQ(by_cents.completable(typed_cents(375), 1), CellTable::Answer::kNo);
    EXPECT_EQ(by_cents.completable(typed_cents(250), 1), CellTable::Answer::kYes);
    EXPECT_EQ(by_cents.completable(typed_cents(100), 0), CellTable::Answer::kNo);

    std::size_t work = 0;
    const ReachTable given_up = build_reach_table(two_at, two.size(), range, 0, &work);
    ASSERT_FALSE(given_up.complete());
    EXPECT_EQ(CellTable(given_up, 100.0, 100.0F).completable(typed_cents(375), 0), ask);
    EXPECT_EQ(CellTable().completable(typed_cents(375), 0), ask);
}

// The build gives up once its work goes over the budget, or what it holds
// over its most bytes, and the table it gives then counts every amount as
// completable from every start; with the budget its full build took, it is
// complete. One given up on for its memory can be built from where it ran
// out.
TEST(ReachTable, ATableOverItsBudgetCountsEverythingAsCompletable) {
    std::mt19937_64 random(99);
    for (const Kind kind : {Kind::kCents, Kind::kWhole, Kind::kSigned}) {
        std::vector<float> entries(12);
        for (float& entry : entries) {
            entry = entry_of(kind, random);
        }
        const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
        std::size_t full_work = 0;
        const ReachTable full =
            build_reach_table(entry_at, entries.size(), kEveryKey,
                              std::numeric_limits<std::size_t>::max(), &full_work);
        ASSERT_TRUE(full.complete());
        ASSERT_GT(full_work, 0U);

        std::size_t work = 0;
        const ReachTable enough =
            build_reach_table(entry_at, entries.size(), kEveryKey, full_work, &work);
        EXPECT_TRUE(enough.complete()) << describe(entries);
        EXPECT_EQ(work, full_work);

        for (const std::size_t budget : {full_work - 1, full_work / 2, std::size_t{0}}) {
            const ReachTable over =
                build_reach_table(entry_at, entries.size(), kEveryKey, budget, &work);
            EXPECT_FALSE(over.complete()) << describe(entries) << ", budget " << budget;
            EXPECT_GT(work, budget);
            for (const float amount : {1.0F, 12.34F, 0.0F, -3.0F, 1e30F, kInf, kNaN}) {
                for (std::size_t start = 0; start <= entries.size() + 1; ++start) {
                    EXPECT_TRUE(over.completable(amount, start))
                        << describe(entries) << ", budget " << budget << ", amount " << amount
                        << ", start " << start;
                }
            }
        }

        const ReachTable crowded =
            build_reach_table(entry_at, entries.size(), kEveryKey, full_work, &work, 0, nullptr, 0);
        EXPECT_FALSE(crowded.complete()) << describe(entries);
        EXPECT_LE(work, full_work);
        EXPECT_TRUE(crowded.completable(12.34F, entries.size()));
        const ReachTable roomy = build_reach_table(entry_at, entries.size(), kEveryKey, full_work,
                                                   &work, 0, nullptr, 1U << 30);
        EXPECT_TRUE(roomy.complete()) << describe(entries);
        EXPECT_EQ(work, full_work);

        // Given up on for its memory, a table tells the earliest start it
        // had worked out in full: from there on it fits in as much, and
        // answers as the full table does.
        const std::size_t most = full.bytes() / 4;
        const ReachTable cramped = build_reach_table(entry_at, entries.size(), kEveryKey, full_work,
                                                     &work, 0, nullptr, most);
        ASSERT_FALSE(cramped.complete()) << describe(entries);
        const std::size_t from = cramped.lowest_start();
        ASSERT_GT(from, 0U) << describe(entries);
        const ReachTable later = build_reach_table(entry_at, entries.size(), kEveryKey, full_work,
                                                   &work, from, nullptr, most);
        ASSERT_TRUE(later.complete()) << describe(entries) << ", from " << from;
        for (const float amount : amounts_for(entries, true, random)) {
            for (std::size_t start = from; start <= entries.size(); ++start) {
                ASSERT_EQ(later.completable(amount, start), full.completable(amount, start))
                    << describe(entries) << ", amount " << amount << ", start " << start;
            }
        }
    }
}

// A build told to foresee its work gives up as soon as it is on course to
// pass its budget. On cent amounts every start works on all the ranges held:
// it gives up well before the plain build, which goes on until its work has
// passed the budget. Where three entries in four are one fee, those work
// only on what is new since the one before, and it goes on at least half as
// far as the plain build. With room enough it is the full build.
TEST(ReachTable, AForeseeingBuildGivesUpOnceItIsOnCourseToPassItsBudget) {
    std::mt19937_64 random(7);
    std::vector<float> cents(80);
    for (float& entry : cents) {
        entry = entry_of(Kind::kCents, random);
    }
    // Three in four entries one fee, the others any amounts.
    std::vector<float> repeated(80, typed_cents(499));
    for (std::size_t i = 0; i < repeated.size(); i += 4) {
        repeated[i] = entry_of(Kind::kCents, random);
    }
    const KeyRange amounts{key_of(kDenormMin), key_of(100.0F)};
    constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
    const std::vector<float>* const lists[] = {&cents, &repeated};
    for (const std::vector<float>* entries : lists) {
        std::size_t read = 0;
        const auto entry_at = [entries, &read](std::size_t i) {
            ++read;
            return (*entries)[i];
        };
        std::size_t full_work = 0;
        const ReachTable full =
            build_reach_table(entry_at, entries->size(), amounts, kAny, &full_work);
        ASSERT_TRUE(full.complete());

        std::size_t work = 0;
        const ReachTable roomy = build_reach_table(entry_at, entries->size(), amounts, kAny / 2,
                                                   &work, 0, nullptr, kAny, true);
        ASSERT_TRUE(roomy.complete());
        EXPECT_EQ(work, full_work);
        for (int k = 0; k < 200; ++k) {
            const float amount = typed_cents(1 + random() % 10000);
            const std::size_t start = random() % (entries->size() + 1);
            ASSERT_EQ(roomy.completable(amount, start), full.completable(amount, start))
                << amount << " from " << start;
        }

        const std::size_t budget = full_work / 2;
        read = 0;
        const ReachTable plain = build_reach_table(entry_at, entries->size(), amounts, budget);
        ASSERT_FALSE(plain.complete());
        const std::size_t plain_read = read;
        read = 0;
        const ReachTable foreseen = build_reach_table(entry_at, entries->size(), amounts, budget,
                                                      &work, 0, nullptr, kAny, true);
        EXPECT_FALSE(foreseen.complete());
        EXPECT_GT(work, budget);
        EXPECT_TRUE(foreseen.completable(typed_cents(1), entries->size()));
        if (entries == &cents) {
            EXPECT_LT(4 * read, 3 * plain_read) << read << " entries read, against " << plain_read;
        } else {
            EXPECT_GE(2 * read, plain_read) << read << " entries read, against " << plain_read;
        }
    }
}

// A table built within a most of bytes takes no more than that once laid
// out (but for a few bytes per exponent of its keys), and answers as the
// table built without one; with too little it gives up.
TEST(ReachTable, ATableBuiltWithinItsMostTakesNoMore) {
    std::mt19937_64 random(17);
    std::vector<float> entries(80);
    for (float& entry : entries) {
        entry = entry_of(Kind::kCents, random);
    }
    const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
    const KeyRange amounts{key_of(kDenormMin), key_of(100.0F)};
    constexpr std::size_t kAny = std::numeric_limits<std::size_t>::max();
    const ReachTable full = build_reach_table(entry_at, entries.size(), amounts, kAny);
    ASSERT_TRUE(full.complete());
    ASSERT_GT(full.pieces(), std::size_t{1} << 12);
    constexpr std::size_t kSlack = sizeof(ReachTable) + 1024;
    for (std::size_t eighths = 1; eighths <= 32; ++eighths) {
        const std::size_t most = full.bytes() * eighths / 8;
        const ReachTable table =
            build_reach_table(entry_at, entries.size(), amounts, kAny, nullptr, 0, nullptr, most);
        if (eighths == 1) {
            EXPECT_FALSE(table.complete());
        }
        if (eighths == 32) {
            EXPECT_TRUE(table.complete());
        }
        if (!table.complete()) {
            continue;
        }
        EXPECT_LE(table.bytes(), most + kSlack) << "most " << most;
        for (int k = 0; k < 200; ++k) {
            const float amount = typed_cents(1 + random() % 10000);
            const std::size_t start = random() % (entries.size() + 1);
            ASSERT_EQ(table.completable(amount, start), full.completable(amount, start))
                << amount << " from " << start << ", most " << most;
        }
    }
}

// A table of some hundred thousand ranges, whose pieces give back their
// pages as they are laid out, is the table built with every page kept; and
// a block that gives back some pages keeps every byte outside them.
TEST(ReachTable, PiecesGiveBackTheirPagesOnlyOnceRead) {
    std::mt19937_64 random(77);
    std::vector<float> entries(21);
    for (float& entry : entries) {
        entry = typed_cents(1 + random() % 100000);
    }
    const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
    std::vector<std::vector<std::int64_t>> ranges(2);
    for (const bool given_back : {false, true}) {
        allow_giving_back_pages(given_back);
        const ReachTable table = build_reach_table(entry_at, entries.size(), kEveryKey,
                                                   std::numeric_limits<std::size_t>::max());
        ASSERT_TRUE(table.complete());
        table.for_each_range([&](FloatKey lo, FloatKey hi, std::uint32_t start) {
            ranges[given_back ? 1 : 0].insert(ranges[given_back ? 1 : 0].end(), {lo, hi, start});
        });
    }
    allow_giving_back_pages(true);
    EXPECT_GT(ranges[0].size(), std::size_t{3} << 17);
    EXPECT_TRUE(ranges[0] == ranges[1]);

    constexpr std::size_t kBlock = std::size_t{1} << 20;
    std::vector<unsigned char> block(kBlock, 0xAB);
    const std::size_t from = 100;
    const std::size_t to = kBlock / 2 + 100;
    give_back_pages(block.data() + from, block.data() + to);
    std::size_t zeros = 0;
    for (std::size_t i = 0; i < kBlock; ++i) {
        if (i < from || i >= to) {
            ASSERT_EQ(block[i], 0xAB) << "byte " << i;
        }
        zeros += block[i] == 0 ? 1 : 0;
    }
#if defined(__linux__)
    // Given back, the pages read as zeros: so the tables above were built
    // with pages given back. Pages are 64 KiB at most.
    EXPECT_GE(zeros, kBlock / 2 - 2 * (std::size_t{1} << 16));
#endif
}

// Amounts outside the keys a table is built for count as never completable,
// even where the plain search completes them.
TEST(ReachTable, AmountsOutsideItsKeysAreNeverCompletable) {
    const std::vector<float> entries = {1.0F, 2.0F, 3.0F, 4.0F};
    const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
    const KeyRange range{key_of(2.0F), key_of(5.0F)};
    const ReachTable table =
        build_reach_table(entry_at, entries.size(), range, std::numeric_limits<std::size_t>::max());
    ASSERT_TRUE(table.complete());
    for (const float amount : {1.0F, 6.0F, 10.0F}) {
        ASSERT_TRUE(inner_search_completes(entry_at, amount, 0, entries.size()));
        EXPECT_FALSE(table.completable(amount, 0)) << amount;
    }
    EXPECT_TRUE(table.completable(5.0F, 0));
    EXPECT_TRUE(table.completable(4.0F, 3));
    EXPECT_FALSE(table.completable(5.0F, 3));
}

// The highest key that a table under `ceiling` from `lowest` works out for
// each start from there: a search from the lowest start for an amount up to
// the ceiling looks, after a negative entry, for more than it began with.
std::vector<FloatKey> ceilings_from(const std::vector<float>& entries, std::size_t lowest,
                                    FloatKey ceiling) {
    std::vector<FloatKey> ceilings(lowest + 1, ceiling);
    for (std::size_t b = lowest; b < entries.size(); ++b) {
        const float rest = float_of(ceilings.back()) - entries[b];
        ceilings.push_back(std::isnan(rest) ? ceilings.back()
                                            : std::max(ceilings.back(), key_of(rest)));
    }
    return ceilings;
}

// Under a ceiling for its lowest start, or none: what a table must answer
// for `amount` from `start`, given what the plain search does there.
bool expected_answer(bool plain, float amount, std::size_t start, std::size_t lowest,
                     const std::vector<FloatKey>& ceilings) {
    if (start < lowest) {
        return true;
    }
    if (!ceilings.empty() && !std::isnan(amount) && key_of(amount) > ceilings[start]) {
        return true;  // above what was worked out for the start
    }
    return plain;
}

// Where a table tells the latest start an amount can be completed from, it
// tells for every later start too: the same start for those up to it, and
// one before each of the others. From each of them the amount is
// completable exactly up to that start.
void expect_latest_holds_later(const ReachTable& table, float amount, std::size_t length) {
    for (std::size_t start = 0; start <= length; ++start) {
        const std::int64_t latest = table.latest_known(amount, start);
        if (latest == INT64_MAX) {
            continue;
        }
        for (std::size_t later = start; later <= length; ++later) {
            const auto from = static_cast<std::int64_t>(later);
            const std::int64_t told = table.latest_known(amount, later);
            if (latest >= from) {
                ASSERT_EQ(told, latest)
                    << "amount " << amount << ", start " << start << ", later " << later;
            } else {
                ASSERT_LT(told, from)
                    << "amount " << amount << ", start " << start << ", later " << later;
            }
            ASSERT_EQ(table.completable(amount, later), latest >= from)
                << "amount " << amount << ", start " << start << ", later " << later;
        }
    }
}

}  // namespace

// A table of the amounts that lead to a starting level, worked out only for
// the starts from a lowest one on, under a ceiling or none: exact for those
// starts against the plain search up to each start's ceiling, and every
// amount counts from the starts before and above the ceiling.
TEST(ReachTable, AmountsThatLandNearATotalFromTheLastStarts) {
    std::mt19937_64 random(2026);
    for (const Kind kind : {Kind::kSigned, Kind::kExtreme, Kind::kCents, Kind::kCentsAndOdd}) {
        for (int trial = 0; trial < 12; ++trial) {
            std::vector<float> entries;
            const std::size_t length = random() % 11;
            for (std::size_t i = 0; i < length; ++i) {
                entries.push_back(entry_of(kind, random));
            }
            const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
            std::vector<float> totals = amounts_for(entries, false, random);
            totals.resize(std::min<std::size_t>(totals.size(), 6));
            totals.push_back(0.0F);
            for (const float total : totals) {
                const NearlyEqualled starting = nearly_equalled_range(total);
                if (!starting.found) {
                    continue;
                }
                const std::size_t lowest = random() % (length + 1);
                const std::vector<float> amounts = amounts_for(entries, true, random);
                const FloatKey ceiling =
                    trial % 2 == 0 ? kNoCeiling : key_of(amounts[random() % amounts.size()]);
                const std::vector<FloatKey> ceilings =
                    ceiling == kNoCeiling ? std::vector<FloatKey>{}
                                          : ceilings_from(entries, lowest, ceiling);
                const ReachTable table = build_reach_table(
                    entry_at, length, kEveryKey, std::numeric_limits<std::size_t>::max(), nullptr,
                    lowest, &starting.ranges, std::numeric_limits<std::size_t>::max(), false,
                    ceiling);
                ASSERT_TRUE(table.complete());
                for (const float amount : amounts) {
                    for (std::size_t start = 0; start <= length; ++start) {
                        const bool plain = expected_answer(
                            plain_search_lands(entry_at, amount, start, length, total), amount,
                            start, lowest, ceilings);
                        ASSERT_EQ(table.completable(amount, start), plain)
                            << "entries" << describe(entries) << ", total " << total << ", amount "
                            << amount << ", start " << start << ", lowest " << lowest
                            << ", ceiling " << float_of(ceiling);
                    }
                    expect_latest_holds_later(table, amount, length);
                }
            }
        }
    }
}

// A table of completable amounts worked out only from a lowest start on, as
// for the last entries before the end of windows with negative entries,
// under a ceiling or none: exact from there up to each start's ceiling, and
// every amount counts from the starts before and above the ceiling.
TEST(ReachTable, CompletableFromTheLastStarts) {
    std::mt19937_64 random(14);
    for (const Kind kind : {Kind::kSigned, Kind::kCents, Kind::kExtreme}) {
        for (int trial = 0; trial < 20; ++trial) {
            std::vector<float> entries;
            const std::size_t length = random() % 13;
            for (std::size_t i = 0; i < length; ++i) {
                entries.push_back(entry_of(kind, random));
            }
            const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
            const std::size_t lowest = random() % (length + 1);
            const std::vector<float> amounts = amounts_for(entries, true, random);
            const FloatKey ceiling =
                trial % 2 == 0 ? kNoCeiling : key_of(amounts[random() % amounts.size()]);
            const std::vector<FloatKey> ceilings = ceiling == kNoCeiling
                                                       ? std::vector<FloatKey>{}
                                                       : ceilings_from(entries, lowest, ceiling);
            const ReachTable table = build_reach_table(
                entry_at, length, kEveryKey, std::numeric_limits<std::size_t>::max(), nullptr,
                lowest, nullptr, std::numeric_limits<std::size_t>::max(), false, ceiling);
            ASSERT_TRUE(table.complete());
            for (const float amount : amounts) {
                for (std::size_t start = 0; start <= length; ++start) {
                    const bool plain =
                        expected_answer(inner_search_completes(entry_at, amount, start, length),
                                        amount, start, lowest, ceilings);
                    ASSERT_EQ(table.completable(amount, start), plain)
                        << "entries" << describe(entries) << ", amount " << amount << ", start "
                        << start << ", lowest " << lowest << ", ceiling " << float_of(ceiling);
                }
                expect_latest_holds_later(table, amount, length);
            }
        }
    }
}

// The tables of the last starts before each end, for positive amounts up to
// a sum, asked for ends in no order, in memory for one of them, a few, or
// all: each answers as a table built for its end alone would, and so as the
// plain search does, whichever tables made way for others; and so do they
// once widened to more starts halfway, none of the narrower ones left. When
// they wait for asks, an end has no table until it has been asked for as
// often as they wait for, and has one from then on, made way for or widened.
TEST(ReachTable, TablesOfTheLastStartsBeforeEachEnd) {
    struct Restore {
        ~Restore() {
            set_asks_before_table(kAsksBeforeTable);
        }
    } restore;
    std::mt19937_64 random(61);
    for (const Kind kind : {Kind::kCents, Kind::kRepeatedCent, Kind::kWhole}) {
        for (int trial = 0; trial < 8; ++trial) {
            // Tables that wait for asks, but none; that wait; that do not.
            const TableTiming timing =
                trial % 4 == 3 ? TableTiming::kFirstAsk : TableTiming::kAfterAsks;
            set_asks_before_table(trial % 4 == 0 ? 0 : 1 + random() % 3);
            const std::size_t waits = timing == TableTiming::kAfterAsks ? asks_before_table() : 0;
            std::vector<bool> asked_before;
            std::vector<float> entries;
            const std::size_t length = 1 + random() % 16;
            for (std::size_t i = 0; i < length; ++i) {
                entries.push_back(std::fabs(entry_of(kind, random)));
            }
            const auto entry_at = [&entries](std::size_t i) { return entries[i]; };
            std::vector<float> amounts = amounts_for(entries, false, random);
            const float sum = *std::max_element(amounts.begin(), amounts.end());
            const KeyRange positive{key_of(std::numeric_limits<float>::denorm_min()), key_of(sum)};
            std::size_t starts = 1 + random() % 6;
            // Room for one table at a time, a few, or all of them.
            const std::size_t memory[] = {1, 4096, std::size_t{1} << 20};
            NearEndTables tables(entry_at, starts, memory[trial % 3], {}, positive, timing);
            for (int ask = 0; ask < 24; ++ask) {
                if (ask == 12) {
                    starts += 1 + random() % 6;
                    tables.widen(starts, memory[(trial + 1) % 3]);
                }
                const std::size_t end = 1 + random() % length;
                asked_before.resize(length + 1, false);
                if (!asked_before[end]) {
                    asked_before[end] = true;
                    for (std::size_t k = 0; k < waits; ++k) {
                        ASSERT_EQ(tables.at(end), nullptr) << "end " << end << ", ask " << k;
                    }
                }
                ASSERT_NE(tables.at(end), nullptr) << "end " << end;
                ASSERT_TRUE(tables.covers(end - 1, end));
                ASSERT_FALSE(end > starts && tables.covers(end - starts - 1, end));
                for (const float amount : amounts) {
                    if (!(amount > 0.0F && amount <= sum)) {
                        continue;
                    }
                    for (std::size_t start = end > starts ? end - starts : 0; start <= end;
                         ++start) {
                        ASSERT_EQ(tables.at(end)->completable(amount, start),
                                  inner_search_completes(entry_at, amount, start, end))
                            << "entries" << describe(entries) << ", amount " << amount << ", start "
                            << start << ", end " << end;
                    }
                }
            }
        }
    }
}
