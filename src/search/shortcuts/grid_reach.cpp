// The grid reachability tables; see grid_reach.h.
#include "search/shortcuts/grid_reach.h"

#include <algorithm>
#include <cmath>

namespace {

// Grids tried: whole units, tenths, hundredths, ... up to millionths.
constexpr int kMostDecimals = 6;
// Grids finer than this many units in the largest amount are not worth it
// (the tables hold one cell per unit); this also keeps chains below 2^23
// terms, which the bound on the most distance relies on.
constexpr double kMostUnits = 0x1p22;
constexpr std::size_t kMostTables = 4096;

// A unit in the last place of a float of size |v|, or more (never less).
double ulp_of(double v) {
    const double size = std::fabs(v);
    if (!(size >= 0x1p-126)) {
        return 0x1p-149;
    }
    int exponent = 0;
    std::frexp(size, &exponent);
    return std::ldexp(1.0, exponent - 24);
}

}  // namespace

GridUnits find_grid(const std::vector<float>& entries, float largest) {
    GridUnits grid;
    if (!(largest > 0.0F) || !std::isfinite(largest)) {
        return grid;
    }
    // An entry above this is too big for every amount, as one to take or to
    // end on; it can be left out of the grid. Bound: an entry x nearly equal
    // to an amount r has |x - r| within |x| * 2^-23 but for the rounding of
    // the difference, so x < r * (1 + 2^-22); 2^-21 leaves room for the
    // product's rounding in double.
    const double biggest = static_cast<double>(largest) * (1.0 + 0x1p-21);
    double per_unit = 1.0;
    for (int decimals = 0; decimals <= kMostDecimals; ++decimals, per_unit *= 10.0) {
        if (static_cast<double>(largest) * per_unit > kMostUnits) {
            return grid;
        }
        bool on_grid = true;
        for (const float x : entries) {
            const double value = static_cast<double>(x);
            if (std::isinf(x) && x > 0.0F) {
                // An infinity ends a combination whatever is left of the
                // amount, so no total of units tells anything.
                return grid;
            }
            if (!(value <= biggest)) {
                continue;  // NaN, or too big to take or to end on
            }
            if (value < 0.0) {
                return grid;
            }
            // Within 0.9 of a unit in the last place; the bounds below allow a
            // whole one. Bound: the test itself rounds in double, by some
            // 2^-52 of the value, far less than the 0.1 of a unit in the last
            // place of a float (at least 2^-25 of the value) left between.
            const double units = std::nearbyint(value * per_unit);
            if (std::fabs(value - units / per_unit) > 0.9 * ulp_of(value)) {
                on_grid = false;
                break;
            }
        }
        if (!on_grid) {
            continue;
        }
        grid.found = true;
        grid.per_unit = per_unit;
        grid.exact = decimals == 0 && largest < 0x1p24F && largest == std::nearbyint(largest);
        grid.units.reserve(entries.size());
        for (const float x : entries) {
            const double value = static_cast<double>(x);
            if (!(value <= biggest)) {
                grid.units.push_back(kNoUnits);
            } else {
                grid.units.push_back(static_cast<std::int64_t>(std::nearbyint(value * per_unit)));
                if (grid.exact && value != std::nearbyint(value)) {
                    grid.exact = false;
                }
            }
        }
        return grid;
    }
    return grid;
}

GridReach::GridReach(const GridUnits& grid, std::size_t period, std::size_t positions,
                     float largest, std::size_t memory)
    : grid_(grid), period_(period), swept_(positions) {
    // Room above the largest amount for the distances bounded below. Not a
    // safety margin: an amount whose units reach past the tables is answered
    // "may complete" (may_complete).
    width_ = static_cast<std::size_t>(
                 std::ceil(static_cast<double>(largest) * grid.per_unit * (1.0 + 0x1p-10))) +
             2;
    bound_distances(positions);
    if (!usable_) {
        return;
    }
    // No more tables than there are starts, and not so many that keeping
    // them costs more than working them out.
    const std::size_t tables =
        std::min({positions + 2, kMostTables,
                  std::max<std::size_t>(4, memory / (width_ * sizeof(std::uint16_t)))});
    // Half the tables for the starts just worked out, half further on.
    ring_size_ = std::max<std::size_t>(2, tables / 2);
    spacing_ = std::max(ring_size_, (positions + ring_size_ - 1) / ring_size_);
    ring_.assign(ring_size_, Lengths());
    ring_[swept_ % ring_size_].assign(width_, kNone);
    scratch_.assign(width_, kNone);
}

