// Rows lowered with AVX-512; see earliest_ends_wide.h. This file alone is
// compiled with the AVX-512 instructions, so it uses no library template or
// inline function that another file might also compile: only the
// processor's intrinsics and its own functions, all internal.
#include "search/shortcuts/earliest_ends_wide.h"

#include <immintrin.h>

namespace {

constexpr std::int64_t kMostShift = WideRows::kMostShift;
constexpr std::int64_t kMantissa = 0x7FFFFF;

std::int64_t significand(std::int32_t key) {
    return (static_cast<std::int64_t>(key) & kMantissa) | (kMantissa + 1);
}

std::int64_t at_least(std::int64_t a, std::int64_t b) {
    return a > b ? a : b;
}

std::int64_t at_most(std::int64_t a, std::int64_t b) {
    return a < b ? a : b;
}

// A row lowered to the labels offered for its lanes (`lanes`): the lanes
// lowered.
std::uint64_t lower(std::uint8_t* row, __m512i offered, std::uint64_t lanes) {
    const __m512i old = _mm512_loadu_si512(row);
    const __m512i lowest = _mm512_min_epu8(old, offered);
    const std::uint64_t lowered = _mm512_cmpneq_epu8_mask(old, lowest) & lanes;
    if (lowered != 0) {
        _mm512_mask_storeu_epi8(row, lowered, lowest);
    }
    return lowered;
}

}  // namespace

bool wide_rows_available() {
#if defined(__GNUC__)
    // (A truth value for clang, a number for g++.)
    static const bool foundation = __builtin_cpu_supports("avx512f");
    static const bool bytes = __builtin_cpu_supports("avx512bw");
    static const bool permutes = __builtin_cpu_supports("avx512vbmi");
    return foundation && bytes && permutes;
#else
    return false;
#endif
}

namespace {

// lower_rows_wide for cells of `Lanes` lanes.
template <int Lanes>
std::int64_t lower_rows_of(const WideRows& run, std::int64_t high, std::int64_t low,
                           RowLowered* lowered, int room, int* count, bool* alone) {
    constexpr int kCentre = WideRows::centre_of(Lanes);
    // Lane 0's key has the parity of the centre's (see the ties below).
    static_assert(kCentre % 2 == 0, "an even centre lane");
    constexpr int kReach = WideRows::reach_of(Lanes);
    constexpr std::int64_t kRowBytes = WideRows::row_bytes_of(Lanes);
    constexpr std::uint64_t kRowLanes = WideRows::row_lanes_of(Lanes);
    *count = 0;
    *alone = false;
    const std::int32_t* centre_keys = run.centre_keys;
    // Lane k's rest, for a shift: lane ((k - centre) << shift) + offset +
    // centre, as bytes (the lanes whose rest lies outside the row are not
    // asked for).
    alignas(64) std::uint8_t spread[64];
    for (int k = 0; k < 64; ++k) {
        spread[k] = static_cast<std::uint8_t>(
            ((static_cast<std::int64_t>(k) - kCentre) << (run.shift & 31)) + kCentre);
    }
    const __m512i spread_base = _mm512_load_si512(spread);
    const __m512i none = _mm512_set1_epi8(-1);
    const std::uint64_t upper_lanes = 0xAAAAAAAAAAAAAAAAULL;
    for (std::int64_t cell = high; cell >= low; --cell) {
        if (*count == room) {
            return cell;
        }
        const std::int64_t key = run.shift == 0
                                     ? centre_keys[cell] - run.constant
                                     : (significand(centre_keys[cell]) << run.shift) + run.constant;
        const std::int64_t rest_cell = cell - run.own;
        std::uint8_t* target = run.rows + cell * kRowBytes;
        const std::uint8_t* rest = run.rows + rest_cell * kRowBytes;
        const std::int64_t offset = key - centre_keys[rest_cell];
        __m512i offered;
        if (run.shift == 0) {
            if (offset < -kMostShift || offset + (run.tie ? 1 : 0) > kMostShift) {
                *alone = true;
                return cell;
            }
            offered = _mm512_loadu_si512(rest + offset);
            if (run.tie) {
                // The even of the two floats around each difference: the
                // upper one every other lane.
                const std::uint64_t take_upper = (key & 1) == 0 ? upper_lanes : ~upper_lanes;
                offered = _mm512_mask_blend_epi8(take_upper, offered,
                                                 _mm512_loadu_si512(rest + offset + 1));
            }
        } else {
            const std::int64_t first = at_least(0, kCentre - ((kReach + offset) >> run.shift));
            const std::int64_t last =
                at_most(Lanes - 1, kCentre + ((kReach - offset) >> run.shift));
            if (first > last) {
                continue;
            }
            const std::uint64_t asked =
                ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
            const __m512i index =
                _mm512_add_epi8(spread_base, _mm512_set1_epi8(static_cast<char>(offset)));
            offered = _mm512_mask_permutexvar_epi8(none, asked, index, _mm512_loadu_si512(rest));
        }
        const std::uint64_t lanes = lower(target, offered, kRowLanes);
        if (lanes != 0) {
            lowered[*count] = {cell, lanes};
            ++*count;
        }
    }
    return low - 1;
}

}  // namespace

std::int64_t lower_rows_wide(const WideRows& run, std::int64_t high, std::int64_t low,
                             RowLowered* lowered, int room, int* count, bool* alone) {
    return run.lanes == 64 ? lower_rows_of<64>(run, high, low, lowered, room, count, alone)
                           : lower_rows_of<48>(run, high, low, lowered, room, count, alone);
}
