// Writes the sample ship model as ASCII STL with CR LF line ends, one facet
// in exactly seven lines, so that the simplest line-by-line reader loads it.
//
// The ship lies along x (bow at +x), its height along y and its beam along z,
// so that it stands upright once the viewer turns it half a turn about x.

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

struct Vec {
    double x, y, z;
};

Vec operator-(Vec a, Vec b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec operator+(Vec a, Vec b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec operator*(Vec a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
Vec cross(Vec a, Vec b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double dot(Vec a, Vec b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

struct Facet {
    Vec a, b, c;
};

// A closed, convex-enough part: its facets are wound counter-clockwise seen
// from outside, decided against the part's centre.
struct Part {
    std::vector<Facet> facets;

    void add(Vec a, Vec b, Vec c) {
        if (dot(cross(b - a, c - a), cross(b - a, c - a)) < 1e-12) return; // degenerate
        facets.push_back({a, b, c});
    }
    void quad(Vec a, Vec b, Vec c, Vec d) {
        add(a, b, c);
        add(a, c, d);
    }
    void orient_outward() {
        Vec centre{0, 0, 0};
        for (const Facet& f : facets) centre = centre + (f.a + f.b + f.c) * (1.0 / 3.0);
        centre = centre * (1.0 / static_cast<double>(facets.size()));
        for (Facet& f : facets) {
            Vec n = cross(f.b - f.a, f.c - f.a);
            Vec mid = (f.a + f.b + f.c) * (1.0 / 3.0);
            if (dot(n, mid - centre) < 0) std::swap(f.b, f.c);
        }
    }
};

// An axis-aligned box from its low and high corners.
Part box(Vec lo, Vec hi) {
    Part p;
    Vec c[8];
    for (int i = 0; i < 8; ++i)
        c[i] = {(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z};
    const int faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                             {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (const auto& f : faces) p.quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]]);
    p.orient_outward();
    return p;
}

// A vertical cylinder (along y) from base centre, radius and height, its top
// shifted by `lean` along x.
Part cylinder(Vec base, double radius, double height, double lean, int sides) {
    Part p;
    const double pi = std::acos(-1.0);
    Vec top{base.x + lean, base.y + height, base.z};
    for (int i = 0; i < sides; ++i) {
        double a0 = 2 * pi * i / sides, a1 = 2 * pi * (i + 1) / sides;
        Vec b0{base.x + radius * std::cos(a0), base.y, base.z + radius * std::sin(a0)};
        Vec b1{base.x + radius * std::cos(a1), base.y, base.z + radius * std::sin(a1)};
        Vec t0 = b0 + Vec{lean, height, 0}, t1 = b1 + Vec{lean, height, 0};
        p.quad(b0, b1, t1, t0);
        p.add(base, b1, b0);
        p.add(top, t0, t1);
    }
    p.orient_outward();
    return p;
}

// The hull, lofted through cross-sections from the transom (x = -100) to the
// bow (x = +100). Each section is a U: keel at the bottom, deck at y = 0.
Part hull() {
    constexpr int stations = 24, ring = 9; // points per half section, keel to deck
    Part p;
    std::vector<std::vector<Vec>> sections;
    for (int s = 0; s <= stations; ++s) {
        double t = static_cast<double>(s) / stations; // 0 stern .. 1 bow
        double x = -100 + 200 * t;
        double beam =
            18 * std::sqrt(std::max(0.0, 1 - std::pow(std::max(0.0, t - 0.55) / 0.45, 2)));
        beam = std::max(beam, 0.4);
        if (t < 0.08) beam *= 0.85 + 0.15 * t / 0.08; // a slightly narrower transom
        double depth = 16 + 6 * t * t;                // the bow rises
        double sheer = 4 * std::pow(t, 3);            // and its deck line with it
        std::vector<Vec> sec;
        for (int side = -1; side <= 1; side += 2) {
            for (int k = 0; k < ring; ++k) {
                int i = side < 0 ? ring - 1 - k : k;
                double u = static_cast<double>(i) / (ring - 1); // 0 keel .. 1 deck
                double ang = u * std::acos(-1.0) / 2;
                double z = side * beam * std::sin(ang);
                double y = -depth * std::cos(ang) + sheer * u;
                sec.push_back({x, y, z});
            }
        }
        sections.push_back(sec);
    }
    const std::size_t n = sections[0].size();
    for (int s = 0; s < stations; ++s)
        for (std::size_t i = 0; i + 1 < n; ++i)
            p.quad(sections[s][i], sections[s][i + 1], sections[s + 1][i + 1], sections[s + 1][i]);
    // Deck: the strip between the two deck-edge points of every section.
    for (int s = 0; s < stations; ++s)
        p.quad(sections[s][0], sections[s][n - 1], sections[s + 1][n - 1], sections[s + 1][0]);
    // Transom and bow caps: fans from each section's centre.
    for (int end : {0, stations}) {
        const auto& sec = sections[end];
        Vec c{0, 0, 0};
        for (const Vec& v : sec) c = c + v * (1.0 / static_cast<double>(n));
        for (std::size_t i = 0; i < n; ++i) p.add(c, sec[i], sec[(i + 1) % n]);
    }
    // Orient against the hull's own centre line, section by section, since the
    // hull as a whole is not convex enough for one centre.
    for (Facet& f : p.facets) {
        Vec mid = (f.a + f.b + f.c) * (1.0 / 3.0);
        Vec axis{mid.x, -6, 0};
        if (mid.x < -99.9 || mid.x > 99.9) axis = {0, -6, 0};
        Vec nrm = cross(f.b - f.a, f.c - f.a);
        if (dot(nrm, mid - axis) < 0) std::swap(f.b, f.c);
    }
    return p;
}

void write_number(std::FILE* out, double v) {
    if (std::fabs(v) < 5e-7) v = 0;
    std::fprintf(out, " %e", v);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_ship OUT.stla\n");
        return 2;
    }
    std::vector<Part> parts;
    parts.push_back(hull());
    parts.push_back(box({-70, 0, -12}, {10, 10, 12}));        // deck house
    parts.push_back(box({-55, 10, -9}, {0, 18, 9}));          // upper deck
    parts.push_back(box({-20, 18, -7}, {0, 25, 7}));          // bridge
    parts.push_back(cylinder({-38, 18, 0}, 4.5, 16, -4, 16)); // funnel
    parts.push_back(box({22, 0, -1}, {24, 40, 1}));           // fore mast
    parts.push_back(box({-80, 10, -1}, {-78, 32, 1}));        // aft mast
    parts.push_back(box({14, 30, -10}, {32, 31, 10}));        // yard

    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::perror(argv[1]);
        return 1;
    }
    std::fputs("solid ship\r\n", out);
    for (const Part& part : parts) {
        for (const Facet& f : part.facets) {
            Vec n = cross(f.b - f.a, f.c - f.a);
            double len = std::sqrt(dot(n, n));
            n = n * (1 / len);
            std::fputs("  facet normal", out);
            write_number(out, n.x), write_number(out, n.y), write_number(out, n.z);
            std::fputs("\r\n    outer loop\r\n", out);
            for (const Vec& v : {f.a, f.b, f.c}) {
                std::fputs("      vertex", out);
                write_number(out, v.x), write_number(out, v.y), write_number(out, v.z);
                std::fputs("\r\n", out);
            }
            std::fputs("    endloop\r\n  endfacet\r\n", out);
        }
    }
    std::fputs("endsolid ship\r\n", out);
    return std::fclose(out) == 0 ? 0 : 1;
}
