// The earliest ends from every start; see earliest_ends.h.
#include "search/shortcuts/earliest_ends.h"

#include <algorithm>
#include <bit>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "search/shortcuts/earliest_ends_wide.h"
#include "search/tolerant_compare.h"

namespace {

// Whether rows may be lowered a whole row at a time where the processor can.
bool wide_rows_wanted = true;

// A row read this many lanes off either way finds no label past its ends:
// the floats there are lanes of no cell, since the lanes of neighbouring
// cells lie at least twice their margin apart (cell_grid.h), and a row's
// bytes past its lanes are labels of none.
constexpr std::int64_t kMostShift = CellGrid::kMargin;
static_assert(WideRows::kMostShift == kMostShift &&
              std::int64_t{2} * SlimCellGrid::kMargin >= kMostShift &&
              std::int64_t{2} * CellGrid::kMargin >= kMostShift &&
              std::int64_t{2} * BroadCellGrid::kMargin >= kMostShift &&
              std::int64_t{2} * CloseCellGrid::kMargin >= kMostShift);
constexpr std::uint32_t kMantissa = 0x7FFFFF;

int exponent_bits(std::uint32_t bits) {
    return static_cast<int>(bits >> 23);
}

// The significand of a positive normal float with this key, with its
// leading bit.
std::int64_t significand(FloatKey key) {
    return (static_cast<std::int64_t>(key) & kMantissa) | (kMantissa + 1);
}

// Sixteen lanes of a row, each lowered to the label offered for it when that
// is smaller; bit k is set when lane k was lowered.
#if defined(__SSE2__)
std::uint64_t lower16(std::uint8_t* row, __m128i offered) {
    const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
    const __m128i lower = _mm_min_epu8(old, offered);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row), lower);
    return static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(old, lower))) ^ 0xFFFFU;
}

__m128i load16(const std::uint8_t* from) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
}

// The numbers 0 to 15, a byte each.
__m128i sixteen_lanes() {
    return _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
}

// Labels of none for the lanes from `count` on of sixteen, for the last
// sixteen of a row whose lanes end before them: the bytes past a row's lanes
// keep none.
__m128i none_from(std::int64_t count) {
    return _mm_cmpgt_epi8(sixteen_lanes(), _mm_set1_epi8(static_cast<char>(count - 1)));
}
#else
std::uint64_t lower16(std::uint8_t* row, const std::uint8_t* offered) {
    std::uint64_t lowered = 0;
    for (int k = 0; k < 16; ++k) {
        if (offered[k] < row[k]) {
            row[k] = offered[k];
            lowered |= std::uint64_t{1} << k;
        }
    }
    return lowered;
}
#endif

// A whole row of `Lanes` lanes, lane k lowered to offered[k].
template <int Lanes>
std::uint64_t lower_row(std::uint8_t* row, const std::uint8_t* offered) {
    std::uint64_t lowered = 0;
    for (int k0 = 0; k0 < Lanes; k0 += 16) {
#if defined(__SSE2__)
        __m128i wanted = load16(offered + k0);
        if (Lanes - k0 < 16) {
            wanted = _mm_or_si128(wanted, none_from(Lanes - k0));
        }
        lowered |= lower16(row + k0, wanted) << k0;
#else
        lowered |= lower16(row + k0, offered + k0) << k0;
#endif
    }
    return lowered;
}

// A whole row, lane k lowered to offered[k + ((odd + k) & 1)]: the rests of
// ties, rounded to the even float, which is the upper one every other lane
// (`odd`: whether lane 0's is the upper one).
template <int Lanes>
std::uint64_t lower_row_alternating(std::uint8_t* row, const std::uint8_t* offered, int odd) {
#if defined(__SSE2__)
    // Lanes k with (odd + k) odd take the upper one; k0 below is even.
    const __m128i upper =
        odd == 0 ? _mm_set1_epi16(static_cast<short>(0xFF00)) : _mm_set1_epi16(0x00FF);
    std::uint64_t lowered = 0;
    for (int k0 = 0; k0 < Lanes; k0 += 16) {
        __m128i chosen = _mm_or_si128(_mm_andnot_si128(upper, load16(offered + k0)),
                                      _mm_and_si128(upper, load16(offered + k0 + 1)));
        if (Lanes - k0 < 16) {
            chosen = _mm_or_si128(chosen, none_from(Lanes - k0));
        }
        lowered |= lower16(row + k0, chosen) << k0;
    }
    return lowered;
#else
    std::uint8_t chosen[Lanes];
    for (int k = 0; k < Lanes; ++k) {
        chosen[k] = offered[k + ((odd + k) & 1)];
    }
    return lower_row<Lanes>(row, chosen);
#endif
}

