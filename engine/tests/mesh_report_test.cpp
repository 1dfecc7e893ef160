// The mesh report as a client meets it: hand-made files with known answers,
// the engine's own cube and sphere, a large mesh full of faults beside a
// plain reference count, a report made on another thread while renders
// reorder the triangles, and a C client.
#include "mesh_fixtures.h"
#include "temp_folder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <thread>

// The tests put a model into the engine's store, from a binary STL in a temporary folder or from a
// built-in shape, and check the report measured from it. The store's own report comes through
// measure, while measure_file has a job read the file by itself, and the fixture cases require the
// same numbers from both. The integer fields are folded into one Counts value, so that a mismatch
// prints whole. Large damaged meshes are checked against reference, a slow and direct count. In
// the threaded tests a job begins after its model is loaded, and its worker is joined before the
// job is freed.
extern "C" int c_client_measures_the_cube(double* volume, int64_t* vertices, int32_t* solid);

namespace {

using fixtures::Facet;
using fixtures::Facets;
using fixtures::Vec;

// Replaces the model in the store. The file name is fixed, so a second load in one folder
// overwrites the first, and measure_file on "model.stl" reads what was loaded last. Nothing here
// checks the load itself: a failed one shows only in the measurements that follow.
void load(const TempFolder& dir, const Facets& facets) {
    const std::string path = dir / "model.stl";
    fixtures::write_binary_stl(path, facets);
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
}

// A status other than done is recorded as a failure but does not end the test, so the caller goes
// on to compare whatever the record holds.
kelvra_mesh_report measure() {
    kelvra_mesh_report r;
    EXPECT_EQ(kelvra_measure_mesh(&r), KELVRA_REPORT_DONE);
    return r;
}

// The report of the file itself, read into the report's own arrays.
kelvra_mesh_report measure_file(const std::string& path) {
    // Zeroed, so that the caller gets a report of zeros and not indeterminate values when no job
    // could be made.
    kelvra_mesh_report r{};
    kelvra_mesh_job* job = kelvra_mesh_job_read(path.c_str(), nullptr);
    EXPECT_NE(job, nullptr);
    if (job != nullptr) EXPECT_EQ(kelvra_mesh_job_run(job, &r, nullptr), KELVRA_REPORT_DONE);
    kelvra_mesh_job_free(job);
    return r;
}

// The counts of a report, compared as one.
struct Counts {
    // counts_of and the rows of kCases fill these by position. Eleven of the twelve share one
    // type, so a field moved or inserted here shifts the numbers without a compile error.
    int64_t facets, vertices, shells, edges, open, non_manifold, inconsistent, degenerate,
        duplicates, nan_corners, nan_facets;
    int32_t solid;
    bool operator==(const Counts&) const = default;
};
Counts counts_of(const kelvra_mesh_report& r) {
    return {r.facets,
            r.vertices,
            r.shells,
            r.edges,
            r.open_edges,
            r.non_manifold_edges,
            r.inconsistent_edges,
            r.degenerate_facets,
            r.duplicate_facets,
            r.nan_corners,
            r.nan_facets,
            r.solid};
}
// googletest finds this operator when a comparison of Counts fails and prints both sides with
// their labels.
std::ostream& operator<<(std::ostream& o, const Counts& c) {
    return o << "facets " << c.facets << " vertices " << c.vertices << " shells " << c.shells
             << " edges " << c.edges << " open " << c.open << " non-manifold " << c.non_manifold
             << " inconsistent " << c.inconsistent << " degenerate " << c.degenerate
             << " duplicates " << c.duplicates << " nan corners " << c.nan_corners << " nan facets "
             << c.nan_facets << " solid " << c.solid;
}

// Takes the mesh by value and returns the changed copy, so the caller's facets stay as they were.
// The index must be below the size.
Facets without(Facets f, std::size_t index) {
    f.erase(f.begin() + static_cast<std::ptrdiff_t>(index));
    return f;
}
Facets with_flipped(Facets f, std::size_t index) {
    f[index] = fixtures::flipped(f[index]);
    return f;
}
Facets plus(Facets f, const Facets& more) {
    return fixtures::joined(std::move(f), more);
}

// The cube at the origin with every zero coordinate of its even facets
// written as -0.
Facets signed_zero_cube() {
    Facets f = fixtures::cube();
    // Changing every other facet makes corners shared by an even and an odd facet differ in their
    // bits while still comparing equal. Keyed on raw bits, such a corner would be two vertices and
    // its edges would fall open.
    for (std::size_t i = 0; i < f.size(); i += 2)
        for (Vec& v : f[i])
            for (float* c : {&v.x, &v.y, &v.z})
                if (*c == 0) *c = -0.0f;
    return f;
}

const float kNan = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

struct Case {
    const char* name;
    Facets facets;
    // Worked by hand. In DuplicateFacets the copied pair shares a diagonal, which then has 4 uses,
    // and its four outer edges have 3 each: 5 non-manifold edges. A facet with two corners at one
    // position adds no edges, so that cube stays solid with 18. Collinear but distinct corners do
    // add three open edges and a shell of their own.
    Counts counts;
    // An empty value is not checked. The volume is left out for the meshes that are open or
    // inconsistent, where the sum of signed pieces is no enclosed volume.
    std::optional<double> volume = std::nullopt, area = std::nullopt;
};

// facets vertices shells edges open non-manifold inconsistent degenerate
// duplicates nan-corners nan-facets solid
const Case kCases[] = {
    {"ClosedCube", fixtures::cube({-2, 3, 10}), {12, 8, 1, 18, 0, 0, 0, 0, 0, 0, 0, 1}, 1000, 600},
    {"OneFacetRemoved",
     without(fixtures::cube(), 5),
     {11, 8, 1, 18, 3, 0, 0, 0, 0, 0, 0, 0},
     std::nullopt,
     550},
    {"OneFacetFlipped",
     with_flipped(fixtures::cube(), 7),
     {12, 8, 1, 18, 0, 0, 3, 0, 0, 0, 0, 0},
     std::nullopt,
     600},
    {"TwoDisjointCubes",
     plus(fixtures::cube(), fixtures::cube({20, 0, 0}, 5)),
     {24, 16, 2, 36, 0, 0, 0, 0, 0, 0, 0, 1},
     1125,
     750},
    {"FinOnAnEdge",
     plus(fixtures::cube(), {{Vec{0, 0, 0}, Vec{10, 0, 0}, Vec{5, -5, -5}}}),
     {13, 9, 1, 20, 2, 1, 0, 0, 0, 0, 0, 0}},
    {"TwoCornersAtOnePosition",
     plus(fixtures::cube(), {{Vec{0, 0, 0}, Vec{0, 0, 0}, Vec{10, 0, 0}}}),
     {13, 8, 1, 18, 0, 0, 0, 1, 0, 0, 0, 1},
     1000,
     600},
    {"CollinearCorners",
     plus(fixtures::cube(), {{Vec{20, 0, 0}, Vec{21, 0, 0}, Vec{22, 0, 0}}}),
     {13, 11, 2, 21, 3, 0, 0, 1, 0, 0, 0, 0},
     std::nullopt,
     600},
    // Facets 0 and 1 share a diagonal: copies of both, one of them reversed.
    {"DuplicateFacets",
     plus(fixtures::cube(), {fixtures::cube()[0], fixtures::flipped(fixtures::cube()[1])}),
     {14, 8, 1, 18, 0, 5, 0, 0, 2, 0, 0, 0}},
    {"Empty", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
    {"NanAndInfiniteCorners",
     plus(fixtures::cube(), {{Vec{kNan, 0, 0}, Vec{0, -kInf, 0}, Vec{1, 1, 1}}}),
     {13, 8, 1, 18, 0, 0, 0, 0, 0, 2, 1, 1},
     1000,
     600},
    {"OnlyNanCorners",
     {{Vec{kNan, 0, 0}, Vec{0, 0, kNan}, Vec{kNan, kNan, kNan}}},
     {1, 0, 0, 0, 0, 0, 0, 0, 0, 3, 1, 0},
     0,
     0},
    {"SignedZerosAreOnePosition",
     signed_zero_cube(),
     {12, 8, 1, 18, 0, 0, 0, 0, 0, 0, 0, 1},
     1000,
     600},
};

// googletest picks this up by its name and prints the parameter as the case's name, not as a dump
// of its bytes.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

class MeshReportOfFile : public ::testing::TestWithParam<Case> {
  protected:
    // googletest builds a new fixture object for each case, so no case sees the file of another.
    TempFolder dir;
};

// The model's report and the file's own, read without the model, agree.
TEST_P(MeshReportOfFile, GivesTheKnownAnswers) {
    const Case& c = GetParam();
    load(dir, c.facets);
    // Both reports are made before the first comparison; the store's is checked first, then the
    // file's.
    for (const kelvra_mesh_report& r : {measure(), measure_file(dir / "model.stl")}) {
        EXPECT_EQ(counts_of(r), c.counts);
        if (c.volume) {
            EXPECT_DOUBLE_EQ(r.volume, *c.volume);
        }
        if (c.area) {
            EXPECT_DOUBLE_EQ(r.area, *c.area);
        }
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, MeshReportOfFile, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MeshReport, BoxAndCentreOfVolume) {
    TempFolder dir;
    load(dir, fixtures::cube({-2, 3, 10}));
    const kelvra_mesh_report r = measure();
    ASSERT_TRUE(r.has_box);
    EXPECT_EQ(std::vector<float>(r.min, r.min + 3), (std::vector<float>{-2, 3, 10}));
    EXPECT_EQ(std::vector<float>(r.max, r.max + 3), (std::vector<float>{8, 13, 20}));
    EXPECT_EQ(std::vector<double>(r.size, r.size + 3), (std::vector<double>{10, 10, 10}));
    // The cube's lowest corner plus half its side of 10: -2 + 5 = 3, 3 + 5 = 8, 10 + 5 = 15.
    EXPECT_NEAR(r.center[0], 3, 1e-12);
    EXPECT_NEAR(r.center[1], 8, 1e-12);
    EXPECT_NEAR(r.center[2], 15, 1e-12);

    // Inside out: still closed and consistent, with a negative volume.
    Facets inside_out = fixtures::cube({-2, 3, 10});
    // With every facet reversed, the two uses of an edge still run in opposite directions, so
    // nothing becomes inconsistent. The volume changes sign, but the centre is a moment divided by
    // that volume, so the signs cancel and it stays where it was.
    for (Facet& f : inside_out) f = fixtures::flipped(f);
    load(dir, inside_out);
    const kelvra_mesh_report flipped = measure();
    EXPECT_TRUE(flipped.solid);
    EXPECT_DOUBLE_EQ(flipped.volume, -1000);
    EXPECT_NEAR(flipped.center[1], 8, 1e-12);

    // Not closed: no centre, the box and the estimate all the same.
    load(dir, without(fixtures::cube({-2, 3, 10}), 0));
    // The removed facet's corners are still used by its neighbours, so the box keeps its full
    // height of 20 while the centre is left at zero.
    const kelvra_mesh_report open = measure();
    EXPECT_FALSE(open.solid);
    EXPECT_EQ(open.center[0], 0);
    EXPECT_EQ(open.max[2], 20);
}

TEST(MeshReport, NanCornersLeaveTheBoxAlone) {
    TempFolder dir;
    // The value 50 occurs only beside the NaN, so a box widened by that corner would reach 50 in y
    // and not 8. The other two corners of this facet recur in the second one, which gives 3
    // vertices in total.
    load(dir, {{Vec{kNan, 50, 50}, Vec{1, 2, 3}, Vec{4, 5, 6}},
               {Vec{1, 2, 3}, Vec{4, 5, 6}, Vec{7, 8, 10}}});
    const kelvra_mesh_report r = measure();
    EXPECT_EQ(r.nan_facets, 1);
    EXPECT_EQ(r.vertices, 3);
    EXPECT_EQ(r.max[1], 8);
    EXPECT_EQ(r.min[0], 1);
}

// The engine's shapes share their points; the cube is measured as built,
// before its quarter turn.
TEST(MeshReport, TheEnginesCubeAndSphere) {
    stl_CreateCube();
    const kelvra_mesh_report cube = measure();
    EXPECT_EQ(counts_of(cube), (Counts{12, 8, 1, 18, 0, 0, 0, 0, 0, 0, 0, 1}));
    // The side is 100, from -50 to 50: 100 cubed is 1e6, and six faces of 1e4 make 6e4.
    EXPECT_DOUBLE_EQ(cube.volume, 1e6);
    EXPECT_DOUBLE_EQ(cube.area, 6e4);
    EXPECT_EQ(cube.min[1], -50);
    EXPECT_EQ(cube.max[2], 50);
    EXPECT_NEAR(cube.center[0], 0, 1e-9);

    stl_CreateSphere();
    const kelvra_mesh_report sphere = measure();
    // The counts fit a closed surface of triangles: 800 * 3 / 2 = 1200 edges, and 402 - 1200 + 800
    // = 2, as for any sphere.
    EXPECT_EQ(counts_of(sphere), (Counts{800, 402, 1, 1200, 0, 0, 0, 0, 0, 0, 0, 1}));
    // The ball of radius 100 that the facets approximate from inside, so volume and area must both
    // stay below the smooth values.
    const double ball = 4.0 / 3 * M_PI * 1e6;
    EXPECT_GT(sphere.volume, 0.9 * ball);
    EXPECT_LT(sphere.volume, ball);
    EXPECT_LT(sphere.area, 4 * M_PI * 1e4);
    EXPECT_EQ(sphere.max[2], 100);
}

// A file that declares more facets than any store can hold leaves no model.
TEST(MeshReport, WithoutAModel) {
    TempFolder dir;
    stl_CreateCube();
    const std::string path = dir / "huge.stl";
    std::string bytes(84, '\0');
    // The facet count sits in the four bytes after the 80-byte header. All four are 0xFF, which
    // reads as 4294967295 in either byte order.
    bytes[80] = bytes[81] = bytes[82] = bytes[83] = '\xff';
    write_text(path, bytes);
    // As long as the count asks: more points than the store can index.
    std::filesystem::resize_file(path, 84 + 50 * uint64_t{0xFFFFFFFFu});
    // The failing load reports through a message box, which this hook answers with 1. The hook
    // outlives the test unless it is cleared again after the load.
    kelvra_set_message_box_hook([](const char*, const char*, uint32_t, void*) { return 1; },
                                nullptr);
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    kelvra_set_message_box_hook(nullptr, nullptr);
    // A point count of -1 marks a store without a model. The checks below mean nothing unless the
    // cube is gone, hence the assertion that ends the test.
    ASSERT_EQ(stl_GetPointCount(), -1);

    kelvra_mesh_report r;
    // Set to a value that cannot be right, so that the 0 below shows the record is cleared even
    // when there is nothing to measure.
    r.facets = 5;
    EXPECT_EQ(kelvra_measure_mesh(&r), KELVRA_REPORT_NO_MODEL);
    EXPECT_EQ(r.facets, 0);
    EXPECT_EQ(kelvra_mesh_job_begin(), nullptr);
    kelvra_mesh_job_free(nullptr);
}

// Facets a millionth of a millionth across beside one a million away: each
// keeps its own digits, whichever comes first.
TEST(MeshReport, TheCountsAreTheSameInAnyFacetOrder) {
    // The legs are 1e-12, so a facet's normal has length 1e-24 and a square of 1e-48. That is
    // below the smallest float but well within a double, so none of these facets may count as
    // degenerate.
    const float t = 1e-12f;
    const Facets small = {{Vec{0, 0, 0}, Vec{t, 0, 0}, Vec{0, t, 0}},
                          {Vec{t, 0, 0}, Vec{t, t, 0}, Vec{0, t, 0}},
                          {Vec{0, 0, 0}, Vec{0, t, 0}, Vec{0, 0, t}},
                          {Vec{0, 0, 0}, Vec{0, 0, t}, Vec{t, 0, 0}}};
    // Near 1e6 neighbouring floats are 1/16 apart, so adding 1 is exact and this facet keeps its
    // area.
    const Facets far = {
        {Vec{1e6f, 1e6f, 1e6f}, Vec{1e6f + 1, 1e6f, 1e6f}, Vec{1e6f, 1e6f + 1, 1e6f}}};
    TempFolder dir;
    std::optional<Counts> first;
    for (const Facets& facets : {plus(small, far), plus(far, small)}) {
        load(dir, facets);
        for (const kelvra_mesh_report& r : {measure(), measure_file(dir / "model.stl")}) {
            EXPECT_EQ(r.degenerate_facets, 0);
            // The first of the four reports, two facet orders each measured two ways, becomes the
            // standard for the others.
            if (!first) first = counts_of(r);
            EXPECT_EQ(counts_of(r), *first);
        }
    }
}

// A file the report cannot read is refused as the model reader refuses it.
TEST(MeshReport, AFileThatCannotBeReadGivesNoJob) {
    TempFolder dir;
    const std::string huge = dir / "huge.stl";
    std::string bytes(84, '\0');
    bytes[80] = bytes[81] = bytes[82] = bytes[83] = '\xff';
    write_text(huge, bytes);
    // As long as the count asks, a hole on the disk: more than can be held.
    std::filesystem::resize_file(huge, 84 + 50 * uint64_t{0xFFFFFFFFu});
    struct Refused {
        std::string path;
        int32_t status;
        const char* message;
    };
    for (const Refused& c : {Refused{dir / "missing.stl", KELVRA_LOAD_FILE_ERROR, "File not found"},
                             Refused{huge, KELVRA_LOAD_NO_MEMORY, "Out of memory"}}) {
        kelvra_load_result loaded;
        // The refusal must come both as a null job and as a filled record, since the null alone
        // does not tell a missing file from one too large.
        EXPECT_EQ(kelvra_mesh_job_read(c.path.c_str(), &loaded), nullptr) << c.path;
        EXPECT_EQ(loaded.status, c.status) << c.path;
        EXPECT_STREQ(loaded.message, c.message);
    }
}

// ---- A large mesh against a plain count ----

struct Reference {
    Counts counts{};
    double volume = 0, area = 0;
};

// The key under which two coordinates are one position: equal bits, with -0 (0x80000000) folded
// onto +0. NaNs would need more care, but reference skips their facets before it gets here.
uint32_t bits_of(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u == 0x80000000u ? 0 : u;
}

// The definitions, one facet at a time, with ordered maps.
Reference reference(const Facets& facets) {
    Reference out;
    Counts& c = out.counts;
    c.facets = static_cast<int64_t>(facets.size());
    std::map<std::array<uint32_t, 3>, uint32_t> vertex;
    struct Use {
        uint32_t facet;
        bool upward;
    };
    std::map<std::pair<uint32_t, uint32_t>, std::vector<Use>> edges;
    std::map<std::array<uint32_t, 3>, int> triples;
    // A union-find forest over the facets: each starts as its own root, and sharing an edge joins
    // two trees. Paths are not shortened, which costs time but keeps the count easy to check.
    std::vector<uint32_t> parent(facets.size());
    std::iota(parent.begin(), parent.end(), 0);
    auto root = [&](uint32_t f) {
        while (parent[f] != f) f = parent[f];
        return f;
    };
    std::vector<bool> in_shell(facets.size());
    for (uint32_t f = 0; f < facets.size(); ++f) {
        // Counts corners, not coordinates: a corner with three NaNs adds 1. One bad corner drops
        // the whole facet, so its finite corners add no vertices either.
        int bad = 0;
        for (const Vec& v : facets[f])
            bad += !std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z);
        if (bad) {
            c.nan_corners += bad, ++c.nan_facets;
            continue;
        }
        uint32_t id[3];
        for (int k = 0; k < 3; ++k) {
            const Vec& v = facets[f][k];
            // The map's size before the insertion is the next free id, and emplace keeps the old
            // entry when the position is known. Ids thus run from 0 without gaps, in order of
            // first use.
            id[k] = vertex
                        .emplace(std::array{bits_of(v.x), bits_of(v.y), bits_of(v.z)},
                                 static_cast<uint32_t>(vertex.size()))
                        .first->second;
        }
        const Vec &a = facets[f][0], &b = facets[f][1], &d = facets[f][2];
        const double u[3] = {double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
        const double w[3] = {double(d.x) - a.x, double(d.y) - a.y, double(d.z) - a.z};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                             u[0] * w[1] - u[1] * w[0]};
        const double square = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
        // Zero area covers both repeated corners and distinct corners on one line; only the first
        // kind is left out of the edges below.
        c.degenerate += square == 0;
        out.area += 0.5 * std::sqrt(square);
        // Six times the signed volume of the tetrahedron from the origin to the facet. On a
        // closed, consistent mesh the parts outside the body cancel.
        out.volume += (double(a.x) * (double(b.y) * d.z - double(b.z) * d.y) +
                       double(a.y) * (double(b.z) * d.x - double(b.x) * d.z) +
                       double(a.z) * (double(b.x) * d.y - double(b.y) * d.x)) /
                      6;
        // This must come after the vertices, area and degenerate count, to which such a facet
        // still contributes. It has no proper edges, so it joins no shell and is no duplicate.
        if (id[0] == id[1] || id[1] == id[2] || id[0] == id[2]) continue;
        in_shell[f] = true;
        std::array<uint32_t, 3> sorted{id[0], id[1], id[2]};
        std::sort(sorted.begin(), sorted.end());
        // Sorting drops the winding, so a reversed copy of a facet counts as a duplicate too.
        ++triples[sorted];
        for (int k = 0; k < 3; ++k) {
            const uint32_t from = id[k], to = id[(k + 1) % 3];
            // Keyed by the lower id first, so both neighbours land in one entry, with the
            // direction kept apart. Neighbours wound alike cross their edge in opposite
            // directions: 3 to 7 is upward, 7 to 3 is not.
            edges[{std::min(from, to), std::max(from, to)}].push_back({f, from < to});
        }
    }
    c.vertices = static_cast<int64_t>(vertex.size());
    for (const auto& [edge, uses] : edges) {
        ++c.edges;
        c.open += uses.size() == 1;
        c.non_manifold += uses.size() >= 3;
        c.inconsistent += uses.size() == 2 && uses[0].upward == uses[1].upward;
        // Every facet on the edge joins the tree of the first. Shells therefore connect across
        // edges; touching at a single corner does not join them.
        for (const Use& u : uses) parent[root(u.facet)] = root(uses[0].facet);
    }
    // The first copy is not a duplicate: three equal facets add 2.
    for (const auto& [triple, n] : triples) c.duplicates += n - 1;
    // One root remains per shell. The in_shell test keeps out skipped facets, which are still
    // their own roots.
    for (uint32_t f = 0; f < facets.size(); ++f) c.shells += in_shell[f] && root(f) == f;
    // Needing an edge keeps an empty mesh from passing as solid. Degenerate and NaN facets do not
    // count against it here.
    c.solid = c.edges > 0 && c.open == 0 && c.non_manifold == 0 && c.inconsistent == 0;
    return out;
}

// A closed torus of whole-number corners around the origin, then faults of
// every kind at random: facets removed, flipped, doubled, squashed onto an
// edge or given a NaN corner, loose facets, and zeros written as -0.
Facets damaged_torus(int around, int across, unsigned seed) {
    auto at = [&](int i, int j) {
        // The remainder makes the last row and column reuse the first one's angles exactly, so the
        // seam closes without a gap.
        const double a = 2 * M_PI * (i % around) / around, b = 2 * M_PI * (j % across) / across;
        const double r = 400 + 100 * std::cos(b);
        return Vec{std::round(static_cast<float>(r * std::cos(a))),
                   std::round(static_cast<float>(r * std::sin(a))),
                   std::round(static_cast<float>(100 * std::sin(b)))};
    };
    Facets f;
    for (int i = 0; i < around; ++i)
        for (int j = 0; j < across; ++j) {
            f.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            f.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    std::mt19937 gen(seed);
    std::uniform_int_distribution<std::size_t> pick(0, f.size() - 1);
    // A hundred outcomes, so each numbered case strikes about 1 facet in 100: some 720 of the
    // 72000 that 300 by 120 gives.
    std::uniform_int_distribution<int> what(0, 99);
    Facets out;
    for (const Facet& facet : f) {
        Facet g = facet;
        switch (what(gen)) {
        case 0:
            // Leaves the switch and the rest of the loop body, so the facet is never pushed.
            continue;
        case 1:
            g = fixtures::flipped(g);
            break;
        case 2:
            // Pushed here and again at the end of the loop, which makes two copies. Only the
            // second goes through the step that writes zeros as -0.
            out.push_back(g);
            break;
        case 3:
            g[2] = g[1];
            break;
        case 4:
            g[1].y = kNan;
            break;
        case 5:
            // An extra facet from the undamaged torus beside the current one. It is usually a
            // second copy of one that is also kept, and so a duplicate.
            out.push_back(f[pick(gen)]);
            break;
        default:
            break;
        }
        for (Vec& v : g)
            for (float* c : {&v.x, &v.y, &v.z})
                if (*c == 0 && what(gen) < 50) *c = -0.0f;
        out.push_back(g);
    }
    return out;
}

TEST(MeshReport, ALargeDamagedMeshCountsAsTheDefinitionsSay) {
    TempFolder dir;
    // Enough facets for every core and many buckets; then the same with a
    // far facet that leaves the rest in one small corner of the box.
    const Facets damaged = damaged_torus(300, 120, 11);
    // Damage removes about as many facets as one of the two adding cases adds, so the size stays
    // near 72000; the checks below rely on a mesh this large.
    ASSERT_GT(damaged.size(), 70000u);
    for (const Facets& facets :
         {damaged, plus(damaged, {{Vec{1e6f, 1e6f, 1e6f}, Vec{1e6f + 1, 1e6f, 1e6f},
                                   Vec{1e6f, 1e6f + 1, 1e6f}}})}) {
        const Reference want = reference(facets);
        load(dir, facets);
        const kelvra_mesh_report got = measure();
        EXPECT_EQ(counts_of(got), want.counts);
        // The counts must match exactly, but sums of doubles depend in their last digits on the
        // order of adding, so area and volume get a relative tolerance.
        EXPECT_NEAR(got.area, want.area, 1e-9 * want.area);
        EXPECT_NEAR(got.volume, want.volume, 1e-9 * std::abs(want.volume));
        // Every kind of fault is there to be counted.
        for (int64_t n : {want.counts.open, want.counts.non_manifold, want.counts.inconsistent,
                          want.counts.degenerate, want.counts.duplicates, want.counts.nan_facets})
            EXPECT_GT(n, 0);
        EXPECT_GT(want.counts.shells, 1);
    }
}

TEST(MeshReport, AnUndamagedTorusIsOneSolid) {
    TempFolder dir;
    Facets whole;
    auto at = [&](int i, int j) {
        const double a = 2 * M_PI * (i % 200) / 200, b = 2 * M_PI * (j % 100) / 100;
        const double r = 400 + 100 * std::cos(b);
        return Vec{static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)),
                   static_cast<float>(100 * std::sin(b))};
    };
    for (int i = 0; i < 200; ++i)
        for (int j = 0; j < 100; ++j) {
            whole.push_back({at(i, j), at(i + 1, j), at(i + 1, j + 1)});
            whole.push_back({at(i, j), at(i + 1, j + 1), at(i, j + 1)});
        }
    load(dir, whole);
    const kelvra_mesh_report r = measure();
    // 200 * 100 corners with two facets each give 40000 facets and 60000 edges, and 20000 - 60000
    // + 40000 = 0, as for any torus.
    EXPECT_EQ(counts_of(r), (Counts{40000, 20000, 1, 60000, 0, 0, 0, 0, 0, 0, 0, 1}));
    // 2 pi^2 R r^2 for the smooth torus; the facets cut a little off.
    EXPECT_NEAR(r.volume, 2 * M_PI * M_PI * 400 * 100 * 100, 0.002 * r.volume);
    EXPECT_NEAR(r.center[2], 0, 1e-6);
}

// ---- Another thread ----

TEST(MeshReport, RunsOnAnotherThreadWhileRendersReorderTheTriangles) {
    TempFolder dir;
    load(dir, damaged_torus(300, 120, 5));
    // Measured before any render has touched the triangle order, as the standard for the report
    // made beside the renders.
    const kelvra_mesh_report alone = measure();

    RenderSettings s{};
    s.TargetDC = kelvra_dc_create(320, 240);
    s.Details = KELVRA_DETAILS_SURFACES;
    s.DepthSort = 1;
    s.BackFaceCull = 1;
    int32_t w = 320, h = 240;
    stl_ResizeImage(&w, &h);
    stl_CenterModel();
    stl_ScaleToFit();

    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    ASSERT_NE(job, nullptr);
    kelvra_mesh_report beside{};
    // The only variable both threads touch at the same time. The worker writes status and beside
    // without a lock, so they may be read only after the join.
    std::atomic<bool> done = false;
    int32_t status = -1;
    std::thread worker([&] {
        status = kelvra_mesh_job_run(job, &beside, nullptr);
        done = true;
    });
    float step = 0.3f;
    int frames = 0;
    // Renders until the job ends, and at least three times even if it ends at once.
    while (!done || frames < 3) {
        stl_RotateAboutYAxis(&step);
        stl_Render(&s);
        ++frames;
    }
    worker.join();
    kelvra_mesh_job_free(job);
    kelvra_dc_destroy(s.TargetDC);
    EXPECT_EQ(status, KELVRA_REPORT_DONE);
    EXPECT_EQ(counts_of(beside), counts_of(alone));
    // Compared without a tolerance: the sums must come out bit for bit the same however the
    // renders have sorted the triangles.
    EXPECT_EQ(beside.volume, alone.volume);
    EXPECT_EQ(beside.area, alone.area);
}

TEST(MeshReport, AStopEndsTheRunWithNothing) {
    TempFolder dir;
    load(dir, damaged_torus(100, 100, 3));
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    ASSERT_NE(job, nullptr);
    // The flag is already raised when the run starts, so the outcome does not depend on timing.
    const int32_t stop = 1;
    kelvra_mesh_report r;
    r.facets = 9;
    EXPECT_EQ(kelvra_mesh_job_run(job, &r, &stop), KELVRA_REPORT_CANCELLED);
    EXPECT_EQ(r.facets, 0);
    kelvra_mesh_job_free(job);
}

// A new model stops a job that reads the old one; a job begun on an earlier
// model does not run.
TEST(MeshReport, ANewModelStopsTheJobOfTheOld) {
    TempFolder dir;
    load(dir, damaged_torus(300, 120, 5));
    kelvra_mesh_job* stale = kelvra_mesh_job_begin();
    ASSERT_NE(stale, nullptr);
    stl_CreateSphere();
    kelvra_mesh_report r;
    // No thread is involved here: the job was begun on the torus, and making the sphere is enough
    // to keep it from running.
    EXPECT_EQ(kelvra_mesh_job_run(stale, &r, nullptr), KELVRA_REPORT_CANCELLED);
    kelvra_mesh_job_free(stale);

    for (int round = 0; round < 3; ++round) { // the stop lands at different steps
        load(dir, damaged_torus(300, 120, 5));
        kelvra_mesh_job* job = kelvra_mesh_job_begin();
        ASSERT_NE(job, nullptr);
        int32_t status = -1;
        // The worker writes status and r by reference; both are read only after the join.
        std::thread worker([&] { status = kelvra_mesh_job_run(job, &r, nullptr); });
        // The old arrays go while the job may still read them.
        stl_CreateCube();
        worker.join();
        kelvra_mesh_job_free(job);
        // Either end is right, depending on whether the job finished before the cube replaced its
        // model. What may not happen is a report marked done that covers only part of the old
        // mesh.
        EXPECT_TRUE(status == KELVRA_REPORT_CANCELLED || status == KELVRA_REPORT_DONE) << status;
        if (status == KELVRA_REPORT_DONE) {
            EXPECT_GT(r.facets, 70000); // the old model, whole
        }
    }
    EXPECT_EQ(measure().vertices, 8);
}

TEST(MeshReport, FromAC99Client) {
    double volume = 0;
    int64_t vertices = 0;
    int32_t solid = 0;
    // The C function fills these through pointers and returns the report's status. The declaration
    // at the top must match the one in the C file by hand, since C linkage carries no parameter
    // types for the linker to compare.
    ASSERT_EQ(c_client_measures_the_cube(&volume, &vertices, &solid), KELVRA_REPORT_DONE);
    EXPECT_EQ(volume, 1e6);
    EXPECT_EQ(vertices, 8);
    EXPECT_EQ(solid, 1);
}

} // namespace