void GridReach::bound_distances(std::size_t positions) {
    // Along a chain that makes C, taking an entry of u units from what is
    // left leaves a rest near C - u units; rounding it moves it by at most
    // half a unit in its last place, and the entry lies within a unit in its
    // last place of u units. The last entry, nearly equal to what is left,
    // adds |entry| * 2^-23 more. While every bound stays below half a unit, a
    // rest near C - u units lies below C - u + 1 of them, so the units in the
    // last place used here are never too small. Chains are taken in the order
    // of the reading, from any start, so every chain of any window is among
    // them. When the arithmetic is exact, only the last comparison counts.
    const double per_unit = grid_.per_unit;
    auto ulp_above = [per_unit](std::size_t units) {
        return ulp_of(static_cast<double>(units + 1) / per_unit);
    };
    std::vector<double> half_ulp(width_);
    std::vector<double> entry_ulp(width_);
    for (std::size_t c = 0; c < width_; ++c) {
        half_ulp[c] = grid_.exact ? 0.0 : ulp_above(c) / 2.0;
        entry_ulp[c] = grid_.exact ? 0.0 : ulp_above(c);
    }
    most_distance_.assign(width_, -1.0);
    for (std::size_t b = positions; b-- > 0;) {
        const std::int64_t u = grid_.units[b % period_];
        if (u <= 0 || u >= static_cast<std::int64_t>(width_)) {  // kNoUnits is below 0
            continue;  // a zero leaves the amount exactly as it was
        }
        const auto shift = static_cast<std::size_t>(u);
        for (std::size_t c = width_ - 1; c > shift; --c) {
            const double after = most_distance_[c - shift];
            if (after >= 0.0) {
                most_distance_[c] =
                    std::max(most_distance_[c], after + half_ulp[c - shift] + entry_ulp[shift]);
            }
        }
        const double last = static_cast<double>(shift + 1) / per_unit * 0x1p-23 + entry_ulp[shift];
        most_distance_[shift] = std::max(most_distance_[shift], last);
    }
    for (const double distance : most_distance_) {
        widest_ = std::max(widest_, distance);
    }
    // The reasoning above holds while no chain strays half a unit.
    usable_ = widest_ * per_unit < 0.5;
}

void GridReach::step_down() {
    const Lengths& after = ring_[swept_ % ring_size_];
    --swept_;
    const std::int64_t u = grid_.units[swept_ % period_];
    const std::size_t width = width_;
    // The table swapped out last time is the one of a start the ring no
    // longer holds; its storage is reused.
    Lengths& here = scratch_;
    here.resize(width);
    // A window from swept_ makes C in as few entries as a window from the
    // next start, or by taking this entry and making C - u after it; either
    // way one entry longer, since it starts one earlier.
    auto longer = [](std::uint16_t length) {
        return length >= kFar ? length : static_cast<std::uint16_t>(length + 1);
    };
    if (u == kNoUnits || u >= static_cast<std::int64_t>(width)) {
        for (std::size_t c = 0; c < width; ++c) {
            here[c] = longer(after[c]);
        }
    } else {
        const auto shift = static_cast<std::size_t>(u);
        for (std::size_t c = 0; c < shift; ++c) {
            here[c] = longer(after[c]);
        }
        for (std::size_t c = shift; c < width; ++c) {
            here[c] = longer(std::min(after[c], after[c - shift]));
        }
        if (shift > 0) {
            here[shift] = 1;
        }
    }
    ring_[swept_ % ring_size_].swap(here);
    if (swept_ % spacing_ == 0) {
        kept_.emplace_back(swept_, ring_[swept_ % ring_size_]);
    }
}

GridReach::Found GridReach::table_at_or_before(std::size_t start) {
    while (swept_ > start) {
        step_down();
    }
    if (start < swept_ + ring_size_) {
        return {&ring_[start % ring_size_], start};
    }
    // The kept start nearest below, or else the oldest one the ring holds.
    const std::size_t oldest = swept_ + ring_size_ - 1;
    const auto kept = std::partition_point(
        kept_.begin(), kept_.end(), [start](const auto& kept) { return kept.first > start; });
    if (kept != kept_.end() && kept->first > oldest) {
        return {&kept->second, kept->first};
    }
    return {&ring_[oldest % ring_size_], oldest};
}

bool GridReach::may_complete(float amount, std::size_t start, std::size_t end) {
    const double value = static_cast<double>(amount);
    if (!(value > 0.0) || end <= start) {
        return false;  // every amount a search looks for is positive
    }
    if (grid_.exact && value != std::nearbyint(value)) {
        return true;  // never asked: amounts stay whole when all is exact
    }
    const double per_unit = grid_.per_unit;
    // The whole numbers of units within the widest distance of the amount.
    // Bound: the difference and the scaling round in double by at most
    // 2^-52 of |lo| or |hi| each, well inside the 2^-40 the range is widened
    // by; a wider range only looks at more candidates.
    const double lo = (value - widest_) * per_unit;
    const double hi = (value + widest_) * per_unit;
    const auto first = static_cast<std::int64_t>(std::ceil(lo - std::fabs(lo) * 0x1p-40));
    const auto last = static_cast<std::int64_t>(std::floor(hi + std::fabs(hi) * 0x1p-40));
    if (last >= static_cast<std::int64_t>(width_)) {
        return true;  // beyond the tables
    }
    const Found found = table_at_or_before(start);
    // A table of an earlier start counts its lengths from there.
    const std::size_t room = end - found.from;
    for (std::int64_t c = std::max<std::int64_t>(first, 1); c <= last; ++c) {
        const auto at = static_cast<std::size_t>(c);
        const double distance = std::fabs(value - static_cast<double>(c) / per_unit);
        // Bound: the most distance is a sum along a chain of at most width_
        // (below 2^23) terms in double, each rounding by 2^-53 of the sum,
        // so it is within 2^-30 of the true sum; the distance here rounds by
        // at most 2^-52 of the amount (the quotient and the difference),
        // which 2^-50 of it covers.
        const double slack = most_distance_[at] * 0x1p-30 + std::fabs(value) * 0x1p-50;
        if (most_distance_[at] < 0.0 || distance > most_distance_[at] + slack) {
            continue;  // no chain that makes c can complete this amount
        }
        const std::uint16_t length = (*found.table)[at];
        if (length != kNone && (length >= kFar || length <= room)) {
            return true;
        }
    }
    return false;
}
