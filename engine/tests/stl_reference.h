// A plain serial reading of STL bytes by the reader's rules, one line after
// another, to check the parallel reader against. It yields what the reader
// puts in the store before finishing the model.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace stl_reference {

struct Vertex {
    float x = 0, y = 0, z = 0;
};

struct Model {
    bool ascii = false;           // read by the ASCII reader
    bool past_end = false;        // the ASCII reader ran out of lines
    bool truncated = false;       // a binary file with fewer facets than it declares
    bool text_count = false;      // a text file taken for binary: the store is left as it was
    int64_t facets = 0;           // the store holds 3 * facets points
    std::vector<Vertex> points;   // 0..3 * facets
    std::vector<int32_t> corners; // P1, P2, P3 of triangles 0..facets
};

using Convert = float (*)(std::string_view);

inline std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

inline uint32_t u32_at(std::string_view bytes, std::size_t offset) {
    unsigned char b[4] = {};
    for (std::size_t i = 0; i < 4; ++i)
        if (offset + i < bytes.size()) b[i] = static_cast<unsigned char>(bytes[offset + i]);
    return b[0] | b[1] << 8 | b[2] << 16 | uint32_t{b[3]} << 24;
}

// The facets a binary file holds of the `declared` ones: those whose records
// are whole; a count of four text bytes in a file with less than half of what
// it declares makes it a text file.
inline Model read_binary(std::string_view bytes, int64_t declared) {
    Model m;
    const int64_t whole = bytes.size() < 84 ? 0 : static_cast<int64_t>((bytes.size() - 84) / 50);
    const int64_t n = std::min(declared, whole);
    bool text = bytes.size() >= 84;
    for (std::size_t i = 80; text && i < 84; ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        text = (c >= 0x20 && c < 0x7F) || c == '\t' || c == '\n' || c == '\r';
    }
    if (text && n < declared && n < declared / 2) return m.text_count = true, m;
    m.facets = n;
    m.truncated = n < declared;
    m.points.resize(3 * n + 1);
    m.corners.resize(3 * (n + 1));
    for (int64_t f = 0; f < n; ++f) {
        for (int v = 0; v < 3; ++v) {
            unsigned char raw[12] = {};
            const std::size_t at = 84 + 50 * f + 12 + 12 * v;
            for (std::size_t i = 0; i < 12; ++i)
                if (at + i < bytes.size()) raw[i] = static_cast<unsigned char>(bytes[at + i]);
            std::memcpy(&m.points[3 * f + 1 + v], raw, 12);
            m.corners[3 * (f + 1) + v] = static_cast<int32_t>(3 * f + 1 + v);
        }
    }
    return m;
}

// The vertex line rule as written: trim spaces, collapse double spaces until
// none is left, split at single spaces, fields 2 to 4.
inline Vertex parse_vertex(std::string line, Convert convert) {
    const std::size_t first = line.find_first_not_of(' ');
    line = first == std::string::npos ? ""
                                      : line.substr(first, line.find_last_not_of(' ') - first + 1);
    for (std::size_t at; (at = line.find("  ")) != std::string::npos;) line.erase(at, 1);
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t space; (space = line.find(' ', start)) != std::string::npos; start = space + 1)
        fields.push_back(line.substr(start, space - start));
    fields.push_back(line.substr(start));
    auto field = [&](std::size_t i) { return i < fields.size() ? fields[i] : std::string(); };
    return {convert(field(1)), convert(field(2)), convert(field(3))};
}

inline Model read(std::string_view bytes, Convert convert) {
    const bool solid = bytes.size() >= 5 && lower(bytes.substr(0, 5)) == "solid";
    if (!solid) return read_binary(bytes, u32_at(bytes, 80));

    const std::string text = lower(bytes);
    int64_t n = 0;
    // Facets are the lines whose first word, after blanks, is "endfacet".
    for (std::size_t at = 0; (at = text.find("endfacet", at)) != std::string::npos; at += 8) {
        std::size_t start = at;
        while (start > 0 && (text[start - 1] == ' ' || text[start - 1] == '\t')) --start;
        if (start == 0 || text[start - 1] == '\n' || text[start - 1] == '\r' ||
            text[start - 1] == 26)
            ++n;
    }
    if (n == 0 && bytes.size() >= 84) {
        const uint64_t declared = u32_at(bytes, 80);
        if (declared >= 1 && bytes.size() == 84 + 50 * declared)
            return read_binary(bytes, declared);
    }

    Model m;
    m.ascii = true;
    m.facets = n;
    m.points.resize(3 * n + 1);
    m.corners.resize(3 * (n + 1));
    std::size_t pos = 0;
    auto next_line = [&](std::string& line) {
        if (pos >= bytes.size()) return false;
        const std::size_t start = pos;
        while (pos < bytes.size() && bytes[pos] != '\r' && bytes[pos] != '\n' && bytes[pos] != 26)
            ++pos;
        line.assign(bytes.substr(start, pos - start));
        if (pos < bytes.size())
            pos += bytes[pos] == '\r' && pos + 1 < bytes.size() && bytes[pos + 1] == '\n' ? 2 : 1;
        return true;
    };
    auto is_endsolid = [](const std::string& line) {
        const std::size_t first = line.find_first_not_of(" \t");
        return first != std::string::npos && lower(line.substr(first, 8)) == "endsolid";
    };
    std::string line;
    if (!next_line(line)) return m.past_end = true, m;
    for (int64_t f = 0; f < n; ++f) {
        for (;;) { // the facet line, after any "endsolid" and "solid" pair
            if (!next_line(line)) return m.past_end = true, m;
            if (!is_endsolid(line)) break;
            if (!next_line(line)) return m.past_end = true, m;
        }
        if (!next_line(line)) return m.past_end = true, m;
        for (int v = 0; v < 3; ++v) {
            if (!next_line(line)) return m.past_end = true, m;
            m.points[3 * f + 1 + v] = parse_vertex(line, convert);
            m.corners[3 * (f + 1) + v] = static_cast<int32_t>(3 * f + 1 + v);
        }
        for (int skip = 0; skip < 2; ++skip)
            if (!next_line(line)) return m.past_end = true, m;
    }
    return m;
}

} // namespace stl_reference
