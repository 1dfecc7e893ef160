// Depth keys: one sortable key a point or triangle, and their order.
#pragma once

#include "depth_sort.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::drawing {

struct RenderScratch;

// What make_keys saw of one piece's keys.
struct KeySummary {
    bool ascending = true;
    uint32_t lowest = UINT32_MAX, highest = 0;
    bool corners_apart = false; // some key was made from corners read one by one
};

// keys[begin..end) of one piece, with what they are like.
template <class KeyOf>
void make_keys(KeyIndex* keys, std::size_t begin, std::size_t end, KeySummary& summary,
               KeyOf key_of) {
    uint32_t last = 0, lowest = UINT32_MAX, highest = 0;
    bool up = true;
    for (std::size_t i = begin; i < end; ++i) {
        const uint32_t key = key_of(i);
        keys[i] = {key, static_cast<uint32_t>(i + 1)};
        up = up && (i == begin || last <= key);
        last = key;
        lowest = std::min(lowest, key);
        highest = std::max(highest, key);
    }
    summary.ascending = up;
    summary.lowest = lowest;
    summary.highest = highest;
}

// The sorted pairs, or nullptr when the keys ascend already (the order
// stays); the pieces' summaries are those in `sc`.
KeyIndex* sort_keys(RenderScratch& sc, KeyIndex* keys, std::size_t n);

} // namespace engine::drawing