// Lanes first to last of a row, lane k lowered to rest[((k - centre) << shift)
// + offset + centre].
template <int Lanes>
std::uint64_t lower_lanes_spread(std::uint8_t* row, const std::uint8_t* rest, int shift,
                                 std::int64_t offset, std::int64_t first, std::int64_t last) {
    std::uint64_t lowered = 0;
    for (std::int64_t k = first; k <= last; ++k) {
        const std::uint8_t label = rest[((k - Lanes / 2) << shift) + offset + Lanes / 2];
        if (label < row[k]) {
            row[k] = label;
            lowered |= std::uint64_t{1} << k;
        }
    }
    return lowered;
}

// The same for a shift of one, lanes first to first + Lanes / 2 - 1: the
// rests are every second lane of the rest's row from lane 2 * first + offset
// - centre on; those past the labelled lanes hold none.
template <int Lanes>
std::uint64_t lower_lanes_halved(std::uint8_t* row, const std::uint8_t* rest, std::int64_t offset,
                                 std::int64_t first, std::int64_t last) {
#if defined(__SSE2__)
    (void)last;
    const std::uint8_t* from = rest + (2 * first + offset - Lanes / 2);
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    const auto at = static_cast<std::size_t>(first);
    std::uint64_t lowered = 0;
    // Sixteen lanes from each 32 bytes of the rest's row; the lanes past
    // the last of them from none.
    for (std::ptrdiff_t k = 0; k < Lanes / 2; k += 16) {
        const __m128i low = _mm_and_si128(load16(from + 2 * k), low_bytes);
        const __m128i high =
            k + 8 < Lanes / 2 ? _mm_and_si128(load16(from + 2 * k + 16), low_bytes) : low_bytes;
        __m128i offered = _mm_packus_epi16(low, high);
        if (Lanes / 2 - k < 16) {
            offered = _mm_or_si128(offered, none_from(Lanes / 2 - k));
        }
        lowered |= lower16(row + at + k, offered) << (at + k);
    }
    return lowered;
#else
    return lower_lanes_spread<Lanes>(row, rest, 1, offset, first, last);
#endif
}

}  // namespace

void use_wide_rows(bool use) {
    wide_rows_wanted = use;
}

template <typename Grid>
EarliestEndsOf<Grid>::EarliestEndsOf(const Grid& grid, const std::vector<float>& entries,
                                     float largest, std::size_t lo, std::size_t hi,
                                     std::size_t bottom, std::size_t memory)
    : EarliestEndsOf(
          grid, entries, largest, lo, hi, memory, [bottom](std::size_t) { return bottom; },
          hi - lo) {}

template <typename Grid>
EarliestEndsOf<Grid>::EarliestEndsOf(const Grid& grid, const std::vector<float>& entries,
                                     float largest, std::size_t lo, std::size_t hi,
                                     std::size_t memory, const Bottoms& bottom_of,
                                     std::size_t narrowest, bool may_widen)
    : grid_(grid),
      entries_(entries),
      // An entry nearly equal to an amount r is below r * (1 + 2^-22);
      // 2^-21 leaves room for the product's rounding.
      biggest_(static_cast<double>(largest) * (1.0 + 0x1p-21)),
      lo_(lo),
      hi_(hi),
      lowest_start_(hi) {
    const std::size_t bottom = bottom_of(lo);
    // Starts are kept in 16 bits, labels in 8.
    if (!grid.usable() || entries.empty() || hi <= bottom || hi - bottom > 0xFFFF || lo >= hi ||
        hi - lo > 254) {
        outcome_ = Outcome::kTooManyChanges;
        return;
    }
    blocks_.resize((grid.cells() + kBlockCells - 1) / kBlockCells);
    sweep(memory, bottom_of, narrowest, may_widen);
}

template <typename Grid>
template <typename Narrower>
EarliestEndsOf<Grid>::EarliestEndsOf(const Grid& grid, EarliestEndsOf<Narrower>&& narrower,
                                     std::size_t memory, const Bottoms& bottom_of,
                                     std::size_t narrowest, bool may_widen)
    : grid_(grid),
      entries_(narrower.entries_),
      biggest_(narrower.biggest_),
      lo_(narrower.lo_),
      hi_(narrower.hi_),
      lowest_start_(narrower.lowest_start_) {
    // Lanes the same distance from their centre keep their number among
    // the labelled ones, but for the lanes the wider cells have in front.
    static_assert(Grid::kLanes > Narrower::kLanes && kFirstLabelled == Narrower::kFirstLabelled);
    constexpr std::size_t kFurther = kCentre - Narrower::kCentre;
    narrower.labels_ = std::vector<std::uint8_t>();
    narrower.widens_ = false;
    blocks_.resize(narrower.blocks_.size());
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        auto& from = narrower.blocks_[k];
        Block& block = blocks_[k];
        // The records of the start it strayed at are dropped.
        const std::size_t kept = from.swept;
        block.log = std::move(from.log);
        block.log.resize((kept + kChunkRecords - 1) / kChunkRecords);
        block.logged = kept;
        block.log_room = block.log.size() * kChunkRecords - kept;
        block.log_end = block.log_room == 0 ? nullptr : record_at(block.log, kept);
        block.per_start = std::move(from.per_start);
        block.swept = kept;
        record_count_ += kept;
        for (std::size_t r = 0; r < kept; ++r) {
            std::uint8_t* record = record_at(block.log, r);
            if ((record[0] & 63U) < kPad) {
                record[0] = static_cast<std::uint8_t>(record[0] + kFurther);
                ++change_count_;
            }
        }
    }
    narrower.blocks_.clear();
    sweep(memory, bottom_of, narrowest, may_widen);
}

