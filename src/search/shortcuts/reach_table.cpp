// The table of completable amounts; see reach_table.h.
#include "search/shortcuts/reach_table.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <iterator>
#include <limits>
#include <numeric>
#include <utility>

#include "search/shortcuts/given_back_memory.h"
#include "search/tolerant_compare.h"

namespace {

// The keys of floats of one exponent share all but their last 23 bits.
constexpr int kSegmentBits = 23;
constexpr FloatKey kSegmentMask = (FloatKey{1} << kSegmentBits) - 1;
// The ranges and gaps of a block looked through one by one, past its first.
constexpr std::size_t kScanned = 8;
// A block's top, kept above the first of its ranges and gaps: 0 when it is
// not kept (it takes more bits than are left), 1 when none of its keys can
// be completed from any start, and 2 + s when the latest start any of them
// can be completed from is s after the table's lowest start.
constexpr std::uint32_t kTopNotKept = 0;
constexpr std::uint32_t kTopOfNone = 1;

// A range that became completable at a start.
struct Piece {
    FloatKey lo;
    FloatKey hi;
    std::uint32_t start;
};

KeyRange clipped(KeyRange range, KeyRange to) {
    return {std::max(range.lo, to.lo), std::min(range.hi, to.hi)};
}

// Adds the ascending, disjoint ranges `added` to the ascending, disjoint and
// non-adjacent ranges `held`, keeping them so, and writes the parts of
// `added` that `held` lacked to `fresh`. Most of what is added is held
// already, so the held ranges are found by halves and moved in blocks, in
// place: a second copy of them would double what a large table takes while
// it is put together.
void add_ranges(std::vector<KeyRange>& held, const std::vector<KeyRange>& added,
                std::vector<KeyRange>& fresh) {
    fresh.clear();
    auto h = held.begin();
    for (const KeyRange& range : added) {
        h = std::partition_point(h, held.end(),
                                 [&range](const KeyRange& at) { return at.hi < range.lo; });
        std::int64_t from = range.lo;
        for (auto j = h; j != held.end() && j->lo <= range.hi; ++j) {
            if (j->lo > from) {
                fresh.push_back({static_cast<FloatKey>(from), j->lo - 1});
            }
            from = std::max<std::int64_t>(from, static_cast<std::int64_t>(j->hi) + 1);
        }
        if (from <= range.hi) {
            fresh.push_back({static_cast<FloatKey>(from), range.hi});
        }
    }
    if (fresh.empty()) {
        return;
    }
    // The fresh parts lie between held ranges. From the top down, the held
    // ranges above each part move up past it in one block, and the part
    // goes below them, joined with the ranges it touches.
    const auto touch = [](const KeyRange& below, const KeyRange& above) {
        return static_cast<std::int64_t>(below.hi) + 1 == static_cast<std::int64_t>(above.lo);
    };
    const std::size_t count = held.size();
    held.resize(count + fresh.size());
    auto unmoved = held.begin() + static_cast<std::ptrdiff_t>(count);  // past the held left
    auto placed = held.end();  // the first of the ranges placed
    for (auto part = fresh.rbegin(); part != fresh.rend(); ++part) {
        const auto above = std::partition_point(
            held.begin(), unmoved, [&part](const KeyRange& at) { return at.lo < part->lo; });
        placed = std::move_backward(above, unmoved, placed);
        unmoved = above;
        KeyRange range = *part;
        if (placed != held.end() && touch(range, *placed)) {
            range.hi = (placed++)->hi;
        }
        if (unmoved != held.begin() && touch(*(unmoved - 1), range)) {
            range.lo = (--unmoved)->lo;
        }
        *--placed = range;
    }
    // The ranges below every part stay; those placed follow them, over the
    // room that the joins left.
    held.erase(std::move(placed, held.end(), unmoved), held.end());
}

// Puts `range` into the ascending, disjoint ranges `ranges`, keeping them so:
// ranges it overlaps or touches become one with it.
void insert_range(std::vector<KeyRange>& ranges, KeyRange range) {
    auto at = std::lower_bound(ranges.begin(), ranges.end(), range,
                               [](const KeyRange& a, const KeyRange& b) {
                                   return static_cast<std::int64_t>(a.hi) + 1 < b.lo;
                               });
    auto last = at;
    while (last != ranges.end() && last->lo <= static_cast<std::int64_t>(range.hi) + 1) {
        range.lo = std::min(range.lo, last->lo);
        range.hi = std::max(range.hi, last->hi);
        ++last;
    }
    at = ranges.erase(at, last);
    ranges.insert(at, range);
}

}  // namespace

