// Which amounts the entries of a list can complete, and from how late a start.
//
// A search below a starting level that never comes back to one completes a
// combination or not depending only on the amount it looks for and the window
// it searches. Fix the end of the windows; let R(b) be the amounts that the
// search of the window from b to that end completes. The search may pass the
// entry x at b by, end on it, or take it and look for the rest after it, so
//
//   R(b) = R(b + 1) + nearly_equal_range(x) + amounts_leaving(R(b + 1), x)
//
// and every R(b) is a finite union of key ranges, exact to the last bit: no
// error bound and no grid are involved. R(b) only grows as b falls, so one
// table holds them all: for every amount, the largest b whose R(b) holds it,
// the latest start from which the amount can be completed before the end.
// A search whose amount is not completable from its start finds nothing, in
// that window and in every shorter one. Covered by tests/reach_table_test.cpp
// (against the plain search) and, through the search,
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <list>
#include <unordered_map>
#include <vector>

#include "search/shortcuts/float_keys.h"

class ReachTable {
  public:
    // Whether the table was built in full; when it was not (its work went
    // over the budget), every amount counts as completable from every start.
    // A table built from a lowest start on answers for the starts from there:
    // from earlier ones every amount counts as completable.
    bool complete() const {
        return complete_;
    }

    // The first start the table answers for: from earlier ones every amount
    // counts as completable. For a table given up on because it would hold
    // too many ranges: the earliest start it had worked out in full, from
    // which on one would hold no more.
    std::size_t lowest_start() const {
        return lowest_start_;
    }

    // The latest start from which the amount with this key can be completed,
    // or -1 when it cannot be from any.
    std::int64_t latest_start(FloatKey key) const;

    // Whether the amount can be completed from `start` on. Under a ceiling
    // (build_reach_table), every amount above the start's counts as
    // completable.
    bool completable(float amount, std::size_t start) const {
        return latest_known(amount, start) >= static_cast<std::int64_t>(start);
    }
    // The latest start from which the amount can be completed, as far as the
    // table tells for `start` and the starts after it, when that is `start`
    // or later; a value below `start` when it cannot be completed from
    // there (-1: from none); INT64_MAX when the table does not tell for
    // `start`. Under a ceiling a table that tells for a start tells for
    // every later one too: the ceilings only rise from start to start.
    std::int64_t latest_known(float amount, std::size_t start) const;

    // Calls visit(lo, hi, start) for every range of the table, ascending:
    // the keys lo to hi are completable from `start` on and no later (for a
    // table built without a ceiling).
    template <typename Visit>
    void for_each_range(Visit visit) const {
        for (std::size_t j = 0; j + 1 < parts_.size(); ++j) {
            if (parts_[j].start != kGap) {
                visit(parts_[j].lo, static_cast<FloatKey>(parts_[j + 1].lo - 1), parts_[j].start);
            }
        }
    }

    // How many ranges and gaps between them the table holds.
    std::size_t pieces() const {
        return parts_.size();
    }
    // About how many bytes it takes.
    std::size_t bytes() const {
        return sizeof(ReachTable) + parts_.size() * sizeof(Part) +
               block_first_.size() * sizeof(std::uint32_t) +
               segment_block_.size() * (sizeof(std::uint32_t) + 1) +
               ceilings_.size() * sizeof(FloatKey);
    }

  private:
    friend ReachTable build_reach_table(const std::function<float(std::size_t)>& entry_at,
                                        std::size_t positions, KeyRange amounts, std::size_t budget,
                                        std::size_t* work, std::size_t lowest_start,
                                        const std::vector<KeyRange>* landing,
                                        std::size_t most_bytes, bool foresee, FloatKey ceiling);

    static constexpr std::uint32_t kGap = UINT32_MAX;
    // The ranges and the gaps between them, ascending, each by its first key
    // and the latest start that completes it (kGap: none), then the gap
    // after them all. Side by side, so that a lookup reads one place.
    struct Part {
        FloatKey lo;
        std::uint32_t start;
    };
    std::vector<Part> parts_;
    // For each block of keys, the range or gap its first key lies in, in
    // the low first_bits_ bits; above them, when they leave room, the
    // block's top: the latest start of any range its keys lie in (see
    // reach_table.cpp).
    // Blocks are a power-of-two number of keys each, sized per exponent of
    // the floats (the keys that share all but their last 23 bits), since
    // how many ranges a stretch of keys holds changes with the exponent.
    std::vector<std::uint32_t> block_first_;
    int first_bits_ = 32;
    std::uint32_t first_mask_ = UINT32_MAX;
    // The latest start from which the amount with this key can be
    // completed, when that is `start` or later; otherwise -1, or that
    // latest start.
    std::int64_t latest_from(FloatKey key, std::size_t start) const;
    // Past the last range or gap the keys of the block may lie in.
    std::size_t block_end(std::size_t block) const;
    std::int32_t first_segment_ = 0;            // the exponent bits of the first key
    std::vector<std::uint32_t> segment_block_;  // per exponent: its first block
    std::vector<std::uint8_t> segment_shift_;   // and the bits its block spans
    bool complete_ = false;
    std::size_t lowest_start_ = 0;
    // Under a ceiling: the highest key worked out for each start from the
    // lowest on, the last for every later one too.
    std::vector<FloatKey> ceilings_;
};

