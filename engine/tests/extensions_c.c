/* The extension exports as a C client calls them. */
#include "extensions_c.h"

#include <kelvra/kelvra.h>

/* Returns from the calling function, so it fits only functions returning int, and the checks after
   a failure do not run. No line is numbered 0, which leaves 0 free to mean a pass. */
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) return __LINE__;                                                         \
    } while (0)

int c_shading_modes(void) {
    CHECK(kelvra_set_shading(KELVRA_SHADING_LIT) == 1);
    CHECK(kelvra_set_shading(2) == 0);
    CHECK(kelvra_set_shading(-1) == 0);
    /* Ends on no shading, so later tests in the process do not inherit the lit mode. */
    CHECK(kelvra_set_shading(KELVRA_SHADING_NONE) == 1);
    return 0;
}

int c_move(void) {
    PointRecord* points = NULL;
    TriangleRecord* triangles = NULL;
    int32_t point_count = 0, triangle_count = 0;
    stl_CreateCube();
    stl_Reset(); /* the cube as built, unturned */
    stl_GetDataPointers(&points, &point_count, &triangles, &triangle_count);
    CHECK(point_count == 8 && points[1].X == -50 && points[1].Y == -50);
    kelvra_move(2.5f, -4);
    /* These values are exact in binary floating point, so == is enough: -50 + 2.5 = -47.5 and -50
       - 4 = -54. The pointers fetched before the move are still used, as the records change in
       place. */
    CHECK(points[1].X == -47.5f && points[1].Y == -54 && points[1].Z == -50);
    CHECK(points[7].X == 52.5f && points[7].Y == 46 && points[7].Z == 50);
    /* the positions as built stay */
    CHECK(points[1].X0 == -50 && points[1].Y0 == -50);
    return 0;
}
