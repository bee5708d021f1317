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

constexpr std::int64_t at_least(std::int64_t a, std::int64_t b) {
    return a > b ? a : b;
}

constexpr std::int64_t at_most(std::int64_t a, std::int64_t b) {
    return a < b ? a : b;
}

// The registers and masks of `Width` bytes, a bit a byte.
template <int Width>
struct Registers;
template <>
struct Registers<64> {
    using Vector = __m512i;
    using Mask = std::uint64_t;
};
template <>
struct Registers<32> {
    using Vector = __m256i;
    using Mask = std::uint32_t;
};

// The instructions on rows of 64 bytes (cells of 56 and 64 lanes) or of 32
// (cells of 26 and 28), a byte a lane.
template <int Width>
struct Bytes {
    using Vector = typename Registers<Width>::Vector;
    using Mask = typename Registers<Width>::Mask;
    static constexpr bool kWhole = Width == 64;

    static Vector load(const std::uint8_t* from) {
        if constexpr (kWhole) {
            return _mm512_loadu_si512(from);
        } else {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
        }
    }
    static Vector all(std::uint8_t byte) {
        if constexpr (kWhole) {
            return _mm512_set1_epi8(static_cast<char>(byte));
        } else {
            return _mm256_set1_epi8(static_cast<char>(byte));
        }
    }
    static Vector add(Vector a, Vector b) {
        if constexpr (kWhole) {
            return _mm512_add_epi8(a, b);
        } else {
            return _mm256_add_epi8(a, b);
        }
    }
    static Vector blend(Mask take_b, Vector a, Vector b) {
        if constexpr (kWhole) {
            return _mm512_mask_blend_epi8(take_b, a, b);
        } else {
            return _mm256_mask_blend_epi8(take_b, a, b);
        }
    }
    // Byte k of `from` at index[k] for the lanes asked, `otherwise` for the
    // others.
    static Vector pick(Vector otherwise, Mask asked, Vector index, Vector from) {
        if constexpr (kWhole) {
            return _mm512_mask_permutexvar_epi8(otherwise, asked, index, from);
        } else {
            return _mm256_mask_permutexvar_epi8(otherwise, asked, index, from);
        }
    }
    // A row lowered to the labels offered for its lanes (`lanes`): the
    // lanes lowered.
    static Mask lower(std::uint8_t* row, Vector offered, Mask lanes) {
        const Vector old = load(row);
        if constexpr (kWhole) {
            const Vector lowest = _mm512_min_epu8(old, offered);
            const Mask lowered = _mm512_cmpneq_epu8_mask(old, lowest) & lanes;
            if (lowered != 0) {
                _mm512_mask_storeu_epi8(row, lowered, lowest);
            }
            return lowered;
        } else {
            const Vector lowest = _mm256_min_epu8(old, offered);
            const Mask lowered = _mm256_cmpneq_epu8_mask(old, lowest) & lanes;
            if (lowered != 0) {
                _mm256_mask_storeu_epi8(row, lowered, lowest);
            }
            return lowered;
        }
    }
};

}  // namespace

bool wide_rows_available() {
#if defined(__GNUC__)
    // (A truth value for clang, a number for g++.)
    static const bool foundation = __builtin_cpu_supports("avx512f");
    static const bool bytes = __builtin_cpu_supports("avx512bw");
    static const bool permutes = __builtin_cpu_supports("avx512vbmi");
    static const bool halves = __builtin_cpu_supports("avx512vl");
    return foundation && bytes && permutes && halves;
#else
    return false;
#endif
}

namespace {

// For a row whose rests lie in a lower exponent (`shift` above 0): the lanes
// whose rest lies within the labelled lanes of the rest's row, lane k's rest
// being lane ((k - centre) << shift) + offset + centre. Only those can be
// given a label.
template <int Lanes>
constexpr std::uint64_t lanes_asked(std::int64_t offset, int shift) {
    constexpr int kCentre = WideRows::centre_of(Lanes);
    constexpr int kReach = WideRows::reach_of(Lanes);
    const std::int64_t first = at_least(0, kCentre - ((kReach + offset) >> shift));
    const std::int64_t last = at_most(Lanes - 1, kCentre + ((kReach - offset) >> shift));
    if (first > last) {
        return 0;
    }
    return ((std::uint64_t{2} << last) - 1) & ~((std::uint64_t{1} << first) - 1);
}

// The same for the shifts most rows have, 1 to kTabledShifts, worked out
// once for every offset that asks any lane.
template <int Lanes>
struct AskedLanes {
    static constexpr int kTabledShifts = 3;
    // Offsets further than this from 0 ask none.
    static constexpr int span(int shift) {
        return WideRows::reach_of(Lanes) + (WideRows::centre_of(Lanes) << shift);
    }
    static constexpr int kSpan = span(kTabledShifts);
    std::uint64_t lanes[kTabledShifts][2 * kSpan + 1] = {};

