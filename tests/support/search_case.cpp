// Decoding bytes into a search case; see search_case.h.
#include "support/search_case.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kEps = std::numeric_limits<float>::epsilon();

// Values chosen for the tolerance, the rounding of differences, zeros,
// subnormal numbers and the ends of the range.
const float kSpecial[32] = {
    0.0F,
    -0.0F,
    kInf,
    -kInf,
    std::numeric_limits<float>::quiet_NaN(),
    1e-8F,
    -1e-8F,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    1e30F,
    -1e30F,
    0.1F,
    0.2F,
    0.3F,
    0.7F,
    1e-30F,
    1.0F - kEps / 2,
    1.0F + kEps,
    1.0F + 2 * kEps,
    3.0F + 2 * kEps,
    2.9F,
    16777216.0F,
    16777218.0F,
    1e6F,
    0.25F,
    1e-7F,
    100.0F,
    1e38F,
    -0.1F,
};

std::uint8_t next_byte(const std::string& bytes, std::size_t& at) {
    if (at >= bytes.size()) {
        return 0;
    }
    return static_cast<std::uint8_t>(bytes[at++]);
}

// One value. The top three bits of the first byte choose the kind:
//   0, 1  an integer 0 to 9;          2  an integer -2 to -9;
//   3     a half, -8 to 7.5;          4  one of kSpecial;
//   5     a repeat of an earlier value of the case (0 when there is none);
//   6     the sum, in list order, of the earlier values that the bits of the
//         next byte choose among the last eight, exact or one step up or down;
//   7     the next four bytes as the bits of a float.
float decode_value(const std::string& bytes, std::size_t& at, const NumberList& earlier) {
    const std::uint8_t tag = next_byte(bytes, at);
    const unsigned low = tag & 31U;
    switch (tag >> 5U) {
        case 0:
        case 1:
            return static_cast<float>(tag % 10U);
        case 2:
            return -static_cast<float>((tag & 7U) + 2);
        case 3:
            return (static_cast<float>(low) - 16.0F) / 2.0F;
        case 4:
            return kSpecial[low];
        case 5:
            return earlier.empty() ? 0.0F : earlier[low % earlier.size()];
        case 6: {
            const std::uint8_t mask = next_byte(bytes, at);
            const std::size_t first = earlier.size() > 8 ? earlier.size() - 8 : 0;
            float total = 0.0F;
            for (std::size_t i = first; i < earlier.size(); ++i) {
                if (((mask >> (i - first)) & 1U) != 0) {
                    total += earlier[i];
                }
            }
            if (low % 3 == 1) {
                return std::nextafter(total, kInf);
            }
            if (low % 3 == 2) {
                return std::nextafter(total, -kInf);
            }
            return total;
        }
        default: {
            std::uint32_t bits = 0;
            for (int i = 0; i < 4; ++i) {
                bits = (bits << 8U) | next_byte(bytes, at);
            }
            return std::bit_cast<float>(bits);
        }
    }
}

}  // namespace

SearchCase decode_search_case(const std::string& bytes) {
    std::size_t at = 0;
    SearchCase search_case{{}, 0.0F};
    const std::size_t count = next_byte(bytes, at) % (kMostEntries + 1);
    for (std::size_t i = 0; i < count; ++i) {
        float entry = decode_value(bytes, at, search_case.numbers);
        if (entry == -1.0F) {
            entry = std::nextafter(-1.0F, 0.0F);
        }
        search_case.numbers.push_back(entry);
    }
    search_case.sum = decode_value(bytes, at, search_case.numbers);
    return search_case;
}
