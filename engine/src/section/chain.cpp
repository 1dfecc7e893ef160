/*
 * Joins the loose segments of a plane's cut into closed loops and open chains of node numbers.
 * Cuts on the same edge become one node, the segments are listed by node, and walks then use up
 * each segment once. Walks from nodes where an odd number of segments meet must come first, since
 * only then does what remains close on itself.
 */
#include "section/section.h"

#include <array>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace engine::section {
namespace {

// A cut edge by the positions of its two corners, bit for bit: facets of a
// file repeat their shared corners rather than share them.
struct EdgeKey {
    std::array<uint32_t, 6> bits;
    bool operator==(const EdgeKey&) const = default;
};

struct EdgeKeyHash {
    std::size_t operator()(const EdgeKey& k) const {
        uint64_t h = 0x9E3779B97F4A7C15ull;
        // Multiplying carries bits upwards only, so the shift brings the high ones back down.
        for (uint32_t b : k.bits) h = (h ^ b) * 0x100000001B3ull, h ^= h >> 29;
        return static_cast<std::size_t>(h);
    }
};

// The minus corner goes first, so two facets share a node only if both name the same corner as
// minus.
EdgeKey key_of(const PointRecord* points, const Cut& c) {
    const PointRecord &a = points[c.minus], &b = points[c.plus];
    return {{std::bit_cast<uint32_t>(a.X0), std::bit_cast<uint32_t>(a.Y0),
             std::bit_cast<uint32_t>(a.Z0), std::bit_cast<uint32_t>(b.X0),
             std::bit_cast<uint32_t>(b.Y0), std::bit_cast<uint32_t>(b.Z0)}};
}

} // namespace

Outline chain(const PointRecord* points, std::span<const Segment> segments) {
    Outline out;
    // Nodes, and each segment's two nodes.
    std::unordered_map<EdgeKey, uint32_t, EdgeKeyHash> ids;
    ids.reserve(segments.size() * 2);
    std::vector<std::array<uint32_t, 2>> ends(segments.size());
    auto node_of = [&](const Cut& c) {
        // The number offered is the next free index in nodes, which grows only when the key is
        // new, so ids and nodes stay in step.
        const auto [it, added] = ids.try_emplace(key_of(points, c), uint32_t(out.nodes.size()));
        if (added) out.nodes.push_back(c);
        return it->second;
    };
    for (std::size_t s = 0; s < segments.size(); ++s)
        ends[s] = {node_of(segments[s].a), node_of(segments[s].b)};

    // The segments at each node, packed.
    const std::size_t count = out.nodes.size();
    // Counts go one place up, so that their running sum gives where each node's list starts.
    // Segments 0-1 and 1-2 give first = 0, 1, 3, 4 and at = 0, 0, 1, 1.
    std::vector<uint32_t> first(count + 1, 0), at(segments.size() * 2);
    for (const auto& e : ends) ++first[e[0] + 1], ++first[e[1] + 1];
    for (std::size_t k = 0; k < count; ++k) first[k + 1] += first[k];
    std::vector<uint32_t> fill(first.begin(), first.end() - 1);
    for (uint32_t s = 0; s < ends.size(); ++s)
        at[fill[ends[s][0]]++] = s, at[fill[ends[s][1]]++] = s;

    std::vector<bool> used(segments.size(), false);
    // These cursors only move forward, so all the walks together pass over each list once.
    std::vector<uint32_t> next_unused(first.begin(), first.end() - 1);
    auto take = [&](uint32_t node, uint32_t& other) {
        for (uint32_t& k = next_unused[node]; k < first[node + 1]; ++k) {
            const uint32_t s = at[k];
            if (used[s]) continue;
            // The cursor stays on the entry just taken; a later call skips it as used.
            used[s] = true;
            other = ends[s][0] == node ? ends[s][1] : ends[s][0];
            return true;
        }
        return false;
    };
    auto walk = [&](uint32_t start) {
        std::vector<uint32_t> path{start};
        uint32_t node = start, other;
        while (take(node, other)) path.push_back(node = other);
        return path;
    };
    // Chains from the ends first (an odd number of segments meet there);
    // what is left meets evenly everywhere and walks back to its start.
    for (uint32_t node = 0; node < count; ++node)
        if ((first[node + 1] - first[node]) % 2 == 1)
            while (next_unused[node] < first[node + 1]) {
                // Segments 0-1 and 1-2 give the chain 0, 1, 2. Node 0's cursor still stands on its
                // used segment, so a second walk runs, moves it to the end and returns the start
                // alone, which is dropped.
                std::vector<uint32_t> path = walk(node);
                if (path.size() > 1) out.chains.push_back(std::move(path));
            }
    for (uint32_t node = 0; node < count; ++node) {
        while (next_unused[node] < first[node + 1]) {
            std::vector<uint32_t> path = walk(node);
            if (path.size() < 2) continue;
            if (path.back() == path.front()) {
                // The start is not repeated at the end; readers of a loop join its last node to
                // its first.
                path.pop_back();
                out.loops.push_back(std::move(path));
            } else {
                out.chains.push_back(std::move(path));
            }
        }
    }
    return out;
}

} // namespace engine::section