    constexpr AskedLanes() {
        for (int shift = 1; shift <= kTabledShifts; ++shift) {
            for (int offset = -kSpan; offset <= kSpan; ++offset) {
                lanes[shift - 1][offset + kSpan] = lanes_asked<Lanes>(offset, shift);
            }
        }
    }
    std::uint64_t of(std::int64_t offset, int shift) const {
        if (shift <= kTabledShifts && offset >= -kSpan && offset <= kSpan) {
            return lanes[shift - 1][offset + kSpan];
        }
        return lanes_asked<Lanes>(offset, shift);
    }
};
template <int Lanes>
constexpr AskedLanes<Lanes> kAskedLanes;

// lower_rows_wide for cells of `Lanes` lanes, in rows of `Bytes`.
template <int Lanes, typename Bytes>
std::int64_t lower_rows_of(const WideRows& given, std::int64_t high, std::int64_t low,
                           RowLowered* lowered, int room, int* count, bool* alone) {
    // Kept where the stores of labels cannot change them: stores of bytes
    // may alias anything, so the compilers would read them again after
    // each.
    const WideRows run = given;
    int noted = 0;
    using Vector = typename Bytes::Vector;
    using Mask = typename Bytes::Mask;
    constexpr int kCentre = WideRows::centre_of(Lanes);
    constexpr std::int64_t kRowBytes = WideRows::row_bytes_of(Lanes);
    constexpr int kVectorBytes = static_cast<int>(sizeof(Vector));
    static_assert(kRowBytes >= kVectorBytes && kRowBytes <= kVectorBytes + 16 && Lanes <= 64,
                  "a row takes a vector, with room for its margin");
    constexpr auto kRowLanes = static_cast<Mask>(WideRows::row_lanes_of(Lanes));
    *alone = false;
    const std::int32_t* centre_keys = run.centre_keys;
    // Lane k's rest, for a shift: lane ((k - centre) << shift) + offset +
    // centre, as bytes (the lanes whose rest lies outside the row are not
    // asked for).
    alignas(64) std::uint8_t spread[kVectorBytes];
    for (int k = 0; k < kVectorBytes; ++k) {
        spread[k] = static_cast<std::uint8_t>(
            ((static_cast<std::int64_t>(k) - kCentre) << (run.shift & 31)) + kCentre);
    }
    const Vector spread_base = Bytes::load(spread);
    const Vector none = Bytes::all(0xFF);
    const auto upper_lanes = static_cast<Mask>(0xAAAAAAAAAAAAAAAAULL);
    for (std::int64_t cell = high; cell >= low; --cell) {
        if (noted == room) {
            *count = noted;
            return cell;
        }
        const std::int64_t key = run.shift == 0
                                     ? centre_keys[cell] - run.constant
                                     : (significand(centre_keys[cell]) << run.shift) + run.constant;
        const std::int64_t rest_cell = cell - run.own;
        std::uint8_t* target = run.rows + cell * kRowBytes;
        const std::uint8_t* rest = run.rows + rest_cell * kRowBytes;
        const std::int64_t offset = key - centre_keys[rest_cell];
        Vector offered;
        if (run.shift == 0) {
            if (offset < -kMostShift || offset + (run.tie ? 1 : 0) > kMostShift) {
                *alone = true;
                *count = noted;
                return cell;
            }
            offered = Bytes::load(rest + offset);
            if (run.tie) {
                // The even of the two floats around each difference: the
                // upper one every other lane, from lane 0's key (the
                // centre's less kCentre).
                const Mask take_upper = ((key + kCentre) & 1) == 0 ? upper_lanes : ~upper_lanes;
                offered = Bytes::blend(take_upper, offered, Bytes::load(rest + offset + 1));
            }
        } else {
            const auto asked = static_cast<Mask>(kAskedLanes<Lanes>.of(offset, run.shift));
            if (asked == 0) {
                continue;
            }
            const Vector index =
                Bytes::add(spread_base, Bytes::all(static_cast<std::uint8_t>(offset)));
            offered = Bytes::pick(none, asked, index, Bytes::load(rest));
        }
        const Mask lanes = Bytes::lower(target, offered, kRowLanes);
        if (lanes != 0) {
            lowered[noted] = {cell, lanes};
            ++noted;
        }
    }
    *count = noted;
    return low - 1;
}

}  // namespace

std::int64_t lower_rows_wide(const WideRows& run, std::int64_t high, std::int64_t low,
                             RowLowered* lowered, int room, int* count, bool* alone) {
    switch (run.lanes) {
        case 26:
            return lower_rows_of<26, Bytes<32>>(run, high, low, lowered, room, count, alone);
        case 28:
            return lower_rows_of<28, Bytes<32>>(run, high, low, lowered, room, count, alone);
        case 64:
            return lower_rows_of<64, Bytes<64>>(run, high, low, lowered, room, count, alone);
        default:
            return lower_rows_of<56, Bytes<64>>(run, high, low, lowered, room, count, alone);
    }
}
