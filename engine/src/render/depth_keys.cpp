/*
 * Skips the depth sort when the piece summaries and the seams between pieces show ascending keys;
 * otherwise merges the summaries into the key range the radix sort needs.
 */
#include "depth_keys.h"

#include "frame_buffers.h"
#include "parallel.h"

namespace engine::drawing {

namespace {

// Whether the pieces' keys, each ascending on its own, ascend across the seams.
bool all_ascending(const KeyIndex* keys, std::size_t n, const std::vector<KeySummary>& pieces) {
    const std::size_t size = piece_size(n);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        if (!pieces[p].ascending) return false;
        // Equal keys across a seam pass, since a stable sort would leave them in place.
        if (p > 0 && keys[p * size - 1].key > keys[p * size].key) return false;
    }
    return true;
}

} // namespace

KeyIndex* sort_keys(RenderScratch& sc, KeyIndex* keys, std::size_t n) {
    if (all_ascending(keys, n, sc.summaries)) return nullptr;
    KeyRange range{UINT32_MAX, 0};
    for (const KeySummary& p : sc.summaries)
        range.lowest = std::min(range.lowest, p.lowest),
        range.highest = std::max(range.highest, p.highest);
    // The result may lie in either buffer, so use the returned pointer.
    return radix_sort({keys, n}, {sc.keys_spare.get(n), n}, engine_team().size(), &range).data();
}

} // namespace engine::drawing