template <typename Grid>
void EarliestEndsOf<Grid>::sweep(std::size_t memory, const Bottoms& bottom_of,
                                 std::size_t narrowest, bool may_widen) {
    std::size_t bottom = bottom_of(lo_);
    // Per cell, kBytesPerCell; per block and start, how many records it
    // had, in two bytes; two bytes a record.
    const std::size_t fixed =
        grid_.cells() * kBytesPerCell + blocks_.size() * (hi_ - bottom) * sizeof(std::uint16_t);
    if (fixed >= memory) {
        outcome_ = Outcome::kTooManyChanges;
        return;
    }
    most_records_ = (memory - fixed) / 2;
    // The labels at the last start swept: none yet, or those the changes
    // of the narrower table it goes on from led to.
    labels_.assign((grid_.cells() + 2) * kRowBytes, kNone);
    if (record_count_ != 0) {
        for (std::size_t k = 0; k < blocks_.size(); ++k) {
            for_each_logged(
                blocks_[k],
                [&](std::size_t within, std::size_t lane, std::uint8_t label, std::size_t) {
                    row(k * kBlockCells + within)[lane + kFirstLabelled] = label;
                },
                [](std::size_t, std::size_t) {});
        }
    }
    while (true) {
        while (record_count_ > most_records_ && outcome_ == Outcome::kComplete) {
            if (hi_ - lo_ <= std::max<std::size_t>(narrowest, 1)) {
                outcome_ = Outcome::kTooManyChanges;
            } else {
                // Half the ends, or up to three quarters of them when the
                // records so far, going on at the rate they came, would
                // leave room for that many.
                const std::size_t width = hi_ - lo_;
                const double swept = static_cast<double>(hi_ - lowest_start_);
                const double starts = static_cast<double>(hi_ - bottom);
                const double share = static_cast<double>(most_records_) * swept /
                                     (static_cast<double>(record_count_) * starts);
                const auto room = static_cast<std::size_t>(static_cast<double>(width) * share);
                narrow(std::max<std::size_t>(1, std::clamp(room, width / 2, width * 3 / 4)));
                // Fewer ends, fewer searches to answer: perhaps fewer starts.
                bottom = std::max(bottom, bottom_of(lo_));
            }
        }
        if (outcome_ != Outcome::kComplete || lowest_start_ <= bottom) {
            break;
        }
        const std::size_t position = lowest_start_ - 1;
        step(position);
        if (outcome_ != Outcome::kComplete) {
            break;
        }
        lowest_start_ = position;
        for (Block& block : blocks_) {
            block.per_start.push_back(static_cast<std::uint16_t>(block.logged - block.swept));
            block.swept = block.logged;
            block.cursor = kBlockCells;
        }
    }
    // What the sweep took, as its memory was counted.
    swept_bytes_ = fixed + 2 * record_count_;
    swept_fixed_ = fixed;
    if (outcome_ == Outcome::kStrayed && may_widen) {
        widens_ = true;  // what it swept stays, for the wider table
        return;
    }
    keep();
}

template <typename Grid>
void EarliestEndsOf<Grid>::answer_as_it_is() {
    widens_ = false;
    keep();
}

template <typename Grid>
void EarliestEndsOf<Grid>::keep() {
    labels_ = std::vector<std::uint8_t>();
    if (answers()) {
        // A lane takes a record for each change and one more for a change
        // 256 starts or more after the one before, and changes to one of
        // hi - lo + 1 labels: past 126 ends, it might take more records
        // than a byte tells. Should one, the table keeps the upper 126.
        bool counted = count_records();
        if (!counted && hi_ - lo_ > kMostEndsCounted) {
            narrow(kMostEndsCounted);
            counted = count_records();
        }
        if (!counted) {
            outcome_ = Outcome::kTooManyChanges;
        }
    }
    if (answers()) {
        // Where each cell's records begin within its block's.
        const std::size_t cells = grid_.cells();
        cell_first_.assign(cells + 1, 0);
        std::size_t running = 0;
        for (std::size_t cell = 0; cell < cells; ++cell) {
            if (cell % kBlockCells == 0) {
                running = 0;
            }
            cell_first_[cell] = static_cast<std::uint32_t>(running);
            running += records_below(cell, Grid::kLabelledLanes);
        }
        for (std::size_t k = 0; k < blocks_.size(); ++k) {
            keep_changes(blocks_[k], k * kBlockCells);
        }
    }
    last_step_ = std::vector<std::uint16_t>();
}