std::int64_t ReachTable::latest_start(FloatKey key) const {
    return latest_from(key, 0);
}

std::int64_t ReachTable::latest_from(FloatKey key, std::size_t start) const {
    // The last key is that of the gap after every range.
    if (parts_.empty() || key < parts_.front().lo || key >= parts_.back().lo) {
        return -1;
    }
    const auto segment = static_cast<std::size_t>((key >> kSegmentBits) - first_segment_);
    const std::size_t block =
        segment_block_[segment] + ((key & kSegmentMask) >> segment_shift_[segment]);
    const std::uint32_t word = block_first_[block];
    // Most questions a table is asked are answered no; the block's top
    // tells many of them at once, with no read of its ranges.
    const auto top = static_cast<std::uint32_t>(std::uint64_t{word} >> first_bits_);
    if (top != kTopNotKept && lowest_start_ + top <= start + kTopOfNone) {
        return -1;
    }
    const std::size_t first = word & first_mask_;
    const std::size_t last = block_end(block);
    // The last range or gap starting at or below the key, among those of the
    // block; the first of them starts at or below the block's first key.
    std::size_t at = first;
    if (last - first == 1) {
        // The block lies in one range or gap.
    } else if (last - first <= kScanned + 1) {
        // Most others hold a few: those after the block's first that start
        // at or below the key are counted without a branch. Any read past
        // the block's last finds one that starts above the key, and a read
        // that would pass the end reads the last instead: the gap after
        // every range, which starts above every key asked.
        const Part* parts = parts_.data();
        const std::size_t top = parts_.size() - 1;
        for (std::size_t k = 1; k <= kScanned; ++k) {
            at += parts[std::min(first + k, top)].lo <= key ? 1 : 0;
        }
    } else {
        at = static_cast<std::size_t>(
            std::upper_bound(parts_.begin() + static_cast<std::ptrdiff_t>(first),
                             parts_.begin() + static_cast<std::ptrdiff_t>(last), key,
                             [](FloatKey k, const Part& part) { return k < part.lo; }) -
            parts_.begin() - 1);
    }
    const std::uint32_t latest = parts_[at].start;
    return latest == kGap ? -1 : static_cast<std::int64_t>(latest);
}

std::size_t ReachTable::block_end(std::size_t block) const {
    // The block's last keys may lie in the range or gap the next block's
    // first key lies in.
    return block + 1 < block_first_.size() ? (block_first_[block + 1] & first_mask_) + 1
                                           : parts_.size();
}

std::int64_t ReachTable::latest_known(float amount, std::size_t start) const {
    if (!complete_ || start < lowest_start_) {
        return INT64_MAX;
    }
    if (std::isnan(amount)) {
        return -1;
    }
    const FloatKey key = key_of(amount);
    if (!ceilings_.empty() &&
        key > ceilings_[std::min(start, ceilings_.size() - 1 + lowest_start_) - lowest_start_]) {
        return INT64_MAX;  // above what was worked out for the start
    }
    return latest_from(key, start);
}

