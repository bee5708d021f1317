// The lanes of grid cells; see cell_grid.h.
#include "search/shortcuts/cell_grid.h"

#include <bit>
#include <cmath>

namespace {

// States are numbered in 24 bits (cell * kLanes + lane), so that a table
// can pack one with its label in 32.
constexpr std::size_t kMostStates = std::size_t{1} << 24;

int exponent_bits(FloatKey key) {
    return static_cast<int>(static_cast<std::uint32_t>(key) >> 23);
}

}  // namespace

template <int Lanes>
CellGridOf<Lanes>::CellGridOf(double per_unit, float largest) : per_unit_(per_unit) {
    if (!(per_unit > 0.0) || !(largest > 0.0F) || !std::isfinite(largest)) {
        return;
    }
    const double units = static_cast<double>(largest) * per_unit;
    constexpr std::size_t kMostCells = kMostStates / kLanes;
    if (!(units + 2.0 < static_cast<double>(kMostCells))) {
        return;
    }
    // One cell past the largest amount's, for the amounts that round up to
    // it.
    const auto count = static_cast<std::size_t>(std::llround(units)) + 2;
    centre_key_.resize(count);
    exponent_.resize(count);
    exponent_first_.resize(count);
    for (std::size_t cell = 0; cell < count; ++cell) {
        centre_key_[cell] = key_of(static_cast<float>(static_cast<double>(cell) / per_unit));
        const FloatKey first = centre_key_[cell] - kCentre;
        const FloatKey last = centre_key_[cell] + (kLanes - kCentre - 1);
        exponent_[cell] = static_cast<std::uint8_t>(
            first >= 0 && exponent_bits(first) == exponent_bits(last) ? exponent_bits(first) : 0);
        exponent_first_[cell] = static_cast<std::uint32_t>(
            cell > 0 && exponent_[cell] == exponent_[cell - 1] ? exponent_first_[cell - 1] : cell);
        if (cell == 0) {
            continue;
        }
        // Every lane, and the margin past them, rounds to its cell: since
        // rounding never goes back as the amount grows, the floats a margin
        // past the first and the last lane tell.
        if (cell_of(float_of(first - kMargin)) != static_cast<std::int64_t>(cell) ||
            cell_of(float_of(last + kMargin)) != static_cast<std::int64_t>(cell)) {
            centre_key_.clear();
            return;
        }
    }
    usable_ = true;
}

template <int Lanes>
std::int64_t CellGridOf<Lanes>::cell_of(float amount) const {
    return std::llround(static_cast<double>(amount) * per_unit_);
}

template <int Lanes>
std::int64_t CellGridOf<Lanes>::state_of(float amount) const {
    if (!(amount > 0.0F) || !usable_) {
        return -1;
    }
    const double units = static_cast<double>(amount) * per_unit_;
    if (!(units < static_cast<double>(centre_key_.size()) - 0.5)) {
        return -1;
    }
    const auto cell = static_cast<std::size_t>(std::llround(units));
    const std::int64_t lane =
        static_cast<std::int64_t>(key_of(amount)) - centre_key_[cell] + kCentre;
    if (cell == 0 || lane < 0 || lane >= kLanes) {
        return -1;
    }
    return static_cast<std::int64_t>(cell) * kLanes + lane;
}

template class CellGridOf<56>;
template class CellGridOf<64>;
template class CellGridOf<26>;
template class CellGridOf<28>;