// No ceiling: every amount of the table's range is worked out for every start.
inline constexpr FloatKey kNoCeiling = INT32_MAX;

// The table for windows ending at `positions` over the entries entry_at(0),
// entry_at(1), ..., for amounts with keys in `amounts` (keys outside it count
// as never completable, so it must hold every amount the table is asked
// about). Gives up, with an incomplete table, once it has worked on more than
// `budget` ranges in all, or would take more than `most_bytes` bytes while it
// is put together (and so once it is, but for a few bytes for each power of
// two its amounts span); `*work`, when given, receives how many ranges it
// worked on.
// With a `lowest_start`, only the starts from there to the end are worked out.
// With `landing` ranges, the table is not of the amounts the search
// completes but of those from which it enters a search for an amount in
// them (a starting level, say): an entry at b then adds the amounts it
// leaves in `landing`, in place of those it ends on.
// With `foresee`, it gives up as soon as it sees itself on course to pass
// the budget: when the work so far and, for each start still to go, the
// ranges it holds (which only grow, but where they merge), in the share of
// the starts so far that worked on all of them (the others, of a value seen
// just before, work on what is new since), come to more. `*work` then
// receives that much.
// With a `ceiling`, only the amounts up to it are worked out for the lowest
// start, and for each later start those up to what a search from the lowest
// start can come to look for there (more than it began with, after negative
// entries): far fewer than all when the searches asked about begin low.
ReachTable build_reach_table(const std::function<float(std::size_t)>& entry_at,
                             std::size_t positions, KeyRange amounts, std::size_t budget,
                             std::size_t* work = nullptr, std::size_t lowest_start = 0,
                             const std::vector<KeyRange>* landing = nullptr,
                             std::size_t most_bytes = SIZE_MAX, bool foresee = false,
                             FloatKey ceiling = kNoCeiling);

// Every key, from minus to plus infinity.
KeyRange every_amount();

// How many times an end is asked for before the tables of the last starts
// (NearEndTables) that wait for asks work out its table. With negative
// entries a table over a dozen of them holds every amount some choice of
// them makes, thousands of ranges, and one asked question costs about what
// one range does: short searches end before so many questions about an end
// pay for its table. A search that needs the table asks that many more at
// most. kAsksBeforeTable, unless the tests set another.
inline constexpr std::size_t kAsksBeforeTable = 1024;
void set_asks_before_table(std::size_t asks);
std::size_t asks_before_table();

// When the tables of the last starts work out the table of an end: the
// first time it is asked for, or once it has been asks_before_table()
// times.
enum class TableTiming : std::uint8_t { kFirstAsk, kAfterAsks };

// Tables of the amounts for the last `starts` starts before each end of
// the windows of a list, each worked out when `timing` says: of the amounts
// the search completes, or, with `landing` ranges, of those from which it
// enters a search for an amount in them. They take at most about `memory`
// bytes; past that the tables asked for least recently make way, and are
// worked out again when next asked for.
class NearEndTables {
  public:
    // For amounts with keys in `amounts` (all of them by default).
    NearEndTables(std::function<float(std::size_t)> entry_at, std::size_t starts,
                  std::size_t memory, std::vector<KeyRange> landing = {},
                  KeyRange amounts = every_amount(), TableTiming timing = TableTiming::kFirstAsk);

    // Whether the window [begin, end) starts close enough to its end for
    // the table of that end to answer for it.
    bool covers(std::size_t begin, std::size_t end) const {
        return begin + starts_ >= end;
    }

    // The table for windows that end at `end`; null while the end has been
    // asked for fewer times than the timing waits for.
    const ReachTable* at(std::size_t end);
    // The table for windows that end at `end` when it is worked out and
    // held already; null otherwise. Not counted as an ask.
    const ReachTable* held(std::size_t end);

    // From now on, tables of the last `starts` starts before each end, in
    // at most about `memory` bytes; the tables held so far are let go.
    void widen(std::size_t starts, std::size_t memory);

  private:
    std::function<float(std::size_t)> entry_at_;
    std::size_t starts_;
    std::size_t memory_;
    std::size_t held_ = 0;           // bytes the tables take
    std::vector<KeyRange> landing_;  // none: the completable amounts
    KeyRange amounts_;
    TableTiming timing_;
    struct Held {
        ReachTable table;
        std::list<std::size_t>::iterator use;  // its place in uses_
    };
    std::unordered_map<std::size_t, Held> tables_;
    // How often each end has been asked for, up to the times it waits for
    // (for a bounded number of ends: see reach_table.cpp).
    std::unordered_map<std::size_t, std::size_t> asked_;
    std::list<std::size_t> uses_;  // the ends held, asked for least recently first
    std::size_t last_end_ = 0;     // the end asked for last, and its table
    const ReachTable* last_ = nullptr;
};
