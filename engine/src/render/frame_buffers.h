// What a frame draws, and the buffers the render keeps between frames.
#pragma once

#include "band_bins.h"
#include "canvas.h"
#include "depth_keys.h"
#include "print_check.h"
#include "raster.h"
#include "scratch.h"

#include <kelvra/kelvra.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace engine::drawing {

// A triangle with its corners rounded to frame pixels; `pos` is its place in
// its piece.
struct TriangleEntry {
    canvas::raster::PointI p[3];
    uint32_t pixel; // lines: the outline; surfaces: the fill, with kOutlined
    uint32_t pos;
};

// In a surface triangle's pixel, above the colour: drawn with its outline.
constexpr uint32_t kOutlined = 1u << 24;
constexpr uint32_t kColourBits = 0xFFFFFFu;
// Above those, the print check's: a triangle drawn only for the faults of
// its edges (one facing away), and those faults, two bits a slot from
// kEdgeFaultShift (mesh::EdgeFault), each edge p[slot] to p[(slot + 1) % 3].
constexpr uint32_t kUnfilled = 1u << 25;
constexpr int kEdgeFaultShift = 26;
constexpr uint32_t kEdgeFaultBits = 0x3Fu << kEdgeFaultShift;

// A disc's pixel box, x1 < x2 and y1 < y2, in one colour.
struct DiscEntry {
    int32_t x1, y1, x2, y2;
    uint32_t pixel;
    uint32_t pos;
};

inline bool same_picture(const TriangleEntry& a, const TriangleEntry& b) {
    return a.pixel == b.pixel && std::memcmp(a.p, b.p, sizeof a.p) == 0;
}
inline bool same_picture(const DiscEntry& a, const DiscEntry& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2 && a.pixel == b.pixel;
}

// A point's X and Y as the triangles read them; Z apart, since the depth
// pass needs only Z and reads it from a third of the memory.
struct Corner {
    float x, y;
};

// What the projection works out for a triangle of a file, in one cache
// line, for the pass that makes the depth keys to read in the records' order.
struct alignas(32) TriangleFacts {
    float depth, facing;
    Corner corner[3];
};

// A record on its way to its place in the depth order: with this frame's
// Depth and Facing, and the corners its entry reads, in one cache line.
struct alignas(64) MovingRecord {
    TriangleRecord t;
    uint32_t unused;
    Corner corner[3];
};
static_assert(sizeof(MovingRecord) == 64);

// Models whose triangle records take this many bytes or more give back, at
// rest, what their frames need only while they are made: below it, a few
// tens of megabytes at most, they keep it and save the next frame its faults.
constexpr std::size_t kKeptBelow = std::size_t{16} << 20;

struct RenderScratch {
    Scratch<float> z;        // Z of every point, record 0 included, when a triangle needs it
    Scratch<Corner> corners; // X, Y of every point, record 0 included
    // Of the triangles a file gives, their depth and facing (see file_triangle).
    Scratch<float> depth_of_file_triangle, facing_of_file_triangle;
    Scratch<uint8_t> shade_of_file_triangle;    // with lit shading
    Scratch<uint8_t> overhang_of_file_triangle; // with overhangs shown
    // While a model turns, the depth-sorted frame's facts of its file
    // triangles, and every record on its way to the new order.
    Scratch<TriangleFacts> facts_of_file_triangle;
    Scratch<MovingRecord> moving;
    OverhangTest overhang_test{}; // of the last frame that showed them
    // The last frame met triangles whose corners lie apart; a file's model
    // has none.
    bool z_wanted = false;
    // The last culled frame drew enough of its triangles that their corners
    // are better packed for it than read from the point records.
    bool corners_wanted = true;
    Scratch<KeyIndex> keys, keys_spare;
    Scratch<TriangleRecord> sorted;
    std::vector<KeySummary> summaries; // per piece
    BandBins<TriangleEntry> triangle_bins;
    BandBins<DiscEntry> disc_bins;
    // The points frame's order of DrawPoints (null: the model's), until the
    // next frame.
    const KeyIndex* draw_point_order = nullptr;
    bool point_order_lost = false;   // given back with the keys since
    std::vector<int32_t> band_order; // the order the bands are drawn in
    std::vector<std::size_t> band_sizes;
    // While the model is being turned (kelvra_set_turning) every frame sorts
    // afresh, and a large model's keys, copies and corners are kept for the
    // next one; at rest they go back to the system.
    bool turning = false;
    bool large_model = false; // the last frame's records were kKeptBelow bytes or more

    // What only a turned frame needs, given back once a large model rests.
    void rest() {
        if (turning || !large_model) return;
        sorted.release(), keys.release(), keys_spare.release();
        corners.release(), z.release();
        facts_of_file_triangle.release(), moving.release();
        if (draw_point_order) draw_point_order = nullptr, point_order_lost = true; // in the keys
    }

    // Everything above given back, as after a frame that ran out of memory.
    void release() {
        z.release(), corners.release();
        depth_of_file_triangle.release(), facing_of_file_triangle.release();
        shade_of_file_triangle.release(), overhang_of_file_triangle.release();
        facts_of_file_triangle.release(), moving.release();
        keys.release(), keys_spare.release(), sorted.release();
        std::vector<KeySummary>().swap(summaries);
        triangle_bins.release(), disc_bins.release();
        draw_point_order = nullptr;
    }
};

// The one set the render uses.
RenderScratch& scratch();

// What the model part of a frame draws.
enum class ModelKind { None, Points, Lines, Surfaces };

// The model part of a frame, binned for a frame of `width` x `height`.
struct BinnedModel {
    ModelKind kind = ModelKind::None;
    int32_t width = 0, height = 0;
};

} // namespace engine::drawing
