// The file is mapped once. A first sweep counts the lines that begin with
// "endfacet" and summarises what each piece's lines do to the seven-line
// pattern (ascii_sweep.h); a short serial pass turns the summaries into each
// piece's place in the pattern; a second sweep parses the vertex lines, straight into the store,
// and folds what finishing the model needs on the way. The result is that of
// reading the lines one after another.
#include "ascii.h"

#include "ascii_sweep.h"
#include "ascii_text.h"
#include "binary.h"
#include "file.h"
#include "number_text.h"
#include "stl_reader.h"
#include "store.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <omp.h>
#include <sys/mman.h>
#include <vector>

namespace engine {

namespace stl {

namespace {

std::size_t chunk_bytes_override = 0;

// x, y, z from a vertex line: the second to fourth fields between spaces.
// Bytes up to `readable_end` (the end of the file) may be looked at.
inline void parse_vertex(const char* p, const char* end, const char* readable_end,
                         PointRecord& point) {
    while (p < end && *p == ' ') ++p;
    while (p < end && *p != ' ') ++p; // the keyword, not checked
    float value[3];
    for (float& v : value) {
        while (p < end && *p == ' ') ++p;
        v = number_from_field(p, end, readable_end);
        while (p < end && *p != ' ') ++p; // what the number left of its field
    }
    point.X = value[0], point.Y = value[1], point.Z = value[2];
}

// What parsing a piece found on the way, for finishing the model: its points
// and the triangles whose three vertex lines it read, folded in order, and
// the triangle it completed whose first vertex an earlier piece read.
struct ParsedPiece {
    FinishPiece folded;
    int64_t straddling = -1; // a triangle index, or -1
};

// Where a piece writes.
struct Target {
    PointRecord* points;
    PointRecord* draw; // DrawPoints, when a window procedure made them, or null
    TriangleRecord* triangles;
};

// Vertex line `state` (2..4) of facet `facet` at [q, t): the point, its
// corner, and with Finish its built position and what it folds.
template <bool Finish>
inline void take_vertex(const Text& text, std::size_t q, std::size_t t, int state, int64_t facet,
                        int64_t& first_vertex_of, const Target& to, ParsedPiece& out) {
    const auto index = static_cast<int32_t>(3 * facet + 1 + (state - 2));
    PointRecord& p = to.points[index];
    parse_vertex(text.data + q, text.data + t, text.data + text.size, p);
    if (Finish) {
        p.X0 = p.X, p.Y0 = p.Y, p.Z0 = p.Z;
        if (to.draw) to.draw[index].X = p.X, to.draw[index].Y = p.Y, to.draw[index].Z = p.Z;
        out.folded.add_point(p.X, p.Y, p.Z, index);
    }
    TriangleRecord& triangle = to.triangles[facet + 1];
    if (state == 2) {
        triangle.P1 = index, first_vertex_of = facet;
    } else if (state == 3) {
        triangle.P2 = index;
    } else {
        triangle.P3 = index;
        if (Finish && first_vertex_of == facet) {
            set_mid(triangle, to.points[index - 2], to.points[index - 1], p);
            out.folded.add_triangle(triangle.MidX, triangle.MidY, triangle.MidZ);
        } else if (Finish) {
            out.straddling = facet + 1;
        }
    }
}

// Reads the piece's lines from the given place in the pattern, up to facet n,
// writing X, Y, Z and the built X0, Y0, Z0 of every vertex (and into DrawPoints
// when a window procedure made them inside UM_MODEL_CHANGED), the corners, and
// the centres of the triangles whose vertices all lie in the piece.
template <bool Finish>
ParsedPiece parse_piece(const Text& text, std::size_t begin, std::size_t stop, int state,
                        int64_t facet, int64_t n, const Target& to) {
    ParsedPiece out;
    int64_t first_vertex_of = -1; // the facet whose vertex 1 this piece read last
    for (std::size_t q = text.first_line_start(begin, stop); q < stop && facet < n;) {
        std::size_t t;
        if (state >= 2 && state <= 4) {
            t = text.line_end(q, text.size);
            take_vertex<Finish>(text, q, t, state, facet, first_vertex_of, to, out);
            ++state;
        } else {
            if (state == kSkip)
                state = 0;
            else if (state == 0)
                state = is_endsolid_line(text, q) ? kSkip : 1;
            else if (state == 6)
                state = 0, ++facet;
            else
                ++state;
            t = text.line_end(q, stop);
        }
        if (t >= stop) break;
        q = text.after_line_end(t);
    }
    return out;
}

class Mapping {
  public:
    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() { unmap(); }
    // False, with errno set, when the file cannot be mapped.
    bool map(const File& file) {
        if (file.size == 0) return true;
        void* p = ::mmap(nullptr, file.size, PROT_READ, MAP_PRIVATE, file.fd, 0);
        if (p == MAP_FAILED) return false;
        data_ = static_cast<const char*>(p);
        size_ = file.size;
        return true;
    }
    void unmap() {
        if (data_ == nullptr) return;
        // Taking down the page tables of a large mapping is slow work for one
        // thread; dropping them piece by piece first spreads it over all.
        constexpr std::size_t kStep = std::size_t{4} << 20;
        const auto pieces = static_cast<int64_t>(size_ / kStep);
#pragma omp parallel for schedule(static) if (pieces > 1)
        for (int64_t k = 0; k < pieces; ++k)
            ::madvise(const_cast<char*>(data_) + k * kStep, kStep, MADV_DONTNEED);
        ::munmap(const_cast<char*>(data_), size_);
        data_ = nullptr;
        size_ = 0;
    }
    Text text() const {
        return {data_ ? data_ : "", size_};
    }

