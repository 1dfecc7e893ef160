// OBJ is read by line ranges on every core: each piece of the file gives its
// vertices and polygons (polygons.h), a negative index counted back from the
// vertices its piece has read; the pieces are then joined in order.
#include "polygons.h"
#include "readers.h"
#include "text.h"

#include <cstdint>
#include <new>
#include <omp.h>
#include <string>

namespace engine::formats {

namespace {

struct PieceError {
    const char* at = nullptr; // the line's first byte
    std::string what;
};

// One "f" record from p (after the keyword): its corners.
bool read_face(const char* p, const char* e, PolygonPiece& out, PieceError& error) {
    uint32_t size = 0;
    const auto vertices = static_cast<int64_t>(out.xyz.size() / 3);
    for (;;) {
        p = skip_blanks(p, e);
        if (p == e) break;
        int64_t index;
        const char* stop = read_integer(p, e, index);
        if (stop == nullptr || (stop < e && !is_blank(*stop) && *stop != '/')) {
            error.what = "a face corner is not a vertex number";
            return false;
        }
        if (index == 0) {
            error.what = "a face names vertex 0 (they count from 1)";
            return false;
        }
        // Beyond what a model can hold, and far enough out to overflow the
        // relative form below.
        if (index > INT32_MAX || index < -int64_t{INT32_MAX}) {
            error.what = "a face names a vertex number beyond any model's vertices";
            return false;
        }
        out.corners.push_back(index > 0 ? index - 1 : kRelative + vertices + index);
        ++size;
        // "v/vt/vn", "v//vn", "v/vt": only the vertex counts.
        while (stop < e && !is_blank(*stop)) ++stop;
        p = stop;
    }
    if (size < 3) {
        error.what = "a face needs three corners";
        return false;
    }
    out.sizes.push_back(size);
    out.triangles += size - 2;
    return true;
}

bool read_piece(const char* p, const char* end, PolygonPiece& out, PieceError& error) {
    while (p < end) {
        const char* e = line_end(p, end);
        const char* q = skip_blanks(p, e);
        if (e - q >= 2 && q[0] == 'v' && is_blank(q[1])) {
            float v[3];
            const char* r = q + 1;
            for (float& c : v)
                if (r == nullptr || (r = read_number(r, e, c)) == nullptr) break;
            if (r == nullptr) {
                error = {p, "a vertex needs three numbers"};
                return false;
            }
            out.xyz.insert(out.xyz.end(), v, v + 3);
        } else if (e - q >= 2 && q[0] == 'f' && is_blank(q[1])) {
            if (!read_face(q + 1, e, out, error)) {
                error.at = p;
                return false;
            }
        }
        p = after_line_end(e, end);
    }
    return true;
}

// The line of the polygon'th face record in [p, end).
const char* face_line(const char* p, const char* end, std::size_t polygon) {
    for (; p < end; p = next_line(p, end)) {
        const char* q = skip_blanks(p, line_end(p, end));
        if (end - q >= 2 && q[0] == 'f' && is_blank(q[1]) && polygon-- == 0) return p;
    }
    return end;
}

} // namespace

ReadResult read_obj(const char* data, std::size_t size, Mesh& out) {
    const std::vector<TextPiece> cuts = cut_at_lines(data, size);
    const auto count = static_cast<int64_t>(cuts.size());
    std::vector<PolygonPiece> pieces(cuts.size());
    std::vector<PieceError> errors(cuts.size());
    std::vector<char> failed(cuts.size(), 0), short_of_memory(cuts.size(), 0);
#pragma omp parallel for schedule(monotonic : dynamic) if (count > 1)
    for (int64_t k = 0; k < count; ++k) {
        try {
            failed[k] =
                !read_piece(data + cuts[k].begin, data + cuts[k].stop, pieces[k], errors[k]);
        } catch (const std::bad_alloc&) {
            short_of_memory[k] = 1;
        }
    }
    for (int64_t k = 0; k < count; ++k) {
        if (short_of_memory[k]) return no_memory();
        if (failed[k]) return broken(line_of(data, errors[k].at) + ": " + errors[k].what);
    }
    BadCorner bad;
    if (!assemble(pieces, out, bad)) {
        const TextPiece& cut = cuts[bad.piece];
        const char* line = face_line(data + cut.begin, data + cut.stop, bad.polygon);
        return broken(line_of(data, line) + ": a face names vertex " +
                      std::to_string(bad.index + 1) + ", but the file has " +
                      std::to_string(out.vertex_count()) + " vertices");
    }
    return {};
}

} // namespace engine::formats
