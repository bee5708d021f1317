// For every amount near a grid point and every start, the earliest end of a
// window from that start in which the search below a starting level
// completes the amount, for the ends of one group.
//
// A search that cannot come back to a starting level completes a combination
// or not depending only on its amount r and its window [s, e). Let E(s, r) be
// the least e for which it does (none when it does in no window from s): the
// search of [s, e) completes r exactly when E(s, r) <= e. Taking the entry x
// at s, ending on it or passing it by gives
//
//   E(s, r) = min(E(s + 1, r), E(s + 1, r - x) if definitely_less(x, r),
//                 s + 1 if nearly_equal(x, r) otherwise),
//
// the difference rounded to single precision as the search rounds it. So the
// table is worked out start by start from the end down, one byte per amount:
// the amounts are the lanes of grid cells (cell_grid.h), and for the ends of
// one group (lo, hi] the byte tells E - lo, with 0 for every end up to lo and
// 255 for none up to hi; the minimum of clamped values is the clamped
// minimum, so clamping changes nothing in the recurrence. Every change of a
// byte is kept, with the start at which it happened, so that E(s, r) can be
// asked for any start s the table went past, not only the last.
//
// Exactness. Within one exponent, subtracting a fixed x moves every float of
// a cell's lanes by the same number of floats (two to the difference of the
// exponents for each lane, when the rest has a smaller exponent), except
// that a difference exactly halfway between two floats rounds to the even
// one: so the rests of a whole row of lanes are one row of another cell read
// at an offset (or every second or fourth lane of it), worked out once per
// cell from the cell's centre. Where that does not hold (lanes of two
// exponents, a rest near zero, the cells next to x's own, where the
// comparisons themselves decide), each lane is worked out on its own with
// the search's own comparisons. An amount that is a lane of no cell is never
// completable: the table stops (strayed) as soon as it would give a label
// to a lane more than kReach from a centre, and until then every amount with
// a label lies within kReach of a centre, so every amount that leaves a
// rest with a label is itself a lane of some cell. The answers are exact
// for every start the table went past: all of them when it is complete,
// those above the one it strayed at otherwise (the longer windows below
// hold the longer chains of rests that round alike, which take amounts
// farthest from their centres). Covered by tests/earliest_ends_test.cpp
// (against the plain search) and, through the search,
// tests/differential_test.cpp.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "search/shortcuts/cell_grid.h"
#include "search/shortcuts/earliest_ends_wide.h"

// Whether the rows of the tables are lowered a whole row at a time with
// AVX-512 on processors that have it (earliest_ends_wide.h), or sixteen
// lanes at a time everywhere; they give the same labels. The tests try
// both; the program leaves it as it is.
void use_wide_rows(bool use);

template <typename Grid>
class EarliestEndsOf {
  public:
    enum class Outcome : std::uint8_t {
        kComplete,
        kTooManyChanges,  // it would take more memory than it was allowed: no answers
        // A label would fall on a lane far from a centre, or on no cell, at
        // the start before lowest_start(): it answers from there on.
        kStrayed,
    };

    // The table for the windows of the reading of `entries` (twice over:
    // position p holds entries[p % size]) that start at `bottom` or later and
    // end in (lo, hi], for amounts up to `largest`, in about `memory` bytes
    // at most. The entries must lie on the grid's points, none negative.
    EarliestEndsOf(const Grid& grid, const std::vector<float>& entries, float largest,
                   std::size_t lo, std::size_t hi, std::size_t bottom, std::size_t memory);

    // The same for the starts from bottom_of(lo) on; but should its
    // changes outgrow the memory, the table keeps only the upper half of
    // its ends (up to three quarters, when it had swept most of its starts),
    // and goes on from where it got to, down to bottom_of of its new lo,
    // again while it keeps more than `narrowest` ends. The ends it keeps are
    // (lo(), hi]. Should a label stray while `may_widen`, the table keeps
    // what it swept, for a table on cells of more lanes to go on from
    // (widens()).
    using Bottoms = std::function<std::size_t(std::size_t lo)>;
    EarliestEndsOf(const Grid& grid, const std::vector<float>& entries, float largest,
                   std::size_t lo, std::size_t hi, std::size_t memory, const Bottoms& bottom_of,
                   std::size_t narrowest, bool may_widen = false);

    // The table on the cells of more lanes of the same grid points that
    // goes on from where `narrower` strayed (it must widen): its labels at
    // the last start it swept are those the narrower had, each lane the
    // same distance from its centre, and the same changes led to them.
    template <typename Narrower>
    EarliestEndsOf(const Grid& grid, EarliestEndsOf<Narrower>&& narrower, std::size_t memory,
                   const Bottoms& bottom_of, std::size_t narrowest, bool may_widen = false);

    std::size_t lo() const {
        return lo_;
    }