template <typename Grid>
bool EarliestEndsOf<Grid>::count_records() {
    constexpr std::size_t kLabelled = Grid::kLabelledLanes;
    // Room past the last cell for the reads of records_below().
    lane_records_.assign(grid_.cells() * kLabelled + 64, 0);
    std::vector<std::uint16_t> counts(kBlockCells * kLabelled);
    std::size_t changing = 0;  // lanes that change at all
    for (std::size_t k = 0; k < blocks_.size(); ++k) {
        std::fill(counts.begin(), counts.end(), 0);
        for_each_logged(
            blocks_[k],
            [&counts](std::size_t within, std::size_t lane, std::uint8_t, std::size_t steps) {
                std::uint16_t& count = counts[within * kLabelled + lane];
                count = static_cast<std::uint16_t>(count + (steps >= 256 ? 2 : 1));
            },
            [](std::size_t, std::size_t) {});
        const std::size_t places =
            std::min(kBlockCells, grid_.cells() - k * kBlockCells) * kLabelled;
        std::uint8_t* records = lane_records_.data() + k * kBlockCells * kLabelled;
        for (std::size_t place = 0; place < places; ++place) {
            if (counts[place] > 0xFF) {
                return false;
            }
            records[place] = static_cast<std::uint8_t>(counts[place]);
            changing += counts[place] != 0 ? 1 : 0;
        }
    }
    // A lane's first change, and mostly one to 0.
    fixed_records_ = 2 * changing;
    return true;
}

template <typename Grid>
std::size_t EarliestEndsOf<Grid>::records_below(std::size_t cell, std::size_t lane) const {
    const std::uint8_t* counts = lane_records_.data() + cell * Grid::kLabelledLanes;
#if defined(__SSE2__)
    // Sixteen counts at a time, those of the lanes from `lane` on masked
    // out, summed in two halves.
    const __m128i index = sixteen_lanes();
    const __m128i below = _mm_set1_epi8(static_cast<char>(lane));
    __m128i total = _mm_setzero_si128();
    for (std::size_t k0 = 0; k0 < lane; k0 += 16) {
        const __m128i lanes = _mm_add_epi8(index, _mm_set1_epi8(static_cast<char>(k0)));
        const __m128i wanted = _mm_and_si128(load16(counts + k0), _mm_cmplt_epi8(lanes, below));
        total = _mm_add_epi64(total, _mm_sad_epu8(wanted, _mm_setzero_si128()));
    }
    return static_cast<std::size_t>(_mm_cvtsi128_si32(total)) +
           static_cast<std::size_t>(_mm_extract_epi16(total, 4));
#else
    std::size_t sum = 0;
    for (std::size_t k = 0; k < lane; ++k) {
        sum += counts[k];
    }
    return sum;
#endif
}

template <typename Grid>
std::size_t EarliestEndsOf<Grid>::fixed_bytes() const {
    return answers() ? swept_fixed_ + 2 * fixed_records_ : 0;
}

template <typename Grid>
std::size_t EarliestEndsOf<Grid>::bytes() const {
    std::size_t kept = sizeof(*this) + labels_.size() + cell_first_.size() * sizeof(std::uint32_t) +
                       lane_records_.size();
    for (const Block& block : blocks_) {
        kept += (block.log.size() + block.kept.size()) * 2 * kChunkRecords +
                block.per_start.size() * sizeof(std::uint16_t);
    }
    return std::max(kept, swept_bytes_);
}

