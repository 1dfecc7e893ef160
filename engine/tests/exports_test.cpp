// The exports as a client calls them: the no-model state, data access,
// reset, the version text, file loading by BSTR and the model-changed
// notification.
#include "store.h"
#include "temp_folder.h"
#include "test_models.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <string>
#include <vector>

namespace engine {
namespace {

using testing::bits;
using testing::make_draw_points;
using testing::same_bytes;
using testing::snapshot;

// Runs in a freshly started copy of this test program, where no model has
// been built yet; each complaint goes to standard error and fails the exit.
int no_model_failures = 0;
// A failed condition is printed and counted, and the check goes on, so one run of the child
// process lists every complaint. The count has to become the exit code, because the parent process
// cannot see this variable change.
#define CHECK_FRESH(cond)                                                                          \
    do {                                                                                           \
        if (!(cond)) {                                                                             \
            std::fprintf(stderr, "failed: %s\n", #cond);                                           \
            ++no_model_failures;                                                                   \
        }                                                                                          \
    } while (0)

void check_every_export_without_a_model() {
    CHECK_FRESH(stl_GetPointCount() == -1);
    CHECK_FRESH(stl_GetTriangleCount() == -1);
    // Both pointers start non-null and both counts at 5, so the nulls and the -1s checked below
    // can only come from the call writing its outputs.
    PointRecord* points = reinterpret_cast<PointRecord*>(8);
    TriangleRecord* triangles = reinterpret_cast<TriangleRecord*>(8);
    int32_t point_count = 5, triangle_count = 5;
    stl_GetDataPointers(&points, &point_count, &triangles, &triangle_count);
    CHECK_FRESH(points == nullptr && triangles == nullptr);
    CHECK_FRESH(point_count == -1 && triangle_count == -1);

    // One buffer serves both descriptors, the points from byte 0 and the triangles from byte 200.
    // All 400 bytes must still be 0xAB after the call, so a single byte copied through either
    // descriptor shows.
    std::vector<unsigned char> client(400, 0xAB);
    ArrayDescriptor pd{}, td{};
    pd.data = client.data();
    td.data = client.data() + 200;
    stl_GetDataArrays(&pd, &td);
    CHECK_FRESH(std::count(client.begin(), client.end(), 0xAB) == 400);
    // In this direction there are no records to overwrite. That the call created none shows in the
    // counts, which are still -1 at the end of the transforms.
    stl_SetData(&pd, &td);

    // Transforms and colouring have nothing to work on.
    float angle = 0.5f, step = 0.5f, z = 2;
    stl_MoveUp(), stl_MoveDown(), stl_MoveLeft(), stl_MoveRight();
    stl_RotateAboutXAxis(&angle), stl_RotateAboutYAxis(&angle), stl_RotateAboutZAxis(&angle);
    stl_ChangeSize(&step);
    // The call writes the factor back into the caller's variable, 1 + 0.5 = 1.5, even when there
    // is no model to scale.
    CHECK_FRESH(step == 1.5f);
    stl_ChangeZ(&z);
    stl_SetPointHighLow(), stl_CenterModel(), stl_ScaleToFit(), stl_Reset();
    int32_t dir = 7;
    stl_SetGradientDir(&dir);
    // The direction is a setting rather than model data, so it is stored without a model, and 7 is
    // kept although no colouring uses it.
    CHECK_FRESH(store().settings.GradientDir == 7);
    stl_SetPointGradientColors(), stl_SetTriangleGradientColors();
    CHECK_FRESH(stl_GetPointCount() == -1 && stl_GetTriangleCount() == -1);

    const Limits zero{};
    // stl_SetPointHighLow has run by now. With no points to scan it must leave all limits zero,
    // compared here as raw bytes.
    CHECK_FRESH(std::memcmp(&store().point_limits, &zero, sizeof zero) == 0);
    BSTR version = stl_GetDLLVersion();
    // The length counts bytes, and 3 for "2.0" means one byte per character instead of UTF-16
    // units.
    CHECK_FRESH(SysStringByteLen(version) == 3 && std::string(version) == "2.0");
    SysFreeString(version);
}

TEST(ExportsNoModel, EveryExportLeavesTheEmptyStoreAlone) {
    // "threadsafe" starts the test program anew for the check, so the store
    // is as loading left it, whatever ran before in this process.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The block runs in the child process. Its exit code is the only result that comes back, so
    // any counted failure is turned into exit code 1.
    EXPECT_EXIT(
        {
            check_every_export_without_a_model();
            std::exit(no_model_failures == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(ExportsVersion, EachCallReturnsItsOwnText) {
    BSTR a = stl_GetDLLVersion();
    BSTR b = stl_GetDLLVersion();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a, b);
    // The first text is freed before the second is read, so two calls sharing storage would show
    // up here as well as in the pointer comparison.
    SysFreeString(a);
    EXPECT_EQ(SysStringByteLen(b), 3u);
    EXPECT_EQ(std::string(b, 3), "2.0");
    // The terminator lies just past the counted length of 3, and C string functions rely on it.
    EXPECT_EQ(b[3], '\0');
    SysFreeString(b);
}

TEST(ExportsDataPointers, AddressRecordZeroOfTheStoresArrays) {
    stl_CreateCube();
    PointRecord* points = nullptr;
    TriangleRecord* triangles = nullptr;
    int32_t point_count = 0, triangle_count = 0;
    stl_GetDataPointers(&points, &point_count, &triangles, &triangle_count);
    EXPECT_EQ(points, store().points.data());
    EXPECT_EQ(triangles, store().triangles.data());
    EXPECT_EQ(point_count, 8);
    EXPECT_EQ(triangle_count, 12);
    EXPECT_EQ(stl_GetPointCount(), 8);
    EXPECT_EQ(stl_GetTriangleCount(), 12);
    // The pointers address record 0 while the records in use start at 1, so the cube's last corner
    // is points[8] and its last triangle triangles[12].
    EXPECT_EQ(points[8].X0, 50);
    EXPECT_EQ(triangles[12].P3, 5);
}

// A client's arrays, with room below and above for a lower bound that is
// not where engine records start, filled with bytes no record holds.
template <class Record> struct ClientArray {
    // Both bounds are inclusive: a lower bound of -3 and an upper of 402 give 406 records. The
    // descriptor points into this object's own buffer, so a copy of the object would still
    // describe the buffer of the one it was copied from.
    explicit ClientArray(int32_t lower_bound, int32_t upper)
        : bytes(static_cast<std::size_t>(upper - lower_bound + 1) * sizeof(Record), 0xCD) {
        descriptor.data = bytes.data();
        descriptor.lowerBound = lower_bound;
    }
    Record* at(int32_t i) {
        // The data pointer addresses the element at the lower bound, not element 0. With a lower
        // bound of -3, record 1 lies four records into the buffer. An index below the lower bound
        // would fall in front of it.
        return reinterpret_cast<Record*>(bytes.data() +
                                         (i - descriptor.lowerBound) * sizeof(Record));
    }
    std::vector<unsigned char> bytes;
    ArrayDescriptor descriptor{};
};

TEST(ExportsDataArrays, CopyByIndexWhateverTheLowerBound) {
    // Bound 0 leaves one spare record below record 1, bound -3 leaves four (-3 to 0) and bound 1
    // none. The spare ones must keep their 0xCD filling.
    for (int32_t lower_bound : {0, 1, -3}) {
        SCOPED_TRACE(lower_bound);
        stl_CreateSphere();
        const int32_t n = stl_GetPointCount(), m = stl_GetTriangleCount();
        ClientArray<PointRecord> points(lower_bound, n);
        ClientArray<TriangleRecord> triangles(lower_bound, m);
        stl_GetDataArrays(&points.descriptor, &triangles.descriptor);
        for (int32_t i = 1; i <= n; ++i)
            ASSERT_EQ(std::memcmp(points.at(i), &store().points[i], sizeof(PointRecord)), 0) << i;
        for (int32_t t = 1; t <= m; ++t)
            ASSERT_EQ(std::memcmp(triangles.at(t), &store().triangles[t], sizeof(TriangleRecord)),
                      0)
                << t;
        // Record 0 is never copied.
        for (int32_t i = lower_bound; i < 1; ++i)
            EXPECT_EQ(points.at(i)->Color, int32_t(0xCDCDCDCD));
    }
}

// What the client writes lands in the record of the same index, all fields
// included; counts, DrawPoints, the far point and every limit stay, and no
// notification goes out.
TEST(ExportsDataArrays, SetDataOverwritesRecordsAndNothingElse) {
    // The window callback is a lambda without captures, as a plain function pointer requires, so
    // the counter has to be static for it to reach.
    static int notices = 0;
    const uint32_t window = kelvra_window_register(
        [](uint32_t, uint32_t message, uintptr_t, intptr_t, void*) -> intptr_t {
            if (message == UM_MODEL_CHANGED) ++notices;
            return 0;
        },
        nullptr);
    for (int32_t lower_bound : {0, 1}) {
        SCOPED_TRACE(lower_bound);
        stl_CreateSphere();
        Store& s = store();
        s.settings.TargetWindow = window;
        // The draw points must exist before the snapshot below, or there would be nothing to show
        // that stl_SetData leaves them alone.
        ASSERT_NO_FATAL_FAILURE(make_draw_points());
        ClientArray<PointRecord> points(lower_bound, s.point_count);
        ClientArray<TriangleRecord> triangles(lower_bound, s.triangle_count);
        // The values depend on the index, so a record landing one place off fails the comparison.
        // With lower bound 0, the client's record 0 keeps its 0xCD bytes, and the store's record 0
        // must not pick them up.
        for (int32_t i = 1; i <= s.point_count; ++i)
            *points.at(i) = PointRecord{float(i), 2, 3, 4, 5, 6, 7, 8, i, -i};
        for (int32_t t = 1; t <= s.triangle_count; ++t)
            *triangles.at(t) = TriangleRecord{t, 1, 2, 3, 4, 5, t * 10, 6, 7};
        const auto drawn = snapshot(s.draw_points);
        const Limits point_limits = s.point_limits, triangle_limits = s.triangle_limits;
        const int32_t far_point = s.far_point;
        // Building the sphere has already notified this window, so only the change from here on
        // counts.
        const int notices_before = notices;

        stl_SetData(&points.descriptor, &triangles.descriptor);
        EXPECT_EQ(s.point_count, 402);
        EXPECT_EQ(s.triangle_count, 800);
        for (int32_t i = 1; i <= s.point_count; ++i)
            ASSERT_EQ(std::memcmp(points.at(i), &s.points[i], sizeof(PointRecord)), 0) << i;
        for (int32_t t = 1; t <= s.triangle_count; ++t)
            ASSERT_EQ(std::memcmp(triangles.at(t), &s.triangles[t], sizeof(TriangleRecord)), 0)
                << t;
        const char zero[sizeof(PointRecord)] = {};
        EXPECT_EQ(std::memcmp(&s.points[0], zero, sizeof(PointRecord)), 0);
        EXPECT_TRUE(same_bytes(drawn, snapshot(s.draw_points)));
        EXPECT_EQ(std::memcmp(&point_limits, &s.point_limits, sizeof(Limits)), 0);
        EXPECT_EQ(std::memcmp(&triangle_limits, &s.triangle_limits, sizeof(Limits)), 0);
        EXPECT_EQ(far_point, s.far_point);
        EXPECT_EQ(notices, notices_before);
    }
    // The settings outlive this test. Clearing the window before it is unregistered keeps later
    // builds from notifying a handle that is gone.
    store().settings.TargetWindow = 0;
    kelvra_window_unregister(window);
}

TEST(ExportsReset, BringsBackTheBuiltCoordinatesBitForBit) {
    stl_CreateSphere();
    Store& s = store();
    ASSERT_NO_FATAL_FAILURE(make_draw_points());
    s.settings.MoveDistance = 3;
    float angle = 0.37f, step = 0.21f, z = -1.7f;
    stl_RotateAboutXAxis(&angle), stl_RotateAboutZAxis(&angle), stl_MoveLeft();
    stl_ChangeSize(&step), stl_ChangeZ(&z), stl_MoveUp();
    std::vector<int32_t> colours;
    // The colours are taken after the transforms and before the reset, which must restore
    // coordinates only.
    for (int32_t i = 1; i <= s.point_count; ++i) colours.push_back(s.points[i].Color);

    stl_Reset();
    for (int32_t i = 1; i <= s.point_count; ++i) {
        const PointRecord &p = s.points[i], &d = s.draw_points[i];
        // Comparing bits also tells -0 from +0, which float equality does not. Undoing the
        // rotations by turning back would leave rounding errors and fail here.
        ASSERT_EQ(bits(p.X), bits(p.X0)) << i;
        ASSERT_EQ(bits(p.Y), bits(p.Y0)) << i;
        ASSERT_EQ(bits(p.Z), bits(p.Z0)) << i;
        ASSERT_EQ(bits(d.X), bits(p.X0)) << i;
        ASSERT_EQ(bits(d.Y), bits(p.Y0)) << i;
        ASSERT_EQ(bits(d.Z), bits(p.Z0)) << i;
        ASSERT_EQ(p.Color, colours[static_cast<std::size_t>(i - 1)]) << i;
    }
}

TEST(ExportsGradientDir, IsStoredUncheckedAndSteersTheNextColouring) {
    int32_t dir = 3;
    // The direction is set before the build, since building the cube already colours it along the
    // stored direction.
    stl_SetGradientDir(&dir);
    stl_CreateCube();
    Store& s = store();
    EXPECT_EQ(s.points[1].Color, 16711680); // z = -50 is blue
    EXPECT_EQ(s.points[8].Color, 255);
    dir = 7;
    stl_SetGradientDir(&dir);
    EXPECT_EQ(s.settings.GradientDir, 7);
    stl_SetPointGradientColors(), stl_SetTriangleGradientColors();
    // 7 names no axis, so both colouring calls leave the old colours: point 1 keeps 255 * 65536 =
    // 16711680.
    EXPECT_EQ(s.points[1].Color, 16711680);
    dir = 6;
    stl_SetGradientDir(&dir);
    stl_SetPointGradientColors();
    // 6 is the z axis with the ramp reversed, so the low corner turns from blue to red.
    EXPECT_EQ(s.points[1].Color, 255);
}

// A binary STL of `facets` copies of one triangle.
std::filesystem::path write_stl(const std::filesystem::path& dir, uint32_t facets) {
    // The name is fixed, so a second call with the same folder replaces the first file.
    const auto path = dir / "part.stl";
    std::ofstream out(path, std::ios::binary);
    // A header of 'h' characters does not begin with "solid", the word that opens a text STL.
    const std::string header(80, 'h');
    out.write(header.data(), 80);
    out.write(reinterpret_cast<const char*>(&facets), 4);
    // The normal comes first, then the corners (0, 0, 5), (10, 0, 5) and (0, 10, 5). These 48
    // bytes and the two attribute bytes make 50 a facet, so two facets give a file of 84 + 100 =
    // 184 bytes.
    const float facet[12] = {0, 0, 1, 0, 0, 5, 10, 0, 5, 0, 10, 5};
    for (uint32_t i = 0; i < facets; ++i) {
        out.write(reinterpret_cast<const char*>(facet), sizeof facet);
        out.write("\0\0", 2);
    }
    return path;
}

class ExportsWithFiles : public ::testing::Test {
  protected:
    // Declared before the folder path because members are initialised in declaration order and the
    // path is read from it.
    TempFolder temp;
    const std::filesystem::path folder{temp.path()};
};

TEST_F(ExportsWithFiles, LoadObjectFromFileReadsTheBstrsBytes) {
    const std::string path = write_stl(folder, 2).string();
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    // Corners are not merged: two copies of the same triangle still give 2 * 3 = 6 points.
    EXPECT_EQ(stl_GetPointCount(), 6);
    EXPECT_EQ(stl_GetTriangleCount(), 2);
}

TEST(ExportsLoad, ANullBstrIsTheEmptyPath) {
    static int shown = 0;
    // The hook counts the message and answers it with 1, so the test needs nobody to close a box.
    kelvra_set_message_box_hook(
        [](const char*, const char*, uint32_t, void*) -> int32_t { return ++shown, 1; }, nullptr);
    BSTR text = nullptr;
    stl_LoadObjectFromFile(&text);
    // The hook is global to the process and is taken out again, so that it does not swallow
    // messages of later tests.
    kelvra_set_message_box_hook(nullptr, nullptr);
    EXPECT_EQ(shown, 1) << "the reader reports that there is no such file";
}

// UM_MODEL_CHANGED reaches the window of the last render once per build, when
// the new arrays exist and before they are filled.
struct Notice {
    int32_t point_count;
    bool arrays;
    // Stays -1 when there is no first point, so that case cannot pass for the 0 of a record not
    // filled yet.
    float first_z;
};

TEST_F(ExportsWithFiles, EveryBuildNotifiesTheRenderedWindowOnce) {
    static std::vector<Notice> notices;
    // The static list survives a repeated run of the test in the same process.
    notices.clear();
    const uint32_t window = kelvra_window_register(
        [](uint32_t, uint32_t message, uintptr_t wparam, intptr_t lparam, void*) -> intptr_t {
            if (message != UM_MODEL_CHANGED) return 0;
            EXPECT_EQ(wparam, 0u);
            EXPECT_EQ(lparam, 0);
            PointRecord* points = nullptr;
            TriangleRecord* triangles = nullptr;
            int32_t n = 0, m = 0;
            stl_GetDataPointers(&points, &n, &triangles, &m);
            // The state is recorded inside the callback, while the build is still under way. Read
            // after the build, the cube's first z would be -50 and no longer show that the notice
            // came before the filling.
            notices.push_back({stl_GetPointCount(), points != nullptr && triangles != nullptr,
                               points != nullptr && n >= 1 ? points[1].Z : -1});
            return 0;
        },
        nullptr);
    ASSERT_NE(window, 0u);
    // Earlier tests may have left a target window in the settings, and the first build here must
    // have none.
    store().settings = RenderSettings{};
    stl_CreateCube(); // no render yet: the notice goes to window 0, nowhere
    EXPECT_TRUE(notices.empty());

    RenderSettings viewer{};
    viewer.TargetWindow = window;
    viewer.TargetDC = kelvra_dc_create(32, 32);
    int32_t width = 32, height = 32;
    stl_ResizeImage(&width, &height);
    // Rendering is what hands the viewer's window to the store. The builds that follow take no
    // settings and notify the window kept from here.
    stl_Render(&viewer);
    notices.clear(); // whatever the render itself sent
    stl_CreateSphere();
    stl_CreateCube();
    const std::string file = write_stl(folder, 3).string();
    BSTR path = SysAllocStringByteLen(file.data(), static_cast<uint32_t>(file.size()));
    stl_LoadObjectFromFile(&path);
    SysFreeString(path);

    ASSERT_EQ(notices.size(), 3u);
    // In build order: the sphere, the cube, and the file's three facets with three corners each.
    const int32_t counts[] = {402, 8, 9};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(notices[i].point_count, counts[i]);
        EXPECT_TRUE(notices[i].arrays);
        EXPECT_EQ(notices[i].first_z, 0) << "not filled yet";
    }
    store().settings.TargetWindow = 0;
    kelvra_window_unregister(window);
    kelvra_dc_destroy(viewer.TargetDC);
}

} // namespace
} // namespace engine
