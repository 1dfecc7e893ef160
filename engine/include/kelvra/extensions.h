/*
 * The extension exports of libkelvra (kelvra_*) and their records: what the
 * engine offers beyond the 28 stl_* exports. Clients include <kelvra/kelvra.h>,
 * which includes this header at its end.
 */
#ifndef KELVRA_EXTENSIONS_H
#define KELVRA_EXTENSIONS_H

#include <kelvra/kelvra.h>

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Extensions ----
 * Functions beyond the 28 stl_* exports, named kelvra_*. They take and return
 * plain values, keep their meaning from one version to the next, and with
 * each of them at its default every stl_* export behaves exactly as in a
 * library without them. Like the rest, they are called from one thread. */

/* Shading modes of kelvra_set_shading. */
#define KELVRA_SHADING_NONE 0 /* each triangle in its own colour (the default) */
#define KELVRA_SHADING_LIT 1  /* lit by a light at the viewer */

/* How lines and surfaces are shaded, from the next stl_Render on; the mode is
 * kept until it is set again, whatever model is built. With
 * KELVRA_SHADING_LIT each triangle's colour (its gradient Color, or
 * TriangleColor or LineColor) is scaled, channel by channel, by
 *   s = 0.25 + 0.75 * |Nz| / |N|,
 * N = (P2 - P1) x (P3 - P1) from its corners' current X, Y, Z: a triangle
 * turned straight to the viewer keeps its full colour, one seen edge-on
 * keeps a quarter of it, and either side of a triangle is lit alike. A
 * triangle without area takes s = 0.25. A channel c becomes
 * (c * round(256 * s) + 128) / 256, rounded down. Outlines in LineColor
 * (SurfaceLines) are not shaded; points are never shaded.
 * Returns 1, or 0 for a mode this library does not know, which changes
 * nothing. */
KELVRA_API int32_t kelvra_set_shading(int32_t mode);

/* Moves the model by dx frame pixels to the right and dy down: X += dx and
 * Y += dy of every point (and of DrawPoints, as the stl_Move* exports do),
 * whatever MoveDistance says. Without a model it does nothing. */
KELVRA_API void kelvra_move(float dx, float dy);

/* -- The view record --
 * How the current coordinates came from the coordinates as built:
 *   (X, Y, Z) = linear * (X0, Y0, Z0) + offset, linear row-major (linear[3*row + col]).
 * Every transform (stl_Move*, stl_ChangeSize, stl_ChangeZ, stl_Rotate*,
 * stl_CenterModel, stl_ScaleToFit, stl_Reset, kelvra_move, kelvra_reflect_y,
 * kelvra_scale_to_fit) updates it beside the coordinates, in double
 * precision; building a model and stl_Reset set it to the identity, parity 0,
 * known 1. A point as built at p lies in the frame at (CenterX + X, CenterY + Y)
 * of linear * p + offset; larger Z is nearer the viewer. */
typedef struct kelvra_view {
    double linear[9];
    double offset[3];
    int32_t reflected; /* the reflection parity: 1 after an odd number of kelvra_reflect_y since
                          the model was built or reset; culling and shading follow it */
    int32_t known;     /* 0 when the map is unknown (no model, after stl_SetData, or after an
                          stl_ChangeZ that made it singular): refit rather than trust it */
} kelvra_view;         /* 104 bytes */

/* Copies the record into *view; returns `known`. */
KELVRA_API int32_t kelvra_view_get(kelvra_view* view);

/* Places the coordinates as built under that view (X, Y, Z of every point,
 * DrawPoints too, = linear * built + offset, each rounded to float once) and
 * takes it as the record (known = 1, parity from `reflected`); returns 1, or 0
 * with no model or a map that is not finite, changing nothing. */
KELVRA_API int32_t kelvra_view_set(const kelvra_view* view);

/* Y = -Y of every point (and of DrawPoints), and the reflection parity flips.
 * The frame's axes (x right, y down, z toward the viewer) are left-handed, so
 * a model drawn as built, or turned by rotations alone, shows as its mirror
 * image; one reflection makes the picture true. With the parity set, a
 * triangle faces the viewer when its Facing (computed as ever) is < 0 instead
 * of > 0, for culling, lit shading and small triangles alike. With the parity
 * never flipped every stl_* export behaves as in a library without it. */
