// The readers of the formats beside STL on real files: the same mesh in every
// format and habit gives what its STL gives; broken files say what and where.
#include "formats/kind.h"
#include "formats/load.h"
#include "formats/polygons.h"
#include "formats/three_mf_runs.h"
#include "mesh_fixtures.h"
#include "model_writers.h"
#include "shapes.h"
#include "stl_reader.h"
#include "store.h"
#include "temp_folder.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <kelvra/platform.h>
#include <string>

namespace {

using engine::formats::Kind;
using namespace writers;

// Writes small meshes into a temporary folder, loads them and compares what the store then holds
// with an STL of the same mesh, or the load's message with the one expected. The fixture's loads
// all go into the one store that engine::store() returns, and a measurement describes the model
// loaded last, so each result has to be taken or copied before the next load. The tests of kinds,
// polygons and 3MF runs call their functions directly and leave the store alone. The hook below
// answers every message with 1.
int32_t swallow(const char*, const char*, uint32_t, void*) {
    return 1;
}

class Formats : public ::testing::Test {
  protected:
    void SetUp() override { kelvra_set_message_box_hook(swallow, nullptr); }
    // The hook and the piece length are kept outside the fixture and outlast it. Without this, the
    // 64 bytes a test sets last would still hold in the next one.
    void TearDown() override {
        kelvra_set_message_box_hook(nullptr, nullptr);
        engine::formats::set_text_piece_bytes(0);
    }

    // The checks on the kind report without stopping, so the file is loaded and its result
    // returned even when they fail. Broken files pass them too, as long as their first bytes or
    // their extension name a format. The loader gets only the path, not the kind found here.
    engine::LoadResult load(const std::string& path) {
        const char* error = nullptr;
        const Kind kind = engine::formats::kind_of_file(path, error);
        EXPECT_EQ(error, nullptr) << path;
        EXPECT_NE(kind, Kind::stl) << path;
        EXPECT_NE(kind, Kind::none) << path;
        return engine::formats::load_model_file(engine::store(), path, {});
    }

    // Replaces the model in the store, and overwrites same.stl on each call. The report comes back
    // by value, so it stays good after the next load.
    kelvra_mesh_report report_of_stl(const fixtures::Facets& facets) {
        const std::string path = dir / "same.stl";
        fixtures::write_binary_stl(path, facets);
        engine::load_object_from_file(engine::store(), path, {});
        return measure();
    }

    static kelvra_mesh_report measure() {
        kelvra_mesh_report r{};
        EXPECT_EQ(kelvra_measure_mesh(&r), KELVRA_REPORT_DONE);
        return r;
    }

    // Counts and bounds must match exactly. Area and volume are sums of rounded terms, which
    // another order of facets may round differently, so they get a relative tolerance: an area of
    // 1400 may be off by 1.4e-6. The volume's tolerance takes the absolute value because an
    // inside-out mesh has a negative volume, and a negative tolerance could never be met.
    static void expect_same(const kelvra_mesh_report& got, const kelvra_mesh_report& want,
                            const std::string& what) {
        EXPECT_EQ(got.facets, want.facets) << what;
        EXPECT_EQ(got.vertices, want.vertices) << what;
        EXPECT_EQ(got.shells, want.shells) << what;
        EXPECT_EQ(got.open_edges, want.open_edges) << what;
        EXPECT_EQ(got.inconsistent_edges, want.inconsistent_edges) << what;
        EXPECT_EQ(got.solid, want.solid) << what;
        EXPECT_NEAR(got.area, want.area, 1e-9 * want.area) << what;
        EXPECT_NEAR(got.volume, want.volume, 1e-9 * std::fabs(want.volume)) << what;
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(got.min[a], want.min[a]) << what;
            EXPECT_EQ(got.max[a], want.max[a]) << what;
        }
    }

    TempFolder dir;
};

// The name does more than label the file: its extension tells the format, and the test picks the
// expected point count and units by it.
struct Written {
    std::string name;
    std::function<void(const std::string&)> write;
};

