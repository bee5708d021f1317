// The first completions of the whole passes worked out all together
// (search/shortcuts/grouped_completions.h), against the plain search run once
// for each end (support/inner_search.h): for every window a pass searches,
// the completion given for each end must be the plain search's first,
// position by position, and there must be none where the plain search finds
// nothing; also when the memory allows only a few ends per table, so that
// the searches go from table to table. Then the whole program with the
// passes worked out this way, against the reference model, on the families
// of inputs people reconcile and on every short list of cent amounts. First,
// the links between equal entries the searches skip by, against a plain scan.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "search/shortcuts/cell_grid.h"
#include "search/shortcuts/earliest_ends.h"
#include "search/shortcuts/first_completions.h"
#include "search/shortcuts/fit_index.h"
#include "search/shortcuts/given_back_memory.h"
#include "search/shortcuts/grid_reach.h"
#include "search/shortcuts/grouped_completions.h"
#include "search/shortcuts/same_entries.h"
#include "search/shortcuts/stored_lists.h"
#include "search/tolerant_compare.h"
#include "support/families.h"
#include "support/generated_lists.h"
#include "support/inner_search.h"
#include "support/oracle.h"
#include "support/program_search.h"
#include "support/quick_run.h"
#include "support/test_name.h"

namespace {

// Over the reading twice over, the last earlier position whose entry has the
// same bits: zeros of both signs, NaNs of two payloads and values that compare
// equal but are different floats are told apart.
TEST(SameEntries, LinkEachPositionToTheLastEarlierOneWithTheSameBits) {
    const float nan = std::nanf("");
    const float other_nan = std::nanf("1");
    const std::vector<std::vector<float>> lists = {
        {},
        {1.5F},
        {2.0F, 2.0F, 2.0F},
        {0.0F, -0.0F, 0.0F, nan, other_nan, nan, 0.1F, 0.3F, 0.1F, 0.3F, 0.3F, 7.0F},
    };
    for (const std::vector<float>& entries : lists) {
        const StoredList list = store_user_list(entries);
        const SameEntries same(list);
        for (std::size_t position = 0; position < 2 * entries.size(); ++position) {
            std::uint32_t expected = SameEntries::kNone;
            for (std::size_t earlier = 0; earlier < position; ++earlier) {
                if (std::bit_cast<std::uint32_t>(list.at(earlier)) ==
                    std::bit_cast<std::uint32_t>(list.at(position))) {
                    expected = static_cast<std::uint32_t>(earlier);
                }
            }
            EXPECT_EQ(same.previous(position), expected)
                << entries.size() << " entries, position " << position;
        }
    }
}

// The next position whose value has not come since a start, which a search
// goes on to past the entries of values it tried: against a scan of the
// links, over lists long enough for several levels of the blocks' tree, with
// few values, so that most entries repeat one that came before.
TEST(SameEntries, FindTheNextEntryOfAValueNotSeenSinceAStart) {
    std::mt19937_64 random(11);
    for (int round = 0; round < 300; ++round) {
        const std::size_t n = random() % 90;
        const std::uint64_t values = 1 + random() % 6;
        std::vector<float> entries;
        for (std::size_t i = 0; i < n; ++i) {
            entries.push_back(static_cast<float>(random() % values));
        }
        const StoredList list = store_user_list(entries);
        const SameEntries same(list);
        const std::size_t positions = 2 * n;
        for (int question = 0; question < 200; ++question) {
            const std::size_t start = random() % (positions + 1);
            const std::size_t from = start + random() % (positions - start + 1);
            const std::size_t limit = from + random() % (positions - from + 1);
            std::size_t expected = limit;
            for (std::size_t p = from; p < limit; ++p) {
                const std::uint32_t previous = same.previous(p);
                if (previous == SameEntries::kNone || previous < start) {
                    expected = p;
                    break;
                }
            }
            ASSERT_EQ(same.next_new(from, start, limit), expected)
                << n << " entries of " << values << " values; from " << from << ", start " << start
                << ", limit " << limit;
        }
    }
}

struct ListCase {
    const char* what;
    const char* family;  // families.h
    std::size_t shortest;
    std::size_t longest;
    int lists;
    bool little_memory;  // room for a few ends of a table at a time
};

void PrintTo(const ListCase& c, std::ostream* out) {
    *out << c.what;
}

const ListCase kLists[] = {
    {"invoices", "invoice", 14, 22, 6, false},
    {"evenly spread amounts", "ledger", 16, 30, 4, false},
    {"repeated fees", "fees", 20, 40, 4, false},
    {"prices with three decimals", "prices", 8, 16, 6, false},
    {"invoices in little memory", "invoice", 16, 20, 2, true},
};

std::string positions_of(const std::vector<std::uint32_t>& positions) {
    std::ostringstream text;
    for (const std::uint32_t p : positions) {
        text << " " << p;
    }
    return positions.empty() ? " none" : text.str();
}

// Checks what `grouped` gives for each search of the whole passes over
// `list` for `total` against the plain search's first completion for every
// end: after position p, up to the end of the reading for the first pass, a
// period on for the later ones. When `all`, it must answer every one. Gives
// how many it answered.
std::size_t check_answers(const GroupedCompletions& grouped, const StoredList& list, float total,
                          bool all, const std::string& what) {
    NothingFound nothing;
    const auto entry_at = [&list](std::size_t i) { return list.at(i); };
    const std::size_t period = list.period();
    std::size_t answered = 0;
    for (std::size_t p = 2; p + 1 < 2 * period; ++p) {
        const float x = list.at(p);
        if (!definitely_less(x, total)) {
            continue;
        }
        const std::size_t start = p + 1;
        const std::size_t lowest_end = std::max(start + 1, period + 2);
        const std::size_t highest_end = p >= period ? 2 * period : p + period;
        if (lowest_end > highest_end) {
            continue;
        }
        const float amount = total - x;
        const std::vector<FirstCompletion>* found =
            grouped.find(amount, start, lowest_end, highest_end);
        if (found == nullptr) {
            EXPECT_FALSE(all) << what << ", start " << start;
            continue;
        }
        ++answered;
        const std::vector<std::vector<std::uint32_t>> plain =
            plain_first_completions(entry_at, amount, start, lowest_end, highest_end, nothing);
        for (std::size_t e = 0; e < plain.size(); ++e) {
            const std::size_t end = highest_end - e;
            const FirstCompletion* given = nullptr;
            for (const FirstCompletion& completion : *found) {
                if (completion.lowest_end <= end && end <= completion.highest_end) {
                    given = &completion;
                }
            }
            const std::vector<std::uint32_t> none;
            EXPECT_EQ(given == nullptr ? none : given->positions, plain[e])
                << what << "\nstart " << start << ", end " << end
                << "\nplain search:" << positions_of(plain[e])
                << "\ngiven:" << positions_of(given == nullptr ? none : given->positions);
            if (testing::Test::HasFailure()) {
                return answered;
            }
        }
        // Another search is not one of these.
        EXPECT_EQ(grouped.find(amount, start, lowest_end + 1, highest_end), nullptr);
    }
    return answered;
}

class GroupedCompletionsCase : public testing::TestWithParam<ListCase> {};

// The lists of a case, their searches worked out on cells of Grid (and on
// wider ones where their tables stray), against the plain search.
template <typename Grid>
void are_the_plain_searchs_first_for_every_end(const ListCase& c) {
    std::mt19937_64 random(c.shortest * 31 + (c.little_memory ? 7 : 0));
    std::size_t searches = 0;
    std::size_t tables = 0;
    int tried = 0;
    const int lists = quick_run() ? 1 : c.lists;
    for (int list_number = 0; tried < lists && list_number < 10 * lists; ++list_number) {
        const std::uint64_t n = c.shortest + random() % (c.longest - c.shortest + 1);
        std::vector<float> entries;
        float total = 0.0F;
        read_session(family_session(c.family, n, random()), entries, total);
        const GridUnits units = find_grid(entries, total);
        ASSERT_TRUE(units.found);
        // Sums too large for the lanes of their grid are left to the
        // searches one by one.
        const Grid grid(units.per_unit, total);
        if (!grid.usable()) {
            continue;
        }
        ++tried;
        const StoredList list = store_user_list(entries);
        const FitIndex fit(entries);
        const SameEntries same(list);
        const std::size_t period = entries.size();
        // A table takes EarliestEnds::kBytesPerCell a cell whatever its
        // changes, and two bytes or so a change, at least one for each
        // amount it labels. A little memory: the least of a few steps up
        // from that which is enough.
        std::size_t memory = std::size_t{32} << 20;
        if (c.little_memory) {
            memory = grid.cells() * EarliestEndsOf<Grid>::kBytesPerCell;
            while (
                !GroupedCompletions(list, fit, same, grid, total, 2 * period, memory).complete()) {
                memory += memory / 64;
            }
        }
        const GroupedCompletions grouped(list, fit, same, grid, total, 2 * period, memory);
        ASSERT_TRUE(grouped.complete()) << describe(entries, total);
        tables += grouped.tables();
        searches += check_answers(grouped, list, total, true, describe(entries, total));
        if (c.little_memory && bytes_in_use() != 0) {
            // With room in the run for more, each group's table takes twice
            // the memory: fewer tables, the same answers. With none, the
            // memory alone.
            const GroupedCompletions roomier(list, fit, same, grid, total, 2 * period, memory,
                                             bytes_in_use() + 4 * memory);
            ASSERT_TRUE(roomier.complete()) << describe(entries, total);
            EXPECT_LT(roomier.tables(), grouped.tables()) << describe(entries, total);
            check_answers(roomier, list, total, true, describe(entries, total));
            const GroupedCompletions held(list, fit, same, grid, total, 2 * period, memory,
                                          bytes_in_use() / 2);
            EXPECT_EQ(held.tables(), grouped.tables()) << describe(entries, total);
        }
    }
    EXPECT_EQ(tried, lists);
    EXPECT_GT(searches, 0U);
    // In little memory the ends go a few at a time. (Fewer at a time on
    // cells of 28 lanes: the least memory that works every search out
    // leaves room to widen to 56, twice what a cell takes on 28.)
    if (c.little_memory) {
        const int groups = std::is_same_v<Grid, CellGrid> ? 3 : 2;
        EXPECT_GE(tables, static_cast<std::size_t>(groups * lists));
    }
}

TEST_P(GroupedCompletionsCase, AreThePlainSearchsFirstForEveryEnd) {
    are_the_plain_searchs_first_for_every_end<CellGrid>(GetParam());
}

// As the program works them out: on cells of 28 lanes first.
TEST_P(GroupedCompletionsCase, AreThePlainSearchsFirstForEveryEndOnSlimCells) {
    are_the_plain_searchs_first_for_every_end<SlimCellGrid>(GetParam());
}

INSTANTIATE_TEST_SUITE_P(GroupedCompletions, GroupedCompletionsCase, testing::ValuesIn(kLists),
                         [](const testing::TestParamInfo<ListCase>& info) {
                             return test_name(info.param.what);
                         });

// The searches of the whole passes over a list of amounts on a grid of
// PerUnit a unit, worked out all together on cells of Grid, with what they
// are built on (which keep where the entries are: so does this, its own
// copy).
template <typename Grid, int PerUnit>
struct GridTables {
    GridTables(const std::vector<float>& typed, float total, std::size_t memory)
        : entries(typed),
          list(store_user_list(entries)),
          fit(entries),
          same(list),
          grid(PerUnit, total),
          grouped(list, fit, same, grid, total, 2 * entries.size(), memory) {}
    const std::vector<float> entries;
    StoredList list;
    FitIndex fit;
    SameEntries same;
    Grid grid;
    GroupedCompletions grouped;
};
using CentTables = GridTables<CellGrid, 100>;

// A payment of 300.00 made up of 120.00 and 180.00, with eighty cents and
// 299.20 between them: the longer windows hold chains of cents whose rests
// stray from the grid's points (as in earliest_ends_test.cpp).
std::vector<float> straying_payment() {
    std::vector<float> entries = {read_as_typed("120.00")};
    entries.insert(entries.end(), 80, read_as_typed("0.01"));
    entries.push_back(read_as_typed("299.20"));
    entries.push_back(read_as_typed("180.00"));
    return entries;
}

// Eighty cents and 299.20 alone, the payment 300.00: their rests stray past
// the lanes of cells of 56 (as in earliest_ends_test.cpp), not past those
// of 64. The tables on cells of 64 answer every search, as the plain search
// does.
TEST(GroupedCompletions, AnswerOnBroadCellsWhatStraysPastTheNarrow) {
    std::vector<float> entries(80, read_as_typed("0.01"));
    entries.push_back(read_as_typed("299.20"));
    const float total = read_as_typed("300.00");
    const CentTables tables(entries, total, std::size_t{32} << 20);
    ASSERT_TRUE(tables.grid.usable());
    EXPECT_GT(tables.grouped.broad_tables(), 0U);
    EXPECT_TRUE(tables.grouped.complete());
    EXPECT_GT(check_answers(tables.grouped, tables.list, total, true, ""), 0U);
}

// From cells of 28 lanes the same tables widen twice, to 56 and to 64, from
// where they stray, and answer every search as the plain search does.
TEST(GroupedCompletions, WidenFromSlimCellsWhereTheyStray) {
    std::vector<float> entries(80, read_as_typed("0.01"));
    entries.push_back(read_as_typed("299.20"));
    const float total = read_as_typed("300.00");
    const StoredList list = store_user_list(entries);
    const FitIndex fit(entries);
    const SameEntries same(list);
    const SlimCellGrid grid(100.0, total);
    const GroupedCompletions grouped(list, fit, same, grid, total, 2 * entries.size(),
                                     std::size_t{32} << 20);
    EXPECT_GE(grouped.widened_tables(), 2U);
    EXPECT_GT(grouped.broad_tables(), 0U);
    EXPECT_TRUE(grouped.complete());
    EXPECT_GT(check_answers(grouped, list, total, true, ""), 0U);
}

// The tables answer only for the windows from where they got to; here the
// tables on cells of 64 stray as well. The searches that start there or
// later are the plain search's all the same. Those that start before run
// with the table too, their branches before it uncut, and are the plain
// search's as well; allowed no such branch, they are not answered.
TEST(GroupedCompletions, AnswerTheSearchesBelowWhereATableStraysAsWell) {
    const float total = read_as_typed("300.00");
    const CentTables tables(straying_payment(), total, std::size_t{32} << 20);
    ASSERT_TRUE(tables.grid.usable());
    EXPECT_GT(tables.grouped.broad_tables(), 0U);
    EXPECT_TRUE(tables.grouped.complete());
    EXPECT_GT(tables.grouped.finished_before(), 0U);
    EXPECT_GT(check_answers(tables.grouped, tables.list, total, true, ""), 0U);

    set_most_visits_before(0);
    const CentTables above(straying_payment(), total, std::size_t{32} << 20);
    set_most_visits_before(kMostVisitsBefore);
    EXPECT_FALSE(above.grouped.complete());
    EXPECT_TRUE(above.grouped.answers_any());
    EXPECT_EQ(above.grouped.finished_before(), 0U);
    EXPECT_GT(check_answers(above.grouped, above.list, total, false, ""), 0U);
}

// Prices with three decimals and a sum above 256, whose thousandths lie too
// close together in floats for cells of 28 lanes: on cells of 26, the tables
// answer every search of the passes as the plain search does, and the
// program lists what the reference does.
TEST(GroupedCompletions, AnswerPricesPast256OnCloseCells) {
    NumberList numbers;
    float total = 0.0F;
    read_session(family_session("prices", 15, 0), numbers, total);
    ASSERT_GT(total, 256.0F);
    const std::vector<float> entries(numbers.begin(), numbers.end());
    const StoredList list = store_user_list(entries);
    const FitIndex fit(entries);
    const SameEntries same(list);
    EXPECT_FALSE(SlimCellGrid(1000.0, total).usable());
    const CloseCellGrid grid(1000.0, total);
    ASSERT_TRUE(grid.usable());
    const GroupedCompletions grouped(list, fit, same, grid, total, 2 * entries.size(),
                                     std::size_t{38} << 20);
    EXPECT_TRUE(grouped.complete());
    EXPECT_GT(check_answers(grouped, list, total, true, describe(entries, total)), 0U);
    set_grouped_use(GroupedUse::kAlways);
    const std::string difference = reference_difference(numbers, total);
    set_grouped_use(GroupedUse::kWhenWorthIt);
    EXPECT_TRUE(difference.empty()) << difference;
}

// Where the amounts each start can make are many (invoice amounts), the
// first table of them the searches one by one build would cost more than a
// share of the tables of earliest ends: it is given up on as soon as that
// shows, and the searches of the whole passes are worked out together from
// the next one on. Repeated fees, whose table is cheap, keep it. Either way
// each search of the first pass, asked in its order, has the completions
// the searches one by one give.
TEST(GroupedCompletions, TakeThePlaceOfAFirstTableThatWouldCostTooMuch) {
    struct Case {
        const char* family;
        std::uint64_t size;
        bool given_up;
    };
    for (const Case& c : {Case{"invoice", 125, true}, Case{"fees", 250, false}}) {
        NumberList numbers;
        float total = 0.0F;
        read_session(family_session(c.family, c.size), numbers, total);
        const std::vector<float> entries(numbers.begin(), numbers.end());
        const StoredList list = store_user_list(entries);
        const FitIndex fit(entries);
        const std::vector<double> lifts = negative_lifts(list);
        FirstCompletions chosen(list, fit, lifts, total);
        FirstCompletions one_by_one(list, fit, lifts, total);
        const std::size_t period = list.period();
        for (std::size_t start = 2 * period; start-- > period + 1;) {
            const float x = list.at(start - 1);
            if (!definitely_less(x, total)) {
                continue;
            }
            const float amount = total - x;
            const std::size_t lowest_end = std::max(start + 1, period + 2);
            set_grouped_use(GroupedUse::kNever);
            const std::vector<FirstCompletion> expected =
                one_by_one.find(amount, start, lowest_end, 2 * period);
            set_grouped_use(GroupedUse::kWhenWorthIt);
            const std::vector<FirstCompletion>& found =
                chosen.find(amount, start, lowest_end, 2 * period);
            ASSERT_EQ(found.size(), expected.size()) << c.family << ", start " << start;
            for (std::size_t k = 0; k < found.size(); ++k) {
                ASSERT_EQ(found[k].positions, expected[k].positions)
                    << c.family << ", start " << start;
                ASSERT_EQ(found[k].lowest_end, expected[k].lowest_end);
                ASSERT_EQ(found[k].highest_end, expected[k].highest_end);
            }
        }
        EXPECT_EQ(chosen.gave_up_first_table(), c.given_up) << c.family;
        EXPECT_EQ(chosen.worked_out_together(), c.given_up) << c.family;
        EXPECT_FALSE(one_by_one.worked_out_together());
    }
}

// The width of the next group: as many ends as fill 85% of the memory
// beside what a table takes whatever its ends, at what each end took the
// table before; never fewer ends than it had, at most twice as many and
// the widest group. Where that is not known, twice as many when the table
// took under a quarter of its memory.
TEST(GroupedCompletions, MakeEachGroupAsWideAsTheMemoryHolds) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    struct Case {
        std::size_t bytes;
        std::size_t fixed_bytes;
        std::size_t width;
        std::size_t memory;
        std::size_t next;
    };
    const Case cases[] = {
        // 30 MiB whatever the ends and 85 of 100 MiB: at 1 MiB an end 55
        // ends, but at most twice as many as before; at 0.3 MiB, 183.
        {42 * kMiB, 30 * kMiB, 12, 100 * kMiB, 24},
        {42 * kMiB, 30 * kMiB, 40, 100 * kMiB, 80},
        {70 * kMiB, 30 * kMiB, 40, 100 * kMiB, 55},
        // Already past what the memory holds: the table itself keeps fewer.
        {95 * kMiB, 30 * kMiB, 40, 100 * kMiB, 40},
        // Past the widest group.
        {11 * kMiB, 10 * kMiB, 200, 100 * kMiB, GroupedCompletions::kWidestGroup},
        // Not known.
        {20 * kMiB, 0, 40, 100 * kMiB, 80},
        {30 * kMiB, 0, 40, 100 * kMiB, 40},
        {20 * kMiB, 20 * kMiB, 200, 100 * kMiB, GroupedCompletions::kWidestGroup},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GroupedCompletions::next_width(c.bytes, c.fixed_bytes, c.width, c.memory), c.next)
            << c.bytes / kMiB << " MiB, " << c.fixed_bytes / kMiB << " MiB fixed, " << c.width
            << " ends, " << c.memory / kMiB << " MiB";
    }
}

