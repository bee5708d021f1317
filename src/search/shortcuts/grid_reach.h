// Which whole numbers of grid units (cents, say) the entries of a window can
// add up to, and how soon.
//
// When every entry a search can take lies within a unit in its last place of
// a multiple of a grid unit (a whole number, an amount with a few decimals),
// a combination that completes an amount adds up, in whole units, to a number
// C near that amount: it lies away from C only by the entries' distances from
// their grid points, the rounding of each rest and the tolerance of the last
// comparison. For every C the table bounds that distance over every chain of
// entries that makes C (`most_distance`, worked out from the sizes of the
// rests along each chain). So when no whole number C within its bound of the
// amount can be made by entries of the window, the search of that window
// completes nothing. Whole numbers of units add up exactly and in any order,
// so the least window length that makes each C from a start is a small
// integer recurrence, worked out start by start from the end: kept for the
// starts just worked out and every so often further on. A table of an earlier
// start than the one asked for has more entries to choose from, so it can
// only be too hopeful, never wrongly hopeless. Covered by
// tests/grid_reach_test.cpp (against the plain search) and, through
// the search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// The grid of a list's entries, when they lie on one.
struct GridUnits {
    bool found = false;
    double per_unit = 1.0;  // units in one: 1, 10, 100, ...
    // Whole numbers below 2^24 and a whole largest amount: every difference
    // along a chain is exact.
    bool exact = false;
    // Per entry of the list: its whole units, or kNoUnits for an entry no
    // search can take (NaN, or above every amount the searches look for).
    std::vector<std::int64_t> units;
};

constexpr std::int64_t kNoUnits = INT64_MIN;

// Finds the coarsest grid of 1, 0.1, 0.01, ... that every entry the searches
// can take lies on; `largest` is the largest amount they look for, the sum.
// None for a list with a negative entry or an infinity (which ends a
// combination whatever is left), or when the grid would be too fine.
GridUnits find_grid(const std::vector<float>& entries, float largest);

class GridReach {
  public:
    // The tables for a reading of `positions` entries whose units are
    // grid.units[position % period], for amounts up to `largest`, in about
    // `memory` bytes. Usable only when usable() says so.
    GridReach(const GridUnits& grid, std::size_t period, std::size_t positions, float largest,
              std::size_t memory);

    // False when the bounds grew too loose to tell anything (a chain could
    // stray half a unit).
    bool usable() const {
        return usable_;
    }

    // Whether some entries of [start, end) may complete `amount`: false only
    // when none can.
    bool may_complete(float amount, std::size_t start, std::size_t end);

  private:
    using Lengths = std::vector<std::uint16_t>;
    static constexpr std::uint16_t kNone = 0xFFFF;  // no window makes it
    static constexpr std::uint16_t kFar = 0xFFFE;   // a window this long or longer

    struct Found {
        const Lengths* table = nullptr;
        std::size_t from = 0;  // the start it is the table of
    };
    // The table of the latest start at or before `start` that is kept.
    Found table_at_or_before(std::size_t start);
    void step_down();
    void bound_distances(std::size_t positions);

    const GridUnits& grid_;
    std::size_t period_;
    std::size_t width_;  // whole units 0 to width_ - 1
    bool usable_ = true;
    // Per C: how far from C / per_unit an amount that a chain making C
    // completes can lie, at most; negative when no chain makes C.
    std::vector<double> most_distance_;
    double widest_ = 0.0;  // the largest of them
    std::size_t ring_size_ = 2;
    std::size_t spacing_ = 2;
    std::size_t swept_;          // the earliest start worked out
    std::vector<Lengths> ring_;  // the starts from swept_ on, by start % ring_size_
    std::vector<std::pair<std::size_t, Lengths>> kept_;  // every spacing_-th start, descending
    Lengths scratch_;
};
