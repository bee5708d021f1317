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

constexpr int kLanes = CellGrid::kLanes;
constexpr int kCentre = CellGrid::kCentre;
constexpr int kFirstLabelled = CellGrid::kFirstLabelled;
constexpr int kLastLabelled = CellGrid::kFirstLabelled + CellGrid::kLabelledLanes - 1;
constexpr std::uint64_t kRowLanes = (std::uint64_t{1} << kLanes) - 1;
constexpr std::uint64_t kUnlabelledLanes =
    kRowLanes & ~(((std::uint64_t{1} << CellGrid::kLabelledLanes) - 1) << kFirstLabelled);
// A row read this many lanes off either way finds no label past its ends:
// the lanes there are never given one.
constexpr std::int64_t kMostShift = 4;
// The rows lowered a whole row at a time are laid out alike.
static_assert(WideRows::kLanes == kLanes && WideRows::kCentre == kCentre &&
              WideRows::kReach == CellGrid::kReach && WideRows::kMostShift == kMostShift);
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

// A whole row, lane k lowered to offered[k].
std::uint64_t lower_row(std::uint8_t* row, const std::uint8_t* offered) {
#if defined(__SSE2__)
    return lower16(row, load16(offered)) | (lower16(row + 16, load16(offered + 16)) << 16) |
           (lower16(row + 32, load16(offered + 32)) << 32);
#else
    return lower16(row, offered) | (lower16(row + 16, offered + 16) << 16) |
           (lower16(row + 32, offered + 32) << 32);
#endif
}

// A whole row, lane k lowered to offered[k + ((odd + k) & 1)]: the rests of
// ties, rounded to the even float, which is the upper one every other lane.
std::uint64_t lower_row_alternating(std::uint8_t* row, const std::uint8_t* offered, int odd) {
#if defined(__SSE2__)
    // Lanes k with (odd + k) odd take the upper one; k0 below is even.
    const __m128i upper =
        odd == 0 ? _mm_set1_epi16(static_cast<short>(0xFF00)) : _mm_set1_epi16(0x00FF);
    std::uint64_t lowered = 0;
    for (int k0 = 0; k0 < kLanes; k0 += 16) {
        const __m128i chosen = _mm_or_si128(_mm_andnot_si128(upper, load16(offered + k0)),
                                            _mm_and_si128(upper, load16(offered + k0 + 1)));
        lowered |= lower16(row + k0, chosen) << k0;
    }
    return lowered;
#else
    std::uint8_t chosen[kLanes];
    for (int k = 0; k < kLanes; ++k) {
        chosen[k] = offered[k + ((odd + k) & 1)];
    }
    return lower_row(row, chosen);
#endif
}

// Lanes first to last of a row, lane k lowered to rest[((k - centre) << shift)
// + offset + centre].
std::uint64_t lower_lanes_spread(std::uint8_t* row, const std::uint8_t* rest, int shift,
                                 std::int64_t offset, std::int64_t first, std::int64_t last) {
    std::uint64_t lowered = 0;
    for (std::int64_t k = first; k <= last; ++k) {
        const std::uint8_t label = rest[((k - kCentre) << shift) + offset + kCentre];
        if (label < row[k]) {
            row[k] = label;
            lowered |= std::uint64_t{1} << k;
        }
    }
    return lowered;
}

// The same for a shift of one, lanes first to first + 23: the rests are
// every second lane of the rest's row from lane 2 * first + offset - centre,
// which is 6 or 7, on; those past the labelled lanes hold none.
std::uint64_t lower_lanes_halved(std::uint8_t* row, const std::uint8_t* rest, std::int64_t offset,
                                 std::int64_t first, std::int64_t last) {
#if defined(__SSE2__)
    (void)last;
    const std::uint8_t* from = rest + (2 * first + offset - kCentre);
    const __m128i low_bytes = _mm_set1_epi16(0x00FF);
    const __m128i w0 = _mm_and_si128(load16(from), low_bytes);
    const __m128i w1 = _mm_and_si128(load16(from + 16), low_bytes);
    const __m128i w2 = _mm_and_si128(load16(from + 32), low_bytes);
    const auto at = static_cast<std::size_t>(first);
    return (lower16(row + at, _mm_packus_epi16(w0, w1)) << at) |
           (lower16(row + at + 16, _mm_packus_epi16(w2, low_bytes)) << (at + 16));
#else
    return lower_lanes_spread(row, rest, 1, offset, first, last);
#endif
}

}  // namespace

