// The tree of minima over stored entries; see fit_index.h.
#include "search/fit_index.h"

#include <cmath>
#include <limits>

float fit_key(float entry) {
    if (std::isinf(entry)) {
        return -std::numeric_limits<float>::infinity();
    }
    return entry;
}

double fit_bound(float target) {
    if (std::isinf(target)) {
        return static_cast<double>(target);
    }
    // An entry above the target fits only when it is nearly equal to it,
    // that is within about 2^-23 of its own size; 2^-21 of the target's size
    // covers that with room to spare. Entries let through by the margin are
    // examined and turned down as usual.
    const double t = static_cast<double>(target);
    return t + std::fabs(t) * 0x1p-21;
}

std::vector<float> build_fit_index(const std::vector<float>& keys) {
    std::size_t leaves = 2;  // at least one inner node, the root, which holds the minimum
    while (leaves < keys.size()) {
        leaves *= 2;
    }
    std::vector<float> index(2 * leaves, std::numeric_limits<float>::quiet_NaN());
    for (std::size_t i = 0; i < keys.size(); ++i) {
        index[leaves + i] = keys[i];
    }
    for (std::size_t node = leaves - 1; node > 0; --node) {
        index[node] = std::fmin(index[2 * node], index[2 * node + 1]);
    }
    return index;
}

namespace {

// The leftmost leaf below `node` whose key is at or below `bound`; the node's
// own minimum is known to be.
std::size_t leftmost_fitting(const std::vector<float>& index, std::size_t node, double bound) {
    const std::size_t leaves = index.size() / 2;
    while (node < leaves) {
        node = index[2 * node] <= bound ? 2 * node : 2 * node + 1;
    }
    return node - leaves;
}

}  // namespace

std::size_t first_fitting(const std::vector<float>& index, std::size_t lo, std::size_t hi,
                          double bound) {
    const std::size_t leaves = index.size() / 2;
    std::size_t left = lo + leaves;
    std::size_t right = hi + leaves;
    // Nodes on the right edge are met from right to left; they are kept to be
    // tried after every node on the left edge, in the opposite order.
    std::size_t right_nodes[64];
    std::size_t right_count = 0;
    while (left < right) {
        if ((left & 1U) != 0) {
            if (index[left] <= bound) {
                return leftmost_fitting(index, left, bound);
            }
            ++left;
        }
        if ((right & 1U) != 0) {
            --right;
            right_nodes[right_count++] = right;
        }
        left /= 2;
        right /= 2;
    }
    while (right_count > 0) {
        const std::size_t node = right_nodes[--right_count];
        if (index[node] <= bound) {
            return leftmost_fitting(index, node, bound);
        }
    }
    return hi;
}