    Outcome outcome() const {
        return outcome_;
    }
    // Whether it strayed and kept what it swept for a wider table; such a
    // table answers nothing.
    bool widens() const {
        return widens_;
    }
    // Keeps what a table that widens swept, for the answers from where it
    // strayed, when no wider table goes on from it.
    void answer_as_it_is();
    // Whether it answers for any window, and the lowest start it does.
    bool answers() const {
        return outcome_ != Outcome::kTooManyChanges && lowest_start_ < hi_ && !widens_;
    }
    std::size_t lowest_start() const {
        return lowest_start_;
    }
    std::size_t changes() const {
        return change_count_;
    }
    // About how many bytes it took at most: while it swept the starts, or
    // as it keeps them once worked out.
    std::size_t bytes() const;
    // About how many of those a table of the same cells and starts would
    // take whatever its ends: what its cells and starts take, and two
    // changes for each lane that changes at all (a table of few ends keeps
    // its first change and one to 0 for about every lane completable at
    // all). 0 for a table that answers nothing.
    std::size_t fixed_bytes() const;

    // Whether the search for `amount` in [start, end) completes a
    // combination; start at lowest_start() or later, end in (lo, hi]. Only
    // for a table that answers.
    bool completable(float amount, std::size_t start, std::size_t end) const;