void use_wide_rows(bool use) {
    wide_rows_wanted = use;
}

EarliestEnds::EarliestEnds(const CellGrid& grid, const std::vector<float>& entries, float largest,
                           std::size_t lo, std::size_t hi, std::size_t bottom, std::size_t memory)
    : grid_(grid),
      entries_(entries),
      // An entry nearly equal to an amount r is below r * (1 + 2^-22);
      // 2^-21 leaves room for the product's rounding.
      biggest_(static_cast<double>(largest) * (1.0 + 0x1p-21)),
      lo_(lo),
      hi_(hi),
      bottom_(bottom) {
    // Starts are kept in 16 bits, labels in 8.
    if (!grid.usable() || entries.empty() || hi <= bottom || hi - bottom > 0xFFFF || lo >= hi ||
        hi - lo > 254) {
        outcome_ = Outcome::kTooManyChanges;
        return;
    }
    // Per cell: its counts, with its labels while sweeping or where its
    // changes lie once they are kept; per block and start, how many changes
    // it had. Three bytes a change.
    constexpr std::size_t kPerCell =
        CellGrid::kLabelledLanes +
        std::max<std::size_t>(kRowBytes, (CellGrid::kLabelledLanes + 1) * sizeof(std::uint16_t) +
                                             sizeof(std::uint32_t));
    const std::size_t blocks = (grid.cells() + kBlockCells - 1) / kBlockCells;
    const std::size_t fixed =
        grid.cells() * kPerCell + blocks * (hi - bottom) * sizeof(std::uint32_t);
    if (fixed >= memory) {
        outcome_ = Outcome::kTooManyChanges;
        return;
    }
    most_changes_ = (memory - fixed) / 3;
    labels_.assign((grid.cells() + 2) * kRowBytes, kNone);
    blocks_.resize(blocks);
    for (std::size_t position = hi; position-- > bottom;) {
        step(position);
        if (outcome_ != Outcome::kComplete) {
            break;
        }
        for (Block& block : blocks_) {
            block.after_start.push_back(static_cast<std::uint32_t>(block.logged));
        }
    }
    labels_ = std::vector<std::uint8_t>();
    if (outcome_ == Outcome::kComplete) {
        // Where each cell's and lane's changes go, within the cell's block.
        constexpr std::size_t kLanePlaces = CellGrid::kLabelledLanes + 1;
        const std::size_t cells = grid.cells();
        // How many changes each lane had, from the logs: counted during the
        // sweep, they would take a place in memory apart from the label's
        // at every change.
        counts_.assign(cells * CellGrid::kLabelledLanes, 0);
        for (std::size_t k = 0; k < blocks_.size(); ++k) {
            const Block& block = blocks_[k];
            for (std::size_t c = 0; c < block.logged; ++c) {
                const std::uint8_t* change = change_at(block.log, c);
                const std::size_t cell = k * kBlockCells + change[0];
                ++counts_[cell * CellGrid::kLabelledLanes + change[1] - kFirstLabelled];
            }
        }
        cell_first_.assign(cells + 1, 0);
        lane_first_.assign(cells * kLanePlaces, 0);
        std::size_t running = 0;
        for (std::size_t cell = 0; cell < cells; ++cell) {
            if (cell % kBlockCells == 0) {
                running = 0;
            }
            cell_first_[cell] = static_cast<std::uint32_t>(running);
            std::uint16_t within = 0;
            for (std::size_t lane = 0; lane < CellGrid::kLabelledLanes; ++lane) {
                within = static_cast<std::uint16_t>(
                    within + counts_[cell * CellGrid::kLabelledLanes + lane]);
                lane_first_[cell * kLanePlaces + lane] = within;
            }
            lane_first_[cell * kLanePlaces + CellGrid::kLabelledLanes] = within;
            running += within;
        }
        counts_ = std::vector<std::uint8_t>();
        for (std::size_t k = 0; k < blocks_.size(); ++k) {
            keep_changes(blocks_[k], k * kBlockCells);
        }
    }
    counts_ = std::vector<std::uint8_t>();
}