  private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

std::size_t piece_bytes(std::size_t size) {
    if (chunk_bytes_override != 0) return chunk_bytes_override;
    // Many pieces a thread, so that the last ones even out; small enough that
    // the second look at a piece finds it in the cache.
    const std::size_t per_thread = size / (static_cast<std::size_t>(omp_get_max_threads()) * 32);
    return std::clamp<std::size_t>(per_thread, 64 * 1024, 1024 * 1024);
}

// A file that begins with "solid" but holds no facet text and has exactly the
// size its binary count at byte 80 asks for is a binary file whose header
// happens to begin with that word.
bool is_binary_after_all(const Text& text, int64_t endfacets) {
    if (endfacets != 0 || text.size < kHeaderBytes) return false;
    const uint64_t n = little_endian_u32(reinterpret_cast<const unsigned char*>(text.data) + 80);
    return n >= 1 && text.size == kHeaderBytes + kRecordBytes * n;
}

// The text cut into pieces of `piece` bytes.
struct Pieces {
    std::size_t piece;
    int64_t count;

    std::size_t begin(int64_t k) const { return k * piece; }
    std::size_t stop(int64_t k, const Text& text) const {
        return std::min(text.size, (k + 1) * piece);
    }
};

// Each piece's place in the pattern, from the top of the file down.
struct Places {
    std::vector<int> state;
    std::vector<int64_t> facet;
    int64_t facets = 0, lines = 0; // of the whole file
};

Places place_pieces(const std::vector<PieceSummary>& summaries) {
    Places places;
    places.state.resize(summaries.size());
    places.facet.resize(summaries.size());
    int state = kSkip;
    for (std::size_t k = 0; k < summaries.size(); ++k) {
        places.state[k] = state, places.facet[k] = places.facets;
        places.facets += summaries[k].facets[state];
        state = summaries[k].end_state[state];
        places.lines += summaries[k].lines;
    }
    return places;
}

std::vector<ParsedPiece> parse_pieces(Store& s, const Text& text, const Pieces& pieces,
                                      const Places& places, int64_t n, bool finish) {
    const Target to{s.points.data(), matching_draw_points(s), s.triangles.data()};
    std::vector<ParsedPiece> parsed(pieces.count);
#pragma omp parallel for schedule(monotonic : dynamic) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k) {
        if (places.facet[k] >= n) continue;
        const std::size_t begin = pieces.begin(k), stop = pieces.stop(k, text);
        parsed[k] =
            finish ? parse_piece<true>(text, begin, stop, places.state[k], places.facet[k], n, to)
                   : parse_piece<false>(text, begin, stop, places.state[k], places.facet[k], n, to);
    }
    return parsed;
}

// The triangles that straddle pieces come before everything else their piece
// folded.
void finish_parsed(Store& s, const std::vector<ParsedPiece>& parsed, int32_t gradient_dir) {
    PointRecord* points = s.points.data();
    TriangleRecord* triangles = s.triangles.data();
    std::vector<FinishPiece> folded;
    folded.reserve(2 * parsed.size());
    for (const ParsedPiece& p : parsed) {
        if (p.straddling >= 0) {
            TriangleRecord& t = triangles[p.straddling];
            set_mid(t, points[t.P1], points[t.P2], points[t.P3]);
            folded.emplace_back().add_triangle(t.MidX, t.MidY, t.MidZ);
        }
        folded.push_back(p.folded);
    }
    finish_filled_model(s, folded.data(), folded.size(), gradient_dir);
}

} // namespace

LoadResult read_ascii(Store& s, std::string_view path, const ModelInputs& inputs) {
    File file;
    if (const char* error = open_model(path, file))
        return fail(file, KELVRA_LOAD_FILE_ERROR, kAsciiPrefix, error);
    Mapping mapping;
    if (!mapping.map(file))
        return errno == ENOMEM ? fail(file, KELVRA_LOAD_NO_MEMORY, kAsciiPrefix, kOutOfMemory)
                               : fail(file, KELVRA_LOAD_FILE_ERROR, kAsciiPrefix, kDeviceError);
    const Text text = mapping.text();

    const std::size_t piece = piece_bytes(text.size);
    const Pieces pieces{piece, std::max<int64_t>(1, (text.size + piece - 1) / piece)};
    std::vector<PieceSummary> summaries(pieces.count);
#pragma omp parallel for schedule(monotonic : dynamic) if (pieces.count > 1)
    for (int64_t k = 0; k < pieces.count; ++k)
        summaries[k] = summarise_piece(text, pieces.begin(k), pieces.stop(k, text));
    int64_t n = 0;
    for (const PieceSummary& summary : summaries) n += summary.endfacets;
    if (is_binary_after_all(text, n)) {
        mapping.unmap();
        return read_binary(s, file, inputs);
    }

    if (!resize_store(s, 3 * n, n, inputs.notify_window)) {
        mapping.unmap();
        return fail(file, KELVRA_LOAD_NO_MEMORY, kAsciiPrefix, kOutOfMemory);
    }
    if (!store_still_holds(s, n)) return loaded(n);
    const Places places = place_pieces(summaries);
    // Whether the lines last is known now: the model is finished while it is
    // read, or left unfinished with what the lines give.
    const bool complete = places.lines > 0 && places.facets >= n;
    const std::vector<ParsedPiece> parsed = parse_pieces(s, text, pieces, places, n, complete);

    mapping.unmap();
    file.close();
    if (!complete) {
        LoadResult past_end = failed(KELVRA_LOAD_BROKEN, kAsciiPrefix, kInputPastEnd);
        past_end.held = past_end.announced = n;
        return past_end;
    }
    finish_parsed(s, parsed, inputs.gradient_dir);
    return loaded(n);
}

} // namespace stl

void set_reader_chunk_bytes(std::size_t bytes) {
    stl::chunk_bytes_override = bytes;
}

} // namespace engine
