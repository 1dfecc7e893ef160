/*
 * Tells model formats apart by trying content tests in a fixed order, where the first match wins
 * and the file's extension is asked only when none of them fits. kind_of runs the tests over the
 * beginning of the file. The helpers here check the length before they read, since a short file
 * may end inside a signature. Nothing is kept between calls.
 */
#include "kind.h"

#include "readers.h"
#include "text.h"

#include <array>
#include <cstring>
#include <platform/ascii.h>
#include <string>

namespace engine::formats {

namespace {

bool starts_with_solid(const char* head, std::size_t size) {
    if (size < 5) return false;
    // Setting bit 0x20 turns an ASCII capital into its small letter, so 'S' (0x53) becomes 's'
    // (0x73) and "SOLID" matches too.
    for (std::size_t i = 0; i < 5; ++i)
        if ((head[i] | 0x20) != "solid"[i]) return false;
    return true;
}

bool binary_stl_size(const char* head, std::size_t head_size, uint64_t size) {
    if (head_size < 84) return false;
    // The count is put together byte by byte as little-endian, from unsigned bytes so that none is
    // sign-extended. In 64 bits, 50 * n cannot overflow. A count of 12 asks for exactly 684 bytes;
    // one byte more or less and the test fails.
    const auto* p = reinterpret_cast<const unsigned char*>(head) + 80;
    const uint64_t n =
        uint64_t{p[0]} | uint64_t{p[1]} << 8 | uint64_t{p[2]} << 16 | uint64_t{p[3]} << 24;
    return size == 84 + 50 * n;
}

bool ply_line(const char* head, std::size_t size) {
    // The line must end right after the three letters, so a text that merely starts with "ply",
    // such as "plywood", is not taken.
    return size >= 4 && std::memcmp(head, "ply", 3) == 0 && is_line_end(head[3]);
}

// Every whole line that holds anything opens with an OBJ keyword or is a
// comment, and one of them is a vertex.
bool obj_lines(const char* head, std::size_t head_size, bool whole_file) {
    static constexpr std::array<std::string_view, 39> keywords = {
        "v",          "vt",        "vn",     "vp",       "f",        "g",    "o",      "s",
        "l",          "p",         "usemtl", "mtllib",   "cstype",   "deg",  "curv",   "curv2",
        "surf",       "parm",      "trim",   "hole",     "scrv",     "sp",   "end",    "con",
        "mg",         "bmat",      "step",   "ctech",    "stech",    "lod",  "usemap", "maplib",
        "shadow_obj", "trace_obj", "bevel",  "c_interp", "d_interp", "call", "csh"};
    const char* end = head + head_size;
    // Goes back to just after the last line end, because half a keyword would wrongly reject the
    // file. A head with no line end at all shrinks to nothing and is not OBJ.
    if (!whole_file) // the last line may be cut off
        while (end > head && !is_line_end(end[-1])) --end;
    bool vertex = false;
    for (const char* p = head; p < end; p = next_line(p, end)) {
        const char* e = line_end(p, end);
        const char* w = skip_blanks(p, e);
        if (w == e || *w == '#') continue;
        const char* stop = w;
        while (stop < e && !is_blank(*stop)) ++stop;
        const std::string_view word(w, static_cast<std::size_t>(stop - w));
        bool known = false;
        for (std::string_view k : keywords) known = known || word == k;
        // One unknown first word rules OBJ out. The comparison is exact, so "V" is unknown.
        if (!known) return false;
        vertex = vertex || word == "v";
    }
    // Blank lines and comments alone do not make an OBJ, and neither do "vt" or "vn" lines without
    // a "v".
    return vertex;
}

} // namespace

Kind kind_of_extension(std::string_view path) {
    // The folders are cut off first, so that a dot in one of them is not taken for the extension:
    // "parts.obj/model" gives none.
    const std::size_t slash = path.rfind('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return Kind::none;
    const std::string ext = platform::ascii_lower(name.substr(dot + 1));
    if (ext == "stl" || ext == "stla" || ext == "stlb") return Kind::stl;
    if (ext == "3mf") return Kind::three_mf;
    if (ext == "obj") return Kind::obj;
    if (ext == "ply") return Kind::ply;
    if (ext == "off") return Kind::off;
    return Kind::none;
}

Kind kind_of(const char* head, std::size_t head_size, uint64_t size, std::string_view path) {
    if (head_size >= 4 && std::memcmp(head, "PK\x03\x04", 4) == 0) return Kind::three_mf;
    if (starts_with_solid(head, head_size) || binary_stl_size(head, head_size, size))
        return Kind::stl;
    if (ply_line(head, head_size)) return Kind::ply;
    if (head_size > 0 && is_off_header(head, head + head_size)) return Kind::off;
    // The head is the whole file when the two sizes agree, and then its last line counts even
    // without a line end.
    if (obj_lines(head, head_size, head_size == size)) return Kind::obj;
    return kind_of_extension(path);
}

const char* kind_name(Kind kind) {
    switch (kind) {
    case Kind::stl:
        return "STL";
    case Kind::three_mf:
        return "3MF";
    case Kind::obj:
        return "OBJ";
    case Kind::ply:
        return "PLY";
    case Kind::off:
        return "OFF";
    case Kind::none:
        break;
    }
    return "";
}

} // namespace engine::formats