// The whole program with every list's passes worked out all together, for
// the lists that can be.
class Grouped : public testing::Test {
  protected:
    void SetUp() override {
        set_grouped_use(GroupedUse::kAlways);
    }
    void TearDown() override {
        set_grouped_use(GroupedUse::kWhenWorthIt);
        set_most_visits_before(kMostVisitsBefore);
    }
};

TEST_F(Grouped, FamiliesSearchAsTheReference) {
    NumberList numbers;
    float sum = 0.0F;
    for (const std::string& family : family_names()) {
        for (std::uint64_t n = 2; n <= (quick_run() ? 12 : 20); n += n < 12 ? 1 : 4) {
            for (std::uint64_t seed = 0; seed < (quick_run() ? 1 : 4); ++seed) {
                read_session(family_session(family, n, seed), numbers, sum);
                const std::string difference = reference_difference(numbers, sum);
                ASSERT_TRUE(difference.empty()) << family << " " << n << " seed " << seed << "\n"
                                                << difference;
            }
        }
    }
}

// Amounts as typed whose differences are exact ties in some exponent (their
// lowest bits lie high), and others; sums of two or three of them.
TEST_F(Grouped, EveryShortListOfTiesSearchesAsTheReference) {
    std::vector<float> alphabet;
    for (const char* amount : {"0.25", "0.75", "8.43", "2.5", "0.01", "49.99", "100.01"}) {
        alphabet.push_back(read_as_typed(amount));
    }
    std::vector<float> sums;
    for (const char* sum : {"1", "10.93", "59.98", "102.51", "58.42"}) {
        sums.push_back(read_as_typed(sum));
    }
    NumberList numbers;
    for (std::size_t length = 2; length <= (quick_run() ? 3 : 4); ++length) {
        std::size_t lists = 1;
        for (std::size_t i = 0; i < length; ++i) {
            lists *= alphabet.size();
        }
        for (std::size_t code = 0; code < lists; ++code) {
            numbers.clear();
            for (std::size_t rest = code, i = 0; i < length; ++i, rest /= alphabet.size()) {
                numbers.push_back(alphabet[rest % alphabet.size()]);
            }
            for (const float sum : sums) {
                const std::string difference = reference_difference(numbers, sum);
                ASSERT_TRUE(difference.empty()) << difference;
            }
        }
    }
}

