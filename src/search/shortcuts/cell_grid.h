// The floats near the points of a grid (cents, say), numbered so that a table
// can keep one byte for each.
//
// When every entry lies on a grid of 1 / per_unit (find_grid in grid_reach.h),
// every amount a search below a starting level looks for lies near a grid
// point: it is the sum less entries that lie on grid points but for their
// rounding, and each rest rounds by half a unit in its last place at most.
// Each whole number of units (a cell) keeps kLanes consecutive floats, its
// lanes, centred on the float nearest to it; a float is a lane of the cell it
// rounds to when it lies that close to the cell's centre, and of no cell
// otherwise. The grid is usable only when every lane of every cell, and the
// kMargin floats past either end of its lanes, round to that cell, so that no
// float is the lane of two cells and the lanes of neighbouring cells lie at
// least 2 * kMargin floats apart. Covered by tests/earliest_ends_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "search/shortcuts/float_keys.h"

// Cells of 28 lanes serve the tables at first, in rows of 32 bytes; cells of
// 56 (rows of 64 bytes) and then 64 reach further from their grid points,
// for the tables whose amounts stray past the fewer (the rests of long
// chains of entries, whose rounding drifts the most, twice as far in floats
// below a power of two). Cells of 26 serve the grids whose points lie too
// close together in floats for 28 (thousandths above 256 are under 33 floats
// apart), with a margin of 2: the rows are read at most 4 lanes off, which
// finds lanes of no cell as long as the lanes of neighbouring cells lie at
// least 4 floats apart.
template <int Lanes>
class CellGridOf {
  public:
    // Lanes per cell, and the lane of the cell's centre.
    static constexpr int kLanes = Lanes;
    static constexpr int kCentre = Lanes / 2;
    // Lanes within this of the centre may be given a label by a table
    // (earliest_ends.h); the others never are. An amount that leaves a rest
    // with a label is still a lane: it lies at most one float further from
    // its cell's centre than the rest does from its own (the entry, on the
    // grid within 0.9 of a unit in its last place, is below the amount's
    // exponent when the rest keeps it), or two when the amount lies just
    // below a power of two and its centre above it, which puts it below the
    // centre: within the lanes -kCentre to kCentre - 1 either way.
    static constexpr int kReach = kCentre - 2;
    // The floats within this past either end of a cell's lanes round to
    // that cell and are lanes of none: between the lanes of two
    // neighbouring cells lie at least 2 * kMargin such floats, and a row read
    // up to that many lanes off reads none there.
    static constexpr int kMargin = Lanes == 26 ? 2 : 4;
    static constexpr int kFirstLabelled = kCentre - kReach;
    static constexpr int kLabelledLanes = 2 * kReach + 1;

    // No grid: usable() is false.
    CellGridOf() = default;

    // The cells for amounts up to `largest` on a grid of 1 / per_unit.
    CellGridOf(double per_unit, float largest);

    bool usable() const {
        return usable_;
    }
    double per_unit() const {
        return per_unit_;
    }

    // Cells 0 to cells() - 1; cell 0 holds no amount a search looks for.
    std::size_t cells() const {
        return centre_key_.size();
    }

    // The cell an amount rounds to (whatever its distance from it).
    std::int64_t cell_of(float amount) const;

    // The lane of an amount in its cell, with the cell: cell * kLanes + lane,
    // or -1 when the amount is a lane of no cell (or is not positive).
    std::int64_t state_of(float amount) const;

    float centre(std::size_t cell) const {
        return float_of(centre_key_[cell]);
    }
    FloatKey centre_key(std::size_t cell) const {
        return centre_key_[cell];
    }
    // The exponent bits of every lane of the cell, or 0 when its lanes are
    // of two exponents (or subnormal).
    int exponent(std::size_t cell) const {
        return exponent_[cell];
    }
    // The same for every cell at once, for loops over them.
    const FloatKey* centre_keys() const {
        return centre_key_.data();
    }
    const std::uint8_t* exponents() const {
        return exponent_.data();
    }
    // The lowest cell of the run of cells of the same exponent as `cell`.
    std::size_t exponent_first(std::size_t cell) const {
        return exponent_first_[cell];
    }

  private:
    double per_unit_ = 1.0;
    bool usable_ = false;
    // Nine bytes a cell: the tables may keep the cells of three layouts at
    // once, for the largest grids.
    std::vector<FloatKey> centre_key_;
    std::vector<std::uint8_t> exponent_;
    std::vector<std::uint32_t> exponent_first_;
};

extern template class CellGridOf<56>;
extern template class CellGridOf<64>;
extern template class CellGridOf<26>;
extern template class CellGridOf<28>;
using SlimCellGrid = CellGridOf<28>;
using CellGrid = CellGridOf<56>;
using BroadCellGrid = CellGridOf<64>;
using CloseCellGrid = CellGridOf<26>;

// The cells of more lanes, for the same grid points, that a table on these
// goes on on when its amounts stray past their lanes (void for none).
template <typename Grid>
struct WiderCells {
    using Type = void;
};
template <>
struct WiderCells<SlimCellGrid> {
    using Type = CellGrid;
};
template <>
struct WiderCells<CellGrid> {
    using Type = BroadCellGrid;
};
