// A set of positions; see position_set.h.
#include "search/position_set.h"

#include <bit>

// Keeps a set of positions as one bit each, plus a summary with one bit per 64-bit word that has
// members. Adding and removing keep both layers in step, and the search relies on that to pass
// over up to 4096 empty positions at once.
PositionSet make_position_set(std::size_t positions) {
    const std::size_t words = positions / 64 + 1;
    return PositionSet{std::vector<std::uint64_t>(words, 0),
                       std::vector<std::uint64_t>(words / 64 + 1, 0)};
}

void add_position(PositionSet& set, std::size_t position) {
    const std::size_t word = position / 64;
    set.members[word] |= std::uint64_t{1} << (position % 64);
    set.any_in_word[word / 64] |= std::uint64_t{1} << (word % 64);
}

void remove_position(PositionSet& set, std::size_t position) {
    const std::size_t word = position / 64;
    set.members[word] &= ~(std::uint64_t{1} << (position % 64));
    // The summary bit goes only with the word's last member; a stale one would make the search
    // count 64 zeros in an empty word and report a position outside it.
    if (set.members[word] == 0) {
        set.any_in_word[word / 64] &= ~(std::uint64_t{1} << (word % 64));
    }
}

std::size_t next_position_in(const PositionSet& set, std::size_t from, std::size_t limit) {
    if (from >= limit) {
        return limit;
    }
    std::size_t word = from / 64;
    // The rest of the word `from` is in.
    const std::uint64_t here = set.members[word] & (~std::uint64_t{0} << (from % 64));
    if (here != 0) {
        const std::size_t found = word * 64 + static_cast<std::size_t>(std::countr_zero(here));
        return found < limit ? found : limit;
    }
    // Then whole words, 64 at a time through the summary.
    ++word;
    // Here limit exceeds from, so the subtraction cannot wrap; limit 128 ends at word 1, not 2.
    const std::size_t last_word = (limit - 1) / 64;
    while (word <= last_word) {
        const std::size_t group = word / 64;
        const std::uint64_t words_here =
            set.any_in_word[group] & (~std::uint64_t{0} << (word % 64));
        if (words_here == 0) {
            // From word 70, an empty group 1 leads straight to word 128.
            word = (group + 1) * 64;
            continue;
        }
        word = group * 64 + static_cast<std::size_t>(std::countr_zero(words_here));
        if (word > last_word) {
            break;
        }
        const std::size_t found =
            word * 64 + static_cast<std::size_t>(std::countr_zero(set.members[word]));
        return found < limit ? found : limit;
    }
    return limit;
}
