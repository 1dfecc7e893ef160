/*
 * Writes a closed torus as an STL file, binary or ASCII. The requested facet count is turned into
 * a grid of quads, and each facet is computed from its index alone. Threads can therefore fill
 * separate strings without sharing state, and writing those strings in index order gives the
 * sequence a single thread would.
 */
#include "torus.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <numbers>
#include <omp.h>
#include <string>
#include <vector>

namespace bench {

namespace {

struct Vec {
    float x, y, z;
};

struct Grid {
    int64_t around, across; // quads along the ring and around the tube

    // The remainders give i = around the very angle of i = 0. Without them the sine of a full turn
    // comes out slightly off zero, and the corners along the seam would differ.
    Vec at(int64_t i, int64_t j) const {
        constexpr double R = 100, r = 40;
        const double u = 2 * std::numbers::pi * static_cast<double>(i % around) / around;
        const double v = 2 * std::numbers::pi * static_cast<double>(j % across) / across;
        return {static_cast<float>((R + r * std::cos(v)) * std::cos(u)),
                static_cast<float>((R + r * std::cos(v)) * std::sin(u)),
                static_cast<float>(r * std::sin(v))};
    }
    // Facet f: quad (i, j) split along its diagonal; corners shared with the
    // neighbours are the same floats, so the surface is closed.
    void facet(int64_t f, Vec out[4]) const {
        // With across = 3, facet 7 lies in quad 3, so i = 1 and j = 0; being odd, it takes corners
        // a, c and d.
        const int64_t quad = f / 2, i = quad / across, j = quad % across;
        const Vec a = at(i, j), b = at(i + 1, j), c = at(i + 1, j + 1), d = at(i, j + 1);
        if (f % 2 == 0)
            out[1] = a, out[2] = b, out[3] = c;
        else
            out[1] = a, out[2] = c, out[3] = d;
        const Vec e1{out[2].x - out[1].x, out[2].y - out[1].y, out[2].z - out[1].z};
        const Vec e2{out[3].x - out[1].x, out[3].y - out[1].y, out[3].z - out[1].z};
        Vec n{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
        const float length = std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z);
        // A facet without area keeps a zero normal instead of dividing by zero.
        if (length > 0) n = {n.x / length, n.y / length, n.z / length};
        out[0] = n;
    }
};

// The grid only comes near the number asked for: 10'000'000 gives 1581 across and 3163 around, so
// 10'001'406 facets.
Grid grid_for(int64_t facets) {
    // around = 2 * across keeps the quads near square on the ring.
    const int64_t across = std::max<int64_t>(3, std::llround(std::sqrt(facets / 4.0)));
    const int64_t around = std::max<int64_t>(3, std::llround(facets / (2.0 * across)));
    return {around, across};
}

void append_ascii(std::string& out, const Vec v[4]) {
    char line[160];
    std::snprintf(line, sizeof line, "  facet normal %e %e %e\n    outer loop\n", v[0].x, v[0].y,
                  v[0].z);
    out += line;
    for (int k = 1; k <= 3; ++k) {
        std::snprintf(line, sizeof line, "      vertex %e %e %e\n", v[k].x, v[k].y, v[k].z);
        out += line;
    }
    out += "    endloop\n  endfacet\n";
}

} // namespace

int64_t write_torus(const std::string& path, int64_t facets, bool ascii) {
    const Grid grid = grid_for(facets);
    const int64_t n = 2 * grid.around * grid.across;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return 0;
    constexpr int64_t kBlock = 1 << 16; // facets made in parallel, written in order
    if (ascii)
        file << "solid torus\n";
    else {
        char header[80] = "binary torus";
        file.write(header, 80);
        const auto count = static_cast<uint32_t>(n);
        file.write(reinterpret_cast<const char*>(&count), 4);
    }
    const int threads = omp_get_max_threads();
    std::vector<std::string> parts(threads);
    for (int64_t first = 0; first < n; first += kBlock * threads) {
#pragma omp parallel num_threads(threads)
        {
            const int t = omp_get_thread_num();
            std::string& part = parts[t];
            // A thread whose block starts past the end must leave its string empty, or its facets
            // from the round before would be written again.
            part.clear();
            // With 18 facets, thread 0 takes 0 to 18 and any other gets 18 to 18, which is
            // nothing.
            const int64_t begin = std::min(n, first + t * kBlock),
                          end = std::min(n, begin + kBlock);
            Vec v[4];
            for (int64_t f = begin; f < end; ++f) {
                grid.facet(f, v);
                if (ascii) {
                    append_ascii(part, v);
                } else {
                    const std::size_t at = part.size();
                    // The four Vecs fill 48 bytes; resize zeroes the last two, the attribute count
                    // of the record.
                    part.resize(at + 50);
                    std::memcpy(part.data() + at, v, 48);
                }
            }
        }
        for (const std::string& part : parts)
            file.write(part.data(), static_cast<std::streamsize>(part.size()));
    }
    if (ascii) file << "endsolid torus\n";
    return file.good() ? n : 0;
}

} // namespace bench
