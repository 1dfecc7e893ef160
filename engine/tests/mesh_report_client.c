/* The mesh report from a C client: the public header as C99, the engine's
 * cube measured through the exports. */
#include <kelvra/kelvra.h>

int c_client_measures_the_cube(double* volume, int64_t* vertices, int32_t* solid);

int c_client_measures_the_cube(double* volume, int64_t* vertices, int32_t* solid) {
    kelvra_mesh_report report;
    int32_t status;
    stl_CreateCube();
    status = kelvra_measure_mesh(&report);
    *volume = report.volume;
    *vertices = report.vertices;
    *solid = report.solid;
    return status;
}
