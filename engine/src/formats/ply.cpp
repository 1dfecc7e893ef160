// PLY bodies. A binary body is walked record by record (a vertex element of
// fixed-size records on every core); an ASCII body is read by line ranges on
// every core, one record a line as writers lay them out, and token by token
// on one thread when its lines are laid out otherwise.
#include "ply_header.h"
#include "polygons.h"
#include "readers.h"
#include "text.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <new>
#include <omp.h>

namespace engine::formats {

using ply::Element;
using ply::Format;
using ply::Header;
using ply::Property;
using ply::Role;
using ply::Type;

namespace {

// ---- Binary ----

template <class T> T load(const unsigned char* p, bool big) {
    using Bits = std::conditional_t<
        sizeof(T) == 1, uint8_t,
        std::conditional_t<sizeof(T) == 2, uint16_t,
                           std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>>;
    // memcpy because a value may start at any byte of the file, where a direct cast would read
    // misaligned.
    Bits bits;
    std::memcpy(&bits, p, sizeof bits);
    // Only big-endian files are swapped, so the host is taken to be little-endian.
    if (big) {
        if constexpr (sizeof(T) == 2) bits = __builtin_bswap16(bits);
        if constexpr (sizeof(T) == 4) bits = __builtin_bswap32(bits);
        if constexpr (sizeof(T) == 8) bits = __builtin_bswap64(bits);
    }
    return std::bit_cast<T>(bits);
}

// Every integer type here has at most 32 bits, so a double holds its values exactly.
double value_at(const unsigned char* p, Type t, bool big) {
    switch (t) {
    case Type::int8:
        return load<int8_t>(p, big);
    case Type::uint8:
        return load<uint8_t>(p, big);
    case Type::int16:
        return load<int16_t>(p, big);
    case Type::uint16:
        return load<uint16_t>(p, big);
    case Type::int32:
        return load<int32_t>(p, big);
    case Type::uint32:
        return load<uint32_t>(p, big);
    case Type::float32:
        return load<float>(p, big);
    case Type::float64:
        return load<double>(p, big);
    }
    return 0;
}

// A float coordinate as the file holds it: float32 bit for bit.
float coordinate_at(const unsigned char* p, Type t, bool big) {
    return t == Type::float32 ? load<float>(p, big) : static_cast<float>(value_at(p, t, big));
}

// Serves both list lengths and corners. A negative value, a NaN or one from 9.0e18 up becomes -1,
// which keeps the cast inside int64_t; a fraction is cut off, so 2.7 gives 2.
int64_t index_at(const unsigned char* p, Type t, bool big) {
    const double v = value_at(p, t, big);
    return v >= 0 && v < 9.0e18 ? static_cast<int64_t>(v) : -1;
}

// `record` counts from 0 and is told from 1: record 3 of 8 vertices reads "vertex 4 of 8".
std::string ends_in(const Element& e, int64_t record, std::size_t at) {
    return "the file ends at byte " + std::to_string(at) + ", in " + e.name + " " +
           std::to_string(record + 1) + " of " + std::to_string(e.count);
}

// Walks the elements in header order with `at` as the cursor. Each advance is first checked
// against `size - at`, so `at` never passes `size` and that subtraction cannot wrap.
ReadResult read_binary_body(const char* data, std::size_t size, const Header& h,
                            PolygonPiece& out) {
    const bool big = h.format == Format::big_endian;
    const auto* base = reinterpret_cast<const unsigned char*>(data);
    std::size_t at = h.body;
    for (const Element& e : h.elements) {
        if (e.properties.empty()) continue;
        // An element without lists has records of one size, so any record can be found by
        // multiplying. Float x, y, z followed by three uchar colours give offsets 0, 4, 8 and a
        // stride of 15.
        bool fixed = true;
        std::size_t stride = 0, offset[3] = {0, 0, 0};
        for (int i = 0; i < static_cast<int>(e.properties.size()); ++i) {
            const Property& p = e.properties[i];
            if (p.list) fixed = false;
            if (i == e.x) offset[0] = stride;
            if (i == e.y) offset[1] = stride;
            if (i == e.z) offset[2] = stride;
            stride += ply::size_of(p.type);
        }
        if (fixed) {
            const auto count = static_cast<uint64_t>(e.count);
            // read_header has bounded the count, so the product cannot overflow, but it left a
            // byte of slack; this check is exact. With 40 bytes left and a stride of 12, three
            // whole records fit, so index 3 is the cut one and the message names the fourth.
            if (count * stride > size - at)
                return broken(ends_in(e, static_cast<int64_t>((size - at) / stride), size));
            if (e.role == Role::vertex) {
                const std::size_t first = out.xyz.size();
                // Sized before the threads start: each then writes three floats of its own, and
                // the vector does not move under them.
                out.xyz.resize(first + 3 * count);
                float* xyz = out.xyz.data() + first;
                const Type tx = e.properties[e.x].type, ty = e.properties[e.y].type,
                           tz = e.properties[e.z].type;
                const auto n = static_cast<int64_t>(count);
#pragma omp parallel for schedule(static) if (n > (1 << 16))
                for (int64_t i = 0; i < n; ++i) {
                    const unsigned char* r = base + at + i * stride;
                    xyz[3 * i] = coordinate_at(r + offset[0], tx, big);
                    xyz[3 * i + 1] = coordinate_at(r + offset[1], ty, big);
                    xyz[3 * i + 2] = coordinate_at(r + offset[2], tz, big);
                }
            }
            // Fixed records of other elements are stepped over here without being read.
            at += count * stride;
            continue;
        }
        // A list makes record sizes vary, so the start of a record is known only once the one
        // before it has been walked; this part stays on one thread.
        for (int64_t record = 0; record < e.count; ++record) {
            float xyz[3] = {0, 0, 0};
            for (int i = 0; i < static_cast<int>(e.properties.size()); ++i) {
                const Property& p = e.properties[i];
                const std::size_t item = ply::size_of(p.type);
                if (!p.list) {
                    if (size - at < item) return broken(ends_in(e, record, size));
                    if (i == e.x) xyz[0] = coordinate_at(base + at, p.type, big);
                    if (i == e.y) xyz[1] = coordinate_at(base + at, p.type, big);
                    if (i == e.z) xyz[2] = coordinate_at(base + at, p.type, big);
                    at += item;
                    continue;
                }
                const std::size_t length_bytes = ply::size_of(p.count_type);
                if (size - at < length_bytes) return broken(ends_in(e, record, size));
                const int64_t length = index_at(base + at, p.count_type, big);
                at += length_bytes;
                // Checks the whole list at once, so the corner loop below needs no check of its
                // own: with 40 bytes left and 4-byte items, a length of 10 passes and 11 does not.
                if (length < 0 || static_cast<uint64_t>(length) > (size - at) / item)
                    return broken(ends_in(e, record, size));
                if (e.role == Role::face && i == e.corners) {
                    if (length < 3)
                        return broken(e.name + " " + std::to_string(record + 1) + " has " +
                                      std::to_string(length) + " corners; a face needs three");
                    for (int64_t c = 0; c < length; ++c)
                        out.corners.push_back(index_at(base + at + c * item, p.type, big));
                    // Corners of all polygons lie end to end, and the sizes tell where each
                    // polygon stops. One of n corners counts as n - 2 triangles, so a quad adds 2.
                    out.sizes.push_back(static_cast<uint32_t>(length));
                    out.triangles += length - 2;
                }
                // Lists that are not the corners are passed by here unread, as their length is
                // already known to fit.
                at += static_cast<std::size_t>(length) * item;
            }
            if (e.role == Role::vertex) out.xyz.insert(out.xyz.end(), xyz, xyz + 3);
        }
    }
    return {};
}

// ---- ASCII ----

template <bool SpanLines> const char* skip_separators(const char* p, const char* end) {
    while (p < end && (SpanLines ? is_space(*p) : is_blank(*p))) ++p;
    // Equals `end` when nothing but separators was left; ascii_record then sees an empty token and
    // gives null.
    return p;
}

const char* token_end(const char* p, const char* end) {
    while (p < end && !is_space(*p)) ++p;
    return p;
}

// The whole token must be the number: "12x" fails, and so does "1.0" where an integer is wanted.
// from_chars takes no leading "+", so it is stepped over first.
template <class T> bool token_value(const char* p, const char* stop, T& out) {
    if (p < stop && *p == '+') ++p;
    const auto [at, error] = std::from_chars(p, stop, out);
    return error == std::errc() && at == stop;
}

// One record of `e` from p: its coordinates or its polygon. Where it ends, or
// null when a value is missing or no number.
template <bool SpanLines>
const char* ascii_record(const char* p, const char* end, const Element& e, PolygonPiece& out) {
    // With SpanLines a record may run across line ends. Without it the caller passes one line as
    // [p, end), and a record that needs more gives null.
    float xyz[3] = {0, 0, 0};
    for (int i = 0; i < static_cast<int>(e.properties.size()); ++i) {
        const Property& prop = e.properties[i];
        p = skip_separators<SpanLines>(p, end);
        const char* stop = token_end(p, end);
        if (p == stop) return nullptr;
        if (!prop.list) {
            // Only the coordinates are parsed; another scalar, such as a colour, is passed by as a
            // token whatever it holds.
            if (i == e.x || i == e.y || i == e.z) {
                float v;
                if (!token_value(p, stop, v)) {
                    double wide; // beyond float's range
                    // "1e-50" is too small for a float but is read as a double and narrowed to 0;
                    // a word that is no number fails here as well.
                    if (!token_value(p, stop, wide)) return nullptr;
                    v = static_cast<float>(wide);
                }
                xyz[i == e.x ? 0 : i == e.y ? 1 : 2] = v;
            }
            p = stop;
            continue;
        }
        int64_t length;
        if (!token_value(p, stop, length) || length < 0) return nullptr;
        p = stop;
        const bool corners = e.role == Role::face && i == e.corners;
        if (corners && length < 3) return nullptr;
        // A list of another name is still stepped through token by token, since its text length is
        // not known from its count.
        for (int64_t c = 0; c < length; ++c) {
            p = skip_separators<SpanLines>(p, end);
            stop = token_end(p, end);
            if (p == stop) return nullptr;
            if (corners) {
                int64_t index;
                if (!token_value(p, stop, index)) return nullptr;
                // Below zero becomes -1, the same mark index_at gives, so both kinds of body hand
                // on one form.
                out.corners.push_back(index < 0 ? -1 : index);
            }
            p = stop;
        }
        if (corners)
            out.sizes.push_back(static_cast<uint32_t>(length)), out.triangles += length - 2;
    }
    // Coordinates are added only once the record is whole, but corners are pushed as they are
    // read: after a null, `out` may hold part of a polygon and must not be used.
    if (e.role == Role::vertex) out.xyz.insert(out.xyz.end(), xyz, xyz + 3);
    return p;
}

// Takes line ends as plain separators, so records may share lines or run over several. It is
// slower than read_ascii_lines, but its failures name the line and the record.
ReadResult read_ascii_tokens(const char* data, std::size_t size, const Header& h,
                             PolygonPiece& out) {
    const char* end = data + size;
    const char* p = data + h.body;
    for (const Element& e : h.elements) {
        // Such an element has no tokens; without this, its records would be looked for at the end
        // of the file and reported missing.
        if (e.properties.empty()) continue;
        for (int64_t record = 0; record < e.count; ++record) {
            // Skipped here so that the end of the file is told apart from a bad value, and so that
            // `p` is at the record's first token when its line is reported.
            p = skip_separators<true>(p, end);
            if (p == end) return broken(ends_in(e, record, size));
            const char* next = ascii_record<true>(p, end, e, out);
            if (next == nullptr)
                return broken(line_of(data, p) + ": " + e.name + " " + std::to_string(record + 1) +
                              " is short of a value or holds what is no number");
            p = next;
        }
    }
    return {};
}

// One record a line from the body's first line on, each piece on a thread of
// its own; false when the lines are laid out otherwise.
bool read_ascii_lines(const char* data, const Header& h, const std::vector<TextPiece>& cuts,
                      std::vector<PolygonPiece>& pieces) {
    // Records without properties leave no telling which lines they take; read_ascii_tokens passes
    // them by.
    for (const Element& e : h.elements)
        if (e.properties.empty() && e.count > 0) return false;
    const auto count = static_cast<int64_t>(cuts.size());
    std::vector<int64_t> lines(cuts.size() + 1, 0);
#pragma omp parallel for schedule(monotonic : dynamic) if (count > 1)
    for (int64_t k = 0; k < count; ++k) {
        const char* end = data + cuts[k].stop;
        int64_t n = 0;
        for (const char* p = data + cuts[k].begin; p < end; p = next_line(p, end)) ++n;
        lines[k + 1] = n;
    }
    for (int64_t k = 0; k < count; ++k) lines[k + 1] += lines[k];
    // The lines each element takes, from the body's first.
    std::vector<int64_t> first(h.elements.size() + 1, 0);
    for (std::size_t i = 0; i < h.elements.size(); ++i)
        first[i + 1] = first[i] + h.elements[i].count;
    // Fewer lines than records means that some records share a line.
    if (lines[count] < first.back()) return false;

    // char rather than bool: vector<bool> packs its flags into shared words, which threads could
    // not write side by side.
    std::vector<char> fits(cuts.size(), 1);
#pragma omp parallel for schedule(monotonic : dynamic) if (count > 1)
    for (int64_t k = 0; k < count; ++k) {
        const char* end = data + cuts[k].stop;
        int64_t line = lines[k];
        // Only moves forward, as the lines do. An element of count 0 has equal bounds and is
        // stepped over by the loop below.
        std::size_t element = 0;
        for (const char* p = data + cuts[k].begin; p < end && line < first.back(); ++line) {
            while (line >= first[element + 1]) ++element;
            const char* e = line_end(p, end);
            const Element& el = h.elements[element];
            // A line of an element the mesh does not need is taken as one record without a look at
            // its values.
            const char* stop = el.role == Role::skip && el.properties.size() > 0
                                   ? e
                                   : ascii_record<false>(p, e, el, pieces[k]);
            // Anything left after the record, such as a second vertex on the line, means another
            // layout.
            if (stop == nullptr || skip_blanks(stop, e) != e) {
                fits[k] = 0;
                break;
            }
            p = after_line_end(e, end);
        }
    }
    for (char f : fits)
        if (!f) return false;
    return true;
}

} // namespace

// Reads the header, then the body into pieces in file order, which assemble joins into the mesh.
// `out` is filled only by assemble, so a failure before it leaves `out` untouched.
ReadResult read_ply(const char* data, std::size_t size, Mesh& out) {
    try {
        Header header;
        if (ReadResult r = ply::read_header(data, size, header); !r.ok()) return r;
        std::vector<PolygonPiece> pieces;
        if (header.format == Format::ascii) {
            const std::vector<TextPiece> cuts =
                cut_at_lines(data + header.body, size - header.body);
            std::vector<TextPiece> shifted = cuts;
            // The cuts count from the body's start; the line reader adds them to `data`, so they
            // are moved to count from the file's start.
            for (TextPiece& c : shifted) c.begin += header.body, c.stop += header.body;
            pieces.resize(cuts.size());
            if (!read_ascii_lines(data, header, shifted, pieces)) {
                // The failed attempt may have left vertices and half-read polygons in the pieces,
                // so all are dropped before the second pass starts from the body again.
                pieces.assign(1, PolygonPiece{});
                if (ReadResult r = read_ascii_tokens(data, size, header, pieces[0]); !r.ok())
                    return r;
            }
        } else {
            pieces.resize(1);
            if (ReadResult r = read_binary_body(data, size, header, pieces[0]); !r.ok()) return r;
        }
        BadCorner bad;
        if (!assemble(pieces, out, bad)) {
            // bad.polygon counts within its piece, so the polygons of earlier pieces are added:
            // polygon 4 of the second piece, after a first of 100, is told as face 105.
            std::size_t face = bad.polygon;
            for (std::size_t k = 0; k < bad.piece; ++k) face += pieces[k].sizes.size();
            return broken("face " + std::to_string(face + 1) + " names vertex " +
                          (bad.index < 0 ? std::string("-") : std::to_string(bad.index)) +
                          ", but the file has " + std::to_string(out.vertex_count()) +
                          " vertices (they count from 0)");
        }
        return {};
    } catch (const std::bad_alloc&) {
        return no_memory();
    }
}

} // namespace engine::formats
