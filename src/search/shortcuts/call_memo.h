// Remembering what searches below a position did, so that the same search is
// not run again.
//
// A call of the search is fixed by its target and its list, a window
// [begin, end) of a stored list. What it does depends on nothing else but the
// run-wide rotation budget, and that only at its rotation attempts. Three
// kinds of calls are remembered, by target, stored list and begin:
//
// - A call that found nothing while all its rotation attempts failed. Run
//   again on the same window it makes the same attempts, which fail again
//   (the counter only ever grows), and finds nothing; whatever combinations
//   it completed at starting levels inside it were stored the first time, and
//   the listing keeps each once.
// - A call that made no rotation attempt at all and found nothing. Such a
//   call reached no starting level, so its only outcome is what it finds; on
//   a window that ends earlier it has fewer entries to choose from and finds
//   nothing again.
// - A call that made no rotation attempt and found a combination. It reports
//   the first choice of entries, position by position, that completes its
//   target; on a window that ends earlier but still holds the last entry of
//   that choice, every choice it could make was one it could make before,
//   so the same choice comes first again. When a starting level then closed
//   that combination with its own entry, a starting level with an entry of
//   the same value closes the very same combination, which is stored already.
//
// Covered by tests/call_memo_test.cpp and, through the search, by
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CallKey {
    std::uint32_t target_bits = 0;
    std::uint64_t list_id = 0;
    std::size_t begin = 0;
};

struct MemoSlot {
    CallKey key;
    std::size_t end = 0;            // the end of the window the call searched
    std::size_t last_taken = 0;     // when it found: the position of the last entry it took
    std::uint64_t attempts = 0;     // rotation attempts the call made, all of which failed
    std::uint32_t closed_with = 0;  // the entry a starting level closed its combination with
    bool found = false;
    bool closed = false;  // closed_with holds an entry
    bool used = false;
};

// A table that starts small and doubles as it fills (or when the four ways of
// a slot are taken), up to a size that grows with the list; once it is that
// large, a newer call takes the place of the oldest of its slot.
struct CallMemo {
    std::vector<MemoSlot> slots;
    std::size_t largest = 0;  // the most slots it may grow to
    std::size_t stored = 0;   // slots in use
};

CallMemo make_call_memo(std::size_t list_length);

// What is remembered of calls with this key, or null.
const MemoSlot* remembered_call(const CallMemo& memo, const CallKey& key);

// Remembers a call that returned without a successful rotation inside it.
void remember_call(CallMemo& memo, const CallKey& key, std::size_t end, std::uint64_t attempts,
                   bool found, std::size_t last_taken);

// Notes that a starting level closed the combination found by the call with
// this key with its own entry, of these bits.
void remember_closing(CallMemo& memo, const CallKey& key, std::uint32_t entry_bits);