std::vector<Written> every_form(const PolyMesh& m) {
    // The bytes are captured by value because the closure is called after this function and its
    // arguments are gone; a reference would dangle.
    auto text = [](std::string bytes) {
        return [bytes](const std::string& path) { write_file(path, bytes); };
    };
    return {
        {"plain.obj", text(obj(m))},
        {"negative.obj", text(obj(m, ObjHabit::negative))},
        {"slashed.obj", text(obj(m, ObjHabit::slashed))},
        {"cluttered.obj", text(obj(m, ObjHabit::cluttered))},
        {"ascii.ply", text(ply(m, PlyForm::ascii))},
        {"little.ply", text(ply(m, PlyForm::little_endian))},
        {"big.ply", text(ply(m, PlyForm::big_endian))},
        {"plain.off", text(off(m))},
        {"colours.off", text(off(m, "COFF"))},
        {"normals.off", text(off(m, "NOFF"))},
        {"part.3mf",
         [m](const std::string& path) {
             // ASSERT_TRUE returns from this lambda only. After a failed write the test goes on
             // and stops at the status of its load.
             ASSERT_TRUE(write_3mf(path, mf_model(mf_object(1, m), "<item objectid=\"1\"/>")));
         }},
    };
}

TEST_F(Formats, TheSameMeshInEveryFormatAndHabitReportsAsItsStl) {
    const kelvra_mesh_report want = report_of_stl(l_prism_facets());
    // The reference is checked against hand-made numbers first, or two equal but wrong reports
    // would pass. Two six-cornered ends give 4 triangles each and six sides 2 each: 8 + 12 = 20.
    // Ends of 300 and a perimeter of 80 at height 10 give 600 + 800 = 1400, and the volume is 300
    // * 10. Counted by polygon, the corners are 2 * 6 + 6 * 4 = 36, the negative habit's point
    // count.
    ASSERT_EQ(want.facets, 20);
    ASSERT_EQ(want.solid, 1);
    ASSERT_NEAR(want.area, 1400, 1e-9);
    ASSERT_NEAR(want.volume, 3000, 1e-9);
    for (const Written& w : every_form(l_prism())) {
        const std::string path = dir / w.name;
        w.write(path);
        const engine::LoadResult loaded = load(path);
        ASSERT_EQ(loaded.status, KELVRA_LOAD_OK) << w.name << ": " << loaded.message;
        EXPECT_EQ(loaded.held, 20) << w.name;
        expect_same(measure(), want, w.name);
        // Shared corners stay shared: one point a vertex (the negative habit
        // writes each polygon's corners afresh).
        EXPECT_EQ(engine::store().point_count, w.name == "negative.obj" ? 36 : 12) << w.name;
        // Of these formats only 3MF states a unit; OBJ, PLY and OFF have no field for one.
        const bool mm = w.name.ends_with(".3mf");
        EXPECT_EQ(kelvra_model_units(), mm ? KELVRA_UNITS_MILLIMETRES : KELVRA_UNITS_UNSTATED)
            << w.name;
    }
}

TEST_F(Formats, PiecesOfAnyLengthGiveTheSameStoreAsOnePiece) {
    // Two prisms, so that negative indices and faces reach across pieces.
    const PolyMesh m = joined(l_prism(), l_prism({30, 0, 0}));
    const std::string paths[] = {dir / "negative.obj", dir / "ascii.ply"};
    write_file(paths[0], obj(m, ObjHabit::negative));
    write_file(paths[1], ply(m, PlyForm::ascii));
    for (const std::string& path : paths) {
        ASSERT_EQ(load(path).status, KELVRA_LOAD_OK);
        const engine::Store& s = engine::store();
        // Copies, because s refers to the one store, which the loads below fill again.
        const std::vector<PointRecord> points(s.points.data(), s.points.data() + s.points.size());
        const std::vector<TriangleRecord> triangles(s.triangles.data(),
                                                    s.triangles.data() + s.triangles.size());
        for (std::size_t bytes : {1, 7, 64}) {
            engine::formats::set_text_piece_bytes(bytes);
            ASSERT_EQ(load(path).status, KELVRA_LOAD_OK) << bytes;
            // The sizes are asserted before the bytes are compared, since memcmp reads as many
            // records as the reference has and would run past the end of a shorter store.
            ASSERT_EQ(s.points.size(), points.size()) << path << " " << bytes;
            ASSERT_EQ(s.triangles.size(), triangles.size()) << path << " " << bytes;
            EXPECT_EQ(
                std::memcmp(s.points.data(), points.data(), points.size() * sizeof(PointRecord)), 0)
                << path << " " << bytes;
            EXPECT_EQ(std::memcmp(s.triangles.data(), triangles.data(),
                                  triangles.size() * sizeof(TriangleRecord)),
                      0)
                << path << " " << bytes;
        }
    }
}

