// Reachability tables laid out by grid cells; see cell_table.h.
#include "search/shortcuts/cell_table.h"

#include <algorithm>
#include <cmath>
#include <limits>

double CellTable::cell_of(float amount) const {
    // Rounding in double is monotone: a higher amount never has a lower cell.
    return std::nearbyint(static_cast<double>(amount) * per_unit_);
}

std::size_t CellTable::cell_count(double per_unit, float largest) {
    const double top = std::ceil(static_cast<double>(largest) * per_unit);
    return top >= 0.0 && top < 1e9 ? static_cast<std::size_t>(top) + 2 : 0;
}

std::size_t CellTable::cell_bytes(double per_unit, float largest) {
    return cell_count(per_unit, largest) * sizeof(Cell);
}

void CellTable::add_cell(const std::vector<Range>& ranges, bool ask) {
    const auto first = static_cast<std::uint32_t>(parts_.size());
    if (ask) {
        whole_ = false;
        cells_.push_back({std::numeric_limits<FloatKey>::min(), first});
        parts_.push_back({0, kAsk});
        return;
    }
    if (ranges.empty()) {
        cells_.push_back({0, first});
        return;
    }
    const FloatKey lo = ranges.front().lo;
    auto offset = [lo](std::int64_t key) { return key - static_cast<std::int64_t>(lo); };
    if (offset(ranges.back().hi) + 1 > kWidest) {
        add_cell({}, true);
        return;
    }
    cells_.push_back({lo, first});
    for (std::size_t k = 0; k < ranges.size(); ++k) {
        if (k > 0 && ranges[k].lo > ranges[k - 1].hi + 1) {
            parts_.push_back({static_cast<std::uint16_t>(offset(ranges[k - 1].hi) + 1), kGap});
        }
        parts_.push_back({static_cast<std::uint16_t>(offset(ranges[k].lo)),
                          static_cast<std::uint16_t>(ranges[k].start)});
    }
    parts_.push_back({static_cast<std::uint16_t>(offset(ranges.back().hi) + 1), kGap});
}

CellTable::CellTable(const ReachTable& table, double per_unit, float largest)
    : per_unit_(per_unit) {
    const std::size_t cells = cell_count(per_unit, largest);
    lowest_start_ = table.lowest_start();
    if (!table.complete() || cells == 0) {
        return;
    }
    const std::size_t count = cells - 1;  // the last one marks where the parts end
    // About as many parts as the table holds: its ranges and the gaps inside
    // cells, and one last gap per cell in place of the gaps between cells.
    parts_.reserve(table.pieces());
    cells_.reserve(cells);
    const FloatKey lowest = key_of(std::numeric_limits<float>::denorm_min());
    whole_ = true;
    bool fits = true;  // every start fits in 16 bits
    // The ranges come ascending, so their cells do: each cell is complete
    // once a range lies past it.
    std::vector<Range> pending;
    std::size_t cell = 0;  // the cell `pending` is for
    bool ask = false;      // the cell is left to the table
    auto finish = [&](std::size_t next) {
        while (cells_.size() < cell) {
            add_cell({}, false);
        }
        if (cells_.size() == cell && cell < count) {
            add_cell(pending, ask);
        }
        pending.clear();
        ask = false;
        cell = next;
    };
    table.for_each_range([&](FloatKey lo, FloatKey hi, std::uint32_t start) {
        if (lo < lowest) {
            whole_ = false;  // amounts no search asks about, left to the table
            if (hi < lowest) {
                return;
            }
        }
        if (start >= kAsk) {
            fits = false;
            return;
        }
        lo = std::max(lo, lowest);
        const double first = cell_of(float_of(lo));
        const double last = cell_of(float_of(hi));
        if (last >= static_cast<double>(count)) {
            whole_ = false;  // some of it lies past the cells
        }
        if (first >= static_cast<double>(count)) {
            return;
        }
        const auto c = static_cast<std::size_t>(first);
        if (c != cell) {
            finish(c);
        }
        if (first == last) {
            pending.push_back({lo, hi, start});
            return;
        }
        // A range over several cells: they are left to the table.
        ask = true;
        const auto through = static_cast<std::size_t>(std::min(last, static_cast<double>(count)));
        for (std::size_t next = c + 1; next <= through; ++next) {
            finish(next);
            ask = true;
        }
    });
    if (!fits) {
        cells_ = {};
        parts_ = {};
        whole_ = false;
        return;
    }
    finish(count);
    while (cells_.size() < count) {
        add_cell({}, false);
    }
    cells_.push_back({0, static_cast<std::uint32_t>(parts_.size())});
}

CellTable::Answer CellTable::completable(float amount, std::size_t start) const {
    if (cells_.empty()) {
        return Answer::kAskTheTable;
    }
    if (start < lowest_start_) {
        return Answer::kYes;  // the table tells nothing about earlier starts
    }
    const Answer beyond = whole_ ? Answer::kNo : Answer::kAskTheTable;
    if (!(amount > 0.0F)) {
        return beyond;
    }
    const double c = cell_of(amount);
    if (c >= static_cast<double>(cells_.size() - 1)) {
        return beyond;
    }
    const Cell* cell = &cells_[static_cast<std::size_t>(c)];
    const std::uint32_t first = cell[0].first;
    const std::uint32_t last = cell[1].first;
    const FloatKey key = key_of(amount);
    if (first == last || key < cell->lo) {
        return Answer::kNo;
    }
    // Past the cell's last gap every offset counts as that gap.
    const auto offset = static_cast<std::uint16_t>(
        std::min<std::int64_t>(static_cast<std::int64_t>(key) - cell->lo, kWidest));
    const Part* at =
        std::upper_bound(parts_.data() + first + 1, parts_.data() + last, offset,
                         [](std::uint16_t k, const Part& part) { return k < part.offset; }) -
        1;
    if (at->start == kAsk) {
        return Answer::kAskTheTable;
    }
    return at->start != kGap && start <= at->start ? Answer::kYes : Answer::kNo;
}