ReachTable build_reach_table(const std::function<float(std::size_t)>& entry_at,
                             std::size_t positions, KeyRange all_amounts, std::size_t budget,
                             std::size_t* work_done, std::size_t lowest_start,
                             const std::vector<KeyRange>* landing, std::size_t most_bytes,
                             bool foresee, FloatKey ceiling) {
    ReachTable table;
    table.lowest_start_ = lowest_start;
    // Under a ceiling: the highest amount worked out for each start. A
    // search from a start looks, after taking a negative entry, for more
    // than it did: so that R(b) is exact up to its ceiling, R(b + 1) must be
    // up to the rest that the ceiling leaves after the entry at b, rounded
    // as the search rounds it.
    std::vector<FloatKey> ceilings;
    if (ceiling != kNoCeiling) {
        ceilings.reserve(positions - lowest_start + 1);
        ceilings.push_back(ceiling);
        for (std::size_t b = lowest_start; b < positions; ++b) {
            const FloatKey below = ceilings.back();
            const float rest = float_of(below) - entry_at(b);
            ceilings.push_back(std::isnan(rest) ? below : std::max(below, key_of(rest)));
        }
    }
    // A table with a most is given room for it from the start (up to a few
    // million pieces, and as many ranges held, which never take more but for
    // those of the step that goes past it): the pages of that room it never
    // writes take no memory, and neither is copied to a larger vector, which
    // would hold both copies at once and leave the smaller ones with the
    // allocator.
    constexpr std::size_t kMostReserved = std::size_t{1} << 22;
    // Laid out into parts, the pieces read give back their pages this many
    // at a time.
    constexpr std::size_t kPiecesGivenBack = std::size_t{1} << 16;
    std::vector<Piece> pieces;
    std::vector<KeyRange> held;  // R(b + 1), ascending, disjoint, non-adjacent
    if (most_bytes != SIZE_MAX) {
        pieces.reserve(std::min(most_bytes / sizeof(Piece), kMostReserved));
        held.reserve(std::min(most_bytes / sizeof(KeyRange), kMostReserved));
    }
    std::vector<KeyRange> added;
    std::vector<KeyRange> fresh;
    std::vector<KeyRange> since;
    // Per value, bit for bit: how many pieces there were when the step of
    // its latest position began.
    std::unordered_map<std::uint32_t, std::size_t> value_seen;
    std::size_t work = 0;
    // For foresight: starts worked out so far, and those of them that
    // worked on every range held.
    std::size_t steps = 0;
    std::size_t full_steps = 0;
    // Adds what `added` holds to R(b + 1) and keeps what is new as pieces of
    // the start b; false when the table would take more than its most,
    // which every later step would make it too. While it is put together it
    // takes the pieces kept, R(b) and the ranges of a step, as far as their
    // vectors have grown. Laid out it takes no more, but for a few bytes for
    // each power of two its amounts span: a part of eight bytes, and at
    // most two of the index (four bytes for every two parts, in a power of
    // two that holds four or more), for each piece and for the gap after
    // each range of R(b), and R(b) holds no more ranges than there are
    // pieces.
    auto add_at = [&](std::size_t b) {
        add_ranges(held, added, fresh);
        const std::size_t kept = pieces.size() + fresh.size();
        const std::size_t ranges =
            held.size() + added.capacity() + fresh.capacity() + since.capacity();
        if (sizeof(Piece) * kept + sizeof(KeyRange) * ranges > most_bytes) {
            return false;
        }
        for (const KeyRange& range : fresh) {
            pieces.push_back({range.lo, range.hi, static_cast<std::uint32_t>(b)});
        }
        return true;
    };
    for (std::size_t b = positions; b-- > lowest_start;) {
        const float x = entry_at(b);
        const KeyRange amounts =
            ceilings.empty()
                ? all_amounts
                : KeyRange{all_amounts.lo, std::min(all_amounts.hi, ceilings[b - lowest_start])};
        if (std::isnan(x) || (x == 0.0F && landing == nullptr)) {
            // NaN is never taken; a zero leaves the amount as it was, so
            // R(b) = R(b + 1) (a zero can only end amounts of zero).
            if (x == 0.0F) {
                const KeyRange zeros = clipped(nearly_equal_range(x), amounts);
                if (!zeros.empty()) {
                    added.assign(1, zeros);
                    if (!add_at(b)) {
                        table.lowest_start_ = b + 1;
                        return table;
                    }
                }
            }
            continue;
        }
        added.clear();
        const KeyRange ends = nearly_equal_range(x);
        const FloatKey lowest_taken = ends.hi + 1;
        // The same value at a later position b' added, at its step, all that
        // the entry adds from R(b' + 1), so it only adds something from what
        // has become completable since: the pieces of starts b + 1 to b'.
        // (Worth it only while those are fewer than the ranges of R(b + 1).)
        const auto bits = std::bit_cast<std::uint32_t>(x);
        const auto seen = value_seen.find(bits);
        const bool repeated =
            seen != value_seen.end() && 4 * (pieces.size() - seen->second) < held.size();
        const std::vector<KeyRange>* sources = &held;
        if (repeated) {
            since.clear();
            for (std::size_t i = seen->second; i < pieces.size(); ++i) {
                since.push_back({pieces[i].lo, pieces[i].hi});
            }
            std::sort(since.begin(), since.end(),
                      [](const KeyRange& a, const KeyRange& b) { return a.lo < b.lo; });
            sources = &since;
        }
        value_seen[bits] = pieces.size();
        // The ends lie below every amount the entry is taken from, but
        // amounts that land in `landing` may lie anywhere among them: they
        // join the rest in order below.
        const KeyRange own = clipped(ends, amounts);
        if (!own.empty() && landing == nullptr && !repeated) {
            added.push_back(own);
        }
        // Taking a zero leaves the amount as it was, which adds nothing new.
        if (std::isfinite(x) && x != 0.0F) {
            // Most of what an entry adds is completable already: an amount
            // range leaving one of the sources is first looked for among the
            // ranges held, near where the sum of the two puts it. Those
            // guesses ascend with the sources, and so does the range found.
            std::size_t within = 0;
            for (const KeyRange& range : *sources) {
                const FloatKey guess = key_of(float_of(range.lo) + x);
                while (within < held.size() && held[within].hi < guess) {
                    ++within;
                }
                if (within < held.size() && held[within].lo <= guess &&
                    leaves_only_within(range, x, lowest_taken, held[within])) {
                    continue;
                }
                const KeyRange taken = amounts_leaving(range, x, lowest_taken);
                if (taken.empty()) {
                    continue;
                }
                if (taken.lo > amounts.hi) {
                    break;  // so is every later one: the rest never falls
                }
                const KeyRange kept = clipped(taken, amounts);
                if (!kept.empty()) {
                    added.push_back(kept);
                }
            }
        }
        if (landing != nullptr && std::isfinite(x) && !repeated) {
            for (const KeyRange& range : *landing) {
                const KeyRange landed = clipped(amounts_leaving(range, x, lowest_taken), amounts);
                if (!landed.empty()) {
                    insert_range(added, landed);
                }
            }
        }
        work += sources->size() + 1;
        if (work_done != nullptr) {
            *work_done = work;
        }
        if (work > budget) {
            return table;  // incomplete: every amount counts as completable
        }
        if (foresee) {
            ++steps;
            full_steps += repeated ? 0 : 1;
            const std::size_t foreseen =
                work + (b - lowest_start) * held.size() * full_steps / steps;
            if (foreseen > budget) {
                if (work_done != nullptr) {
                    *work_done = foreseen;
                }
                return table;
            }
        }
        if (added.empty()) {
            continue;
        }
        if (!add_at(b)) {
            table.lowest_start_ = b + 1;
            return table;
        }
    }

    // What the sweep needed is given back before the table is put together.
    held = {};
    added = {};
    fresh = {};
    since = {};
    value_seen = {};
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.lo < b.lo; });
    // Each range or gap is kept as its first key and its start: it reaches
    // up to the next one's first key. Neighbours that became completable at
    // the same start make one range. Counted first, so that the table takes
    // no more room than it needs.
    auto& parts = table.parts_;
    for (const bool counting : {true, false}) {
        std::size_t count = 0;
        std::int64_t last_hi = 0;
        std::uint32_t last_start = ReachTable::kGap;
        auto add = [&](FloatKey lo, std::uint32_t start) {
            if (!counting) {
                parts.push_back({lo, start});
            }
            ++count;
        };
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            // Laid out, the pieces are not read again: their pages go back
            // to the system as the parts take pages of their own, so that
            // the two are not held whole at once.
            if (!counting && i % kPiecesGivenBack == 0) {
                give_back_pages(pieces.data(), pieces.data() + i);
            }
            const Piece& piece = pieces[i];
            if (count != 0) {
                if (last_start == piece.start && last_hi + 1 == piece.lo) {
                    last_hi = piece.hi;
                    continue;
                }
                if (last_hi + 1 < piece.lo) {
                    add(static_cast<FloatKey>(last_hi + 1), ReachTable::kGap);
                }
            }
            add(piece.lo, piece.start);
            last_start = piece.start;
            last_hi = piece.hi;
        }
        if (count != 0) {
            add(static_cast<FloatKey>(last_hi + 1), ReachTable::kGap);
        }
        if (counting) {
            parts.reserve(count);
        }
    }
    pieces = {};
    table.complete_ = true;
    table.ceilings_ = std::move(ceilings);
    if (parts.empty()) {
        return table;
    }
    // Per exponent, blocks of about four ranges each (at least one block),
    // for a short search per lookup: for each, the range or gap its first
    // key lies in.
    table.first_segment_ = parts.front().lo >> kSegmentBits;
    const int last_segment = parts.back().lo >> kSegmentBits;
    const auto segments = static_cast<std::size_t>(last_segment - table.first_segment_) + 1;
    std::vector<std::size_t> in_segment(segments, 0);
    for (const auto& part : parts) {
        ++in_segment[static_cast<std::size_t>((part.lo >> kSegmentBits) - table.first_segment_)];
    }
    table.segment_block_.assign(segments, 0);
    table.segment_shift_.assign(segments, 0);
    std::size_t blocks = 0;
    for (std::size_t segment = 0; segment < segments; ++segment) {
        int shift = kSegmentBits;
        while (shift > 0 && (std::size_t{1} << (kSegmentBits - shift)) * 4 < in_segment[segment]) {
            --shift;
        }
        table.segment_block_[segment] = static_cast<std::uint32_t>(blocks);
        table.segment_shift_[segment] = static_cast<std::uint8_t>(shift);
        blocks += std::size_t{1} << (kSegmentBits - shift);
    }
    table.block_first_.assign(blocks, 0);
    std::size_t at = 0;
    std::size_t block = 0;
    for (std::size_t segment = 0; segment < segments; ++segment) {
        const std::int64_t segment_lo =
            (static_cast<std::int64_t>(table.first_segment_) + static_cast<std::int64_t>(segment))
            << kSegmentBits;
        const std::size_t count = std::size_t{1} << (kSegmentBits - table.segment_shift_[segment]);
        for (std::size_t j = 0; j < count; ++j, ++block) {
            const std::int64_t block_lo =
                segment_lo + (static_cast<std::int64_t>(j) << table.segment_shift_[segment]);
            while (at + 1 < parts.size() && parts[at + 1].lo <= block_lo) {
                ++at;
            }
            table.block_first_[block] = static_cast<std::uint32_t>(at);
        }
    }
    // Each block's top, above its first where the bits left hold it: the
    // latest start of its ranges, from its first up to the first of the
    // next block (which the block's last keys may lie in).
    table.first_bits_ = static_cast<int>(std::bit_width(parts.size()));
    table.first_mask_ = static_cast<std::uint32_t>((std::uint64_t{1} << table.first_bits_) - 1);
    const std::uint64_t most_top = (std::uint64_t{1} << (32 - table.first_bits_)) - 1;
    for (std::size_t j = 0; j < blocks; ++j) {
        std::uint64_t top = kTopOfNone;
        const std::size_t last = table.block_end(j);
        for (std::size_t k = table.block_first_[j]; k < last; ++k) {
            if (parts[k].start != ReachTable::kGap) {
                top = std::max<std::uint64_t>(
                    top, kTopOfNone + 1 + parts[k].start - table.lowest_start_);
            }
        }
        if (top > most_top) {
            top = kTopNotKept;
        }
        table.block_first_[j] |= static_cast<std::uint32_t>(top << table.first_bits_);
    }
    return table;
}

