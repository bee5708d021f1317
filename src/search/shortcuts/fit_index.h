// Passing over the entries too big for an amount without looking at each.
//
// An entry that is neither definitely less than the amount nor nearly equal
// to it does nothing at its position (step D), so a call may go straight to
// the next entry that may fit. The index keeps the smallest key of each
// block of 64 entries, and of each block of 64 blocks, and so on; a block
// whose smallest key is too big holds no entry that may fit. Covered by
// tests/fit_index_test.cpp and, through the search,
// tests/differential_test.cpp.
#pragma once

#include <cstddef>
#include <vector>

// The key an entry is filed under: its own value, except that an infinity,
// which is nearly equal to every finite amount (and minus infinity to plus
// infinity), is filed as minus infinity so that nothing passes it over, and
// NaN, which fits nothing, is filed as NaN so that nothing stops at it.
float fit_key(float entry);

// The largest key an entry may have and still fit `amount`: every entry that
// is definitely less than the amount or nearly equal to it has a key at or
// below it. NaN, which stops nothing, when the amount is NaN.
double fit_bound(float amount);

class FitIndex {
  public:
    explicit FitIndex(const std::vector<float>& entries);

    // The first index in [from, to) of `entries` whose key is at or below
    // `bound`, or `to` when there is none.
    std::size_t first_fitting(std::size_t from, std::size_t to, double bound) const;

    // The same over the entries read twice over, where position i and
    // position i + entries.size() hold the same entry: [from, to) lies below
    // twice the size.
    std::size_t first_fitting_in_reading(std::size_t from, std::size_t to, double bound) const;

  private:
    std::size_t first_at_level(std::size_t level, std::size_t from, std::size_t to,
                               double bound) const;

    const std::vector<float>& entries_;
    // levels_[k][i]: the smallest key of the entries i * 64^(k + 1) to
    // (i + 1) * 64^(k + 1) - 1.
    std::vector<std::vector<float>> levels_;
};
