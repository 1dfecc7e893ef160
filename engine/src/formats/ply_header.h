// The header of a PLY file: its format and its elements with their
// properties, as far as reading a mesh needs them.
#pragma once

#include "mesh.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine::formats::ply {

enum class Format { ascii, little_endian, big_endian };
enum class Type : uint8_t { int8, uint8, int16, uint16, int32, uint32, float32, float64 };

inline std::size_t size_of(Type t) {
    static constexpr std::size_t sizes[] = {1, 1, 2, 2, 4, 4, 4, 8};
    return sizes[static_cast<int>(t)];
}

struct Property {
    std::string name;
    Type type = Type::float32; // of the values (a list's items)
    bool list = false;
    Type count_type = Type::uint8; // of a list's length
};

// What the reader takes from an element.
enum class Role { skip, vertex, face };

struct Element {
    std::string name;
    int64_t count = 0;
    std::vector<Property> properties;
    Role role = Role::skip;
    int x = -1, y = -1, z = -1; // the vertex's coordinates among its properties
    int corners = -1;           // the face's vertex list
};

struct Header {
    Format format = Format::ascii;
    std::vector<Element> elements;
    std::size_t body = 0; // the first byte after "end_header" and its line end
};

// Reads the header and checks that the counts fit in what follows it. The
// message says what is wrong (with its line) when the result is not ok.
ReadResult read_header(const char* data, std::size_t size, Header& out);

} // namespace engine::formats::ply