KeyRange every_amount() {
    return {key_of(-std::numeric_limits<float>::infinity()),
            key_of(std::numeric_limits<float>::infinity())};
}

namespace {

std::size_t asks_before_building = kAsksBeforeTable;
// Ends whose asks are counted at most; past that the counts start again,
// so that they take little room however many ends a long list has. That
// only puts some tables off.
constexpr std::size_t kMostEndsCounted = std::size_t{1} << 14;

}  // namespace

void set_asks_before_table(std::size_t asks) {
    asks_before_building = asks;
}

std::size_t asks_before_table() {
    return asks_before_building;
}

NearEndTables::NearEndTables(std::function<float(std::size_t)> entry_at, std::size_t starts,
                             std::size_t memory, std::vector<KeyRange> landing, KeyRange amounts,
                             TableTiming timing)
    : entry_at_(std::move(entry_at)),
      starts_(starts),
      memory_(memory),
      landing_(std::move(landing)),
      amounts_(amounts),
      timing_(timing) {}

void NearEndTables::widen(std::size_t starts, std::size_t memory) {
    starts_ = starts;
    memory_ = memory;
    held_ = 0;
    tables_.clear();
    uses_.clear();
    last_ = nullptr;
}

const ReachTable* NearEndTables::held(std::size_t end) {
    // Searches ask about one end many times in a row.
    if (last_ != nullptr && last_end_ == end) {
        return last_;
    }
    const auto known = tables_.find(end);
    if (known == tables_.end()) {
        return nullptr;
    }
    uses_.splice(uses_.end(), uses_, known->second.use);
    last_end_ = end;
    last_ = &known->second.table;
    return last_;
}

const ReachTable* NearEndTables::at(std::size_t end) {
    if (const ReachTable* table = held(end)) {
        return table;
    }
    if (timing_ == TableTiming::kAfterAsks && asks_before_building != 0) {
        if (asked_.size() >= kMostEndsCounted) {
            asked_.clear();
        }
        std::size_t& asked = asked_[end];
        if (asked < asks_before_building) {
            ++asked;
            return nullptr;
        }
    }
    const std::size_t lowest = end > starts_ ? end - starts_ : 0;
    ReachTable table = build_reach_table(entry_at_, end, amounts_, SIZE_MAX, nullptr, lowest,
                                         landing_.empty() ? nullptr : &landing_);
    while (held_ + table.bytes() > memory_ && !uses_.empty()) {
        const auto oldest = tables_.find(uses_.front());
        held_ -= oldest->second.table.bytes();
        tables_.erase(oldest);
        uses_.pop_front();
    }
    held_ += table.bytes();
    uses_.push_back(end);
    last_end_ = end;
    last_ =
        &tables_.emplace(end, Held{std::move(table), std::prev(uses_.end())}).first->second.table;
    return last_;
}
