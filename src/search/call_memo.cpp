// Remembering searches that found nothing; see call_memo.h.
#include "search/call_memo.h"

#include <algorithm>

namespace {

// A key may lie in any of this many neighbouring slots, which together form its group.
constexpr std::size_t kWays = 4;

// A power of two, as the mask in slot_of needs; doubling keeps it one.
constexpr std::size_t kFirstSlots = 256;

std::size_t slot_of(const CallMemo& memo, const CallKey& key) {
    std::uint64_t h = key.target_bits;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.list_id;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.begin;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.end;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    // The mask picks the start of a group: with 256 slots it is 252, giving multiples of 4 up to
    // 252, so the group never runs past the end. The table must not be empty here.
    return static_cast<std::size_t>(h) & (memo.slots.size() - kWays);
}

bool same_key(const CallKey& a, const CallKey& b) {
    return a.target_bits == b.target_bits && a.list_id == b.list_id && a.begin == b.begin &&
           a.end == b.end;
}

}  // namespace

CallMemo make_call_memo(std::size_t list_length) {
    std::size_t largest = kFirstSlots;
    // A list of 100 numbers asks for 1600 slots and gets 2048; the limit stops at 2^20. No slots
    // are allocated until the first call is remembered.
    while (largest < 16 * list_length && largest < (std::size_t{1} << 20)) {
        largest *= 2;
    }
    return CallMemo{{}, largest, 0};
}

const std::uint64_t* remembered_attempts(const CallMemo& memo, const CallKey& key) {
    if (memo.slots.empty()) {
        return nullptr;
    }
    const std::size_t first = slot_of(memo, key);
    for (std::size_t way = 0; way < kWays; ++way) {
        const MemoSlot& slot = memo.slots[first + way];
        if (slot.used && same_key(slot.key, key)) {
            // The pointer leads into the table, so it must be used before the next remember_call,
            // which may move or overwrite the slot.
            return &slot.attempts;
        }
    }
    return nullptr;
}

namespace {

// Puts `key` into its slot; when every way of the slot is taken by another
// call, the newest move to the front and the oldest falls out at the back.
void place(CallMemo& memo, const CallKey& key, std::uint64_t attempts) {
    const std::size_t first = slot_of(memo, key);
    for (std::size_t way = 0; way < kWays; ++way) {
        MemoSlot& slot = memo.slots[first + way];
        // Groups fill from the front and single slots are never emptied, so an unused slot means
        // the key is not further back. A known key only gets its attempts replaced and isn't
        // counted again.
        if (!slot.used || same_key(slot.key, key)) {
            memo.stored += slot.used ? 0 : 1;
            slot = MemoSlot{key, attempts, true};
            return;
        }
    }
    const auto begin = memo.slots.begin() + static_cast<std::ptrdiff_t>(first);
    std::move_backward(begin, begin + kWays - 1, begin + kWays);
    memo.slots[first] = MemoSlot{key, attempts, true};
}

}  // namespace

void remember_call(CallMemo& memo, const CallKey& key, std::uint64_t attempts) {
    // Growth starts above three quarters full: with 256 slots, at 193 stored.
    if (memo.slots.empty() ||
        (4 * memo.stored > 3 * memo.slots.size() && memo.slots.size() < memo.largest)) {
        std::vector<MemoSlot> old = std::move(memo.slots);
        memo.slots.assign(old.empty() ? std::min(kFirstSlots, memo.largest) : 2 * old.size(),
                          MemoSlot{{0, 0, 0, 0}, 0, false});
        memo.stored = 0;
        // The mask depends on the table's size, so every entry must be placed anew, which also
        // rebuilds the count.
        for (const MemoSlot& slot : old) {
            if (slot.used) {
                place(memo, slot.key, slot.attempts);
            }
        }
    }
    place(memo, key, attempts);
}
