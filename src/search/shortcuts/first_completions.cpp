// First completions for every end; see first_completions.h.
#include "search/shortcuts/first_completions.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <unordered_map>

#include "search/tolerant_compare.h"

namespace {

// Work on the reachability table, in ranges, at most this many per entry of
// the reading; past that the table is left out.
constexpr std::size_t kReachWorkPerPosition = std::size_t{1} << 17;
constexpr std::size_t kGridMemory = std::size_t{24} << 20;
constexpr std::size_t kMostBounds = std::size_t{1} << 20;
// Reachability tables for this many ends of windows, spread over the ends a
// pass can have.
constexpr std::size_t kTables = 8;
constexpr std::uint32_t kNoPosition = UINT32_MAX;

std::uint64_t bound_key(float amount, std::size_t start) {
    return (std::uint64_t{std::bit_cast<std::uint32_t>(amount)} << 32) |
           static_cast<std::uint32_t>(start);
}

std::size_t bound_slot(std::uint64_t key, std::size_t slots) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & (slots - 1);
}

}  // namespace

FirstCompletions::FirstCompletions(const StoredList& list, float largest)
    : list_(list), largest_(largest) {}

void FirstCompletions::prepare() {
    prepared_ = true;
    const std::size_t positions = 2 * list_.period();
    // Amounts below a starting level are positive and no larger than the sum.
    const KeyRange amounts{key_of(std::numeric_limits<float>::denorm_min()), key_of(largest_)};
    grid_ = find_grid(*list_.entries, largest_);
    if (grid_.found) {
        grid_reach_ = std::make_unique<GridReach>(grid_, list_.period(), positions, largest_,
                                                  kGridMemory);
        if (!grid_reach_->usable()) {
            grid_reach_.reset();
        }
    }
    // When the grid is exact it tells all the tables would; otherwise the
    // tables, for windows ending at the end of the reading and at kTables - 1
    // ends spread below it, down to the period (no pass ends earlier).
    if (!(grid_reach_ && grid_.exact)) {
        const std::size_t period = list_.period();
        const std::size_t step = std::max<std::size_t>(1, (period + kTables - 1) / kTables);
        for (std::size_t end = positions; end >= period && end > 0 && reach_.size() < kTables;
             end = end > step ? end - step : 0) {
            reach_ends_.push_back(end);
            reach_.push_back(build_reach_table(
                [this](std::size_t position) { return list_.at(position); }, end, amounts,
                kReachWorkPerPosition * positions));
        }
    }
    // The previous position of the reading with the same entry, bit for bit.
    previous_same_.assign(positions, kNoPosition);
    std::unordered_map<std::uint32_t, std::uint32_t> last_seen;
    for (std::size_t position = 0; position < positions; ++position) {
        const auto bits = std::bit_cast<std::uint32_t>(list_.at(position));
        const auto seen = last_seen.find(bits);
        if (seen != last_seen.end()) {
            previous_same_[position] = seen->second;
        }
        last_seen[bits] = static_cast<std::uint32_t>(position);
    }
    const std::size_t wanted = std::bit_ceil(std::max<std::size_t>(1024, 256 * positions));
    bounds_.assign(std::min(wanted, kMostBounds), Bound{});
}

std::uint32_t FirstCompletions::remembered_bound(float amount, std::size_t start) const {
    const std::uint64_t key = bound_key(amount, start);
    const Bound& slot = bounds_[bound_slot(key, bounds_.size())];
    return slot.key == key ? slot.lowest_end : 0;
}

void FirstCompletions::remember_bound(float amount, std::size_t start, std::size_t lowest_end) {
    const std::uint64_t key = bound_key(amount, start);
    Bound& slot = bounds_[bound_slot(key, bounds_.size())];
    if (slot.key != key) {
        slot = Bound{key, 0};
    }
    slot.lowest_end = std::max(slot.lowest_end, static_cast<std::uint32_t>(lowest_end));
}

bool FirstCompletions::may_complete(float amount, std::size_t start, std::size_t end) {
    if (end <= start) {
        return false;
    }
    if (!prepared_) {
        prepare();
    }
    if (grid_reach_ && !grid_reach_->may_complete(amount, start, end)) {
        return false;
    }
    // The table of the earliest end at or after this one.
    for (std::size_t j = reach_.size(); j-- > 0;) {
        if (reach_ends_[j] >= end) {
            if (!reach_[j].completable(amount, start)) {
                return false;
            }
            break;
        }
    }
    return remembered_bound(amount, start) <= end;
}

std::vector<FirstCompletion> FirstCompletions::find(float amount, std::size_t start,
                                                    std::size_t lowest_end,
                                                    std::size_t highest_end) {
    std::vector<FirstCompletion> found;
    if (lowest_end > highest_end || !may_complete(amount, start, highest_end)) {
        return found;
    }
    std::size_t end = highest_end;  // completions must lie before this position
    nodes_.clear();
    nodes_.push_back({amount, static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(start)});
    while (!nodes_.empty() && end >= lowest_end) {
        Node& node = nodes_.back();
        if (node.at >= end) {
            // Searched up to the end: its first completion, if any was found
            // in it, ended just there, and none can end before.
            remember_bound(node.amount, node.start, end + 1);
            nodes_.pop_back();
            continue;
        }
        const std::size_t i = node.at++;
        const float number = list_.at(i);
        const float amount_here = node.amount;
        if (definitely_less(number, amount_here)) {
            // An entry of a value tried before at this node is skipped: its
            // window is the earlier one's without a few entries at the
            // front, and the earlier one was searched in full for an end at
            // least as late, so it can complete nothing the other did not.
            if (previous_same_[i] != kNoPosition && previous_same_[i] >= node.start) {
                continue;
            }
            const float rest = amount_here - number;
            if (may_complete(rest, i + 1, end)) {
                nodes_.push_back(
                    {rest, static_cast<std::uint32_t>(i + 1), static_cast<std::uint32_t>(i + 1)});
            }
        } else if (nearly_equal(number, amount_here)) {
            FirstCompletion completion{i + 1, end, {}};
            completion.positions.reserve(nodes_.size());
            for (std::size_t k = 1; k < nodes_.size(); ++k) {
                completion.positions.push_back(nodes_[k].start - 1);
            }
            completion.positions.push_back(static_cast<std::uint32_t>(i));
            found.push_back(std::move(completion));
            end = i;
        }
    }
    return found;
}
