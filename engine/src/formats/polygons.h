// Polygons read in pieces of a file, made into the triangles of one mesh.
//
// A text reader cuts its file into pieces and reads each on a thread of its
// own into a PolygonPiece: the vertices it met and the polygons it met, in
// file order. assemble() then joins the pieces: the vertices in order, each
// polygon's corners checked against the whole file's vertices and its
// triangles cut, every piece on a thread again.
#pragma once

#include "mesh.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace engine::formats {

// A corner counted back from the vertices its piece had read so far (an OBJ
// negative index): kRelative + r names the piece's r-th vertex from 0, r < 0
// reaching into earlier pieces.
inline constexpr int64_t kRelative = INT64_MIN / 2;

struct PolygonPiece {
    std::vector<float> xyz;       // three floats a vertex
    std::vector<uint32_t> sizes;  // the corners of each polygon, 3 or more
    std::vector<int64_t> corners; // 0-based vertex indices of the whole file, or kRelative + r
    int64_t triangles = 0;        // sum of (size - 2)
};

// A polygon whose corner names no vertex: the first in file order.
struct BadCorner {
    std::size_t piece = 0, polygon = 0; // within its piece
    int64_t index = 0;                  // the 0-based index it named
};

// Fills `out` from the pieces, in order; false with `bad` set when a corner
// names no vertex. Throws bad_alloc when memory runs out.
bool assemble(const std::vector<PolygonPiece>& pieces, Mesh& out, BadCorner& bad);

// The k - 2 triangles of the polygon on vertices poly[0..k), into out[0 ..
// 3 (k - 2)), each turning as the polygon does: cut by ear clipping in the
// plane of its Newell normal, so that a non-convex polygon comes out right.
// Polygons without area, and those too large for ear clipping to be cheap,
// are cut as a fan from their first corner.
void triangulate(const float* xyz, const uint32_t* poly, std::size_t k, uint32_t* out);

// A text cut into pieces for the threads: each ends after a line end (or at
// the end of the text), so that no line is split.
struct TextPiece {
    std::size_t begin, stop;
};
std::vector<TextPiece> cut_at_lines(const char* data, std::size_t size);

// The size of those pieces; 0 restores the default. Tests and fuzzers make it
// small so that every piece border gets crossed.
void set_text_piece_bytes(std::size_t bytes);

// The most corners a polygon may have and still be cut by ear clipping.
inline constexpr std::size_t kMostClipped = 256;

} // namespace engine::formats
