// A set of positions; see position_set.h.
#include "search/shortcuts/position_set.h"

#include <bit>
#include <utility>

namespace {

constexpr std::size_t kNone = static_cast<std::size_t>(-1);

// The first set bit at or after `from` on `level`, or kNone.
std::size_t next_set_bit(const PositionSet& set, std::size_t level, std::size_t from) {
    const std::vector<std::uint64_t>& words = set.levels[level];
    std::size_t word = from / 64;
    if (word >= words.size()) {
        return kNone;
    }
    // Drops the bits below `from`: for 70, word 1 loses its bits 0 to 5. The shift stays under 64,
    // as the language requires.
    const std::uint64_t here = words[word] & (~std::uint64_t{0} << (from % 64));
    if (here != 0) {
        return word * 64 + static_cast<std::size_t>(std::countr_zero(here));
    }
    if (level + 1 == set.levels.size()) {
        return kNone;
    }
    // The next word of this level that holds a set bit, found one level up.
    word = next_set_bit(set, level + 1, word + 1);
    if (word == kNone) {
        return kNone;
    }
    // A set summary bit means this word is not zero, so countr_zero stays below 64; this holds
    // only while every change keeps the summaries in step.
    return word * 64 + static_cast<std::size_t>(std::countr_zero(words[word]));
}

}  // namespace

PositionSet make_position_set(std::size_t positions) {
    PositionSet set;
    // The extra bit gives even zero positions a word; 64 positions make 65 bits, so two words and
    // a one-word level above.
    std::size_t bits = positions + 1;
    do {
        set.levels.emplace_back((bits + 63) / 64, 0);
        bits = set.levels.back().size();
    } while (bits > 1);
    return set;
}

PositionSet position_set_from_bits(std::vector<std::uint64_t> bits) {
    PositionSet set;
    set.levels.push_back(std::move(bits));
    while (set.levels.back().size() > 1) {
        const std::vector<std::uint64_t>& below = set.levels.back();
        std::vector<std::uint64_t> summary((below.size() + 63) / 64, 0);
        for (std::size_t word = 0; word < below.size(); ++word) {
            if (below[word] != 0) {
                summary[word / 64] |= std::uint64_t{1} << (word % 64);
            }
        }
        // Must come after the last use of `below`, which growing `levels` may leave dangling.
        set.levels.push_back(std::move(summary));
    }
    return set;
}

void add_position(PositionSet& set, std::size_t position) {
    for (std::vector<std::uint64_t>& words : set.levels) {
        const std::uint64_t bit = std::uint64_t{1} << (position % 64);
        const bool was_empty = words[position / 64] == 0;
        words[position / 64] |= bit;
        // A word that already held a member has its summary bits set all the way up, so the climb
        // can stop.
        if (!was_empty) {
            return;
        }
        position /= 64;
    }
}

void remove_position(PositionSet& set, std::size_t position) {
    for (std::vector<std::uint64_t>& words : set.levels) {
        words[position / 64] &= ~(std::uint64_t{1} << (position % 64));
        // The summary bit must stay while the word holds another member; otherwise it is cleared
        // one level up, at the word's index: 130 gives 2, then 0.
        if (words[position / 64] != 0) {
            return;
        }
        position /= 64;
    }
}

std::size_t next_position_in(const PositionSet& set, std::size_t from, std::size_t limit) {
    if (from >= limit) {
        return limit;
    }
    const std::size_t found = next_set_bit(set, 0, from);
    // kNone is the largest std::size_t, so it gives `limit` too.
    return found < limit ? found : limit;
}
