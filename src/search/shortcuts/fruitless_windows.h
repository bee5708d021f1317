// Windows that a search for an amount was seen to complete nothing in.
//
// A search below a starting level that never comes back to one completes a
// combination or not depending only on its amount and its window. When the
// search of [start, end) for an amount completes nothing, neither does the
// search of any window inside it, [start', end') with start' >= start and
// end' <= end: every combination of the smaller window is one of the larger.
// The same rest is looked for again and again, from other starts and for
// other ends (different entries taken before it often leave the same float),
// so the windows are kept by amount: for each, a few of them, none inside
// another, in a table of fixed size where a window whose search cost more
// to find out is kept over one that cost less. Covered by
// tests/fruitless_windows_test.cpp (against a plain list of every window
// recorded) and, through the search, tests/first_completions_test.cpp and
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class FruitlessWindows {
  public:
    // Windows kept per amount at most.
    static constexpr std::size_t kPerAmount = 8;

    // A table of up to `most_slots` amounts (rounded up to a power of two,
    // at least 2). It starts small and doubles when half full.
    explicit FruitlessWindows(std::size_t most_slots = 2);

    // Records that the search for `amount` in [start, end) completes nothing;
    // `cost`: the work it took to find that out.
    void add(float amount, std::size_t start, std::size_t end, std::size_t cost);

    // Whether a window recorded for `amount` holds [start, end), so that its
    // search provably completes nothing.
    bool holds(float amount, std::size_t start, std::size_t end) const {
        return fruitless_from(amount, start, end) <= start;
    }

    // The earliest position from `start` on such that a window recorded for
    // `amount` holds the rest of [start, end): no combination that takes
    // its first entry there or later completes the amount before `end`.
    // `end` when there is none.
    std::size_t fruitless_from(float amount, std::size_t start, std::size_t end) const;

  private:
    struct Window {
        std::uint32_t start = 0;
        std::uint32_t end = 0;
    };
    struct Slot {
        std::uint32_t amount = 0;  // bit for bit
        std::uint32_t cost = 0;
        std::uint32_t count = 0;     // 0: unused
        Window windows[kPerAmount];  // oldest first, none inside another
    };

    static constexpr std::size_t kFirstSlots = 1024;

    std::size_t bucket_of(std::uint32_t amount) const;
    void grow();
    // The slot of the amount (bit for bit), if it has one.
    const Slot* slot_of(std::uint32_t amount) const;

    std::size_t most_;
    std::size_t used_ = 0;  // slots that hold an amount
    std::vector<Slot> slots_;
};