KELVRA_API void kelvra_reflect_y(void);

/* Like stl_ScaleToFit, but the reach is the largest distance of any point
 * from the centre of the box of the current coordinates (finite points
 * only), so that a model whose file origin lies off its centre fits whole
 * after stl_SetPointHighLow and stl_CenterModel. For a model centred on its
 * file's origin it scales exactly as stl_ScaleToFit does. */
KELVRA_API void kelvra_scale_to_fit(void);

/* The background picture stl_LoadBGImage loaded last: its width and height in
 * pixels, and 1; or 0 and both 0 when there is none (none loaded yet, or the
 * last file was missing or did not decode). Either pointer may be NULL. */
KELVRA_API int32_t kelvra_background_size(int32_t* width, int32_t* height);

/* Units of kelvra_model_units. */
#define KELVRA_UNITS_UNSTATED 0    /* the file states none (STL, OBJ, PLY, OFF; cube, sphere) */
#define KELVRA_UNITS_MILLIMETRES 1 /* millimetres (3MF, whatever unit it names, is converted) */

/* The unit the current model's coordinates are in, as its file states it, or
 * those of the file kelvra_mesh_job_read read last, whichever came later;
 * KELVRA_UNITS_UNSTATED without a model. */
KELVRA_API int32_t kelvra_model_units(void);

/* -- Loading a model file with its result --
 * What stl_LoadObjectFromFile shows in a message box, kelvra_load_file hands
 * back in a record. */
#define KELVRA_LOAD_OK 0        /* the model is in the store */
#define KELVRA_LOAD_TRUNCATED 1 /* in the store, with fewer facets than the file announces */
/* No model of a kind the engine reads; the store is as the reader leaves it
 * on an error. */
#define KELVRA_LOAD_NOT_A_MODEL 2
#define KELVRA_LOAD_BROKEN 3     /* the right kind, but unreadable: message says what and where */
#define KELVRA_LOAD_FILE_ERROR 4 /* missing, unreadable, a directory, ... (errno's kind) */
#define KELVRA_LOAD_NO_MEMORY 5

typedef struct kelvra_load_result {
    int32_t status;
    int32_t reserved;         /* 0 */
    int64_t facets_held;      /* facets now in the store */
    int64_t facets_announced; /* what the file's count says; = held where a format has none */
    char message[512];        /* UTF-8, one line, no prefix such as "STLB Error:"; "" when OK */
} kelvra_load_result;

/* Loads the file at `path` (UTF-8, NUL-terminated) as the model, of any kind
 * the engine reads, coloured and finished as stl_LoadObjectFromFile does
 * (UM_MODEL_CHANGED as usual, the wait cursor meanwhile); shows no message
 * box. Fills *result (may be NULL) and returns its status. */
KELVRA_API int32_t kelvra_load_file(const char* path, kelvra_load_result* result);

/* What kelvra_load_file would find of the file's size against the facet
 * count it declares, from the file's first bytes alone, without touching the
 * store: TRUNCATED (with facets held and announced), NOT_A_MODEL (empty, cut
 * inside its header, or text taken for a count), FILE_ERROR when it cannot be
 * read, else OK (a file whose size says nothing of its facets, such as an
 * ASCII STL file, is OK here). Fills *result (may be NULL) and returns its
 * status. */
KELVRA_API int32_t kelvra_probe_file(const char* path, kelvra_load_result* result);

/* The text of the message box stl_LoadObjectFromFile would have shown for
 * the file of the last kelvra_load_file ("STLB Error: ", CR LF, the
 * description, CR LF, the path), owned by the caller; NULL where it shows
 * none. A host that keeps that export's boxes shows this one. */
KELVRA_API BSTR kelvra_load_box_text(void);

/* -- The print check --
 * Overhangs that need support and the mesh's faults, drawn on the model. */

