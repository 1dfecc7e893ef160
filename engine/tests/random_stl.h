// Random STL files for the tests that compare readings of them: the same
// every run for a seed.
#pragma once

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

namespace stl_testing {

// An ASCII file of `facets` facets with every kind of line end, blank lines
// that shift the pattern, several solids, and the odd line that does not
// follow the pattern at all (with an "endfacet" inside it that ends nothing). With `special_numbers` one number in ten is one
// that overflows, underflows, or is a signed zero.
inline std::string random_ascii(std::mt19937& random, uint32_t facets,
                                bool special_numbers = false) {
    const char* eols[] = {"\r\n", "\n", "\r", "\x1a"};
    auto eol = [&] { return eols[random() % 100 < 85 ? 0 : 1 + random() % 3]; };
    const char* specials[] = {"1e39", "-0", "-1e39", "1.5e-44", "0", "7", "-250.25", "3.4e38"};
    std::uniform_real_distribution<float> value(-1000, 1000);
    auto number = [&] {
        if (special_numbers && random() % 10 == 0) return std::string(specials[random() % 8]);
        char text[32];
        std::snprintf(text, sizeof text, random() % 2 ? "%.9g" : "%e", value(random));
        return std::string(text);
    };
    std::string out = "solid random" + std::string(eol());
    for (uint32_t f = 0; f < facets; ++f) {
        const unsigned roll = random() % 1000;
        if (roll < 3)
            out += eol(); // a blank line
        else if (roll < 6)
            out += "endsolid part" + std::string(eol()) + "solid next" + eol();
        else if (roll < 7)
            out += "  garbage line, no endfacet 1 2 3" + std::string(eol());
        out += std::string("  facet normal ") + number() + " " + number() + " " + number() + eol();
        out += std::string("    outer loop") + eol();
        for (int v = 0; v < 3; ++v)
            out += std::string(random() % 2 ? "      vertex " : "vertex  ") + number() + "  " +
                   number() + " " + number() + (random() % 4 ? "" : "   ") + eol();
        out += std::string("    endloop") + eol() + "  endfacet" + eol();
    }
    return out + "endsolid random" + eol();
}

// A binary file of `facets` facets whose count field says `declared`: one
// value in twenty special (NaN, infinities, signed zeros, a denormal, a huge
// one), one in twenty random bits, the rest quarter steps in [-250, 250].
// With `nan_first` the first facet's second point is (-0, NaN, ...), where
// the limits' rules start.
inline std::string random_binary(std::mt19937& random, uint32_t facets, uint32_t declared,
                                 bool nan_first = false) {
    std::string bytes(80, ' ');
    bytes.append(reinterpret_cast<const char*>(&declared), 4);
    const float specials[] = {NAN, INFINITY, -INFINITY, 0.0f, -0.0f, 1e-42f, 3e38f};
    for (uint32_t f = 0; f < facets; ++f) {
        float record[12];
        for (float& v : record) {
            const unsigned roll = random() % 100;
            v = roll < 5    ? specials[random() % 7]
                : roll < 10 ? std::bit_cast<float>(static_cast<uint32_t>(random()))
                            : static_cast<float>(random() % 2001) / 4 - 250;
        }
        if (f == 0 && nan_first) record[3] = -0.0f, record[4] = NAN;
        bytes.append(reinterpret_cast<const char*>(record), 48);
        bytes += "\x01\x02";
    }
    return bytes;
}

} // namespace stl_testing
