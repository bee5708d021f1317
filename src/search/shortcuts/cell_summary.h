// A reachability table (reach_table.h) summed up by grid cells, small enough
// to stay in the cache while the table itself does not.
//
// When the entries lie on a grid (cents, say), the amounts a table holds
// crowd around whole numbers of units, a few keys each, and most amounts a
// search asks about lie near them too but off by more rounding than any
// chain can make up. Per whole number C of units, the cell of the amounts
// that round to C units, the summary keeps the lowest and highest key of the
// table's ranges in the cell and the latest start of any of them. An amount
// outside that span, or asked about from a later start, is not completable,
// and the table need not be read; otherwise the table tells. Any grid unit
// gives a sound summary; a unit the entries lie on gives a sharp one.
// Covered by tests/reach_table_test.cpp (against the table, for cells of
// several sizes) and, through the search, tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/shortcuts/reach_table.h"

class CellSummary {
  public:
    // A summary that rules nothing out.
    CellSummary() = default;

    // The summary of a complete `table` of every start (a lowest start of 0),
    // with cells of 1 / per_unit, for the amounts up to about `largest`;
    // past them it rules nothing out.
    CellSummary(const ReachTable& table, double per_unit, float largest);

    // How many bytes a summary for these amounts would take.
    static std::size_t bytes_for(double per_unit, float largest);

    // False only when the table says the amount is not completable from
    // `start` on.
    bool may_hold(float amount, std::size_t start) const;

    std::size_t bytes() const {
        return cells_.size() * sizeof(Cell);
    }

  private:
    struct Cell {
        FloatKey lo = 1;  // none held: lo above hi
        FloatKey hi = 0;
        std::uint32_t latest = 0;
    };
    static std::size_t cell_count(double per_unit, float largest);
    // The cell of an amount: its whole number of units, rounded.
    double cell_of(float amount) const;

    double per_unit_ = 1.0;
    std::vector<Cell> cells_;
};
