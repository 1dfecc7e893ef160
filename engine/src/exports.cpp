// The library's C interface: each export finds the store and hands over to
// the engine function that does the work, guarded so that no exception
// reaches the caller. stl_LoadBGImage lives beside the background picture.
#include "data.h"
#include "gradient.h"
#include "guarded.h"
#include "render/frame.h"
#include "shapes.h"
#include "stl_reader.h"
#include "store.h"
#include "transforms.h"

#include <kelvra/kelvra.h>
#include <string_view>

using engine::guarded;
using engine::store;

extern "C" {

void stl_CreateCube(void) {
    guarded([&] { engine::create_cube(); });
}
void stl_CreateSphere(void) {
    guarded([&] { engine::create_sphere(); });
}

void stl_LoadObjectFromFile(BSTR* path) {
    guarded([&] {
        // A BSTR carries its length; a null one is the empty text.
        const BSTR text = *path;
        const uint32_t length = SysStringByteLen(text);
        engine::load_object_from_file(text != nullptr ? std::string_view(text, length)
                                                      : std::string_view());
    });
}

void stl_MoveUp(void) {
    guarded([&] { engine::move_up(store()); });
}
void stl_MoveDown(void) {
    guarded([&] { engine::move_down(store()); });
}
void stl_MoveLeft(void) {
    guarded([&] { engine::move_left(store()); });
}
void stl_MoveRight(void) {
    guarded([&] { engine::move_right(store()); });
}
void stl_ChangeSize(float* factor) {
    guarded([&] { engine::change_size(store(), *factor); });
}
void stl_ChangeZ(float* factor) {
    guarded([&] { engine::change_z(store(), *factor); });
}
void stl_RotateAboutXAxis(float* angle) {
    guarded([&] { engine::rotate_about_x(store(), *angle); });
}
void stl_RotateAboutYAxis(float* angle) {
    guarded([&] { engine::rotate_about_y(store(), *angle); });
}
void stl_RotateAboutZAxis(float* angle) {
    guarded([&] { engine::rotate_about_z(store(), *angle); });
}
void stl_CenterModel(void) {
    guarded([&] { engine::center_model(store()); });
}
void stl_ScaleToFit(void) {
    guarded([&] { engine::scale_to_fit(store()); });
}
void stl_Render(RenderSettings* settings) {
    guarded([&] { engine::render(*settings); });
}

void stl_ResizeImage(int32_t* width, int32_t* height) {
    guarded([&] { engine::resize_image(store(), *width, *height); });
}
void stl_Reset(void) {
    guarded([&] { engine::reset(store()); });
}

// Steers the next colouring without waiting for a render; not checked.
void stl_SetGradientDir(int32_t* direction) {
    guarded([&] { store().settings.GradientDir = *direction; });
}
void stl_SetPointHighLow(void) {
    guarded([&] { engine::set_point_high_low(); });
}
void stl_SetPointGradientColors(void) {
    guarded([&] { engine::set_point_gradient_colors(); });
}
void stl_SetTriangleGradientColors(void) {
    guarded([&] { engine::set_triangle_gradient_colors(); });
}

int32_t stl_GetPointCount(void) {
    return store().point_count;
}
int32_t stl_GetTriangleCount(void) {
    return store().triangle_count;
}

void stl_GetDataPointers(PointRecord** points, int32_t* pointCount, TriangleRecord** triangles,
                         int32_t* triangleCount) {
    const engine::Store& s = store();
    *points = s.has_model() ? s.points.data() : nullptr;
    *pointCount = s.point_count;
    *triangles = s.has_model() ? s.triangles.data() : nullptr;
    *triangleCount = s.triangle_count;
}

void stl_GetDataArrays(ArrayDescriptor* points, ArrayDescriptor* triangles) {
    guarded([&] { engine::copy_out(store(), *points, *triangles); });
}

void stl_SetData(ArrayDescriptor* points, ArrayDescriptor* triangles) {
    guarded([&] { engine::copy_in(store(), *points, *triangles); });
}

BSTR stl_GetDLLVersion(void) {
    return SysAllocStringByteLen("2.0", 3);
}

} // extern "C"
