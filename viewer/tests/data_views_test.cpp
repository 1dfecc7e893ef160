/*
 * Compares the texts of the data list and the facts box with the core's own state, without a real
 * window. The tests put settings into v, call start() and run a command; rec then holds what the
 * core passed on: row count, list refreshes and information boxes. List rows run through the
 * points first and then the triangles, and expected texts are either formatted from v's tables or
 * written out. Two tests also set counts and tables in v by hand, to reach sizes and values that
 * no small model gives.
 */
#include "core/controls.h"
#include "core/data_views.h"
#include "settings/number_format.h"
#include "viewer_fixture.h"

#include <platform/text_field.h>

namespace viewer_test {
namespace {

namespace id = viewer::id;

class DataViews : public ViewerTest {
  protected:
    std::string cell(int64_t row, int column) {
        return viewer::list_cell_text(v, row, column).value_or("<none>");
    }
    std::vector<std::string> row_texts(int64_t row) {
        std::vector<std::string> out;
        for (int c = 0; c < 6; ++c) out.push_back(cell(row, c));
        return out;
    }
};

// Rows count from 0 but both tables from 1: row 0 is points[1], row 8 is triangles[1] and row 19
// is triangles[12].
TEST_F(DataViews, TheCubesTwentyRows) {
    v.settings.ShowData = 1;
    start();
    viewer::run_command(v, id::kCube);
    ASSERT_EQ(rec.row_count, 20);
    for (int64_t row = 0; row < 8; ++row) {
        const PointRecord& p = v.points[row + 1];
        const float xyz[3] = {p.X, p.Y, p.Z};
        for (int c = 0; c < 3; ++c) EXPECT_EQ(cell(row, c), viewer::format_mask(xyz[c], "0.0"));
        // Colours hold red in the lowest byte, then green, then blue. The shift binds tighter than
        // the mask, so blue is (Color >> 16) & 0xFF.
        EXPECT_EQ(cell(row, 3), viewer::text_form(p.Color & 0xFF));
        EXPECT_EQ(cell(row, 5), viewer::text_form(p.Color >> 16 & 0xFF));
    }
    for (int64_t row = 8; row < 20; ++row) {
        const TriangleRecord& t = v.triangles[row - 7];
        EXPECT_EQ(row_texts(row)[0], viewer::text_form(t.P1));
        for (int c = 0; c < 3; ++c) {
            const std::string corner = cell(row, c);
            ASSERT_EQ(corner.size(), 2u) << row; // one blank and the index 1 .. 8
            EXPECT_EQ(corner[0], ' ');
            EXPECT_GE(corner[1], '1');
            EXPECT_LE(corner[1], '8');
        }
        EXPECT_EQ(cell(row, 4), viewer::text_form(t.Color >> 8 & 0xFF));
    }
    // Column 6 and row 20 are the first ones past the end; they are answered, but with nothing in
    // them.
    EXPECT_EQ(cell(0, 6), "");
    EXPECT_EQ(cell(20, 0), "");
}

TEST_F(DataViews, AsIsDataChoosesCurrentOrBuiltCoordinates) {
    fs::create_directory(root / "stl_models");
    // One corner a little left of zero: it shows as 0.0, without a sign.
    {
        // A binary STL: an 80-byte header, a 32-bit count, then 50 bytes per triangle, which are
        // 12 floats and two spare bytes.
        std::ofstream out(root / "stl_models" / "one.stl", std::ios::binary);
        out.write(std::string(80, ' ').data(), 80);
        const uint32_t count = 1;
        out.write(reinterpret_cast<const char*>(&count), 4);
        // The normal comes first, then the corners (-0.04, 12.34, -7.06), (1234.5, 0, 0) and (0,
        // 10, 0).
        const float f[12] = {0, 0, 1, -0.04f, 12.34f, -7.06f, 1234.5f, 0, 0, 0, 10, 0};
        out.write(reinterpret_cast<const char*>(f), sizeof f);
        out.write("\0\0", 2);
    }
    v.settings.ShowData = 1;
    platform::copy_to_field(v.settings.rs.CFN, "stl_models/one.stl");
    start();
    viewer::run_command(v, id::kFile);
    ASSERT_EQ(rec.row_count, 4);
    const PointRecord& p = v.points[1];
    // If both sets of coordinates were equal, the checks below could not tell which one the list
    // shows.
    ASSERT_NE(p.X, p.X0); // fitted and turned since it was read
    EXPECT_EQ(cell(0, 0), viewer::format_mask(p.X, "0.0"));
    const int refreshes = rec.list_refreshes;
    viewer::run_command(v, id::kAsIsData);
    EXPECT_EQ(v.settings.AsIsData, 0);
    EXPECT_EQ(rec.list_refreshes, refreshes + 1); // the open list shows the switch at once
    // With AsIsData at 0 the file's values appear: -0.04 gives "0.0", 12.34 gives "12.3" and -7.06
    // gives "-7.1", joined here without gaps.
    EXPECT_EQ(row_texts(0)[0] + row_texts(0)[1] + row_texts(0)[2], "0.012.3-7.1");
    EXPECT_EQ(cell(1, 0), "1234.5");
    EXPECT_EQ(row_texts(3)[0] + row_texts(3)[1] + row_texts(3)[2], " 1 2 3");
}

TEST_F(DataViews, AHiddenListIsNotAnswered) {
    start();
    ASSERT_EQ(v.settings.ShowData, 0);
    EXPECT_FALSE(viewer::list_cell_text(v, 0, 0).has_value());
}

// Two full counts make 2 * 2147483647 = 4294967294 rows, too many even for an int32_t. A negative
// count adds no rows.
TEST_F(DataViews, RowsOfTheLargestModelsNeedSixtyFourBits) {
    EXPECT_EQ(viewer::list_row_count(INT32_MAX, INT32_MAX), 4294967294);
    EXPECT_EQ(viewer::list_row_count(-1, -1), 0);
    EXPECT_EQ(viewer::list_row_count(0, 0), 0);
    EXPECT_EQ(viewer::list_row_count(8, 12), 20);
    // The triangle rows beyond 2^31 points: only the triangle table is read.
    TriangleRecord triangles[3] = {};
    // Slot 0 stays unused, so slot 2 is the last of the two triangles. No point table is set up
    // for the huge point count.
    triangles[2].P1 = 17;
    triangles[2].Color = 0x00FF0080;
    v.settings.ShowData = 1;
    v.point_count = INT32_MAX;
    v.triangles = triangles;
    v.triangle_count = 2;
    // The row less the point count is 1, which is the second triangle, triangles[2]. Its colour
    // 0x00FF0080 splits into red 0x80 = 128, green 0 and blue 0xFF = 255.
    EXPECT_EQ(row_texts(int64_t{INT32_MAX} + 1),
              (std::vector<std::string>{" 17", " 0", " 0", " 128", " 0", " 255"}));
    EXPECT_EQ(cell(int64_t{INT32_MAX} + 2, 0), "");
}

TEST_F(DataViews, TheFactsBoxOfTheCube) {
    start();
    viewer::run_command(v, id::kCube);
    viewer::run_command(v, id::kSettings);
    ASSERT_EQ(rec.information.size(), 1u);
    EXPECT_EQ(rec.information[0].first, "Kelvra Demo Settings");
    // The counts stand without a leading blank, while the settings' numbers keep one and drop the
    // zero before the point, as in " .02".
    EXPECT_EQ(rec.information[0].second, "Model Type: \tCube\r\n"
                                         "Points: \t\t8\r\n"
                                         "Triangles: \t\t12\r\n\r\n"
                                         "BG Image: \tstars.jpg\r\n\r\n"
                                         "Show Data\tOff\r\n"
                                         "Auto Refresh Data\tOff\r\n"
                                         "Current Data\tOn\r\n\r\n"
                                         "Gradient\t\tOn\r\n"
                                         "Surface Lines\tOn\r\n"
                                         "Markers\t\tOff\r\n"
                                         "BackFace Cull\tOn\r\n"
                                         "Depth Sort\tOn\r\n\r\n"
                                         "Point Size\t\t 2\r\n"
                                         "Gradient Direction\t 3\r\n"
                                         "Spin Step Angle\t .02\r\n"
                                         "Spin Step Interval\t 50\r\n\r\n"
                                         "Rotate X\t\tOn\r\n"
                                         "Rotate Y\t\tOn\r\n"
                                         "Rotate Z\t\tOn\r\n");
}

TEST_F(DataViews, TheFactsBoxFollowsTheCountsAndSettings) {
    fs::create_directory(root / "stl_models");
    write_stl(root / "stl_models" / "empty.stl", 0);
    platform::copy_to_field(v.settings.rs.CFN, "stl_models/empty.stl");
    start();
    viewer::run_command(v, id::kFile);
    viewer::show_model_info(v); // the counts are fetched afresh
    const std::string& empty = rec.information.back().second;
    // Searching backwards from position 0 can match at the start alone, so this asks whether the
    // text begins with these lines.
    EXPECT_EQ(empty.rfind("Model Type: \tFile\r\nPoints: \t\t0\r\nTriangles: \t\t0\r\n\r\n", 0), 0u)
        << empty;

    // Values set by hand, past what the commands above produce: a shape number with no name, a
    // negative count, a path whose folders must go, and a RotateY of 2, which still reads On.
    v.point_count = 1234567;
    v.triangle_count = -1;
    v.settings.rs.Shape = 7;
    platform::copy_to_field(v.settings.BGImage, "/elsewhere/deep/blue.png");
    v.settings.ShowData = 1;
    v.settings.AsIsData = 0;
    v.settings.RotateY = 2;
    v.settings.Angle = -0.05f;
    const std::string text = viewer::model_info_text(v);
    for (const char* part : {"Model Type: \t\r\n", "Points: \t\t1,234,567\r\n",
                             "Triangles: \t\t-1\r\n", "BG Image: \tblue.png\r\n",
                             "Show Data\tOn\r\nAuto Refresh Data\tOn\r\nCurrent Data\tOff\r\n",
                             "Spin Step Angle\t-.05\r\n", "Rotate Y\t\tOn\r\n"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
    // Without a picture the label stays and nothing follows its tab.
    platform::copy_to_field(v.settings.BGImage, "");
    EXPECT_NE(viewer::model_info_text(v).find("BG Image: \t\r\n\r\n"), std::string::npos);
}

} // namespace
} // namespace viewer_test
