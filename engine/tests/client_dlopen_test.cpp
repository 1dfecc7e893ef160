// libkelvra as a client program meets it: loaded by path at run time, every
// export and the BSTR functions found by name through the library's handle.
#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <string>
#include <vector>

namespace {

// Opens the library once for the suite, then looks each function up by name through that one
// handle, which both tests share. The first test only checks that the names exist. The second
// calls through the pointers it finds: it builds a cube, reads the records in place and through a
// copy, resets the view and takes the version text. Its order matters, because the calls act on
// one model kept inside the library and the record pointers are used again after the reset.
const char* const kExports[] = {
    "stl_CenterModel",      "stl_ChangeSize",
    "stl_ChangeZ",          "stl_CreateCube",
    "stl_CreateSphere",     "stl_GetDLLVersion",
    "stl_GetDataArrays",    "stl_GetDataPointers",
    "stl_GetPointCount",    "stl_GetTriangleCount",
    "stl_LoadBGImage",      "stl_LoadObjectFromFile",
    "stl_MoveDown",         "stl_MoveLeft",
    "stl_MoveRight",        "stl_MoveUp",
    "stl_Render",           "stl_Reset",
    "stl_ResizeImage",      "stl_RotateAboutXAxis",
    "stl_RotateAboutYAxis", "stl_RotateAboutZAxis",
    "stl_ScaleToFit",       "stl_SetData",
    "stl_SetGradientDir",   "stl_SetPointGradientColors",
    "stl_SetPointHighLow",  "stl_SetTriangleGradientColors",
};
const char* const kExtensions[] = {
    "kelvra_move",           "kelvra_set_shading",   "kelvra_measure_mesh", "kelvra_mesh_job_begin",
    "kelvra_mesh_job_run",   "kelvra_mesh_job_free", "kelvra_view_get",     "kelvra_view_set",
    "kelvra_reflect_y",      "kelvra_scale_to_fit",  "kelvra_pick_at",      "kelvra_project",
    "kelvra_set_pick_record"};
const char* const kTextFunctions[] = {"SysAllocStringByteLen", "SysFreeString", "SysStringByteLen"};

class ClientDlopen : public ::testing::Test {
  protected:
    // RTLD_NOW binds every symbol here, so an unresolved dependency shows as a null handle rather
    // than in some later call. RTLD_LOCAL keeps the names out of the global scope.
    static void SetUpTestSuite() { library = dlopen(KELVRA_LIBRARY, RTLD_NOW | RTLD_LOCAL); }

    // F is a function type taken by decltype from the header, so calls are checked against the
    // declared signature. Nothing ties it to the name: a mismatched pair still compiles. An absent
    // name gives null, to be tested before the call.
    template <class F> F* find(const char* name) {
        return reinterpret_cast<F*>(dlsym(library, name));
    }

    static void* library;
};
void* ClientDlopen::library = nullptr;

TEST_F(ClientDlopen, FindsEveryExportTheExtensionsAndTheTextFunctions) {
    ASSERT_NE(library, nullptr) << dlerror();
    static_assert(std::size(kExports) == 28);
    for (const char* name : kExports) EXPECT_NE(dlsym(library, name), nullptr) << name;
    for (const char* name : kExtensions) EXPECT_NE(dlsym(library, name), nullptr) << name;
    for (const char* name : kTextFunctions) EXPECT_NE(dlsym(library, name), nullptr) << name;
}

TEST_F(ClientDlopen, BuildsACubeAndReadsItBack) {
    ASSERT_NE(library, nullptr) << dlerror();
    auto create_cube = find<decltype(stl_CreateCube)>("stl_CreateCube");
    auto point_count = find<decltype(stl_GetPointCount)>("stl_GetPointCount");
    auto triangle_count = find<decltype(stl_GetTriangleCount)>("stl_GetTriangleCount");
    auto data_pointers = find<decltype(stl_GetDataPointers)>("stl_GetDataPointers");
    auto data_arrays = find<decltype(stl_GetDataArrays)>("stl_GetDataArrays");
    auto reset = find<decltype(stl_Reset)>("stl_Reset");
    auto version = find<decltype(stl_GetDLLVersion)>("stl_GetDLLVersion");
    auto byte_len = find<decltype(SysStringByteLen)>("SysStringByteLen");
    auto free_text = find<decltype(SysFreeString)>("SysFreeString");
    ASSERT_TRUE(create_cube && point_count && triangle_count && data_pointers && data_arrays &&
                reset && version && byte_len && free_text);

    create_cube();
    EXPECT_EQ(point_count(), 8);
    EXPECT_EQ(triangle_count(), 12);
    PointRecord* points = nullptr;
    TriangleRecord* triangles = nullptr;
    int32_t n = 0, m = 0;
    data_pointers(&points, &n, &triangles, &m);
    ASSERT_NE(points, nullptr);
    ASSERT_NE(triangles, nullptr);
    ASSERT_EQ(n, 8);
    ASSERT_EQ(m, 12);
    // Records count from 1: with n = 8 the last point is points[8], and with m = 12 the last
    // triangle is triangles[12].
    EXPECT_EQ(points[1].Marker, -1);
    EXPECT_EQ(points[8].Marker, 1);
    EXPECT_EQ(points[8].X0, 50);
    EXPECT_EQ(points[8].Y0, -50);
    EXPECT_EQ(points[8].Z0, 50);
    EXPECT_EQ(triangles[12].P1, 4);
    EXPECT_EQ(triangles[12].P2, 8);
    EXPECT_EQ(triangles[12].P3, 5);

    // A copy into the client's own 1-based arrays equals the records in place.
    std::vector<PointRecord> my_points(8);
    std::vector<TriangleRecord> my_triangles(12);
    ArrayDescriptor pd{}, td{};
    pd.data = my_points.data();
    // With a lower bound of 1, element 1 lands in my_points[0], which is why the comparison below
    // starts at points[1].
    pd.lowerBound = 1;
    td.data = my_triangles.data();
    td.lowerBound = 1;
    data_arrays(&pd, &td);
    EXPECT_EQ(std::memcmp(my_points.data(), &points[1], 8 * sizeof(PointRecord)), 0);
    EXPECT_EQ(std::memcmp(my_triangles.data(), &triangles[1], 12 * sizeof(TriangleRecord)), 0);

    reset();
    // Read through the pointer fetched before the reset, so the reset must change the records in
    // place.
    EXPECT_EQ(points[1].Y, -50);
    EXPECT_EQ(points[1].Z, -50);

    BSTR text = version();
    ASSERT_NE(text, nullptr);
    // Three bytes for three characters: the text holds one byte a character.
    EXPECT_EQ(byte_len(text), 3u);
    EXPECT_EQ(std::string(text), "2.0");
    free_text(text);
}

} // namespace
