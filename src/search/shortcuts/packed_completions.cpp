// First completions packed; see packed_completions.h.
#include "search/shortcuts/packed_completions.h"

namespace {

// Seven bits a byte, the lowest first; the top bit tells that more follow.
void put(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    while (value >= 0x80) {
        // The cast keeps the low eight bits and the OR overwrites bit 7, which is not lost: the
        // shift by seven leaves it as the lowest bit of the next byte.
        bytes.push_back(static_cast<std::uint8_t>(value | 0x80));
        value >>= 7;
    }
    bytes.push_back(static_cast<std::uint8_t>(value));
}

// Moves the caller's pointer past the value, so calls must follow the order of the puts.
std::uint32_t get(const std::uint8_t*& at) {
    std::uint32_t value = 0;
    for (int shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        value |= static_cast<std::uint32_t>(byte & 0x7F) << shift;
        if (byte < 0x80) {
            return value;
        }
    }
}

}  // namespace

void PackedCompletions::add(std::size_t lowest_end, std::size_t highest_end,
                            const std::vector<std::uint32_t>& positions) {
    ends_.push_back(static_cast<std::uint32_t>(lowest_end));
    ends_.push_back(static_cast<std::uint32_t>(highest_end));
    put(taken_, static_cast<std::uint32_t>(positions.size()));
    for (std::size_t k = 0; k < positions.size(); ++k) {
        // Positions must rise strictly, or the unsigned difference wraps. Positions 5, 6, 200 are
        // stored as 3, 5, 0, 193, the last in two bytes, 0xC1 0x01.
        put(taken_, k == 0 ? positions[0] : positions[k] - positions[k - 1] - 1);
    }
}

void PackedCompletions::unpack(std::vector<FirstCompletion>& completions) const {
    const std::size_t count = ends_.size() / 2;
    completions.resize(count);
    const std::uint8_t* at = taken_.data();
    for (std::size_t c = 0; c < count; ++c) {
        FirstCompletion& completion = completions[c];
        completion.lowest_end = ends_[2 * c];
        completion.highest_end = ends_[2 * c + 1];
        // Nothing else marks where a completion's bytes stop, so the count decides where the next
        // begins.
        const std::uint32_t taken = get(at);
        completion.positions.resize(taken);
        for (std::uint32_t k = 0; k < taken; ++k) {
            const std::uint32_t step = get(at);
            // Adds back the one that add() took off: 6 + 193 + 1 gives 200.
            completion.positions[k] = k == 0 ? step : completion.positions[k - 1] + step + 1;
        }
    }
}