// A transform is three rows of a matrix and then the shift, so its last three numbers are x, y and
// z. The point (1, 0, 0) of the second component moves to (4, 0, 0), is lifted to (4, 0, 1) and
// becomes (40, 0, 10) in millimetres. In the mirrored item it goes to x = -1 - 1 = -2, which is
// -20 mm.
TEST_F(Formats, A3mfBuildPutsComponentsAndItemsUnderTheirTransformsInMillimetres) {
    // Object 1 twice through object 2's components (once moved 3 cm along x),
    // and object 2 lifted 1 cm by its build item, in centimetres; then object 1
    // mirrored in x by a second item, which must still face outward.
    const std::string model = mf_model(
        mf_object(1, l_prism({0, 0, 0}, 1)) +
            "<object id=\"2\" type=\"model\"><components><component objectid=\"1\"/>"
            "<component objectid=\"1\" transform=\"1 0 0 0 1 0 0 0 1 3 0 0\"/></components>"
            "</object>\n",
        "<item objectid=\"2\" transform=\"1 0 0 0 1 0 0 0 1 0 0 1\"/>\n"
        "<item objectid=\"1\" transform=\"-1 0 0 0 1 0 0 0 1 -1 0 0\"/>\n",
        "centimeter");
    const std::string path = dir / "build.3mf";
    ASSERT_TRUE(write_3mf(path, model));
    ASSERT_EQ(load(path).status, KELVRA_LOAD_OK);
    // Measured before the STL reference is made, because that loads over this model.
    const kelvra_mesh_report got = measure();

    // The same in millimetres from STL: the prism is 200 mm on a side and 10 mm
    // high; the mirrored copy reaches from x = -10 down to -210.
    fixtures::Facets want;
    // Applies mirror, scale and shift in that order, with the shift already in millimetres: x = 1
    // mirrored with dx = -10 gives -20. The facets come by value, so the caller's stay as they
    // were.
    auto scaled = [](fixtures::Facets f, float dx, float dz, bool mirror) {
        for (auto& facet : f) {
            for (auto& v : facet) v = {(mirror ? -v.x : v.x) * 10 + dx, v.y * 10, v.z * 10 + dz};
            // A mirror turns every facet's winding round; flipping it back keeps the normals
            // outward.
            if (mirror) facet = fixtures::flipped(facet);
        }
        return f;
    };
    want = fixtures::joined(scaled(l_prism_facets({0, 0, 0}, 1), 0, 10, false),
                            scaled(l_prism_facets({0, 0, 0}, 1), 30, 10, false));
    want = fixtures::joined(want, scaled(l_prism_facets({0, 0, 0}, 1), -10, 0, true));
    const kelvra_mesh_report stl = report_of_stl(want);
    // Three prisms of 20 facets. The first two overlap in space, yet each stays a shell of its
    // own.
    ASSERT_EQ(stl.facets, 60);
    ASSERT_EQ(stl.shells, 3);
    expect_same(got, stl, "build.3mf");
    // Matching volumes would also hold if both meshes were inside out; the sign shows they face
    // outward. Each prism has 30000 * 10 = 300000 cubic millimetres, so the sum is 900000.
    EXPECT_GT(got.volume, 0);
}

