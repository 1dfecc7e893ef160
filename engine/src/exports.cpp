// The library's C interface: each export finds the store and hands over to
// the engine function that does the work, guarded so that no exception
// reaches the caller. The engine functions take what they use; where each of
// those values comes from is said here, once.
#include "background.h"
#include "data.h"
#include "formats/load.h"
#include "gradient.h"
#include "guarded.h"
#include "render/frame.h"
#include "shapes.h"
#include "stl_reader.h"
#include "store.h"
#include "transforms.h"

#include <kelvra/kelvra.h>
#include <platform/services.h>
#include <string>
#include <string_view>

using engine::guarded;
using engine::store;

namespace {

// The inputs the interface gives the engine are the fields of the record the
// last stl_Render copied in (stl_SetGradientDir writes its direction there
// too): its TargetWindow is told of a new model, its GradientDir colours,
// its MoveDistance moves and its BGColor lies under a picture's transparent
// parts. Before the first render they are all 0.
const RenderSettings& last_record() {
    return store().settings;
}

engine::ModelInputs model_inputs() {
    const RenderSettings& r = last_record();
    return {r.TargetWindow, r.GradientDir};
}

// The box stl_LoadObjectFromFile would have shown for the last
// kelvra_load_file, for hosts that keep that export's boxes.
std::string last_load_box;

double move_distance() {
    return last_record().MoveDistance;
}

} // namespace

extern "C" {

void stl_CreateCube(void) {
    guarded([&] { engine::create_cube(store(), model_inputs()); });
}
void stl_CreateSphere(void) {
    guarded([&] { engine::create_sphere(store(), model_inputs()); });
}

void stl_LoadObjectFromFile(BSTR* path) {
    guarded([&] {
        // A BSTR carries its length; a null one is the empty text.
        const BSTR text = *path;
        const uint32_t length = SysStringByteLen(text);
        const std::string_view name =
            text != nullptr ? std::string_view(text, length) : std::string_view();
        platform::set_cursor(platform::Cursor::Wait);
        engine::show_load_box(engine::load_object_from_file(store(), name, model_inputs()), name);
        platform::set_cursor(platform::Cursor::None);
    });
}

int32_t kelvra_load_file(const char* path, kelvra_load_result* result) {
    const std::string_view name = path != nullptr ? std::string_view(path) : std::string_view();
    platform::set_cursor(platform::Cursor::Wait);
    // Only memory that runs out is thrown; the store keeps what the reader
    // left.
    std::string box;
    const engine::LoadResult r =
        engine::guarded_or(engine::failed(KELVRA_LOAD_NO_MEMORY, {}, "Out of memory"), [&] {
            engine::LoadResult read =
                engine::formats::load_model_file(store(), name, model_inputs());
            box = engine::box_text(read, name);
            return read;
        });
    last_load_box = box.empty() && r.status == KELVRA_LOAD_NO_MEMORY ? r.message : box;
    platform::set_cursor(platform::Cursor::None);
    if (result != nullptr) engine::fill_load_record(r, *result);
    return r.status;
}

int32_t kelvra_probe_file(const char* path, kelvra_load_result* result) {
    const engine::LoadResult r =
        engine::guarded_or(engine::failed(KELVRA_LOAD_NO_MEMORY, {}, "Out of memory"), [&] {
            return engine::formats::probe_model_file(path != nullptr ? std::string_view(path)
                                                                     : std::string_view());
        });
    if (result != nullptr) engine::fill_load_record(r, *result);
    return r.status;
}

BSTR kelvra_load_box_text(void) {
    if (last_load_box.empty()) return nullptr;
    return SysAllocStringByteLen(last_load_box.data(), static_cast<uint32_t>(last_load_box.size()));
}

void stl_MoveUp(void) {
    guarded([&] { engine::move_up(store(), move_distance()); });
}
void stl_MoveDown(void) {
    guarded([&] { engine::move_down(store(), move_distance()); });
}
void stl_MoveLeft(void) {
    guarded([&] { engine::move_left(store(), move_distance()); });
}
void stl_MoveRight(void) {
    guarded([&] { engine::move_right(store(), move_distance()); });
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
    guarded([&] { engine::render(store(), *settings); });
}
void stl_LoadBGImage(char* path) {
    guarded([&] { engine::load_background(store(), path, last_record().BGColor); });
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
    guarded([&] { engine::set_point_high_low(store()); });
}
void stl_SetPointGradientColors(void) {
    guarded([&] { engine::set_point_gradient_colors(store(), last_record().GradientDir); });
}
void stl_SetTriangleGradientColors(void) {
    guarded([&] { engine::set_triangle_gradient_colors(store(), last_record().GradientDir); });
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
    guarded([&] { engine::copy_to_client(store(), *points, *triangles); });
}

void stl_SetData(ArrayDescriptor* points, ArrayDescriptor* triangles) {
    guarded([&] { engine::copy_from_client(store(), *points, *triangles); });
}

BSTR stl_GetDLLVersion(void) {
    return SysAllocStringByteLen("2.0", 3);
}

} // extern "C"
