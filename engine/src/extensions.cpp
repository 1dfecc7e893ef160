// The extension exports (kelvra_*): settings and services beyond the 28
// stl_* functions, each kept outside RenderSettings so that its layout and
// the stl_* behaviour stay as they are.
#include "guarded.h"
#include "store.h"
#include "transforms.h"

#include <kelvra/kelvra.h>

extern "C" {

KELVRA_API int32_t kelvra_set_shading(int32_t mode) {
    if (mode != KELVRA_SHADING_NONE && mode != KELVRA_SHADING_LIT) return 0;
    engine::store().shading = mode;
    return 1;
}

KELVRA_API void kelvra_move(float dx, float dy) {
    engine::move_by(engine::store(), dx, dy);
}

KELVRA_API int32_t kelvra_background_size(int32_t* width, int32_t* height) {
    const engine::Store& st = engine::store();
    const bool loaded = st.bg_dc != 0;
    if (width) *width = loaded ? static_cast<int32_t>(st.bg_width) : 0;
    if (height) *height = loaded ? static_cast<int32_t>(st.bg_height) : 0;
    return loaded ? 1 : 0;
}

KELVRA_API int32_t kelvra_view_get(kelvra_view* view) {
    const engine::Store& st = engine::store();
    *view = st.view;
    if (!st.has_model()) view->known = 0;
    return view->known;
}

KELVRA_API int32_t kelvra_view_set(const kelvra_view* view) {
    int32_t placed = 0;
    engine::guarded([&] { placed = engine::set_view(engine::store(), *view) ? 1 : 0; });
    return placed;
}

KELVRA_API void kelvra_reflect_y(void) {
    engine::guarded([&] { engine::reflect_y(engine::store()); });
}

KELVRA_API void kelvra_scale_to_fit(void) {
    engine::guarded([&] { engine::scale_to_fit_whole(engine::store()); });
}

} // extern "C"
