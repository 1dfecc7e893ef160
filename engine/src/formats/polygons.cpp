// Ear clipping takes the polygon into two dimensions, dropping the axis its
// Newell normal leans on most (turned so that the polygon runs
// counter-clockwise), and cuts off one corner at a time: a convex corner
// whose triangle holds no other corner of what is left.
#include "polygons.h"

#include "text.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <omp.h>

namespace engine::formats {

namespace {

struct Point2 {
    double u, v;
};

double cross(const Point2& a, const Point2& b, const Point2& c) {
    return (b.u - a.u) * (c.v - a.v) - (b.v - a.v) * (c.u - a.u);
}

bool same(const Point2& a, const Point2& b) {
    return a.u == b.u && a.v == b.v;
}

// Whether p lies inside the triangle (a, b, c), counter-clockwise, or on its
// side c-a (the cut an ear would make), but not at a corner.
bool blocks_ear(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    if (same(p, a) || same(p, b) || same(p, c)) return false;
    const double ab = cross(a, b, p), bc = cross(b, c, p), ca = cross(c, a, p);
    return ab > 0 && bc > 0 && ca >= 0;
}

void fan(const uint32_t* poly, std::size_t k, uint32_t* out) {
    for (std::size_t i = 1; i + 1 < k; ++i)
        *out++ = poly[0], *out++ = poly[i], *out++ = poly[i + 1];
}

std::size_t piece_bytes_override = 0;

} // namespace

std::vector<TextPiece> cut_at_lines(const char* data, std::size_t size) {
    std::size_t piece = piece_bytes_override;
    if (piece == 0)
        // Several pieces a thread, so that the last ones even out.
        piece =
            std::clamp<std::size_t>(size / (static_cast<std::size_t>(omp_get_max_threads()) * 8),
                                    std::size_t{256} << 10, std::size_t{8} << 20);
    std::vector<TextPiece> pieces;
    std::size_t begin = 0;
    while (begin < size) {
        std::size_t stop = std::min(size, begin + piece);
        // After an LF, or a CR that no LF follows: CR LF stays in one piece.
        while (stop < size && data[stop - 1] != '\n' &&
               (data[stop - 1] != '\r' || data[stop] == '\n'))
            ++stop;
        pieces.push_back({begin, stop});
        begin = stop;
    }
    if (pieces.empty()) pieces.push_back({0, 0});
    return pieces;
}

void set_text_piece_bytes(std::size_t bytes) {
    piece_bytes_override = bytes;
}

void triangulate(const float* xyz, const uint32_t* poly, std::size_t k, uint32_t* out) {
    if (k == 3) {
        out[0] = poly[0], out[1] = poly[1], out[2] = poly[2];
        return;
    }
    double n[3] = {0, 0, 0};
    for (std::size_t i = 0; i < k; ++i) {
        const float* a = xyz + 3 * std::size_t{poly[i]};
        const float* b = xyz + 3 * std::size_t{poly[(i + 1) % k]};
        n[0] += (double{a[1]} - b[1]) * (double{a[2]} + b[2]);
        n[1] += (double{a[2]} - b[2]) * (double{a[0]} + b[0]);
        n[2] += (double{a[0]} - b[0]) * (double{a[1]} + b[1]);
    }
    const int axis = std::fabs(n[0]) >= std::fabs(n[1])
                         ? (std::fabs(n[0]) >= std::fabs(n[2]) ? 0 : 2)
                         : (std::fabs(n[1]) >= std::fabs(n[2]) ? 1 : 2);
    if (k > kMostClipped || !(std::fabs(n[axis]) > 0) || !std::isfinite(n[axis]))
        return fan(poly, k, out);
    // (u, v, axis) in cyclic order keeps the turn; a normal toward -axis
    // turns it round.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const double flip = n[axis] > 0 ? 1 : -1;
    // One set of scratch a thread, so that a mesh of quads allocates nothing
    // polygon by polygon.
    thread_local std::vector<Point2> at;
    thread_local std::vector<uint32_t> prev, next;
    at.resize(k), prev.resize(k), next.resize(k);
    for (std::size_t i = 0; i < k; ++i) {
        const float* p = xyz + 3 * std::size_t{poly[i]};
        at[i] = {p[u], flip * p[v]};
        prev[i] = static_cast<uint32_t>((i + k - 1) % k),
        next[i] = static_cast<uint32_t>((i + 1) % k);
    }
    std::size_t left = k, i = 0, tried = 0;
    auto cut = [&](std::size_t c) {
        const uint32_t p = prev[c], q = next[c];
        *out++ = poly[p], *out++ = poly[c], *out++ = poly[q];
        next[p] = q, prev[q] = p;
        --left, tried = 0;
        return p; // the corner before may have become an ear
    };
    while (left > 3) {
        const uint32_t p = prev[i], q = next[i];
        bool ear = cross(at[p], at[i], at[q]) > 0;
        for (uint32_t j = next[q]; ear && j != p; j = next[j])
            ear = !blocks_ear(at[j], at[p], at[i], at[q]);
        if (ear) {
            i = cut(i);
        } else if (++tried > left) {
            // No ear: the polygon crosses itself or folds onto a line.
            // Cutting any corner still gives k - 2 triangles.
            i = cut(i);
        } else {
            i = q;
        }
    }
    *out++ = poly[prev[i]], *out++ = poly[i], *out++ = poly[next[i]];
}

bool assemble(const std::vector<PolygonPiece>& pieces, Mesh& out, BadCorner& bad) {
    const std::size_t count = pieces.size();
    std::vector<int64_t> vertex_base(count + 1, 0), triangle_base(count + 1, 0);
    for (std::size_t k = 0; k < count; ++k) {
        vertex_base[k + 1] = vertex_base[k] + static_cast<int64_t>(pieces[k].xyz.size() / 3);
        triangle_base[k + 1] = triangle_base[k] + pieces[k].triangles;
    }
    const int64_t vertices = vertex_base[count];
    out.xyz.resize(static_cast<std::size_t>(3 * vertices));
    out.corners.resize(static_cast<std::size_t>(3 * triangle_base[count]));
    const auto many = static_cast<int64_t>(count);
#pragma omp parallel for schedule(monotonic : dynamic) if (count > 1)
    for (int64_t k = 0; k < many; ++k)
        if (!pieces[k].xyz.empty())
            std::memcpy(out.xyz.data() + 3 * vertex_base[k], pieces[k].xyz.data(),
                        pieces[k].xyz.size() * sizeof(float));

    // The first bad polygon of each piece; the first piece with one wins.
    std::vector<BadCorner> found(count);
    std::vector<char> failed(count, 0);
#pragma omp parallel for schedule(monotonic : dynamic) if (count > 1)
    for (int64_t k = 0; k < many; ++k) {
        const PolygonPiece& piece = pieces[k];
        uint32_t* to = out.corners.data() + 3 * triangle_base[k];
        std::vector<uint32_t> poly;
        std::size_t c = 0;
        for (std::size_t f = 0; f < piece.sizes.size(); ++f) {
            const uint32_t size = piece.sizes[f];
            poly.resize(size);
            for (uint32_t j = 0; j < size; ++j, ++c) {
                int64_t index = piece.corners[c];
                if (index < 0) index = vertex_base[k] + (index - kRelative);
                if (index < 0 || index >= vertices) {
                    found[k] = {static_cast<std::size_t>(k), f, index};
                    failed[k] = 1;
                    break;
                }
                poly[j] = static_cast<uint32_t>(index);
            }
            if (failed[k]) break;
            triangulate(out.xyz.data(), poly.data(), size, to);
            to += 3 * (size - 2);
        }
    }
    for (std::size_t k = 0; k < count; ++k)
        if (failed[k]) {
            bad = found[k];
            return false;
        }
    return true;
}

} // namespace engine::formats
