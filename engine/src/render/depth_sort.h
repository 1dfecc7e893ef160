// Ordering items by a float key: a parallel radix sort of (key, index)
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

// The float whose sortable_key is `key`, bit for bit.
inline float float_of_key(uint32_t key) {
    return std::bit_cast<float>((key & 0x80000000u) ? (key & 0x7FFFFFFFu) : ~key);
}

// The smallest and the largest key of some items.
struct KeyRange {
    uint32_t lowest, highest;
};

// Sorts `items` ascending by key, equal keys keeping their order, on up to
// `threads` threads (0: as many as OpenMP offers). `scratch` must be as long
// as `items`. A caller that knows the keys' range passes it, saving a pass.
// The sorted pairs end up in one of the two buffers; the returned span says
// which.
std::span<KeyIndex> radix_sort(std::span<KeyIndex> items, std::span<KeyIndex> scratch,
                               int threads = 0, const KeyRange* range = nullptr);

} // namespace engine