std::size_t EarliestEnds::bytes() const {
    std::size_t kept = sizeof(*this) + labels_.size() + counts_.size() +
                       cell_first_.size() * sizeof(std::uint32_t) +
                       lane_first_.size() * sizeof(std::uint16_t);
    for (const Block& block : blocks_) {
        kept += (block.log.size() + block.kept.size()) * 3 * kChunkChanges +
                block.after_start.size() * sizeof(std::uint32_t);
    }
    return kept;
}

void EarliestEnds::step(std::size_t position) {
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
    const float* centres = grid_.centres();
    const FloatKey* centre_keys = grid_.centre_keys();
    const std::int32_t* exponents = grid_.exponents();
    const std::int64_t lowest = own + 2;
    std::int64_t cell = cells - 1;
    while (cell >= lowest) {
        // The first row of a run of rows whose lanes keep one exponent and
        // whose rests another, worked out from its float difference y.
        const float y = centres[cell] - x;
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
        const bool rounded_up =
            run.tie &&
            static_cast<double>(y) > static_cast<double>(centres[cell]) - static_cast<double>(x);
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

inline void EarliestEnds::note_changes(std::size_t cell, std::uint64_t lanes) {
    if ((lanes & kUnlabelledLanes) != 0) {
        outcome_ = Outcome::kStrayed;
        return;
    }
    const std::uint8_t* labels = row(cell);
    Block& block = blocks_[cell / kBlockCells];
    const auto within = static_cast<std::uint8_t>(cell % kBlockCells);
    std::size_t count = 0;
    std::size_t room = block.log_room;
    std::uint8_t* at = block.log_end;
    for (; lanes != 0; lanes &= lanes - 1, ++count) {
        if (room == 0) {
            // Left uninitialised: only what is written takes memory.
            block.log.emplace_back(new std::uint8_t[3 * kChunkChanges]);
            at = block.log.back().get();
            room = kChunkChanges;
        }
        const int lane = std::countr_zero(lanes);
        at[0] = within;
        at[1] = static_cast<std::uint8_t>(lane);
        at[2] = labels[lane];
        at += 3;
        --room;
    }
    block.log_end = at;
    block.log_room = room;
    block.logged += count;
    change_count_ += count;
    if (change_count_ > most_changes_) {
        outcome_ = Outcome::kTooManyChanges;
    }
}

void EarliestEnds::lower_rows(const RowRun& run, std::int64_t high, std::int64_t low, float x,
                              std::uint8_t ends_here) {
    static_assert(WideRows::kRowBytes == kRowBytes);
    std::uint8_t* rows = row(0);
#if defined(SUCET_WIDE_ROWS)
    if (wide_rows_wanted && wide_rows_available()) {
        const WideRows wide{run.centre_keys, rows, run.constant, run.own, run.shift, run.tie};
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
            // alternates from lane to lane.
            if (offset < -kMostShift || offset + (run.tie ? 1 : 0) > kMostShift) {
                lanes_one_by_one(static_cast<std::size_t>(cell), x, ends_here);
                continue;
            }
            lowered = run.tie
                          ? lower_row_alternating(target, rest + offset, static_cast<int>(key & 1))
                          : lower_row(target, rest + offset);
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
                std::max<std::int64_t>(0, kCentre - ((CellGrid::kReach + offset) >> run.shift));
            const std::int64_t last = std::min<std::int64_t>(
                kLanes - 1, kCentre + ((CellGrid::kReach - offset) >> run.shift));
            if (run.shift == 1 && offset >= -CellGrid::kReach) {
                lowered = lower_lanes_halved(target, rest, offset, first, last);
            } else {
                lowered = lower_lanes_spread(target, rest, run.shift, offset, first, last);
            }
        }
        if (lowered != 0) {
            note_changes(static_cast<std::size_t>(cell), lowered);
        }
    }
}

void EarliestEnds::lanes_one_by_one(std::size_t cell, float x, std::uint8_t ends_here) {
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

void EarliestEnds::keep_changes(Block& block, std::size_t first_cell) {
    // Filled from the earliest start up, each lane from its end back.
    constexpr std::size_t kLanePlaces = CellGrid::kLabelledLanes + 1;
    const std::size_t count = block.logged;
    for (std::size_t k = 0; k < count; k += kChunkChanges) {
        block.kept.emplace_back(new std::uint8_t[3 * kChunkChanges]);
    }
    std::uint16_t* lane_first = lane_first_.data() + first_cell * kLanePlaces;
    const std::uint32_t* cell_first = cell_first_.data() + first_cell;
    std::size_t k = count;
    // The changes made at the step-th start, counted from hi - 1 down, are
    // those logged after the step before it; read from the last back.
    for (std::size_t step = block.after_start.size(); step-- > 0;) {
        const std::size_t from = step == 0 ? 0 : block.after_start[step - 1];
        const std::size_t since = hi_ - 1 - step - bottom_;
        const auto since_low = static_cast<std::uint8_t>(since & 0xFF);
        const auto since_high = static_cast<std::uint8_t>(since >> 8);
        while (k > from) {
            // The changes of one chunk at a time.
            const std::size_t chunk = (k - 1) / kChunkChanges;
            const std::size_t chunk_first = std::max(from, chunk * kChunkChanges);
            const std::uint8_t* change = block.log[chunk].get() + 3 * (k - chunk * kChunkChanges);
            for (; k > chunk_first; --k) {
                change -= 3;
                const std::size_t within = change[0];
                const std::size_t lane = change[1] - static_cast<std::size_t>(kFirstLabelled);
                const std::size_t place =
                    cell_first[within] + --lane_first[within * kLanePlaces + lane];
                std::uint8_t* kept = change_at(block.kept, place);
                kept[0] = since_low;
                kept[1] = since_high;
                kept[2] = change[2];
            }
            if (k == chunk * kChunkChanges) {
                block.log[chunk].reset();
            }
        }
    }
    block.log = Chunks();
    block.after_start = std::vector<std::uint32_t>();
}

std::int64_t EarliestEnds::RowRun::key(std::int64_t cell) const {
    return shift == 0 ? centre_keys[cell] - constant
                      : (significand(centre_keys[cell]) << shift) + constant;
}

bool EarliestEnds::RowRun::keeps_exponent(std::int64_t cell, std::int64_t base) const {
    const std::int64_t at = key(cell) - base;
    return at >= span && at + span <= static_cast<std::int64_t>(kMantissa);
}

std::int64_t EarliestEnds::RowRun::lowest_at_least(std::int64_t lo, std::int64_t hi,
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

bool EarliestEnds::completable(float amount, std::size_t start, std::size_t end) const {
    const std::int64_t state = grid_.state_of(amount);
    if (state < 0) {
        return false;  // no lane of any cell: completable in no window
    }
    const auto cell = static_cast<std::size_t>(state) / kLanes;
    const auto lane = static_cast<std::int64_t>(static_cast<std::size_t>(state) % kLanes);
    if (lane < kFirstLabelled || lane > kLastLabelled) {
        return false;
    }
    constexpr std::size_t kLanePlaces = CellGrid::kLabelledLanes + 1;
    const std::size_t places = cell * kLanePlaces + static_cast<std::size_t>(lane - kFirstLabelled);
    const Block& block = blocks_[cell / kBlockCells];
    const std::size_t from = cell_first_[cell] + lane_first_[places];
    const std::size_t to = cell_first_[cell] + lane_first_[places + 1];
    // The label at `start`: that of the last change made at `start` or
    // after it, the latest starts coming first.
    const std::size_t since = start - bottom_;
    std::uint8_t label = kNone;
    for (std::size_t k = from; k < to; ++k) {
        const std::uint8_t* kept = change_at(block.kept, k);
        if ((kept[0] | (std::size_t{kept[1]} << 8)) < since) {
            break;
        }
        label = kept[2];
    }
    return label != kNone && lo_ + label <= end;
}
