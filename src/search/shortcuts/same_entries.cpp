// The previous positions with the same entry; see same_entries.h.
#include "search/shortcuts/same_entries.h"

#include <algorithm>
#include <bit>
#include <unordered_map>

// Links each position to the nearest earlier one with the same bits, then finds the next entry not
// yet seen since a given start. The constructor stores the links of one reading, and previous()
// derives those of both readings from them. Only then can it fill the tree of least link keys,
// from the leaves up, which next_new() climbs and descends to skip blocks that hold no match.
SameEntries::SameEntries(const StoredList& list) {
    const std::size_t period = list.period();
    within_.assign(period, kNone);
    std::unordered_map<std::uint32_t, std::uint32_t> last_seen;
    for (std::size_t position = 0; position < period; ++position) {
        const auto bits = std::bit_cast<std::uint32_t>(list.at(position));
        const auto seen = last_seen.find(bits);
        if (seen != last_seen.end()) {
            within_[position] = seen->second;
            seen->second = static_cast<std::uint32_t>(position);
        } else {
            last_seen.emplace(bits, static_cast<std::uint32_t>(position));
        }
    }
    for (std::size_t position = 0; position < period; ++position) {
        if (within_[position] == kNone) {
            const auto bits = std::bit_cast<std::uint32_t>(list.at(position));
            // last_seen holds each value's last position only once the first pass is over. Entries
            // 5, 7, 5 are stored as 2 marked, 1 marked, 0: a value that occurs once links to
            // itself. Positions must stay below 2^31, since the top bit is the mark.
            within_[position] = last_seen[bits] | kFirstOfValue;
        }
    }
    const std::size_t blocks = (2 * period + kBlock - 1) / kBlock;
    leaves_ = std::bit_ceil(std::max<std::size_t>(blocks, 1));
    // Leaves past the last block keep this maximum, so no smaller start matches them.
    least_.assign(2 * leaves_, UINT32_MAX);
    for (std::size_t position = 0; position < 2 * period; ++position) {
        std::uint32_t& least = least_[leaves_ + position / kBlock];
        least = std::min(least, link_key(position));
    }
    for (std::size_t node = leaves_; node-- > 1;) {
        least_[node] = std::min(least_[2 * node], least_[2 * node + 1]);
    }
}

std::uint32_t SameEntries::link_key(std::size_t position) const {
    const std::uint32_t link = previous(position);
    return link == kNone ? 0 : link + 1;
}

std::size_t SameEntries::first_new_in(std::size_t from, std::size_t to, std::size_t start) const {
    for (std::size_t position = from; position < to; ++position) {
        if (link_key(position) <= start) {
            return position;
        }
    }
    return to;
}

std::size_t SameEntries::next_new(std::size_t from, std::size_t start, std::size_t limit) const {
    // The rest of the block of `from`.
    const std::size_t block_end = std::min(limit, (from + kBlock - 1) / kBlock * kBlock);
    // When `from` is on a block boundary, as 16 is, block_end equals it and nothing is scanned
    // here; the tree takes over from that block.
    std::size_t position = first_new_in(from, block_end, start);
    if (position < block_end || position >= limit) {
        return position;
    }
    // The first block from here on with a key at most `start`: up the tree
    // until a right neighbour has one, then down to its leftmost.
    std::size_t node = leaves_ + position / kBlock;
    if (least_[node] > start) {
        for (;;) {
            if (node == 1) {
                return limit;
            }
            // An even node is a left child, so its neighbour covers the blocks that follow
            // directly.
            if (node % 2 == 0 && least_[node + 1] <= start) {
                node = node + 1;
                break;
            }
            node /= 2;
        }
        while (node < leaves_) {
            // Trying the left child first keeps the earliest matching block.
            node = least_[2 * node] <= start ? 2 * node : 2 * node + 1;
        }
        position = (node - leaves_) * kBlock;
    }
    // The block found may start past `limit`, or have its match there; either way this gives
    // `limit`.
    return first_new_in(position, limit, start);
}

std::uint32_t SameEntries::previous(std::size_t position) const {
    const std::size_t period = within_.size();
    if (position < period) {
        const std::uint32_t within = within_[position];
        return (within & kFirstOfValue) != 0 ? kNone : within;
    }
    const std::uint32_t within = within_[position - period];
    const auto first_reading = (within & kFirstOfValue) != 0;
    // With 5, 7, 5, position 3 links to 2, still in the first reading, while position 5 links to 0
    // + 3.
    return first_reading ? within & ~kFirstOfValue : within + static_cast<std::uint32_t>(period);
}
