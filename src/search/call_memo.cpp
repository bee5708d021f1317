// Remembering searches that found nothing; see call_memo.h.
#include "search/call_memo.h"

#include <algorithm>

namespace {

constexpr std::size_t kWays = 4;

std::size_t slot_of(const CallMemo& memo, const CallKey& key) {
    std::uint64_t h = key.target_bits;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.list_id;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.begin;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.end;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (memo.capacity - kWays);
}

bool same_key(const CallKey& a, const CallKey& b) {
    return a.target_bits == b.target_bits && a.list_id == b.list_id && a.begin == b.begin &&
           a.end == b.end;
}

}  // namespace

CallMemo make_call_memo(std::size_t list_length) {
    // Grows with the list, up to a fixed limit.
    std::size_t capacity = 64;
    while (capacity < 16 * list_length && capacity < (std::size_t{1} << 20)) {
        capacity *= 2;
    }
    return CallMemo{{}, capacity};
}

const std::uint64_t* remembered_attempts(const CallMemo& memo, const CallKey& key) {
    if (memo.slots.empty()) {
        return nullptr;
    }
    const std::size_t first = slot_of(memo, key);
    for (std::size_t way = 0; way < kWays; ++way) {
        const MemoSlot& slot = memo.slots[first + way];
        if (slot.used && same_key(slot.key, key)) {
            return &slot.attempts;
        }
    }
    return nullptr;
}

void remember_call(CallMemo& memo, const CallKey& key, std::uint64_t attempts) {
    if (memo.slots.empty()) {
        memo.slots.resize(memo.capacity, MemoSlot{{0, 0, 0, 0}, 0, false});
    }
    const std::size_t first = slot_of(memo, key);
    MemoSlot* chosen = &memo.slots[first + kWays - 1];
    for (std::size_t way = 0; way < kWays; ++way) {
        MemoSlot& slot = memo.slots[first + way];
        if (!slot.used || same_key(slot.key, key)) {
            chosen = &slot;
            break;
        }
    }
    // When every way is taken, the newest entries move to the front and the
    // oldest falls out at the back.
    if (chosen == &memo.slots[first + kWays - 1] && chosen->used && !same_key(chosen->key, key)) {
        std::move_backward(memo.slots.begin() + static_cast<std::ptrdiff_t>(first),
                           memo.slots.begin() + static_cast<std::ptrdiff_t>(first + kWays - 1),
                           memo.slots.begin() + static_cast<std::ptrdiff_t>(first + kWays));
        chosen = &memo.slots[first];
    }
    *chosen = MemoSlot{key, attempts, true};
}
