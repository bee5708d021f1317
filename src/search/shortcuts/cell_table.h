// A reachability table (reach_table.h) laid out by grid cells: about half the
// memory, and a lookup that reads one place the cache seldom holds.
//
// When the entries lie on a grid (cents, say), the amounts a table holds
// crowd around whole numbers of units, a few keys each, and most amounts a
// search asks about lie near them too. The cell of a whole number C of units
// holds the amounts that round to C units; per cell, the table's ranges and
// the gaps between them are kept as offsets from the cell's lowest range,
// with their latest starts, in 16 bits each, and a lookup finds the cell by
// arithmetic. An amount below the cell's lowest range or past its highest is
// not completable without reading anything but the cell's place. Cells whose
// ranges do not fit (a range reaching into the next cell, offsets or starts
// too large for 16 bits) leave their amounts to the table. Any grid unit
// gives a sound table; a unit the entries lie on gives a compact one.
// Covered by tests/reach_table_test.cpp (against the table and the plain
// search, for cells of several sizes) and, through the search,
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/shortcuts/reach_table.h"

class CellTable {
  public:
    enum class Answer { kNo, kYes, kAskTheTable };

    // A table that leaves every amount to the reachability table.
    CellTable() = default;

    // The cells of 1 / per_unit of a complete `table`, for the amounts up to
    // about `largest`; like the table, they count every amount as
    // completable from the starts before its lowest one.
    CellTable(const ReachTable& table, double per_unit, float largest);

    // The bytes the cells of such a table take, before any of its parts; 0
    // when there would be too many to build.
    static std::size_t cell_bytes(double per_unit, float largest);

    // Whether the amount is completable from `start` on, or that the
    // reachability table must tell.
    Answer completable(float amount, std::size_t start) const;

    // Whether it answers every amount itself, so that the reachability table
    // need not be kept.
    bool whole() const {
        return whole_;
    }

    std::size_t bytes() const {
        return sizeof(CellTable) + cells_.size() * sizeof(Cell) + parts_.size() * sizeof(Part);
    }

  private:
    struct Cell {
        FloatKey lo = 0;          // the key of the cell's lowest range
        std::uint32_t first = 0;  // its first part; the next cell's first ends them
    };
    struct Part {
        std::uint16_t offset;  // of its first key from the cell's lo
        std::uint16_t start;   // the latest start that completes it, or a mark
    };
    static constexpr std::uint16_t kGap = 0xFFFF;
    static constexpr std::uint16_t kAsk = 0xFFFE;  // the cell is left to the table
    static constexpr std::int64_t kWidest = 0xFFFF;
    struct Range {
        FloatKey lo;
        FloatKey hi;
        std::uint32_t start;
    };

    // The cells for amounts up to `largest`, and one past them; 0 when too
    // many.
    static std::size_t cell_count(double per_unit, float largest);
    // The cell of an amount: its whole number of units, rounded.
    double cell_of(float amount) const;
    // Adds the next cell: empty, left to the table, or holding `ranges`.
    void add_cell(const std::vector<Range>& ranges, bool ask);

    double per_unit_ = 1.0;
    std::size_t lowest_start_ = 0;
    bool whole_ = false;
    std::vector<Cell> cells_;  // and one past the last, where the parts end
    std::vector<Part> parts_;
};
