// Remembering searches that found nothing, so that the same search is not run
// again.
//
// A call of the search is fixed by its target and its list; the list is a
// window of a stored list. What such a call does depends on nothing else but
// the run-wide rotation budget, and that only at its rotation attempts. So a
// call that found nothing and whose rotation attempts all failed would, run
// again, make the same number of attempts and find nothing again, as long as
// those attempts would fail again too; and they would, since the counter
// only ever grows and each of them failed with the counter lower than it will
// be from now on.
// Whatever combinations such a call completes at its starting levels were
// stored the first time; the listing keeps each once. Covered through the
// search by tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct CallKey {
    std::uint32_t target_bits;
    std::uint64_t list_id;
    std::size_t begin;
    std::size_t end;
};

struct MemoSlot {
    CallKey key;
    std::uint64_t attempts;  // rotation attempts the call made, all of which failed
    bool used;
};

// A table that starts small and doubles as it fills, up to a size that grows
// with the list; once it is that large, a newer call takes the place of an
// older one when their slots collide.
struct CallMemo {
    std::vector<MemoSlot> slots;
    std::size_t largest;  // the most slots it may grow to
    std::size_t stored;   // slots in use
};

CallMemo make_call_memo(std::size_t list_length);

// The attempts a call with this key made when it last found nothing, if it is
// remembered.
const std::uint64_t* remembered_attempts(const CallMemo& memo, const CallKey& key);

void remember_call(CallMemo& memo, const CallKey& key, std::uint64_t attempts);