/* From the next stl_Render on, in surfaces mode, facets that overhang by more
 * than `degrees` (0 to 90; 0 turns it off, the default) are filled in
 * `color` (a COLORREF), lit like the rest when shading is on. A facet
 * overhangs when its normal N = (P2 - P1) x (P3 - P1) from the positions as
 * built (X0, Y0, Z0), with +z the direction the model is built in, has
 * Nz / |N| < -cos(degrees), unless all three corners lie on the bed: within
 * 1/100000 of the model's largest size above its lowest Z0. Returns 1, or 0
 * for an angle outside 0 to 90 (or not a number), which changes nothing. */
KELVRA_API int32_t kelvra_set_overhang(double degrees, int32_t color);

/* The area of the facets that overhang, in the model's units squared, as
 * built; 0 without a model or with overhangs off. Takes one pass over the
 * model. */
KELVRA_API double kelvra_overhang_area(void);

/* Whether lines and surfaces frames show the faults the mesh report found
 * for the current model (see kelvra_mesh_job_keep_faults), from the next
 * stl_Render on; 0, the default, shows none. Open edges (of one facet) and
 * non-manifold edges (of three or more) are drawn two pixels wide, yellow
 * and magenta, right after each facet they belong to in the drawing order,
 * whether or not that facet faces the viewer; facets wound against their
 * shell (see kelvra_mesh_report's `inconsistent_edges`: of an edge-connected
 * group, those against its largest consistently wound region; on a tie the
 * smaller winding) are filled orange and drawn when they face away. A
 * closed, consistently wound model draws as without it. Returns the previous
 * setting. */
KELVRA_API int32_t kelvra_show_faults(int32_t show);

/* One fault's place, in the current coordinates (frame pixels from the
 * frame's centre, as X, Y, Z of the points). */
#define KELVRA_FAULT_OPEN_EDGE 0
#define KELVRA_FAULT_NON_MANIFOLD_EDGE 1
#define KELVRA_FAULT_FLIPPED_FACET 2
typedef struct kelvra_fault_place {
    int32_t kind;     /* KELVRA_FAULT_* */
    int32_t reserved; /* 0 */
    double center[3]; /* the edge's middle, or the facet's centre */
    double size;      /* the edge's length, or the facet's longest edge */
} kelvra_fault_place; /* 40 bytes */

/* The faults kept for the current model: the number of places (open edges
 * first, then non-manifold edges, then flipped facets), with the counts of
 * each kind in the pointers that are not NULL; all 0 when none are kept.
 * kelvra_get_fault_place fills `place` for index 0 .. count - 1 and returns 1,
 * or 0 for an index beyond them. */
KELVRA_API int64_t kelvra_fault_places(int64_t* open_edges, int64_t* non_manifold_edges,
                                       int64_t* flipped_facets);
KELVRA_API int32_t kelvra_get_fault_place(int64_t index, kelvra_fault_place* place);

/* -- Picking points on the picture --
 * Frame pixels are counted from the top-left corner of the top-left pixel:
 * pixel (i, j) spans [i, i + 1) x [j, j + 1), its centre at (i + 0.5,
 * j + 0.5), and the frame draws a point of current coordinates X, Y at
 * (CenterX + X + 0.5, CenterY + Y + 0.5) there. */
typedef struct kelvra_pick {
    double x, y, z;   /* the point in the model's coordinates as built (X0, Y0, Z0) */
    int32_t point;    /* the Points record (1-based) it snapped to, 0 when none */
    int32_t triangle; /* the Triangles record (1-based, as the last frame left them) under it,
                         0 when none */
} kelvra_pick;        /* 32 bytes */

/* Keeps, from the next stl_Render on, a record of the item each pixel of the
 * frame shows (4 bytes a pixel), so that kelvra_pick_at answers at once on
 * any model; 0 gives the memory back. Off by default: a frame then does no
 * work for picking. Returns 1. */
KELVRA_API int32_t kelvra_set_pick_record(int32_t on);

