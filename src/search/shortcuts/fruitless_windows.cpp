// The windows seen to complete nothing; see fruitless_windows.h.
#include "search/shortcuts/fruitless_windows.h"

#include <algorithm>
#include <bit>
#include <utility>

FruitlessWindows::FruitlessWindows(std::size_t most_slots)
    : most_(std::bit_ceil(std::max<std::size_t>(most_slots, 2))),
      slots_(std::min(most_, kFirstSlots)) {}

void FruitlessWindows::grow() {
    const std::vector<Slot> old = std::move(slots_);
    slots_.assign(2 * old.size(), Slot{});
    // A bucket's amounts share all but the last of the bits that now pick
    // a bucket, so each bucket of the larger table gets those of one
    // bucket of the smaller: never more than two.
    for (const Slot& slot : old) {
        if (slot.count != 0) {
            const std::size_t bucket = bucket_of(slot.amount);
            slots_[slots_[bucket].count == 0 ? bucket : bucket + 1] = slot;
        }
    }
}

std::size_t FruitlessWindows::bucket_of(std::uint32_t amount) const {
    // The top bits of the product depend on every bit of the amount, whose
    // low bits are often all zero. A bucket is two neighbouring slots.
    const auto shift = 64 - std::countr_zero(slots_.size());
    const auto slot = static_cast<std::size_t>((amount * 0x9E3779B97F4A7C15ULL) >> shift);
    return slot & ~std::size_t{1};
}

const FruitlessWindows::Slot* FruitlessWindows::slot_of(std::uint32_t amount) const {
    const std::size_t bucket = bucket_of(amount);
    for (std::size_t k = bucket; k < bucket + 2; ++k) {
        if (slots_[k].count != 0 && slots_[k].amount == amount) {
            return &slots_[k];
        }
    }
    return nullptr;
}

std::size_t FruitlessWindows::fruitless_from(float amount, std::size_t start,
                                             std::size_t end) const {
    const Slot* slot = slot_of(std::bit_cast<std::uint32_t>(amount));
    if (slot == nullptr) {
        return end;
    }
    std::size_t from = end;
    for (std::uint32_t w = 0; w < slot->count; ++w) {
        if (slot->windows[w].end >= end) {
            from = std::min(from, std::max<std::size_t>(start, slot->windows[w].start));
        }
    }
    return from;
}

void FruitlessWindows::add(float amount, std::size_t start, std::size_t end, std::size_t cost) {
    const auto bits = std::bit_cast<std::uint32_t>(amount);
    const auto kept_cost = static_cast<std::uint32_t>(std::min<std::size_t>(cost, UINT32_MAX));
    const std::size_t bucket = bucket_of(bits);
    auto* slot = const_cast<Slot*>(slot_of(bits));
    if (slot == nullptr) {
        // An unused slot of the bucket, or else the one whose windows cost
        // less to find. One that cost more than this window is worth more;
        // it loses half its worth each time it is challenged, so that old
        // amounts make way in the end.
        Slot& first = slots_[bucket];
        Slot& second = slots_[bucket + 1];
        Slot& cheaper =
            first.count == 0 || (second.count != 0 && first.cost <= second.cost) ? first : second;
        if (cheaper.count != 0 && cheaper.cost > kept_cost) {
            cheaper.cost /= 2;
            return;
        }
        used_ += cheaper.count == 0 ? 1 : 0;
        cheaper = Slot{};
        cheaper.amount = bits;
        slot = &cheaper;
    }
    slot->cost = std::max(slot->cost, kept_cost);
    const Window window{static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(end)};
    auto inside = [](Window inner, Window outer) {
        return outer.start <= inner.start && outer.end >= inner.end;
    };
    // Nothing to add when a window kept holds this one; the windows this
    // one holds are dropped.
    for (std::uint32_t w = 0; w < slot->count; ++w) {
        if (inside(window, slot->windows[w])) {
            return;
        }
    }
    std::uint32_t kept = 0;
    for (std::uint32_t w = 0; w < slot->count; ++w) {
        if (!inside(slot->windows[w], window)) {
            slot->windows[kept++] = slot->windows[w];
        }
    }
    if (kept == kPerAmount) {
        // Full: the oldest makes way.
        std::copy(slot->windows + 1, slot->windows + kPerAmount, slot->windows);
        --kept;
    }
    slot->windows[kept++] = window;
    slot->count = kept;
    if (2 * used_ > slots_.size() && slots_.size() < most_) {
        grow();
    }
}
