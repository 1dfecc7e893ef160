// The mesh report's words and numbers, as the Mesh Report window and
// kelvra-info show them.
#include "report/mesh_report_text.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace viewer {
namespace {

// Rounding keeps six significant digits, as in -8.352505832 to -8.35251, but does not cut into the
// whole part: 1047197.551 gives 1047198, seven digits. Zero loses its minus sign, and very small
// or very large values turn to exponent form.
TEST(MeshReportText, ReadableNumbers) {
    const std::pair<double, const char*> cases[] = {
        {0, "0"},
        {-0.0, "0"},
        {600, "600"},
        {1047197.551, "1047198"},
        {12.5, "12.5"},
        {0.00123456, "0.00123456"},
        {-8.352505832, "-8.35251"},
        {3.000000001, "3"},
        {2e-7, "2e-07"},
        {1e16, "1e+16"},
        {-0.0000001, "-1e-07"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(readable_number(value), text) << value;
    EXPECT_EQ(readable_count(0), "0");
    EXPECT_EQ(readable_count(999), "999");
    EXPECT_EQ(readable_count(10000000), "10,000,000");
}

// The figures agree with a cube of side 10: two facets on each of 6 faces, 12 x 3 / 2 = 18 edges,
// volume 10 x 10 x 10, area 6 x 100. The fault counts, size and centre stay zero, so a test sets
// just what it needs.
kelvra_mesh_report solid_cube() {
    kelvra_mesh_report r{};
    r.facets = 12, r.vertices = 8, r.shells = 1, r.edges = 18;
    r.solid = 1, r.has_box = 1, r.volume = 1000, r.area = 600;
    return r;
}

TEST(MeshReportText, Verdicts) {
    kelvra_mesh_report r = solid_cube();
    EXPECT_EQ(mesh_verdict(r), "closed and consistently oriented");
    // The solid flag stays 1; the negative sign of the volume alone turns the verdict to inside
    // out.
    r.volume = -1000;
    EXPECT_EQ(mesh_verdict(r), "closed and consistently oriented, but inside out (every facet "
                               "faces inward)");

    r = solid_cube();
    r.solid = 0, r.inconsistent_edges = 3;
    EXPECT_EQ(mesh_verdict(r), "closed but not consistently oriented: 3 edges between facets "
                               "facing opposite ways (flipped facets)");

    r = solid_cube();
    // Counts of 1 and of more than 1 are mixed to cover singular and plural wording. Edge faults
    // come before the semicolon, facet faults after it.
    r.solid = 0, r.open_edges = 1, r.non_manifold_edges = 2, r.degenerate_facets = 1,
    r.duplicate_facets = 4;
    EXPECT_EQ(mesh_verdict(r), "not closed: 1 open edge (holes), 2 edges shared by three or more "
                               "facets; 1 degenerate facet, 4 duplicate facets");

    // Only degenerate facets: no edge to join them, so nothing closes.
    r = kelvra_mesh_report{};
    r.facets = r.degenerate_facets = 1, r.vertices = 2, r.has_box = 1;
    EXPECT_EQ(mesh_verdict(r), "not closed: no facet has an area; 1 degenerate facet");
    EXPECT_EQ(missing_volume_reason(r), "not closed");

    EXPECT_EQ(mesh_verdict(kelvra_mesh_report{}), "empty: no facets");
    r = kelvra_mesh_report{};
    // Both facets count as NaN facets, which selects this wording; the 5 corners do not appear in
    // it.
    r.facets = r.nan_facets = 2, r.nan_corners = 5;
    EXPECT_EQ(mesh_verdict(r), "nothing to measure: every facet has a NaN corner");
}

TEST(MeshReportText, LinesOfASolidAndOfAnOpenSurface) {
    kelvra_mesh_report r = solid_cube();
    r.size[0] = r.size[1] = r.size[2] = 10;
    r.center[0] = 5, r.center[1] = 5, r.center[2] = 5;
    const std::string text = mesh_report_text(r, "  ");
    // The matches include the padding: after the two-space indent, values start 21 characters in,
    // so "Volume:" is followed by 14 spaces and "Centre of volume:" by 4.
    EXPECT_NE(text.find("  Size:                10 x 10 x 10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Volume:              1000\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Centre of volume:    5, 5, 5\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  (units as in the file; most STL files use millimetres)\n"),
              std::string::npos);

    // The centre set above stays in the report, so its line has to disappear because the mesh is
    // no longer solid, not because the value is zero.
    r.solid = 0, r.open_edges = 3, r.volume = 912.5;
    const auto lines = mesh_report_lines(r);
    const auto volume =
        std::find_if(lines.begin(), lines.end(), [](const auto& l) { return l.first == "Volume"; });
    // Stops the test if the line is missing, since the next check dereferences the iterator.
    ASSERT_NE(volume, lines.end());
    EXPECT_EQ(volume->second, "not closed (estimate 912.5)");
    EXPECT_TRUE(std::none_of(lines.begin(), lines.end(),
                             [](const auto& l) { return l.first == "Centre of volume"; }));
    EXPECT_EQ(lines.back().first, "Verdict");

    // Closed with a flipped facet: the volume line says what the verdict says.
    r.open_edges = 0, r.inconsistent_edges = 3;
    const std::string flipped = mesh_report_text(r);
    EXPECT_NE(flipped.find("Volume:              not consistently oriented (estimate 912.5)\n"),
              std::string::npos)
        << flipped;
    EXPECT_NE(flipped.find("Verdict:             closed but not consistently oriented"),
              std::string::npos);
}

TEST(MeshReportText, AModelInMillimetresLabelsItsMeasures) {
    kelvra_mesh_report r = solid_cube();
    r.size[0] = r.size[1] = r.size[2] = 10;
    r.center[0] = 5, r.center[1] = 5, r.center[2] = 5;
    const std::string text = mesh_report_text(r, "", KELVRA_UNITS_MILLIMETRES);
    for (const char* line :
         {"Size:                10 x 10 x 10 mm\n", "Surface area:        600 mm²\n",
          "Volume:              1000 mm³\n", "Centre of volume:    5, 5, 5 mm\n",
          "(millimetres, as the file states)\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << text;
    // The hint about usual STL units must give way to the unit the file states, not stand beside
    // it.
    EXPECT_EQ(text.find("most STL files"), std::string::npos);
}

} // namespace
} // namespace viewer
