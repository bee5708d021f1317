// The index of smallest keys; see fit_index.h.
#include "search/shortcuts/fit_index.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kNone = static_cast<std::size_t>(-1);
constexpr std::size_t kDirect = 8;

}  // namespace

float fit_key(float entry) {
    if (std::isinf(entry)) {
        return -std::numeric_limits<float>::infinity();
    }
    return entry;
}

double fit_bound(float amount) {
    if (std::isinf(amount)) {
        return static_cast<double>(amount);
    }
    // An entry above the amount fits only when it is nearly equal to it,
    // within 2^-23 of its own size, so within 2^-22 of the amount's; 2^-21
    // leaves room. Entries let through by the margin are examined and turned
    // down as usual.
    const double a = static_cast<double>(amount);
    return a + std::fabs(a) * 0x1p-21;
}

FitIndex::FitIndex(const std::vector<float>& entries) : entries_(entries) {
    std::size_t count = entries.size();
    while (count > 1) {
        std::vector<float> level((count + kBlock - 1) / kBlock,
                                 std::numeric_limits<float>::quiet_NaN());
        for (std::size_t i = 0; i < count; ++i) {
            const float key = levels_.empty() ? fit_key(entries[i]) : levels_.back()[i];
            // fmin passes NaN over: a block of NaN alone stops nothing.
            level[i / kBlock] = std::fmin(level[i / kBlock], key);
        }
        count = level.size();
        levels_.push_back(std::move(level));
    }
}

std::size_t FitIndex::first_at_level(std::size_t level, std::size_t from, std::size_t to,
                                     double bound) const {
    // Level 0 is the entries; level k + 1 is levels_[k].
    auto key_at = [&](std::size_t i) {
        return level == 0 ? fit_key(entries_[i]) : levels_[level - 1][i];
    };
    std::size_t i = from;
    // Up to the next block boundary one by one; the whole blocks after it
    // through the level above.
    while (i < to && i % kBlock != 0) {
        if (key_at(i) <= bound) {
            return i;
        }
        ++i;
    }
    if (i >= to) {
        return kNone;
    }
    if (level == levels_.size()) {
        for (; i < to; ++i) {
            if (key_at(i) <= bound) {
                return i;
            }
        }
        return kNone;
    }
    const std::size_t block =
        first_at_level(level + 1, i / kBlock, (to + kBlock - 1) / kBlock, bound);
    if (block == kNone) {
        return kNone;
    }
    for (std::size_t j = block * kBlock; j < to && j < (block + 1) * kBlock; ++j) {
        if (key_at(j) <= bound) {
            return j;
        }
    }
    // The block holds a fitting entry, but at or after `to`.
    return kNone;
}

std::size_t FitIndex::first_fitting(std::size_t from, std::size_t to, double bound) const {
    if (from >= to || std::isnan(bound)) {
        return to;
    }
    // The next few entries directly: most searches stop at one of them.
    const std::size_t direct = std::min(to, from + kDirect);
    for (; from < direct; ++from) {
        if (fit_key(entries_[from]) <= bound) {
            return from;
        }
    }
    if (from >= to) {
        return to;
    }
    const std::size_t found = first_at_level(0, from, to, bound);
    return found == kNone ? to : found;
}

std::size_t FitIndex::first_fitting_in_reading(std::size_t from, std::size_t to,
                                               double bound) const {
    const std::size_t period = entries_.size();
    if (from < period) {
        const std::size_t first_to = std::min(to, period);
        const std::size_t at = first_fitting(from, first_to, bound);
        if (at < first_to || to <= period) {
            return at < first_to ? at : to;
        }
        from = period;
    }
    if (from >= to) {
        return to;
    }
    return first_fitting(from - period, to - period, bound) + period;
}
