// Remembering searches that found nothing; see call_memo.h.
#include "search/shortcuts/call_memo.h"

#include <algorithm>

namespace {

constexpr std::size_t kWays = 4;

constexpr std::size_t kFirstSlots = 256;

std::size_t slot_of(const CallMemo& memo, const CallKey& key) {
    std::uint64_t h = key.target_bits;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.list_id;
    h = h * 0x9E3779B97F4A7C15ULL ^ key.begin;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    return static_cast<std::size_t>(h) & (memo.slots.size() - kWays);
}

bool same_key(const CallKey& a, const CallKey& b) {
    return a.target_bits == b.target_bits && a.list_id == b.list_id && a.begin == b.begin;
}

// The slot that holds `key`, or kNowhere.
constexpr std::size_t kNowhere = static_cast<std::size_t>(-1);

std::size_t slot_index(const CallMemo& memo, const CallKey& key) {
    if (memo.slots.empty()) {
        return kNowhere;
    }
    const std::size_t first = slot_of(memo, key);
    for (std::size_t way = 0; way < kWays; ++way) {
        const MemoSlot& slot = memo.slots[first + way];
        if (slot.used && same_key(slot.key, key)) {
            return first + way;
        }
    }
    return kNowhere;
}

}  // namespace

CallMemo make_call_memo(std::size_t list_length) {
    std::size_t largest = kFirstSlots;
    while (largest < 16 * list_length && largest < (std::size_t{1} << 20)) {
        largest *= 2;
    }
    return CallMemo{{}, largest, 0};
}

const MemoSlot* remembered_call(const CallMemo& memo, const CallKey& key) {
    const std::size_t at = slot_index(memo, key);
    return at == kNowhere ? nullptr : &memo.slots[at];
}

namespace {

// Puts `entry` into one of the ways of its slot: the one that holds its key,
// or a free one. False when every way holds another call.
bool place_free(CallMemo& memo, const MemoSlot& entry) {
    const std::size_t first = slot_of(memo, entry.key);
    for (std::size_t way = 0; way < kWays; ++way) {
        MemoSlot& slot = memo.slots[first + way];
        if (!slot.used || same_key(slot.key, entry.key)) {
            memo.stored += slot.used ? 0 : 1;
            slot = entry;
            return true;
        }
    }
    return false;
}

// The same, but when every way is taken the newest moves to the front and
// the oldest falls out at the back.
void place(CallMemo& memo, const MemoSlot& entry) {
    if (place_free(memo, entry)) {
        return;
    }
    const std::size_t first = slot_of(memo, entry.key);
    const auto begin = memo.slots.begin() + static_cast<std::ptrdiff_t>(first);
    std::move_backward(begin, begin + kWays - 1, begin + kWays);
    memo.slots[first] = entry;
}

// Doubles the table (or makes its first slots), keeping every call in it.
void grow(CallMemo& memo) {
    std::vector<MemoSlot> old = std::move(memo.slots);
    memo.slots.assign(old.empty() ? std::min(kFirstSlots, memo.largest) : 2 * old.size(),
                      MemoSlot{});
    memo.stored = 0;
    for (const MemoSlot& slot : old) {
        if (slot.used) {
            place(memo, slot);
        }
    }
}

}  // namespace

void remember_call(CallMemo& memo, const CallKey& key, std::size_t end, std::uint64_t attempts,
                   bool found, std::size_t last_taken) {
    if (memo.slots.empty() ||
        (4 * memo.stored > 3 * memo.slots.size() && memo.slots.size() < memo.largest)) {
        grow(memo);
    }
    const MemoSlot entry{key, end, last_taken, attempts, 0, found, false, true};
    // A call is dropped only once the table is as large as it may grow.
    while (!place_free(memo, entry)) {
        if (memo.slots.size() >= memo.largest) {
            place(memo, entry);
            return;
        }
        grow(memo);
    }
}

void remember_closing(CallMemo& memo, const CallKey& key, std::uint32_t entry_bits) {
    const std::size_t at = slot_index(memo, key);
    if (at != kNowhere && memo.slots[at].found) {
        memo.slots[at].closed_with = entry_bits;
        memo.slots[at].closed = true;
    }
}
