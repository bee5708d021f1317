// The rows of a table of earliest ends (earliest_ends.h) lowered a whole row
// at a time with AVX-512 (on 32 bytes for rows that short), on processors
// that have it: the same labels as the
// rows lowered sixteen lanes at a time, in fewer steps. Compiled with the
// AVX-512 instructions on its own, and asked for only once the processor is
// known to have them. Covered by tests/earliest_ends_test.cpp and
// tests/grouped_completions_test.cpp (on this machine's processor).
#pragma once

#include <cstdint>

// One run of rows, as EarliestEnds::RowRun tells it, and where the rows are.
struct WideRows {
    // The rows' layout, for the code compiled on its own: cells of `lanes`
    // lanes (26, 28, 56 or 64), their centre lane and how far from it a lane
    // may have a label, as cell_grid.h gives them, and its lanes as a mask,
    // as earliest_ends.h does (earliest_ends.cpp checks that they agree);
    // and the bytes of a row, which earliest_ends.h takes from here.
    int lanes = 56;
    static constexpr int centre_of(int lanes) {
        return lanes / 2;
    }
    static constexpr int reach_of(int lanes) {
        return lanes / 2 - 2;
    }
    static constexpr std::int64_t row_bytes_of(int lanes) {
        return (lanes + kMostShift + 15) / 16 * 16;
    }
    static constexpr std::uint64_t row_lanes_of(int lanes) {
        return lanes == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << (lanes % 64)) - 1;
    }
    // A row read this many lanes off finds none.
    static constexpr std::int64_t kMostShift = 4;

    const std::int32_t* centre_keys = nullptr;
    std::uint8_t* rows = nullptr;  // the row of cell c at rows + row_bytes_of(lanes) * c
    std::int64_t constant = 0;
    std::int64_t own = 0;
    int shift = 0;
    bool tie = false;
};

// A row lowered: its cell and the lanes lowered.
struct RowLowered {
    std::int64_t cell;
    std::uint64_t lanes;
};

// Whether the processor has the instructions (and this build the code).
bool wide_rows_available();

// Lowers the rows from `high` down to `low`, noting each row it lowers in
// `lowered` (room for `room`, `*count` of them on return). Returns the cell
// it stopped at: low - 1 when all are done, the next row when `lowered` is
// full, or a row whose rests do not lie within a few lanes of its own,
// which is to be worked out lane by lane (`*alone` set).
std::int64_t lower_rows_wide(const WideRows& run, std::int64_t high, std::int64_t low,
                             RowLowered* lowered, int room, int* count, bool* alone);