template <typename Grid>
void EarliestEndsOf<Grid>::step(std::size_t position) {
    const float x = entries_[position % entries_.size()];
    // A zero leaves the same amount, so it changes nothing; nor does an
    // entry too big to be taken or ended on (or NaN).
    if (!(x > 0.0F) || !(static_cast<double>(x) <= biggest_)) {
        return;
    }
    const std::int64_t own = grid_.cell_of(x);
    const auto xbits = std::bit_cast<std::uint32_t>(x);
    if (own < 1 || exponent_bits(xbits) == 0) {
        outcome_ = Outcome::kStrayed;  // not on the grid
        return;
    }
    // What ending on this entry gives: the end just after it.
    const std::uint8_t ends_here =
        position + 1 <= lo_ ? 0 : static_cast<std::uint8_t>(position + 1 - lo_);
    // A difference a - x, with a a multiple of a unit in the last place u
    // of its own exponent, lies exactly halfway between two multiples of u
    // only when the lowest bit of x is u / 2: for the exponent whose u is
    // twice that bit.
    const int tie_exponent =
        exponent_bits(xbits) + std::countr_zero((xbits & kMantissa) | (kMantissa + 1)) + 1;
    const auto cells = static_cast<std::int64_t>(grid_.cells());
    // Plain pointers: the compilers cannot tell that the stores of labels
    // leave the grid's vectors alone.
    const FloatKey* centre_keys = grid_.centre_keys();
    const std::uint8_t* exponents = grid_.exponents();
    const std::int64_t lowest = own + 2;
    std::int64_t cell = cells - 1;
    while (cell >= lowest) {
        // The first row of a run of rows whose lanes keep one exponent and
        // whose rests another, worked out from its float difference y.
        const float centre = float_of(centre_keys[cell]);
        const float y = centre - x;
        const auto ybits = std::bit_cast<std::uint32_t>(y);
        const int exponent = exponents[cell];
        const int rest_exponent = exponent_bits(ybits);
        const int shift = exponent - rest_exponent;
        const std::int64_t base = std::int64_t{rest_exponent} << 23;
        if (exponent == 0 || rest_exponent == 0 || shift < 0 || shift > 23) {
            lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
            --cell;
            continue;
        }
        RowRun run;
        run.centre_keys = centre_keys;
        run.shift = shift;
        run.span = std::int64_t{kCentre + 1} << shift;
        run.own = own;
        // Within the run, subtracting x is exact arithmetic on whole units
        // in the last place: a row's lanes less x are its centre's key less
        // a fixed number (x rounded to units in the last place, every
        // difference rounding alike) when the rest keeps the exponent, and
        // otherwise its centre's significand, shifted, plus a fixed number
        // (the shifted significand is even, so a tie rounds alike in every
        // row). For ties of the same exponent: the key below each
        // difference, the even of it and the next one being the rest.
        run.tie = shift == 0 && exponent == tie_exponent;
        const bool rounded_up = run.tie && static_cast<double>(y) >
                                               static_cast<double>(centre) - static_cast<double>(x);
        run.constant =
            shift == 0
                ? static_cast<std::int64_t>(centre_keys[cell]) - ybits + (rounded_up ? 1 : 0)
                : static_cast<std::int64_t>(ybits) - (significand(centre_keys[cell]) << shift);
        if (!run.keeps_exponent(cell, base)) {
            lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
            --cell;
            continue;
        }
        // Its rows: down to the first cell of the exponent while the rests
        // keep theirs (keys grow with the cell); those whose lanes' rests
        // reach past either end of that exponent, at the run's ends, are
        // worked out lane by lane.
        const std::int64_t first_cell = std::max(
            lowest,
            static_cast<std::int64_t>(grid_.exponent_first(static_cast<std::size_t>(cell))));
        const std::int64_t low = run.lowest_at_least(first_cell, cell, base);
        const std::int64_t safe_low = run.lowest_at_least(low, cell, base + run.span);
        const std::int64_t safe_high =
            run.lowest_at_least(safe_low, cell, base + (kMantissa + 1) - run.span) - 1;
        for (; cell > safe_high; --cell) {
            lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
        }
        lower_rows(run, safe_high, safe_low, x, ends_here);
        for (cell = safe_low - 1; cell >= low; --cell) {
            lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
        }
    }
    for (std::int64_t cell = std::min(cells - 1, own + 1);
         cell >= std::max<std::int64_t>(1, own - 1); --cell) {
        lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
    }
}

template <typename Grid>
void EarliestEndsOf<Grid>::start_log_chunk(Block& block) {
    for (; block.log_room != 0; --block.log_room, ++block.logged, ++record_count_) {
        block.log_end[0] = kPad;
        block.log_end[1] = 0;
        block.log_end += 2;
    }
    // Left uninitialised: only what is written takes memory.
    block.log.emplace_back(new std::uint8_t[2 * kChunkRecords]);
    block.log_end = block.log.back().get();
    block.log_room = kChunkRecords;
}

template <typename Grid>
template <typename Record>
std::size_t EarliestEndsOf<Grid>::move_log(std::size_t& cursor, std::size_t within,
                                           Record&& record) {
    // A start's changes come down the cells; were one to come above the
    // last, the log starts again from the top of the block.
    if (within > cursor) {
        record(kSkip, 0);
        cursor = kBlockCells;
    }
    std::size_t gap = cursor - within;
    if (gap > 3) {
        record((gap >> 8) << 6 | kSkip, static_cast<std::uint8_t>(gap & 0xFF));
        gap = 0;
    }
    cursor = within;
    return gap;
}

template <typename Grid>
inline void EarliestEndsOf<Grid>::note_changes(std::size_t cell, std::uint64_t lanes) {
    if ((lanes & kUnlabelledLanes) != 0) {
        outcome_ = Outcome::kStrayed;
        return;
    }
    if (lanes == 0) {
        return;
    }
    Block& block = blocks_[cell / kBlockCells];
    // A row's changes take a record each and two more at most; they go in
    // one chunk.
    if (block.log_room < kLanes + 2) {
        start_log_chunk(block);
    }
    std::uint8_t* at = block.log_end;
    const auto record = [&at](std::size_t first, std::uint8_t second) {
        at[0] = static_cast<std::uint8_t>(first);
        at[1] = second;
        at += 2;
    };
    std::size_t gap = move_log(block.cursor, cell % kBlockCells, record);
    const std::uint8_t* labels = row(cell);
    for (; lanes != 0; lanes &= lanes - 1) {
        const int lane = std::countr_zero(lanes);
        record(gap << 6 | static_cast<std::size_t>(lane - kFirstLabelled), labels[lane]);
        gap = 0;
        ++change_count_;
    }
    const auto written = static_cast<std::size_t>(at - block.log_end) / 2;
    block.log_end = at;
    block.log_room -= written;
    block.logged += written;
    record_count_ += written;
}