/* The model point under frame position (x, y) as the last stl_Render drew it:
 * 1 and *out set, or 0 with *out zeroed over the background, with no model,
 * or after a new model or stl_SetData since that frame's store.
 *   - surfaces: the point under (x, y) on the triangle painted at that pixel
 *     (its weights taken from the current X, Y of its corners, the point
 *     from their X0, Y0, Z0), point 0;
 *   - lines: likewise on the triangle whose line is painted there;
 *   - points: the point whose disc is painted there, triangle 0;
 *   - with snap > 0, first: the nearest corner within snap pixels that the
 *     frame shows (one of the items it painted within a pixel of the
 *     corner's own pixel uses it), also off the model's edge; ties go to the
 *     corner nearer the viewer (larger Z), then to the lower record. Its
 *     triangle is the one that shows it. Snapping looks at most 64 pixels
 *     away.
 * `triangle` holds until the next frame reorders the records. With the
 * record of kelvra_set_pick_record a pick reads a few pixels of it; without
 * it the same answer is painted again from what the frame drew near (x, y). */
KELVRA_API int32_t kelvra_pick_at(float x, float y, float snap, kelvra_pick* out);

/* Where the model point (x, y, z) as built lies on the frame now, in the
 * frame pixels of kelvra_pick_at: CenterX + X + 0.5 and CenterY + Y + 0.5 of
 * (X, Y, Z) = linear * (x, y, z) + offset of the view record, within 0.05
 * pixel of where the frame draws it. Returns 1, or 0 with no model or an
 * unknown view record (see kelvra_view), leaving *fx and *fy as they were. */
KELVRA_API int32_t kelvra_project(double x, double y, double z, float* fx, float* fy);

/* Whether the model is being turned from frame to frame (a drag, a spin, a
 * held key): nonzero from the turn's start to its end, then 0 (the default).
 * While it is set, the frames of a large model keep the memory each turned
 * frame needs (about 75 bytes a facet) for the next; at 0 it is given back
 * at once, and a frame gives it back after drawing. The picture is the same
 * either way. */
KELVRA_API void kelvra_set_turning(int32_t turning);

/* -- The mesh report --
 * What the model is made of and whether it is a closed solid, from the
 * positions as built (X0, Y0, Z0), in the model's own units. Corners are one
 * vertex when their positions are equal bit for bit (-0 and +0 alike); an
 * edge joins two vertices. A facet with a corner that is NaN or infinite (or
 * names no point) counts in `facets` and `nan_facets` only and is left out of
 * every other figure. A facet with two corners on one vertex has no edges
 * and belongs to no shell.
 *
 * Every count is the same in any order of the facets.
 *
 * The caller owns the record. The report works on all cores, in memory of
 * its own, all freed before it returns: at most 48 bytes a facet and 12 a
 * distinct vertex, and on the model (not on a file, kelvra_mesh_job_read)
 * about 60 a facet more while it finds the faults the print check shows. */
typedef struct kelvra_mesh_report {
    int64_t facets;             /* the model's triangles */
    int64_t vertices;           /* distinct corner positions */
    int64_t nan_corners;        /* corners with a NaN or infinite coordinate */
    int64_t nan_facets;         /* facets with such a corner */
    int64_t shells;             /* groups of facets connected through shared edges */
    int64_t edges;              /* distinct edges */
    int64_t open_edges;         /* edges of one facet: the rims of holes */
    int64_t non_manifold_edges; /* edges of three or more facets */
    int64_t inconsistent_edges; /* edges of two facets that run through them the same way */
    int64_t degenerate_facets;  /* facets without area (two corners at one position among them) */
    int64_t
        duplicate_facets; /* facets on the same three vertices as another, the first not counted */
    double area;
    double volume;        /* sum of the signed volumes under the facets: positive when they face
                         outward; the enclosed volume when `solid`, otherwise an estimate */
    double center[3];     /* centre of volume when `solid` and `volume` is not 0; else 0 */
    double size[3];       /* max - min */
    float min[3], max[3]; /* the box of the corners */
    int32_t has_box;      /* 0 when no facet is left to measure: box, area and volume are 0 */
    int32_t solid;        /* 1 when closed and consistently oriented: every edge belongs to
                         exactly two facets, which run through it in opposite directions */
} kelvra_mesh_report;

/* Results of kelvra_measure_mesh and kelvra_mesh_job_run. Unless DONE the
 * record is all zero. */