// The early cases carry a misleading extension or none, so only their bytes can give the answer.
// The "hello world" cases say nothing by their bytes and fall back on the extension, which is
// matched without regard to case and, as a.stlb shows, may have more letters after it.
TEST(FormatsKind, IsToldByTheBytesFirstThenByTheExtension) {
    struct Case {
        std::string bytes, name;
        Kind kind;
    } cases[] = {
        {std::string("PK\x03\x04rest", 8), "a.obj", Kind::three_mf},
        {"solid x\nfacet", "a.obj", Kind::stl},
        {std::string(84, '\0'), "a.ply", Kind::stl}, // 84 + 50 * 0 bytes
        {"ply\nformat ascii 1.0\n", "a.stl", Kind::ply},
        {"ply\r\nformat ascii 1.0\r\n", "a", Kind::ply},
        {"OFF\n8 6 0\n", "a", Kind::off},
        {"COFF 8 6 0\n", "a", Kind::off},
        {"# cube\n\nv 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "a", Kind::obj},
        {"g only groups\nf 1 2 3\n", "a", Kind::none}, // no vertex yet
        {"hello world\n", "a.off", Kind::off},
        {"hello world\n", "a.OBJ", Kind::obj},
        {"hello world\n", "a.3MF", Kind::three_mf},
        {"hello world\n", "a.stlb", Kind::stl},
        {"hello world\n", "notes.txt", Kind::none},
        {"", "empty", Kind::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::formats::kind_of(c.bytes.data(), c.bytes.size(), c.bytes.size(), c.name),
                  c.kind)
            << c.name << ": " << c.bytes;
}

TEST_F(Formats, BrokenFilesSayWhatAndWhereAndLeaveTheStoreAlone) {
    const PolyMesh m = l_prism();
    std::string big = ply(m, PlyForm::big_endian);
    struct Case {
        std::string name, bytes, message;
    } cases[] = {
        {"index.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n",
         "line 4: a face names vertex 4, but the file has 3 vertices"},
        {"zero.obj", "v 0 0 0\nf 0 1 2\n", "line 2: a face names vertex 0"},
        {"far.obj", "v 0 0 0\nf -4 -2 -7777777777777777771\n",
         "line 2: a face names a vertex number beyond any model's vertices"},
        {"two.obj", "v 0 0 0\nv 1 0 0\n\nf 1 2\n", "line 4: a face needs three corners"},
        {"coordinate.obj", "v 0 0 0\nv 1 zero 0\n", "line 2: a vertex needs three numbers"},
        {"back.obj", "v 0 0 0\nf -1 -2 -3\n", "line 2: a face names vertex"},
        {"count.ply",
         "ply\nformat binary_little_endian 1.0\nelement vertex 4000000000\n"
         "property float x\nproperty float y\nproperty float z\nend_header\n",
         "element vertex announces 4000000000, more than the file's 0 bytes"},
        {"cut.ply", big.substr(0, big.size() - 7), "the file ends at byte"},
        {"noxyz.ply", "ply\nformat ascii 1.0\nelement vertex 1\nproperty float x\nend_header\n1\n",
         "the vertex element lacks x, y or z"},
        {"face.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\n"
         "property float z\nelement face 1\nproperty list uchar int vertex_indices\nend_header\n"
         "0 0 0\n1 0 0\n0 1 0\n3 0 1 3\n",
         "face 1 names vertex 3, but the file has 3 vertices"},
        {"header.ply", "ply\nformat ascii 1.0\nelement vertex 1\n", "no end_header line"},
        {"counts.off", "OFF\n99999999 1 0\n0 0 0\n", "99999999 vertices and 1 faces cannot fit"},
        {"short.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n", "the file ends in face 1 of 1"},
        {"index.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 7\n", "face 1 names vertex 7"},
        {"notzip.3mf", "not a zip archive", "not a zip archive"},
    };
    // A model to keep.
    engine::create_cube(engine::store(), {});
    // The cube has 8 points and none of the broken files has 8 vertices, so a file that got into
    // the store, even in part, would change this count.
    const int32_t kept = engine::store().point_count;
    // The checks in the loop are EXPECTs, so one wrong message does not hide the cases after it.
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        write_file(path, c.bytes);
        const engine::LoadResult loaded = load(path);
        EXPECT_EQ(loaded.status, KELVRA_LOAD_BROKEN) << c.name;
        EXPECT_NE(loaded.message.find(c.message), std::string::npos)
            << c.name << ": " << loaded.message;
        EXPECT_EQ(engine::store().point_count, kept) << c.name;
    }
}

TEST_F(Formats, A3mfSaysWhatIsMissingOrTooLarge) {
    const PolyMesh m = l_prism();
    const std::string object = mf_object(1, m);
    // In cycle.3mf object 2 holds 3 and 3 holds 2, so following components without a check would
    // never end. In bomb.3mf the blanks are harmless XML and only the size can refuse it: 20 << 20
    // is 20971520 bytes, over 64 times any file smaller than 327680 bytes.
    struct Case {
        std::string name;
        std::vector<std::pair<std::string, std::string>> entries;
        std::string message;
    } cases[] = {
        {"nomodel.3mf",
         {{"[Content_Types].xml", kContentTypes}, {"readme.txt", "hello"}},
         "the archive holds no 3D model (3D/3dmodel.model)"},
        {"index.3mf",
         {{"3D/3dmodel.model",
           mf_model("<object id=\"1\"><mesh><vertices><vertex x=\"0\" y=\"0\" z=\"0\"/>"
                    "</vertices><triangles><triangle v1=\"0\" v2=\"0\" v3=\"5\"/></triangles>"
                    "</mesh></object>",
                    "<item objectid=\"1\"/>")}},
         "3D/3dmodel.model line 4: a triangle names vertex 5, but object 1 has 1 vertices"},
        {"item.3mf",
         {{"3D/3dmodel.model", mf_model(object, "<item objectid=\"9\"/>")}},
         "object 9 is not in 3D/3dmodel.model"},
        {"cycle.3mf",
         {{"3D/3dmodel.model",
           mf_model(object + "<object id=\"2\"><components><component objectid=\"3\"/>"
                             "</components></object><object id=\"3\"><components><component "
                             "objectid=\"2\"/></components></object>",
                    "<item objectid=\"2\"/>")}},
         "contains itself"},
        {"xml.3mf", {{"3D/3dmodel.model", "<model><resources>"}}, "3D/3dmodel.model line 1: "},
        {"unit.3mf",
         {{"3D/3dmodel.model", mf_model(object, "<item objectid=\"1\"/>", "parsec")}},
         "unknown unit \"parsec\""},
        {"empty.3mf", {{"3D/3dmodel.model", mf_model(object, "")}}, "the build holds no mesh"},
        // 20 MB of blanks inflate from a few kilobytes.
        {"bomb.3mf",
         {{"3D/3dmodel.model",
           mf_model(object, "<item objectid=\"1\"/>" + std::string(20 << 20, ' '))}},
         "inflates to more than 64 times the file's size"},
    };
    for (const Case& c : cases) {
        const std::string path = dir / c.name;
        // Stops the test on a failed write, since the load would then complain of something other
        // than what the case is about.
        ASSERT_TRUE(write_zip(path, c.entries)) << c.name;
        const engine::LoadResult loaded = load(path);
        EXPECT_EQ(loaded.status, KELVRA_LOAD_BROKEN) << c.name;
        EXPECT_NE(loaded.message.find(c.message), std::string::npos)
            << c.name << ": " << loaded.message;
    }
}

// The area of the polygon on the points (x, y, 0), counter-clockwise, against
// what its triangles cover.
TEST(FormatsPolygons, EarClippingCutsPolygonsThatAreNotConvexExactly) {
    struct Case {
        std::string name;
        // The corners as x, y pairs, counter-clockwise. The comb has 12 corners and an area of 5 +
        // 3 * 2 = 11.
        std::vector<float> xy;
    } cases[] = {
        {"comb", {0, 0, 5, 0, 5, 3, 4, 3, 4, 1, 3, 1, 3, 3, 2, 3, 2, 1, 1, 1, 1, 3, 0, 3}},
        {"star", {0, -3, 1, -1, 3, 0, 1, 1, 0, 3, -1, 1, -3, 0, -1, -1}},
        {"collinear", {0, 0, 1, 0, 2, 0, 2, 2, 1, 2, 0, 2}},
        {"arrow", {0, 0, 4, 2, 0, 4, 1, 2}},
    };
    for (const Case& c : cases) {
        // Both directions are tried because a cutter that assumed one winding would take the
        // hollow corners for the bulging ones in the other.
        for (const bool upside_down : {false, true}) {
            const std::size_t k = c.xy.size() / 2;
            std::vector<float> xyz;
            std::vector<uint32_t> poly(k);
            double shoelace = 0;
            for (std::size_t i = 0; i < k; ++i) {
                // Seen from below, the same polygon turns the other way.
                const std::size_t j = upside_down ? k - 1 - i : i;
                xyz.insert(xyz.end(), {c.xy[2 * j], c.xy[2 * j + 1], 0});
                poly[i] = static_cast<uint32_t>(i);
            }
            for (std::size_t i = 0; i < k; ++i) {
                const float* a = &xyz[3 * i];
                const float* b = &xyz[3 * ((i + 1) % k)];
                // Adds up to twice the signed area: 22 for the comb, and -22 for it upside down.
                shoelace += double{a[0]} * b[1] - double{b[0]} * a[1];
            }
            // A polygon of k corners cuts into k - 2 triangles whatever its shape: 10 triangles
            // and 30 indices for the comb.
            std::vector<uint32_t> out(3 * (k - 2));
            engine::formats::triangulate(xyz.data(), poly.data(), k, out.data());
            double covered = 0, signed_sum = 0;
            for (std::size_t t = 0; t < k - 2; ++t) {
                const float *a = &xyz[3 * out[3 * t]], *b = &xyz[3 * out[3 * t + 1]],
                            *d = &xyz[3 * out[3 * t + 2]];
                const double s = (double{b[0]} - a[0]) * (double{d[1]} - a[1]) -
                                 (double{b[1]} - a[1]) * (double{d[0]} - a[0]);
                // Both sums are needed. A plain fan from the arrow's first corner gives 16 and -4:
                // the signed sum is the right 12, but 20 is covered, because one triangle lies
                // over the notch and turns the other way. They agree only when no triangle is
                // turned against the polygon.
                covered += std::fabs(s), signed_sum += s;
            }
            // The coordinates are small whole numbers, so the products and sums are exact in
            // double and no wider tolerance is needed.
            EXPECT_DOUBLE_EQ(covered, std::fabs(shoelace)) << c.name << upside_down;
            EXPECT_DOUBLE_EQ(signed_sum, shoelace) << c.name << upside_down;
        }
    }
}

} // namespace