template <typename Grid>
template <typename Change>
void EarliestEndsOf<Grid>::for_each_change(const Block& block, std::size_t from, std::size_t to,
                                           Change&& change) const {
    std::size_t cursor = kBlockCells;
    // Chunk by chunk: the records of [from, to) that lie in each.
    for (std::size_t k = from; k < to;) {
        const std::size_t chunk_end = std::min(to, (k / kChunkRecords + 1) * kChunkRecords);
        const std::uint8_t* record = record_at(block.log, k);
        const std::uint8_t* const last = record + 2 * (chunk_end - k);
        k = chunk_end;
        for (; record != last; record += 2) {
            const std::size_t code = record[0] & 63U;
            const std::size_t high = record[0] >> 6U;
            static_assert(kSkip == kPad + 1 && kSkip == 63, "pads and skips take the top codes");
            if (code >= kPad) {
                if (code == kSkip) {
                    const std::size_t skip = high << 8 | record[1];
                    cursor = skip == 0 ? kBlockCells : cursor - skip;
                }
                continue;
            }
            cursor -= high;
            change(cursor, code, record[1]);
        }
    }
}

template <typename Grid>
template <typename Change, typename Done>
void EarliestEndsOf<Grid>::for_each_logged(const Block& block, Change&& change, Done&& done) {
    // The step of each lane's last change (at most hi - bottom, which the
    // constructor keeps within 16 bits).
    last_step_.assign(kBlockCells * Grid::kLabelledLanes, 0);
    std::uint16_t* const last_step = last_step_.data();
    std::size_t from = 0;
    for (std::size_t step = 1; step <= block.per_start.size(); ++step) {
        const std::size_t to = from + block.per_start[step - 1];
        for_each_change(block, from, to,
                        [&](std::size_t within, std::size_t lane, std::uint8_t label) {
                            std::uint16_t& last = last_step[within * Grid::kLabelledLanes + lane];
                            const std::size_t steps = step - last;
                            last = static_cast<std::uint16_t>(step);
                            change(within, lane, label, steps);
                        });
        done(step, to);
        from = to;
    }
}

template <typename Grid>
void EarliestEndsOf<Grid>::lower_rows(const RowRun& run, std::int64_t high, std::int64_t low,
                                      float x, std::uint8_t ends_here) {
    std::uint8_t* rows = row(0);
#if defined(SUCET_WIDE_ROWS)
    if (wide_rows_wanted && wide_rows_available()) {
        static_assert(WideRows::centre_of(kLanes) == kCentre &&
                      WideRows::reach_of(kLanes) == Grid::kReach &&
                      WideRows::row_lanes_of(kLanes) == kRowLanes);
        const WideRows wide{kLanes,  run.centre_keys, rows,   run.constant,
                            run.own, run.shift,       run.tie};
        constexpr int kRoom = 64;
        RowLowered lowered[kRoom];
        for (std::int64_t cell = high; cell >= low && outcome_ == Outcome::kComplete;) {
            int count = 0;
            bool alone = false;
            const std::int64_t next =
                lower_rows_wide(wide, cell, low, lowered, kRoom, &count, &alone);
            for (int k = 0; k < count; ++k) {
                note_changes(static_cast<std::size_t>(lowered[k].cell), lowered[k].lanes);
            }
            cell = next;
            if (alone) {
                lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
                --cell;
            }
        }
        return;
    }
#endif
    const FloatKey* centre_keys = run.centre_keys;
    for (std::int64_t cell = high; cell >= low; --cell) {
        const std::int64_t key = run.key(cell);
        const std::int64_t rest_cell = cell - run.own;
        std::uint8_t* target = rows + cell * static_cast<std::int64_t>(kRowBytes);
        const std::uint8_t* rest = rows + rest_cell * static_cast<std::int64_t>(kRowBytes);
        const std::int64_t offset = key - centre_keys[rest_cell];
        std::uint64_t lowered = 0;
        if (run.shift == 0) {
            // A tie rounds to the even of the key below and the next, which
            // alternates from lane to lane: lane 0's key is the centre's
            // less kCentre.
            if (offset < -kMostShift || offset + (run.tie ? 1 : 0) > kMostShift) {
                lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
                continue;
            }
            lowered = run.tie ? lower_row_alternating<kLanes>(target, rest + offset,
                                                              static_cast<int>((key + kCentre) & 1))
                              : lower_row<kLanes>(target, rest + offset);
        } else {
            // Lane k's rest is lane ((k - centre) << shift) + offset +
            // centre; only the labelled lanes of the rest's cell can hold a
            // label. The rests of all the lanes lie within half a unit of y,
            // as the lanes lie within half a unit of the cell's grid point,
            // and y within units in the last place of the rest's: no other
            // cell's labelled lanes come that close. So only the lanes k
            // with (k - centre) << shift within kReach of -offset (shifts of
            // negative numbers round down).
            const std::int64_t first =
                std::max<std::int64_t>(0, kCentre - ((Grid::kReach + offset) >> run.shift));
            const std::int64_t last = std::min<std::int64_t>(
                kLanes - 1, kCentre + ((Grid::kReach - offset) >> run.shift));
            if (run.shift == 1 && offset >= -Grid::kReach) {
                lowered = lower_lanes_halved<kLanes>(target, rest, offset, first, last);
            } else {
                lowered = lower_lanes_spread<kLanes>(target, rest, run.shift, offset, first, last);
            }
        }
        if (lowered != 0) {
            note_changes(static_cast<std::size_t>(cell), lowered);
        }
    }
}

