// The table of calls remembered by the search (search/shortcuts/call_memo.h),
// against a std::map that remembers everything: whatever the table gives for
// a key must be exactly what was last remembered under that key, closings
// included, and never another key's; the call just remembered is always
// there; and the table grows by doubling, up to its largest size, which
// grows with the list.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <tuple>

#include "search/shortcuts/call_memo.h"
#include "support/test_name.h"

namespace {

using Key = std::tuple<std::uint32_t, std::uint64_t, std::size_t>;

Key key_of(const CallKey& key) {
    return {key.target_bits, key.list_id, key.begin};
}

// What the plain model keeps of a call.
struct Remembered {
    std::size_t end;
    std::size_t last_taken;
    std::uint64_t attempts;
    bool found;
    bool closed = false;
    std::uint32_t closed_with = 0;
};

// The table's slot for `key` against the model: absent where the model has
// nothing; where the table has something, exactly the model's.
void expect_same(const CallMemo& memo, const std::map<Key, Remembered>& model, const CallKey& key) {
    const MemoSlot* slot = remembered_call(memo, key);
    const auto known = model.find(key_of(key));
    std::ostringstream text;
    text << "key (" << key.target_bits << ", " << key.list_id << ", " << key.begin << ")";
    const std::string what = text.str();
    if (known == model.end()) {
        ASSERT_EQ(slot, nullptr) << what << " was never remembered";
        return;
    }
    if (slot == nullptr) {
        return;  // forgotten, which the table may do
    }
    const Remembered& r = known->second;
    ASSERT_TRUE(slot->used) << what;
    ASSERT_EQ(key_of(slot->key), key_of(key)) << what;
    ASSERT_EQ(slot->end, r.end) << what;
    ASSERT_EQ(slot->attempts, r.attempts) << what;
    ASSERT_EQ(slot->found, r.found) << what;
    ASSERT_EQ(slot->closed, r.closed) << what;
    if (r.found) {
        ASSERT_EQ(slot->last_taken, r.last_taken) << what;
    }
    if (r.closed) {
        ASSERT_EQ(slot->closed_with, r.closed_with) << what;
    }
}

struct MemoCase {
    const char* what;
    std::size_t list_length;  // which sets the table's largest size
    std::size_t targets;      // how many different targets, list ids and begins the keys use
    std::size_t lists;
    std::size_t begins;
    int steps;
};

void PrintTo(const MemoCase& c, std::ostream* out) {
    *out << c.what;
}

const MemoCase kMemos[] = {
    {"few keys, each remembered again and again", 10, 3, 2, 8, 20000},
    {"keys that differ in one part only", 10, 2, 2, 300, 20000},
    {"more keys than the smallest table holds", 0, 50, 4, 1000, 60000},
    {"a table that grows to hold them all", 5000, 20, 3, 2000, 60000},
    {"far more keys than the largest table holds", 100, 1000, 10, 100000, 100000},
};

class CallMemoCase : public testing::TestWithParam<MemoCase> {};

TEST_P(CallMemoCase, GivesWhatWasLastRememberedUnderTheKey) {
    const MemoCase& c = GetParam();
    std::mt19937_64 random(c.list_length * 7 + c.begins);
    CallMemo memo = make_call_memo(c.list_length);
    const std::size_t largest = memo.largest;
    std::map<Key, Remembered> model;
    std::size_t size = memo.slots.size();
    auto random_key = [&]() {
        // Targets spread over the bits of a float, as rests are.
        const auto target = static_cast<std::uint32_t>(random() % c.targets) * 0x01010101U;
        return CallKey{target, random() % c.lists, random() % c.begins};
    };
    for (int step = 0; step < c.steps; ++step) {
        const CallKey key = random_key();
        if (random() % 4 == 0) {
            const auto bits = static_cast<std::uint32_t>(random());
            remember_closing(memo, key, bits);
            const auto known = model.find(key_of(key));
            if (known != model.end() && known->second.found) {
                known->second.closed = true;
                known->second.closed_with = bits;
            }
            ASSERT_NO_FATAL_FAILURE(expect_same(memo, model, key));
        } else {
            const Remembered r{random() % 1000, random() % 1000, random() % 3 == 0 ? random() : 0,
                               random() % 2 == 0};
            remember_call(memo, key, r.end, r.attempts, r.found, r.last_taken);
            model[key_of(key)] = r;
            // The newest call is always kept.
            ASSERT_NE(remembered_call(memo, key), nullptr) << "step " << step;
            ASSERT_NO_FATAL_FAILURE(expect_same(memo, model, key));
        }
        // The table only doubles (once or more), never beyond its largest
        // size, and counts the slots it uses.
        ASSERT_TRUE(size == 0 || (memo.slots.size() >= size && memo.slots.size() % size == 0 &&
                                  std::has_single_bit(memo.slots.size() / size)))
            << size << " to " << memo.slots.size();
        size = memo.slots.size();
        ASSERT_LE(size, largest);
        ASSERT_EQ(memo.largest, largest);
        if (step % 1000 == 0) {
            std::size_t used = 0;
            for (const MemoSlot& slot : memo.slots) {
                used += slot.used ? 1 : 0;
            }
            ASSERT_EQ(memo.stored, used);
        }
        for (int probe = 0; probe < 3; ++probe) {
            ASSERT_NO_FATAL_FAILURE(expect_same(memo, model, random_key()));
        }
    }
    // Every key ever remembered, at the end.
    for (const auto& [key, r] : model) {
        const CallKey call{std::get<0>(key), std::get<1>(key), std::get<2>(key)};
        ASSERT_NO_FATAL_FAILURE(expect_same(memo, model, call));
    }
}

INSTANTIATE_TEST_SUITE_P(CallMemo, CallMemoCase, testing::ValuesIn(kMemos),
                         [](const testing::TestParamInfo<MemoCase>& info) {
                             return test_name(info.param.what);
                         });

TEST(CallMemo, NothingIsRememberedBeforeACallIs) {
    CallMemo memo = make_call_memo(100);
    const CallKey key{0x3f800000U, 1, 5};
    EXPECT_EQ(remembered_call(memo, key), nullptr);
    // A closing of a call never remembered remembers nothing.
    remember_closing(memo, key, 7);
    EXPECT_EQ(remembered_call(memo, key), nullptr);
    // A closing counts only for a call that found its combination.
    remember_call(memo, key, 9, 0, false, 0);
    remember_closing(memo, key, 7);
    ASSERT_NE(remembered_call(memo, key), nullptr);
    EXPECT_FALSE(remembered_call(memo, key)->closed);
    // Remembering the call again forgets its closing.
    remember_call(memo, key, 9, 0, true, 4);
    remember_closing(memo, key, 7);
    ASSERT_NE(remembered_call(memo, key), nullptr);
    EXPECT_TRUE(remembered_call(memo, key)->closed);
    remember_call(memo, key, 9, 0, true, 4);
    EXPECT_FALSE(remembered_call(memo, key)->closed);
}

// The largest size grows with the list, and is never below the first size.
TEST(CallMemo, TheLargestSizeGrowsWithTheList) {
    std::size_t before = 0;
    for (std::size_t length = 0; length < (std::size_t{1} << 24); length = length * 3 + 1) {
        const std::size_t largest = make_call_memo(length).largest;
        EXPECT_GE(largest, before) << length;
        EXPECT_EQ(largest & (largest - 1), 0U) << length;  // so that it can be reached by doubling
        before = largest;
    }
    EXPECT_GT(make_call_memo(100000).largest, make_call_memo(10).largest);
}

// While the table can still grow, it forgets no call: only once it has
// reached its largest size does a newer call take an older one's place.
// Calls whose keys differ only in their start, as a search makes them: four
// that share a slot must not push an older one out while the table can
// still grow.
TEST(CallMemo, ForgetsNothingWhileItCanStillGrow) {
    CallMemo memo = make_call_memo(1000);
    for (std::size_t begin = 0; begin < 82; ++begin) {
        remember_call(memo, CallKey{0x3f800000U, 1, begin}, begin + 1, 0, false, 0);
    }
    ASSERT_LT(memo.slots.size(), memo.largest);
    for (std::size_t begin = 0; begin < 82; ++begin) {
        EXPECT_NE(remembered_call(memo, CallKey{0x3f800000U, 1, begin}), nullptr) << begin;
    }
}

}  // namespace