// When a table strays (the amounts a chain completes stray from the grid's
// points), the searches it cannot answer are left to the ways one by one,
// with the same result.
TEST_F(Grouped, GiveUpToTheSearchesOneByOne) {
    const NumberList numbers = straying_payment();
    const float sum = read_as_typed("300.00");
    const std::string grouped = program_listing(numbers, sum);
    set_grouped_use(GroupedUse::kNever);
    EXPECT_EQ(grouped, program_listing(numbers, sum));
    EXPECT_NE(grouped.find("120+180"), std::string::npos);
}

// What the lists of runs_of_small_amounts showed.
struct RunsSeen {
    int partly = 0;  // lists whose tables answered some searches and not others
    int before = 0;  // lists with searches worked out from before where their table answers
    int broad = 0;   // lists whose tables went on on cells of 64 lanes
};

// Long runs of one small amount between amounts that the runs make up the
// sum with, on sums of `lowest` units and up to `span` more: the tables of
// the longer windows stray, in the middle of their groups or at their
// first, and each search is worked out with them (from before where they
// answer, too, or, allowed few branches there, not) or one by one. The
// listing must be the same as the one the searches one by one give alone.
template <typename Grid, int PerUnit>
RunsSeen runs_of_small_amounts(std::uint64_t lowest, std::uint64_t span) {
    const int decimals = PerUnit == 100 ? 2 : 3;
    std::mt19937_64 random(5);
    RunsSeen seen;
    // (As many lists in a quick run: fewer might not show each.)
    for (int trial = 0; trial < 12; ++trial) {
        const std::uint64_t small = std::uint64_t{1} + random() % 7;
        const std::uint64_t count = 50 + random() % 50;
        const std::uint64_t sum_units = lowest + random() % span;
        NumberList numbers;
        for (int k = 0; k < 3; ++k) {
            numbers.push_back(
                typed_units(sum_units - (count / 2 + random() % (count / 2)) * small, decimals));
        }
        numbers.insert(numbers.end(), count, typed_units(small, decimals));
        numbers.push_back(typed_units(sum_units - count * small, decimals));
        numbers.push_back(typed_units(1 + random() % sum_units, decimals));
        const float sum = typed_units(sum_units, decimals);
        set_grouped_use(GroupedUse::kNever);
        const std::string one_by_one = program_listing(numbers, sum);
        set_grouped_use(GroupedUse::kAlways);
        for (const std::size_t visits : {std::size_t{16}, kMostVisitsBefore}) {
            set_most_visits_before(visits);
            const GridTables<Grid, PerUnit> tables(numbers, sum, std::size_t{40} << 20);
            EXPECT_TRUE(tables.grid.usable());
            seen.partly += !tables.grouped.complete() && tables.grouped.answers_any() ? 1 : 0;
            seen.before += tables.grouped.finished_before() > 0 ? 1 : 0;
            seen.broad += tables.grouped.broad_tables() > 0 ? 1 : 0;
            const std::string grouped = program_listing(numbers, sum);
            set_most_visits_before(kMostVisitsBefore);
            EXPECT_EQ(grouped, one_by_one)
                << count << " times " << small << " units of 1/" << PerUnit << ", sum " << sum
                << ", " << visits << " visits before a table's start";
            if (testing::Test::HasFailure()) {
                return seen;
            }
        }
    }
    return seen;
}

// Of cents, on sums from 200.00 to past a thousand.
TEST_F(Grouped, RunsOfSmallAmountsListAsTheSearchesOneByOne) {
    const RunsSeen seen = runs_of_small_amounts<CellGrid, 100>(20000, 90000);
    EXPECT_GT(seen.partly, 0);
    EXPECT_GT(seen.before, 0);
    EXPECT_GT(seen.broad, 0);
}

// Of thousandths, on sums from 256 to 415, on cells of 26 lanes.
TEST_F(Grouped, RunsOfSmallThousandthsListAsTheSearchesOneByOne) {
    const RunsSeen seen = runs_of_small_amounts<CloseCellGrid, 1000>(256000, 159000);
    EXPECT_GT(seen.partly, 0);
    EXPECT_GT(seen.before, 0);
}

}  // namespace