template <typename Grid>
void EarliestEndsOf<Grid>::lanes_one_by_one(std::size_t cell, float x, std::uint8_t ends_here) {
    std::uint8_t* target = row(cell);
    std::uint64_t lowered = 0;
    for (int k = 0; k < kLanes; ++k) {
        const float r = float_of(grid_.centre_key(cell) + (k - kCentre));
        if (!(r > 0.0F)) {
            continue;
        }
        std::uint8_t label = kNone;
        if (definitely_less(x, r)) {
            // The rest is smaller than r, in a cell not yet worked on at
            // this start.
            const std::int64_t state = grid_.state_of(r - x);
            if (state >= 0) {
                const auto rest = static_cast<std::size_t>(state);
                label = row(rest / kLanes)[rest % kLanes];
            }
        } else if (nearly_equal(x, r)) {
            label = ends_here;
        }
        if (label < target[k]) {
            target[k] = label;
            lowered |= std::uint64_t{1} << k;
        }
    }
    note_changes(cell, lowered);
}

template <typename Grid>
void EarliestEndsOf<Grid>::keep_changes(Block& block, std::size_t first_cell) {
    constexpr std::size_t kLabelled = Grid::kLabelledLanes;
    const std::size_t cells = std::min(kBlockCells, grid_.cells() - first_cell);
    // The block's records end where its last cell's last lane's do.
    const std::size_t last_cell = first_cell + cells - 1;
    const std::size_t records = cell_first_[last_cell] + records_below(last_cell, kLabelled);
    for (std::size_t k = 0; k < records; k += kChunkRecords) {
        block.kept.emplace_back(new std::uint8_t[2 * kChunkRecords]);
    }
    // Where each lane's next record goes.
    std::vector<std::uint32_t> next(cells * kLabelled);
    for (std::size_t within = 0; within < cells; ++within) {
        std::uint32_t place = cell_first_[first_cell + within];
        for (std::size_t lane = 0; lane < kLabelled; ++lane) {
            next[within * kLabelled + lane] = place;
            place += lane_records_[(first_cell + within) * kLabelled + lane];
        }
    }
    std::size_t given_back = 0;
    for_each_logged(
        block,
        [&](std::size_t within, std::size_t lane, std::uint8_t label, std::size_t steps) {
            std::uint32_t& place = next[within * kLabelled + lane];
            if (steps >= 256) {
                std::uint8_t* far = record_at(block.kept, place++);
                far[0] = static_cast<std::uint8_t>(steps >> 8);
                far[1] = kFar;
            }
            std::uint8_t* kept = record_at(block.kept, place++);
            kept[0] = static_cast<std::uint8_t>(steps & 0xFF);
            kept[1] = label;
        },
        [&](std::size_t, std::size_t read) {
            // The chunks of the log read to the end are given back at once.
            for (; given_back < read / kChunkRecords; ++given_back) {
                block.log[given_back].reset();
            }
        });
    block.log = Chunks();
    block.per_start = std::vector<std::uint16_t>();
}

