// Reachability tables summed up by grid cells; see cell_summary.h.
#include "search/shortcuts/cell_summary.h"

#include <algorithm>
#include <cmath>
#include <limits>

std::size_t CellSummary::cell_count(double per_unit, float largest) {
    const double cells = std::ceil(static_cast<double>(largest) * per_unit) + 2.0;
    return cells > 0.0 && cells < 1e12 ? static_cast<std::size_t>(cells) : 0;
}

std::size_t CellSummary::bytes_for(double per_unit, float largest) {
    return cell_count(per_unit, largest) * sizeof(Cell);
}

double CellSummary::cell_of(float amount) const {
    // Rounding in double is monotone: a higher amount never has a lower cell.
    return std::nearbyint(static_cast<double>(amount) * per_unit_);
}

CellSummary::CellSummary(const ReachTable& table, double per_unit, float largest)
    : per_unit_(per_unit), cells_(cell_count(per_unit, largest)) {
    if (cells_.empty()) {
        return;
    }
    const double last_cell = static_cast<double>(cells_.size() - 1);
    // Only positive amounts are asked about.
    const FloatKey lowest = key_of(std::numeric_limits<float>::denorm_min());
    table.for_each_range([&](FloatKey lo, FloatKey hi, std::uint32_t start) {
        lo = std::max(lo, lowest);
        if (lo > hi) {
            return;
        }
        // The range's keys lie in the cells of its ends and those between;
        // each of them holds, within the cell, no key outside lo to hi.
        const double first = cell_of(float_of(lo));
        if (first > last_cell) {
            return;
        }
        const double last = std::min(cell_of(float_of(hi)), last_cell);
        for (auto c = static_cast<std::size_t>(first); c <= static_cast<std::size_t>(last); ++c) {
            Cell& cell = cells_[c];
            if (cell.lo > cell.hi) {
                cell = {lo, hi, start};
            } else {
                cell.lo = std::min(cell.lo, lo);
                cell.hi = std::max(cell.hi, hi);
                cell.latest = std::max(cell.latest, start);
            }
        }
    });
}

bool CellSummary::may_hold(float amount, std::size_t start) const {
    if (!(amount > 0.0F)) {
        return true;  // the table answers for these
    }
    const double c = cell_of(amount);
    if (c >= static_cast<double>(cells_.size())) {
        return true;  // beyond the cells
    }
    const Cell& cell = cells_[static_cast<std::size_t>(c)];
    const FloatKey key = key_of(amount);
    return key >= cell.lo && key <= cell.hi && start <= cell.latest;
}