  private:
    static constexpr int kLanes = Grid::kLanes;
    static constexpr int kCentre = Grid::kCentre;
    static constexpr int kFirstLabelled = Grid::kFirstLabelled;
    static constexpr int kLastLabelled = Grid::kFirstLabelled + Grid::kLabelledLanes - 1;
    static constexpr std::uint64_t kRowLanes =
        kLanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (kLanes % 64)) - 1;
    static constexpr std::uint64_t kUnlabelledLanes =
        kRowLanes & ~(((std::uint64_t{1} << Grid::kLabelledLanes) - 1) << kFirstLabelled);
    // A cell's labels take kRowBytes, its lanes and then labels of none, so
    // that a row read a few lanes off, or a row read whole, finds none past
    // its lanes, and no read of a row overlaps the writes of the next.
    static constexpr auto kRowBytes = static_cast<std::size_t>(WideRows::row_bytes_of(kLanes));

  public:
    // What a table takes for each cell of its grid whatever its changes:
    // the cell's labels while sweeping, or where its changes lie once they
    // are kept.
    static constexpr std::size_t kBytesPerCell =
        std::max<std::size_t>(kRowBytes, Grid::kLabelledLanes + sizeof(std::uint32_t));

  private:
    static constexpr std::uint8_t kNone = 0xFF;
    // The cells are kept in blocks of this many, each with its own changes,
    // so that each is put in order where it fits in a cache, and its log
    // given back before the next is.
    static constexpr std::size_t kBlockCells = 256;

    // One block of cells: its changes in the order they happened, and how
    // many records each start's took (a start's changes of a block's 256
    // cells and the records between them take fewer than 2^16); then the
    // same kept lane by lane, the latest start first. Two bytes a record,
    // in chunks of the same size, so that the chunks the log gives back
    // are those the kept changes take.
    //
    // The log of a start goes down the block's cells: a record (gap << 6 |
    // lane - kFirstLabelled, label) is a change of that lane in the cell
    // `gap` (0 to 3) below the one before (below the block at first); a
    // record (skip >> 8 << 6 | kSkip, skip & 0xFF) moves that many cells
    // down with no change (to the top of the block for a skip of 0); a
    // record (kPad, 0) fills the end of a chunk.
    //
    // Kept, a lane's records are (steps, label): the change came `steps`
    // starts after the one before (after the start above hi at first). A
    // record (steps >> 8, kFar) comes before one that came 256 starts or
    // more after the one before, which then holds steps & 0xFF; no label
    // is kFar, as labels only fall from it.
    static constexpr std::size_t kChunkRecords = 2048;
    static constexpr std::uint8_t kSkip = 63;
    static constexpr std::uint8_t kPad = 62;
    static_assert(Grid::kLabelledLanes <= kPad, "a change's lane reads as no pad or skip");
    // A start's records of a block: a change of each lane at most, a skip
    // before each, and a pad at the end of each chunk.
    static_assert(2 * kBlockCells * (Grid::kLabelledLanes + 1) < std::size_t{1} << 16,
                  "a start's records of a block are told in 16 bits");
    static constexpr std::uint8_t kFar = 0xFF;
    using Chunks = std::vector<std::unique_ptr<std::uint8_t[]>>;
    struct Block {
        Chunks log;
        std::uint8_t* log_end = nullptr;  // where the next record goes in the last chunk
        std::size_t log_room = 0;         // and how many more it holds
        std::size_t logged = 0;
        std::size_t cursor = kBlockCells;  // the cell of the start's last change
        std::vector<std::uint16_t> per_start;
        std::size_t swept = 0;  // the records of the starts per_start tells
        Chunks kept;
    };
    static std::uint8_t* record_at(const Chunks& chunks, std::size_t k) {
        return chunks[k / kChunkRecords].get() + 2 * (k % kChunkRecords);
    }
    void start_log_chunk(Block& block);
    // The records that take a start's log from the cell `cursor` of a
    // block down to `within`, through `record(first, second)`; the gap
    // left for the change's own record.
    template <typename Record>
    static std::size_t move_log(std::size_t& cursor, std::size_t within, Record&& record);
    // Calls `change(cell, lane, label)` for each change of a block logged at
    // one start, records [from, to), the cell within the block and the lane
    // among the labelled ones.
    template <typename Change>
    void for_each_change(const Block& block, std::size_t from, std::size_t to,
                         Change&& change) const;

    // Calls `change(cell, lane, label, steps)` for each change of a block's
    // log in the order logged, with the starts since the lane's change
    // before (since the start above hi for its first); and `done(step,
    // records)` after each start's, the starts counted from hi down, hi - 1
    // being the first, with the records read so far.
    template <typename Change, typename Done>
    void for_each_logged(const Block& block, Change&& change, Done&& done);

    // Rows of one run: cells whose lanes keep one exponent and whose rests
    // another, so that a row's rests are a fixed function of its centre's
    // key (see step()).
    struct RowRun {
        const FloatKey* centre_keys = nullptr;
        std::int64_t constant = 0;
        std::int64_t span = 0;  // the lanes' rests lie within this of the row's key
        std::int64_t own = 0;   // x's cell: a row's rest is the row less it
        int shift = 0;          // the difference of the two exponents
        bool tie = false;
        // The key of the row's rest for the centre lane (for a tie, the key
        // below it).
        std::int64_t key(std::int64_t cell) const;
        // Whether every lane's rest keeps the exponent whose first key is
        // `base`.
        bool keeps_exponent(std::int64_t cell, std::int64_t base) const;
        std::int64_t lowest_at_least(std::int64_t lo, std::int64_t hi, std::int64_t least) const;
    };

    template <typename>
    friend class EarliestEndsOf;

    // Sweeps the starts from below lowest_start_ down to bottom_of(lo_), in
    // `memory`, from the labels its logs tell; then keeps the changes for
    // the answers, unless it strays while `may_widen`.
    void sweep(std::size_t memory, const Bottoms& bottom_of, std::size_t narrowest, bool may_widen);
    // Keeps the changes of a table swept, for the answers.
    void keep();
    void step(std::size_t position);
    void lower_rows(const RowRun& run, std::int64_t high, std::int64_t low, float x,
                    std::uint8_t ends_here);
    void lanes_one_by_one(std::size_t cell, float x, std::uint8_t ends_here);
    void note_changes(std::size_t cell, std::uint64_t lanes);
    std::uint8_t* row(std::size_t cell) {
        return labels_.data() + (cell + 1) * kRowBytes;
    }
    // How many records each lane's changes take once kept, from the logs;
    // false when a lane's take more than a byte tells.
    bool count_records();
    // Those of the lanes below `lane` (among the labelled ones) of a cell.
    std::size_t records_below(std::size_t cell, std::size_t lane) const;
    // Most ends for which every lane's records are told in a byte: two
    // records for each label a lane changes to at most.
    static constexpr std::size_t kMostEndsCounted = 126;
    void keep_changes(Block& block, std::size_t first_cell);
    // Keeps only the upper `width` of the ends: every label told again
    // from the new lo, and the changes that leave a label as it was
    // dropped from the logs.
    void narrow(std::size_t width);

    const Grid& grid_;
    const std::vector<float>& entries_;
    double biggest_;  // no entry above this can be taken or ended on
    std::size_t lo_;
    std::size_t hi_;
    std::size_t lowest_start_;
    std::size_t most_records_ = 0;
    Outcome outcome_ = Outcome::kComplete;
    bool widens_ = false;
    std::size_t change_count_ = 0;
    std::size_t record_count_ = 0;
    std::size_t swept_bytes_ = 0;
    std::size_t swept_fixed_ = 0;
    std::size_t fixed_records_ = 0;  // two for each lane that changes, once counted
    // The labels as the sweep goes, a row per cell and a row of none before
    // and after them.
    std::vector<std::uint8_t> labels_;
    std::vector<Block> blocks_;
    // Once swept, per cell and labelled lane: how many records its changes
    // take; per cell, where its records begin within its block's.
    std::vector<std::uint32_t> cell_first_;
    std::vector<std::uint8_t> lane_records_;
    std::vector<std::uint16_t> last_step_;  // for_each_logged's
};

extern template class EarliestEndsOf<SlimCellGrid>;
extern template class EarliestEndsOf<CellGrid>;
extern template class EarliestEndsOf<BroadCellGrid>;
extern template class EarliestEndsOf<CloseCellGrid>;
using SlimEarliestEnds = EarliestEndsOf<SlimCellGrid>;
using EarliestEnds = EarliestEndsOf<CellGrid>;
using BroadEarliestEnds = EarliestEndsOf<BroadCellGrid>;
using CloseEarliestEnds = EarliestEndsOf<CloseCellGrid>;