namespace {

using engine::formats::three_mf::Model;
using engine::formats::three_mf::PartReader;
using engine::formats::three_mf::Run;

// The part read by one parser, as a stream.
Model read_whole(const std::string& text) {
    Model m;
    PartReader reader(m, 0, "3D/3dmodel.model");
    // The last argument marks the end of the text; here everything comes in one call.
    EXPECT_TRUE(reader.feed(text.data(), text.size(), true)) << reader.error();
    return m;
}

// The part read with its runs on every core, as a large part is read; false
// when the text cannot be cut or a run does not fit.
bool read_cut(const std::string& text, Model& m) {
    std::vector<Run> runs;
    // A text that cannot be cut is turned down before any parser starts, so m is still untouched.
    if (!engine::formats::three_mf::read_runs(text.data(), text.size(), runs, 1)) return false;
    PartReader reader(m, 0, "3D/3dmodel.model");
    // The reader gets a pointer to the vector, which therefore has to live, unchanged, until the
    // last feed.
    reader.use_runs(&runs);
    std::size_t at = 0;
    bool read = true;
    for (const Run& run : runs) {
        // The parser sees only the text between the runs. With runs at 100 to 400 and 500 to 800
        // in 900 bytes it is fed 0 to 100, 400 to 500 and, after the loop, 800 to 900 as the end.
        // Once a feed fails, the && keeps later pieces from being fed.
        read = read && reader.feed(text.data() + at, run.begin - at, false);
        at = run.end;
    }
    // Parsing the gaps without an error is not enough: a run the reader never took would leave its
    // vertices or triangles out of the model.
    return read && reader.feed(text.data() + at, text.size() - at, true) && reader.took_every_run();
}

TEST(Formats3mfRuns, ReadOnEveryCoreTheyGiveWhatOneParserGives) {
    const std::string model =
        mf_model(mf_object(1, l_prism()) + mf_object(2, joined(l_prism(), l_prism({30, 0, 0}))),
                 "<item objectid=\"1\"/><item objectid=\"2\"/>");
    const Model whole = read_whole(model);
    Model cut;
    ASSERT_TRUE(read_cut(model, cut));
    // Compared whole, so the order must match as well as the values: runs read side by side have
    // to end up where one parser would put them.
    EXPECT_EQ(cut.xyz, whole.xyz);
    EXPECT_EQ(cut.corners, whole.corners);
    // Asserted, because the next lines index the second object, which is two prisms: 2 * 12 = 24
    // vertices and 2 * 20 = 40 triangles.
    ASSERT_EQ(cut.objects.size(), 2u);
    EXPECT_EQ(cut.objects[1].vertices, 24u);
    EXPECT_EQ(cut.objects[1].triangles, 40u);

    // Texts that cannot be cut safely are read whole.
    for (const std::string& odd : {
             // One text has a vertex tag inside a comment, the other a bare angle bracket inside
             // CDATA. Neither is markup, but a plain search for tags could take it for some.
             std::string("<!-- <vertex x=\"1\" y=\"1\" z=\"1\"/> -->") + model,
             model.substr(0, model.find("<resources>")) + "<![CDATA[<]]>" +
                 model.substr(model.find("<resources>")),
         }) {
        Model m;
        EXPECT_FALSE(read_cut(odd, m));
    }
    // A corner beyond its object's vertices is left to the whole reading,
    // which says where it is.
    std::string bad = model;
    // Four characters past the match is the first digit of the number, and that one digit is
    // replaced. The first triangle belongs to object 1, whose vertices are 0 to 11, so 99 is out
    // of range; a second digit left behind would only make it larger.
    bad.replace(bad.find("v3=\"") + 4, 1, "99");
    Model m;
    EXPECT_FALSE(read_cut(bad, m));
}

} // namespace
