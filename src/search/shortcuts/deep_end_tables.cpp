// Deep tables of the ends searches keep asking about; see deep_end_tables.h.
#include "search/shortcuts/deep_end_tables.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <utility>

#include "search/shortcuts/given_back_memory.h"

namespace {

// Ends whose work is counted at once; past that the one that took least
// makes way.
constexpr std::size_t kMostEnds = 8;
// Times an end's table is worked out at most.
constexpr int kMostTries = 4;
// The shares of the work counted that a table answers, tried in turn until
// one fits: searches from the earliest starts, or for the largest amounts,
// make a table far larger.
constexpr double kShares[] = {0.95, 0.8, 0.6, 0.4};
// Amounts are counted in steps of an eighth of a power of two: their keys
// without the last 20 bits.
constexpr int kStepBits = 20;

template <typename Key>
void add_to(std::vector<std::pair<Key, std::size_t>>& counts, Key key, std::size_t work) {
    const auto at = std::lower_bound(
        counts.begin(), counts.end(), key,
        [](const std::pair<Key, std::size_t>& held, Key k) { return held.first < k; });
    if (at != counts.end() && at->first == key) {
        at->second += work;
    } else {
        counts.insert(at, {key, work});
    }
}

// The least key of `counts` whose work and that of the keys below it come
// to `share` of `total` (ascending) or, `from_top`, the greatest whose work
// and that above it do.
template <typename Key>
Key covering(const std::vector<std::pair<Key, std::size_t>>& counts, std::size_t total,
             double share, bool from_top) {
    const double wanted = share * static_cast<double>(total);
    double sum = 0.0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        const auto& held = counts[from_top ? counts.size() - 1 - i : i];
        sum += static_cast<double>(held.second);
        if (sum >= wanted) {
            return held.first;
        }
    }
    return from_top ? counts.front().first : counts.back().first;
}

std::size_t branches_before_table = kDeepTableBranches;
std::size_t calls_before_table = kDeepTableCalls;

}  // namespace

void set_deep_table_work(std::size_t branches, std::size_t calls) {
    branches_before_table = branches;
    calls_before_table = calls;
}

std::size_t deep_table_branches() {
    return branches_before_table;
}

std::size_t deep_table_calls() {
    return calls_before_table;
}

DeepEndTables::DeepEndTables(std::function<float(std::size_t)> entry_at, KeyRange amounts,
                             std::vector<KeyRange> landing, std::size_t memory,
                             std::size_t most_run, std::size_t first_work,
                             std::size_t ranges_per_work)
    : entry_at_(std::move(entry_at)),
      amounts_(amounts),
      landing_(std::move(landing)),
      memory_(memory),
      most_run_(most_run),
      first_work_(first_work),
      ranges_per_work_(ranges_per_work) {}

void DeepEndTables::count(float amount, std::size_t start, std::size_t end, std::size_t work) {
    auto deep = std::find_if(tables_.begin(), tables_.end(),
                             [end](const Deep& held) { return held.end == end; });
    if (deep == tables_.end()) {
        if (tables_.size() == kMostEnds) {
            const auto least =
                std::min_element(tables_.begin(), tables_.end(), [](const Deep& a, const Deep& b) {
                    return a.table.complete() != b.table.complete() ? !a.table.complete()
                                                                    : a.work < b.work;
                });
            tables_.erase(least);
        }
        tables_.push_back(Deep{});
        deep = tables_.end() - 1;
        deep->end = end;
        deep->due = first_work_;
    }
    deep->work += work;
    deep->counted += work;
    add_to(deep->by_start, start, work);
    add_to(deep->by_amount, key_of(amount) >> kStepBits, work);
    if (deep->work >= deep->due && deep->tries < kMostTries) {
        work_out(*deep);
    }
}

DeepEndTables::Bounds DeepEndTables::bounds_of(const Deep& deep, double share) {
    // The ceiling: the last key of the step of amounts that covers the share.
    const std::int64_t step = covering(deep.by_amount, deep.counted, share, false);
    return {covering(deep.by_start, deep.counted, share, true),
            static_cast<FloatKey>(((step + 1) << kStepBits) - 1)};
}

void DeepEndTables::work_out(Deep& deep) {
    ++deep.tries;
    const std::size_t spent = deep.work;
    deep.work = 0;
    // Room for it, and for putting it together: the tables of other ends
    // make way, the earliest worked out first, until they hold a quarter
    // of the memory at most.
    deep.table = ReachTable();
    std::size_t held = 0;
    for (const Deep& other : tables_) {
        held += other.table.bytes();
    }
    for (Deep& other : tables_) {
        if (4 * held <= memory_) {
            break;
        }
        held -= other.table.bytes();
        other.table = ReachTable();
    }
    // And no more than leaves the run's memory, with what it holds beside,
    // within its most.
    std::size_t room = memory_ > held ? memory_ - held : 0;
    if (const std::size_t in_use = bytes_in_use(); in_use != 0) {
        room = std::min(room, most_run_ > in_use ? most_run_ - in_use : 0);
    }
    std::size_t stopped_at = 0;
    const auto build = [&](const Bounds& bounds, std::size_t budget, std::size_t* work) {
        return build_reach_table(entry_at_, deep.end, amounts_, budget, work, bounds.lowest_start,
                                 landing_.empty() ? nullptr : &landing_, room, true,
                                 std::min(bounds.ceiling, amounts_.hi));
    };
    // The tables of the first share that holds few enough ranges and is not
    // the one it had, or else the last from the start where it ran out,
    // which holds no more than it had then; all of them together work on
    // no more ranges than its searches earned, each giving up as soon as it
    // is on course to pass what is left (amounts from cents to tens of
    // thousands make tables that would).
    std::size_t budget = ranges_per_work_ * spent;
    bool any_failed = false;
    Bounds failed;
    for (std::size_t attempt = 0; attempt <= std::size(kShares); ++attempt) {
        Bounds bounds = bounds_of(deep, kShares[std::min(attempt, std::size(kShares) - 1)]);
        if (attempt == std::size(kShares)) {
            if (stopped_at >= deep.end) {
                break;  // it could not hold the last start's ranges
            }
            bounds.lowest_start = std::max(bounds.lowest_start, stopped_at);
        }
        const bool no_wider = deep.built && bounds.lowest_start >= deep.built_bounds.lowest_start &&
                              bounds.ceiling <= deep.built_bounds.ceiling;
        // One as wide as a table that held too many would hold as many.
        const bool as_wide = any_failed && bounds.lowest_start <= failed.lowest_start &&
                             bounds.ceiling >= failed.ceiling;
        if (no_wider || as_wide) {
            continue;
        }
        std::size_t work = 0;
        deep.table = build(bounds, budget, &work);
        if (deep.table.complete()) {
            deep.built = true;
            deep.built_bounds = bounds;
            // The searches it does not answer (from an earlier start, or
            // for more) count towards a wider one, once they have cost
            // twice as much.
            deep.due = std::max(first_work_, 2 * spent);
            return;
        }
        stopped_at = deep.table.lowest_start();
        failed = bounds;
        any_failed = true;
        deep.table = ReachTable();
        if (work >= budget) {
            break;
        }
        budget -= work;
    }
    // None wider: the one it had, if any, again; once the searches cost four
    // times as much, a wider one may be worth its work.
    deep.due = 4 * spent;
    if (deep.built) {
        deep.table = build(deep.built_bounds, SIZE_MAX, nullptr);
    }
}