#define KELVRA_REPORT_DONE 0
#define KELVRA_REPORT_NO_MODEL 1
#define KELVRA_REPORT_NO_MEMORY 2
#define KELVRA_REPORT_CANCELLED 3

/* Measures the current model. Called like the stl_* exports. */
KELVRA_API int32_t kelvra_measure_mesh(kelvra_mesh_report* report);

/* The same in steps, for a client that measures on a thread of its own while
 * its own thread goes on with the engine:
 *
 *   kelvra_mesh_job* job = kelvra_mesh_job_begin();       (engine's thread)
 *   int32_t status = kelvra_mesh_job_run(job, &r, &stop);  (any thread)
 *   kelvra_mesh_job_free(job);                             (any thread)
 *
 * begin copies the triangles' corner indices (12 bytes a facet; depth-sorted
 * renders reorder the triangles) and returns NULL when there is no model or
 * no memory. run reads the points in place; transforms and renders may go
 * on meanwhile. Building a model or stl_SetData stops a running job and
 * waits for it (milliseconds): run then returns KELVRA_REPORT_CANCELLED, as
 * it does for a job begun on an earlier model, or when *stop (may be NULL)
 * becomes nonzero while it works. A job runs once. free takes the job and
 * its memory; NULL is fine. */
typedef struct kelvra_mesh_job kelvra_mesh_job;
KELVRA_API kelvra_mesh_job* kelvra_mesh_job_begin(void);
KELVRA_API int32_t kelvra_mesh_job_run(kelvra_mesh_job* job, kelvra_mesh_report* report,
                                       const int32_t* stop);
KELVRA_API void kelvra_mesh_job_free(kelvra_mesh_job* job);

/* -- Sections --
 * A cut of the model by the plane where one coordinate as built (X0, Y0 or
 * Z0) equals `at`, in the model's own units. A corner exactly on the plane
 * counts as lying a hair on the +axis side, whichever side is kept: the
 * section at a box's top face is that face, at its bottom face it is empty.
 * A triangle's edge with corners on both sides is cut at
 *   t = (at - w-) / (w+ - w-)
 * from its corner on the minus side (w-) toward the one on the plus side,
 * the same t on the current coordinates, so the cut follows every turn. */
#define KELVRA_SECTION_OFF 0
#define KELVRA_SECTION_X 1
#define KELVRA_SECTION_Y 2
#define KELVRA_SECTION_Z 3
#define KELVRA_KEEP_BELOW 0 /* what lies at or below `at`, toward -axis */
#define KELVRA_KEEP_ABOVE 1 /* what lies at or above `at`, toward +axis */

typedef struct kelvra_section {
    int32_t axis;     /* KELVRA_SECTION_OFF, _X, _Y or _Z */
    int32_t keep;     /* KELVRA_KEEP_BELOW or KELVRA_KEEP_ABOVE */
    double at;        /* the plane's position, model units as built */
    int32_t color;    /* the cap's COLORREF */
    int32_t reserved; /* 0 */
} kelvra_section;     /* 24 bytes */

/* The section the frames draw, from the next stl_Render on, kept until it is
 * set again, whatever model is built. While it is set, surfaces and lines
 * show only the kept side: triangles wholly beyond the plane are skipped,
 * those across it are drawn clipped at it (the records are not changed);
 * points beyond it are skipped. Then the cut face, the cap, bounded by the
 * section's closed loops and filled by the even-odd rule (a loop inside a
 * loop bounds a hole), is drawn after everything else in surfaces mode when
 * it faces the viewer (not at all when it faces away), in `color`, lit as
 * surfaces are under KELVRA_SHADING_LIT; its outline, and the open chains of
 * an open mesh, are drawn in LineColor in every mode. Returns 1, or 0 for an
 * axis or keep it does not know or an `at` that is not finite, which changes
 * nothing; axis KELVRA_SECTION_OFF turns the section off (the other fields
 * are then not read). NULL is refused. */
KELVRA_API int32_t kelvra_set_section(const kelvra_section* section);

