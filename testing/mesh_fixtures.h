// Small hand-made meshes with known answers, and a binary STL writer, for
// the tests of the mesh report in the engine and in kelvra-info.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace fixtures {

struct Vec {
    float x, y, z;
};
using Facet = std::array<Vec, 3>;
using Facets = std::vector<Facet>;

// A cube from `low` with edges of `side`: 12 facets, each counter-clockwise
// seen from outside. Volume side^3, area 6 side^2, 8 vertices, 18 edges.
inline Facets cube(Vec low = {0, 0, 0}, float side = 10) {
    auto corner = [&](int i) {
        return Vec{low.x + (i & 1) * side, low.y + (i >> 1 & 1) * side,
                   low.z + (i >> 2 & 1) * side};
    };
    // Each face as a quad turning counter-clockwise seen from outside.
    const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
    Facets out;
    for (const auto& q : faces) {
        out.push_back({corner(q[0]), corner(q[1]), corner(q[2])});
        out.push_back({corner(q[0]), corner(q[2]), corner(q[3])});
    }
    return out;
}

inline Facet flipped(Facet f) {
    std::swap(f[1], f[2]);
    return f;
}

inline Facets joined(Facets a, const Facets& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Binary STL: zero header, the count, then per facet a zero normal, the
// three corners and no attribute bytes.
inline void write_binary_stl(const std::string& path, const Facets& facets) {
    std::vector<char> bytes(84 + 50 * facets.size(), 0);
    const uint32_t count = static_cast<uint32_t>(facets.size());
    std::memcpy(&bytes[80], &count, 4);
    for (std::size_t f = 0; f < facets.size(); ++f)
        std::memcpy(&bytes[84 + 50 * f + 12], facets[f].data(), 36);
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

} // namespace fixtures
