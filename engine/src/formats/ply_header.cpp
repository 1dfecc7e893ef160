/*
 * Turns the text before a PLY body into the Header that the body readers follow. Lines are taken
 * one by one up to end_header: each element line opens an element, and the property lines after it
 * belong to that element, so their order is the layout of a record. Then every element is given
 * its role, and its count is weighed against the bytes that remain. The readers size buffers and
 * multiply by these counts without checking for overflow, so the weighing must come before any
 * body is read.
 */
#include "ply_header.h"

#include "text.h"

#include <string_view>

namespace engine::formats::ply {

namespace {

// Each type goes by two names, such as "uchar" and "uint8". `out` is left alone when the name is
// unknown.
bool type_named(std::string_view name, Type& out) {
    static constexpr struct {
        std::string_view a, b;
        Type type;
    } types[] = {{"char", "int8", Type::int8},        {"uchar", "uint8", Type::uint8},
                 {"short", "int16", Type::int16},     {"ushort", "uint16", Type::uint16},
                 {"int", "int32", Type::int32},       {"uint", "uint32", Type::uint32},
                 {"float", "float32", Type::float32}, {"double", "float64", Type::float64}};
    for (const auto& t : types)
        if (name == t.a || name == t.b) return out = t.type, true;
    return false;
}

// The blank-separated words of the line [p, e).
std::vector<std::string_view> words_of(const char* p, const char* e) {
    // The words point into the file's bytes and are valid only as long as those are.
    std::vector<std::string_view> words;
    while ((p = skip_blanks(p, e)) < e) {
        const char* w = p;
        while (p < e && !is_blank(*p)) ++p;
        words.emplace_back(w, static_cast<std::size_t>(p - w));
    }
    return words;
}

// The fewest bytes one record of the element can take.
uint64_t least_bytes(const Element& element, Format format) {
    // In ASCII a value takes at least one digit and a separator. A list may be empty, so only its
    // count is sure: a uchar-counted face list needs 1 byte in binary and 2 in ASCII, three floats
    // 12 and 6.
    uint64_t bytes = 0;
    for (const Property& p : element.properties)
        bytes += format == Format::ascii ? 2 : size_of(p.list ? p.count_type : p.type);
    return bytes;
}

ReadResult fail_at(const char* data, const char* line, const std::string& what) {
    return broken(line_of(data, line) + ": " + what);
}

// The first list with a corner name is kept, while a repeated x, y or z replaces the earlier one.
// The role comes from the element's name alone.
void find_roles(Element& e) {
    for (int i = 0; i < static_cast<int>(e.properties.size()); ++i) {
        const Property& p = e.properties[i];
        if (p.list && (p.name == "vertex_indices" || p.name == "vertex_index") && e.corners < 0)
            e.corners = i;
        if (!p.list && p.name == "x") e.x = i;
        if (!p.list && p.name == "y") e.y = i;
        if (!p.list && p.name == "z") e.z = i;
    }
    if (e.name == "vertex") e.role = Role::vertex;
    if (e.name == "face") e.role = Role::face;
}

} // namespace

ReadResult read_header(const char* data, std::size_t size, Header& out) {
    const char* end = data + size;
    const char* p = data;
    bool format_seen = false, vertex_seen = false;
    for (bool first = true;; first = false) {
        // Reached when the lines run out before end_header, and at once for an empty file.
        if (p == end) return broken("the header has no end_header line");
        const char* e = line_end(p, end);
        const std::vector<std::string_view> w = words_of(p, e);
        // Kept for messages, because `p` moves on before the line is judged; that way the lines
        // passed over with `continue` are left behind too.
        const char* line = p;
        p = after_line_end(e, end);
        if (first) {
            if (w.size() != 1 || w[0] != "ply") return broken("line 1: no \"ply\" line");
            continue;
        }
        if (w.empty() || w[0] == "comment" || w[0] == "obj_info") continue;
        if (w[0] == "format") {
            // Only the format word is looked at; a version after it is not checked.
            if (w.size() < 2) return fail_at(data, line, "a format line without its format");
            if (w[1] == "ascii")
                out.format = Format::ascii;
            else if (w[1] == "binary_little_endian")
                out.format = Format::little_endian;
            else if (w[1] == "binary_big_endian")
                out.format = Format::big_endian;
            else
                return fail_at(data, line, "unknown format \"" + std::string(w[1]) + "\"");
            format_seen = true;
        } else if (w[0] == "element") {
            int64_t count = -1;
            // The number must fill its word: "12x" stops early and is refused, as is a negative
            // count.
            if (w.size() != 3 ||
                read_integer(w[2].data(), w[2].data() + w[2].size(), count) !=
                    w[2].data() + w[2].size() ||
                count < 0)
                return fail_at(data, line, "an element line needs a name and a count");
            Element& element = out.elements.emplace_back();
            element.name = w[1], element.count = count;
        } else if (w[0] == "property") {
            if (out.elements.empty()) return fail_at(data, line, "a property before any element");
            Property property;
            bool known = false;
            // Five words make a list ("property list uchar int vertex_indices"), three a scalar
            // ("property float x"); any other number leaves `known` false.
            if (w.size() == 5 && w[1] == "list") {
                property.list = true;
                known = type_named(w[2], property.count_type) && type_named(w[3], property.type);
                property.name = w[4];
                // A list's length must be a whole number, so float count types are refused.
                known = known && property.count_type != Type::float32 &&
                        property.count_type != Type::float64;
            } else if (w.size() == 3) {
                known = type_named(w[1], property.type);
                property.name = w[2];
            }
            if (!known) return fail_at(data, line, "a property of no type PLY knows");
            out.elements.back().properties.push_back(property);
        } else if (w[0] == "end_header") {
            break;
        } else {
            return fail_at(data, line, "\"" + std::string(w[0]) + "\" is no header keyword");
        }
    }
    if (!format_seen) return broken("the header has no format line");
    // `p` is past the end_header line, so this is the body's first byte, or `size` when there is
    // no body.
    out.body = static_cast<std::size_t>(p - data);

    // Counts are trusted only as far as what follows the header can hold them.
    const uint64_t room = size - out.body;
    // Bytes claimed by the elements so far, at most room + 1 after each round. The extra byte is
    // there because the last ASCII value needs no separator: "0 0 0" is 5 bytes where least_bytes
    // says 6.
    uint64_t needed = 0;
    for (Element& e : out.elements) {
        find_roles(e);
        if (e.role == Role::vertex) {
            if (vertex_seen) return broken("the header names two vertex elements");
            vertex_seen = true;
            if (e.x < 0 || e.y < 0 || e.z < 0) return broken("the vertex element lacks x, y or z");
        }
        if (e.role == Role::face && e.corners < 0)
            return broken("the face element has no vertex_indices list");
        const uint64_t least = least_bytes(e, out.format);
        const auto count = static_cast<uint64_t>(e.count);
        // Dividing first keeps the product below from overflowing. When needed is already room +
        // 1, the unsigned sum wraps round to 0, as it should.
        if (least != 0 && count > (room - needed + 1) / least + 1)
            return broken("element " + e.name + " announces " + std::to_string(e.count) +
                          ", more than the file's " + std::to_string(room) +
                          " bytes after the header can hold");
        if (least != 0) needed += count * least;
        // The division allows one record too many, which is caught here: with 11 bytes of room and
        // records of 12, a count of 2 passes above but needs 24, over the limit of 12.
        if (needed > room + 1)
            return broken("the elements announce more than the file's " + std::to_string(room) +
                          " bytes after the header can hold");
    }
    return {};
}

} // namespace engine::formats::ply