template <typename Grid>
void EarliestEndsOf<Grid>::narrow(std::size_t width) {
    const std::size_t lo = hi_ - width;
    const auto by = static_cast<std::uint8_t>(lo - lo_);
    const auto relabel = [by](std::uint8_t label) {
        return label == kNone ? kNone : static_cast<std::uint8_t>(label <= by ? 0 : label - by);
    };
    for (std::uint8_t& label : labels_) {
        label = relabel(label);
    }
    // Each log is written again over itself, from its start. A change kept
    // and the records that take the log down to it are never more than the
    // records read since the change kept before it: a reset or a skip to it
    // stands where the log had one, or a change dropped. So no record is
    // written over before it is read.
    change_count_ = 0;
    record_count_ = 0;
    std::vector<std::uint8_t> labels(kBlockCells * Grid::kLabelledLanes);
    for (Block& block : blocks_) {
        std::fill(labels.begin(), labels.end(), kNone);
        std::size_t written = 0;
        std::size_t before = 0;  // what the starts before took
        const auto record = [&](std::size_t first, std::uint8_t second) {
            std::uint8_t* at = record_at(block.log, written++);
            at[0] = static_cast<std::uint8_t>(first);
            at[1] = second;
        };
        std::size_t cursor = kBlockCells;
        for_each_logged(
            block,
            [&](std::size_t within, std::size_t lane, std::uint8_t label, std::size_t) {
                std::uint8_t& now = labels[within * Grid::kLabelledLanes + lane];
                const std::uint8_t relabelled = relabel(label);
                if (relabelled == now) {
                    return;
                }
                now = relabelled;
                record(move_log(cursor, within, record) << 6 | lane, relabelled);
                ++change_count_;
            },
            [&](std::size_t step, std::size_t) {
                block.per_start[step - 1] = static_cast<std::uint16_t>(written - before);
                before = written;
                cursor = kBlockCells;
            });
        block.log.resize((written + kChunkRecords - 1) / kChunkRecords);
        block.logged = written;
        block.swept = written;
        block.log_room = block.log.size() * kChunkRecords - written;
        block.log_end = block.log_room == 0 ? nullptr : record_at(block.log, written);
        record_count_ += written;
    }
    lo_ = lo;
}

template <typename Grid>
std::int64_t EarliestEndsOf<Grid>::RowRun::key(std::int64_t cell) const {
    return shift == 0 ? centre_keys[cell] - constant
                      : (significand(centre_keys[cell]) << shift) + constant;
}

template <typename Grid>
bool EarliestEndsOf<Grid>::RowRun::keeps_exponent(std::int64_t cell, std::int64_t base) const {
    const std::int64_t at = key(cell) - base;
    return at >= span && at + span <= static_cast<std::int64_t>(kMantissa);
}

template <typename Grid>
std::int64_t EarliestEndsOf<Grid>::RowRun::lowest_at_least(std::int64_t lo, std::int64_t hi,
                                                           std::int64_t least) const {
    // Keys grow with the cell: the first from lo up with one at least
    // `least`, hi + 1 when there is none.
    std::int64_t below = lo - 1;
    std::int64_t above = hi + 1;
    while (above - below > 1) {
        const std::int64_t middle = below + (above - below) / 2;
        if (key(middle) >= least) {
            above = middle;
        } else {
            below = middle;
        }
    }
    return above;
}

template <typename Grid>
bool EarliestEndsOf<Grid>::completable(float amount, std::size_t start, std::size_t end) const {
    const std::int64_t state = grid_.state_of(amount);
    if (state < 0) {
        return false;  // no lane of any cell: completable in no window
    }
    const auto cell = static_cast<std::size_t>(state) / kLanes;
    const auto lane = static_cast<std::int64_t>(static_cast<std::size_t>(state) % kLanes);
    if (lane < kFirstLabelled || lane > kLastLabelled) {
        return false;
    }
    if (start >= hi_) {
        return false;  // an empty window
    }
    const auto labelled = static_cast<std::size_t>(lane - kFirstLabelled);
    const Block& block = blocks_[cell / kBlockCells];
    const std::size_t from = cell_first_[cell] + records_below(cell, labelled);
    const std::size_t to = from + lane_records_[cell * Grid::kLabelledLanes + labelled];
    // The label at `start`: that of the last change made at `start` or
    // after it, the latest starts coming first. Steps count the starts
    // from hi down, hi - 1 being the first.
    const std::size_t at_start = hi_ - start;
    std::size_t step = 0;
    std::uint8_t label = kNone;
    for (std::size_t k = from; k < to; ++k) {
        const std::uint8_t* kept = record_at(block.kept, k);
        std::size_t steps = kept[0];
        if (kept[1] == kFar) {
            kept = record_at(block.kept, ++k);
            steps = steps << 8 | kept[0];
        }
        step += steps;
        if (step > at_start) {
            break;
        }
        label = kept[1];
    }
    return label != kNone && lo_ + label <= end;
}

template class EarliestEndsOf<SlimCellGrid>;
template class EarliestEndsOf<CellGrid>;
template class EarliestEndsOf<BroadCellGrid>;
template class EarliestEndsOf<CloseCellGrid>;
template EarliestEndsOf<CellGrid>::EarliestEndsOf(const CellGrid&, EarliestEndsOf<SlimCellGrid>&&,
                                                  std::size_t, const Bottoms&, std::size_t, bool);
template EarliestEndsOf<BroadCellGrid>::EarliestEndsOf(const BroadCellGrid&,
                                                       EarliestEndsOf<CellGrid>&&, std::size_t,
                                                       const Bottoms&, std::size_t, bool);
