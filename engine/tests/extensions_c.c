/* The extension exports as a C client calls them. */
#include "extensions_c.h"

#include <kelvra/kelvra.h>

#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) return __LINE__;                                                         \
    } while (0)

int c_shading_modes(void) {
    CHECK(kelvra_set_shading(KELVRA_SHADING_LIT) == 1);
    CHECK(kelvra_set_shading(2) == 0);
    CHECK(kelvra_set_shading(-1) == 0);
    CHECK(kelvra_set_shading(KELVRA_SHADING_NONE) == 1);
    return 0;
}
