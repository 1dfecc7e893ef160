/*
 * Works on the engine's one current model: build_model makes it, then fit_new_model sizes the
 * frame, fits the model and reflects it.
 */
#include "view/new_model.h"

#include <kelvra/kelvra.h>
#include <numbers>
#include <string>

namespace viewer {

kelvra_load_result build_model(Shape shape, std::string_view path, int32_t gradient_dir) {
    stl_SetGradientDir(&gradient_dir);
    kelvra_load_result result{};
    switch (shape) {
    case Shape::Cube:
        stl_CreateCube();
        break;
    case Shape::Sphere:
        stl_CreateSphere();
        break;
    case Shape::File:
        // The view need not end in a null character, so the C call gets a terminated copy.
        kelvra_load_file(std::string(path).c_str(), &result);
        break;
    }
    return result;
}

void fit_model(FrameSize frame) {
    stl_ResizeImage(&frame.width, &frame.height);
    stl_SetPointHighLow();
    stl_CenterModel();
    kelvra_scale_to_fit();
}

void half_turn() {
    float angle = std::numbers::pi_v<float>;
    stl_RotateAboutXAxis(&angle);
}

void show_from_top() {
    kelvra_reflect_y();
}

void fit_new_model(std::optional<FrameSize> frame) {
    if (frame) fit_model(*frame);
    // Runs even without a frame; being a reflection, a second call would undo the first.
    show_from_top();
}

} // namespace viewer
