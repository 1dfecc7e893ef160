// The extension exports (kelvra_*): settings and services beyond the 28
// stl_* functions, each kept outside RenderSettings so that its layout and
// the stl_* behaviour stay as they are.
#include "section/report.h"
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

KELVRA_API int32_t kelvra_set_section(const kelvra_section* section) {
    if (!section || !engine::section::valid_section(*section)) return 0;
    engine::store().section = *section;
    return 1;
}

KELVRA_API int32_t kelvra_measure_section(int32_t axis, double at,
                                          kelvra_section_figures* figures) {
    kelvra_section_figures out;
    const int32_t status = engine::section::measure_section(engine::store(), axis, at, out);
    if (figures) *figures = out;
    return status;
}

} // extern "C"
