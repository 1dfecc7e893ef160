// OFF: an optional header word ([ST][C][N]OFF), the counts of vertices,
// faces and edges, then a vertex a line (x y z, then normals, colours or
// texture coordinates that are passed by) and a polygon a line (its corner
// count, the corners from 0, then an optional colour). "#" starts a comment.
#include "polygons.h"
#include "readers.h"
#include "text.h"

#include <new>
#include <string>
#include <string_view>

namespace engine::formats {

namespace {

// The next line that holds anything but blanks and a comment: [p, e) without
// the comment; false at the end of the file.
bool next_content(const char*& p, const char* end, const char*& line, const char*& e) {
    while (p < end) {
        line = p;
        e = line_end(p, end);
        p = after_line_end(e, end);
        if (const void* hash = std::memchr(line, '#', static_cast<std::size_t>(e - line)))
            e = static_cast<const char*>(hash);
        if (skip_blanks(line, e) != e) return true;
    }
    return false;
}

// Whether the word is an OFF header: letters from S, T, C, N in that order,
// then "OFF".
bool off_word(std::string_view w, bool& four_d) {
    if (w.size() < 3 || w.substr(w.size() - 3) != "OFF") return false;
    std::string_view prefix = w.substr(0, w.size() - 3);
    if (prefix.starts_with("ST")) prefix.remove_prefix(2);
    if (prefix.starts_with("C")) prefix.remove_prefix(1);
    if (prefix.starts_with("N")) prefix.remove_prefix(1);
    four_d = prefix == "4" || prefix == "n";
    return prefix.empty() || four_d;
}

} // namespace

bool is_off_header(const char* p, const char* end) {
    const char* e = line_end(p, end);
    p = skip_blanks(p, e);
    const char* w = p;
    while (p < e && !is_space(*p) && *p != '#') ++p;
    bool four_d;
    return off_word({w, static_cast<std::size_t>(p - w)}, four_d);
}

ReadResult read_off(const char* data, std::size_t size, Mesh& out) {
    try {
        const char* end = data + size;
        const char* p = data;
        const char *line, *e;
        if (!next_content(p, end, line, e)) return broken("the file holds no OFF header or counts");
        const char* q = skip_blanks(line, e);
        const char* w = q;
        while (q < e && !is_blank(*q)) ++q;
        bool four_d = false;
        if (off_word({w, static_cast<std::size_t>(q - w)}, four_d)) {
            if (four_d) return broken(line_of(data, line) + ": OFF of more than three dimensions");
            q = skip_blanks(q, e);
            if (std::string_view(q, e).starts_with("BINARY"))
                return broken(line_of(data, line) + ": binary OFF is not read");
            // The counts follow on the same line or on the next.
            if (q == e) {
                if (!next_content(p, end, line, e))
                    return broken("the file ends before the counts of vertices and faces");
                q = line;
            }
        } else {
            q = line;
        }
        int64_t vertices, faces;
        if (!(q = read_integer(q, e, vertices)) || !(q = read_integer(q, e, faces)) ||
            vertices < 0 || faces < 0)
            return broken(line_of(data, line) + ": no counts of vertices and faces");
        // Each vertex takes a line of three numbers, each face one of four.
        const auto room = static_cast<uint64_t>(end - p);
        if (static_cast<uint64_t>(vertices) > room / 6 + 1 ||
            static_cast<uint64_t>(faces) > room / 8 + 1 ||
            static_cast<uint64_t>(vertices) * 6 + static_cast<uint64_t>(faces) * 8 > room + 16)
            return broken(line_of(data, line) + ": " + std::to_string(vertices) + " vertices and " +
                          std::to_string(faces) + " faces cannot fit in the file's " +
                          std::to_string(size) + " bytes");

        std::vector<PolygonPiece> pieces(1);
        PolygonPiece& piece = pieces[0];
        piece.xyz.reserve(static_cast<std::size_t>(3 * vertices));
        for (int64_t v = 0; v < vertices; ++v) {
            if (!next_content(p, end, line, e))
                return broken("the file ends in vertex " + std::to_string(v + 1) + " of " +
                              std::to_string(vertices));
            float xyz[3];
            const char* r = line;
            for (float& c : xyz)
                if (r && !(r = read_number(r, e, c))) break;
            if (!r) return broken(line_of(data, line) + ": a vertex needs three numbers");
            piece.xyz.insert(piece.xyz.end(), xyz, xyz + 3);
        }
        for (int64_t f = 0; f < faces; ++f) {
            if (!next_content(p, end, line, e))
                return broken("the file ends in face " + std::to_string(f + 1) + " of " +
                              std::to_string(faces));
            int64_t n;
            const char* r = read_integer(line, e, n);
            if (!r || n < 3 || n > (e - line) / 2)
                return broken(line_of(data, line) + ": a face needs its corner count, 3 or more");
            for (int64_t c = 0; c < n; ++c) {
                int64_t index;
                if (!(r = read_integer(r, e, index)))
                    return broken(line_of(data, line) +
                                  ": a face holds fewer corners than it says");
                piece.corners.push_back(index < 0 ? -1 : index);
            }
            piece.sizes.push_back(static_cast<uint32_t>(n));
            piece.triangles += n - 2;
        }
        BadCorner bad;
        if (!assemble(pieces, out, bad))
            return broken("face " + std::to_string(bad.polygon + 1) + " names vertex " +
                          (bad.index < 0 ? std::string("-") : std::to_string(bad.index)) +
                          ", but the file has " + std::to_string(vertices) +
                          " vertices (they count from 0)");
        return {};
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

} // namespace engine::formats