/* The figures of a section, on the coordinates as built. */
typedef struct kelvra_section_figures {
    double area;         /* inside the closed loops, by the even-odd rule */
    double perimeter;    /* the length of the loops and of the open chains */
    int64_t loops;       /* closed loops */
    int64_t open_chains; /* chains that end at a hole's rim: an open mesh */
    double min[3];       /* the box of the section's points; min[axis] = max[axis] = at */
    double max[3];
    int32_t has_box; /* 0 when the plane misses the model: then every figure is 0 */
    int32_t reserved;
} kelvra_section_figures; /* 88 bytes */

#define KELVRA_REPORT_BAD_PLANE 4 /* an axis outside 1..3, or an `at` not finite */

/* Measures the section of the current model at `at` across `axis`
 * (KELVRA_SECTION_X, _Y or _Z), whatever kelvra_set_section holds. Returns
 * KELVRA_REPORT_DONE, _NO_MODEL, _NO_MEMORY or _BAD_PLANE; unless DONE the
 * record is all zero. */
KELVRA_API int32_t kelvra_measure_section(int32_t axis, double at, kelvra_section_figures* figures);

/* Between begin and run, on the engine's thread: the run finds where the
 * faults lie as well (the print check), from a copy of the corners (12 bytes
 * a facet more); a model whose counts find it sound costs nothing else.
 * Returns 1, or 0 for a job read from a file, one that has run, or when
 * memory is short. kelvra_measure_mesh finds none. */
KELVRA_API int32_t kelvra_mesh_job_find_faults(kelvra_mesh_job* job);
/* After a run that returned KELVRA_REPORT_DONE, on the engine's thread: the
 * faults the run found become the current model's (what kelvra_show_faults
 * draws and kelvra_fault_places lists), when the job's model is still the
 * current one. Returns 1 then, else 0. */
KELVRA_API int32_t kelvra_mesh_job_keep_faults(kelvra_mesh_job* job);

/* A job on the STL file at `path` (a NUL-terminated name) rather than on the
 * model, for a client that wants the report without the model: a binary
 * file is read straight into the report's own arrays (each distinct corner
 * once, three indices a facet), leaving the model as it is, with a third of
 * the memory a model would take. An ASCII file is read into the model, as
 * kelvra_load_file reads it (with no window to notify and no gradient), and
 * the job begun on it. Fills *result (may be
 * NULL) as kelvra_load_file does and shows no message box; gives NULL unless
 * the file was read (KELVRA_LOAD_OK or KELVRA_LOAD_TRUNCATED), or when memory
 * is short for the job. Run and free the job as above; it is stopped, as one
 * begun on the model is, when a model is built. */
KELVRA_API kelvra_mesh_job* kelvra_mesh_job_read(const char* path, kelvra_load_result* result);

#ifdef __cplusplus
}
#define KELVRA_LAYOUT_ASSERT(cond) static_assert(cond, #cond)
#else
#define KELVRA_LAYOUT_ASSERT(cond) _Static_assert(cond, #cond)
#endif

/* The records are a binary interface: sizes and offsets may never move. */
KELVRA_LAYOUT_ASSERT(sizeof(kelvra_mesh_report) == 184);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_mesh_report, area) == 88);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_mesh_report, min) == 152);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_mesh_report, solid) == 180);

KELVRA_LAYOUT_ASSERT(sizeof(kelvra_view) == 104);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_view, offset) == 72);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_view, reflected) == 96);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_view, known) == 100);
KELVRA_LAYOUT_ASSERT(sizeof(kelvra_fault_place) == 40);

KELVRA_LAYOUT_ASSERT(sizeof(kelvra_load_result) == 536);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_load_result, reserved) == 4);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_load_result, facets_held) == 8);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_load_result, facets_announced) == 16);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_load_result, message) == 24);

KELVRA_LAYOUT_ASSERT(sizeof(kelvra_pick) == 32);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_pick, z) == 16);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_pick, point) == 24);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_pick, triangle) == 28);

KELVRA_LAYOUT_ASSERT(sizeof(kelvra_section) == 24);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_section, at) == 8);
KELVRA_LAYOUT_ASSERT(sizeof(kelvra_section_figures) == 88);
KELVRA_LAYOUT_ASSERT(offsetof(kelvra_section_figures, min) == 32);

#undef KELVRA_LAYOUT_ASSERT

#endif
