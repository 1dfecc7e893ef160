// Ordering items by a float key: a parallel LSD radix sort of (key, index)
// pairs, so that large records are moved once, by the caller, afterwards.
#pragma once

#include <bit>
#include <cstdint>
#include <span>

namespace engine {

struct KeyIndex {
    uint32_t key;   // sortable_key of the float
    uint32_t index; // the item the key belongs to
};

// A word whose unsigned order is the float order: negatives (sign set) are
// inverted whole, positives get the sign bit. -0 sorts before +0; NaNs go to
// the ends.
inline uint32_t sortable_key(float f) {
    const uint32_t u = std::bit_cast<uint32_t>(f);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Sorts `items` ascending by key, equal keys keeping their order. `scratch`
// must be as long as `items`. The sorted pairs end up in one of the two
// buffers; the returned span says which.
std::span<KeyIndex> radix_sort(std::span<KeyIndex> items, std::span<KeyIndex> scratch);

} // namespace engine
