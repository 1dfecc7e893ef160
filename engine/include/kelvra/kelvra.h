/*
 * libkelvra: an engine that holds one triangle mesh, builds it from an STL
 * file or as a cube or sphere, turns, fits and colours it, and draws it into
 * a memory device context.
 *
 *   #include <kelvra/kelvra.h>
 *
 *   RenderSettings s = {0};
 *   s.TargetDC = kelvra_dc_create(800, 600);
 *   s.Details = 3;  s.Gradient = 1;  s.GradientDir = 3;
 *   int32_t w = 800, h = 600, dir = 3;
 *   BSTR path = SysAllocStringByteLen("part.stl", 8);
 *   stl_SetGradientDir(&dir);
 *   stl_LoadObjectFromFile(&path);  SysFreeString(path);
 *   stl_ResizeImage(&w, &h);
 *   stl_SetPointHighLow();  stl_CenterModel();  kelvra_scale_to_fit();
 *   kelvra_reflect_y();             // seen from +z, +x right, +y up
 *   stl_Render(&s);                 // the frame is now in s.TargetDC
 *
 * Every export takes pointers to the caller's variables and checks none of
 * them for NULL. The engine owns its arrays; the addresses it hands out stay
 * valid until the next model is built, which it announces by sending
 * UM_MODEL_CHANGED to TargetWindow. All calls come from one thread.
 */
#ifndef KELVRA_KELVRA_H
#define KELVRA_KELVRA_H

#include <kelvra/platform.h>

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KELVRA_ENGINE_BUILD)
#define KELVRA_API __attribute__((visibility("default")))
#else
#define KELVRA_API
#endif

/* Messages sent to TargetWindow, wparam and lparam 0. */
#define UM_RENDER_BEGIN 2024
#define UM_RENDER_END 2025
#define UM_MODEL_CHANGED 2026

/* Display modes (Details). */
#define KELVRA_DETAILS_POINTS 1
#define KELVRA_DETAILS_LINES 2
#define KELVRA_DETAILS_SURFACES 3

/* A point of the model: 40 bytes. Colours are 0x00BBGGRR. */
typedef struct PointRecord {
    float X, Y, Z;          /* current position */
    float X0, Y0, Z0;       /* position as built */
    float ScreenX, ScreenY; /* projection of the last render, from the frame centre */
    int32_t Color;          /* gradient colour */
    int32_t Marker;         /* -1 on point 1, +1 on the last point, else 0 */
} PointRecord;

/* A triangle: 36 bytes. Corners are 1-based indices into the points. */
typedef struct TriangleRecord {
    int32_t P1, P2, P3;
    float MidX, MidY, MidZ; /* centre when the model was finished */
    int32_t Color;          /* gradient colour */
    float Depth;            /* sort key of the last depth-sorted render */
    float Facing;           /* back-face value of the last culled render; drawn when > 0
                               (< 0 once kelvra_reflect_y has set the view's parity) */
} TriangleRecord;

/* The drawing settings passed to stl_Render: 336 bytes, no padding. Flags
 * are 0 for off and anything else for on. */
typedef struct RenderSettings {
    uint32_t TargetWindow; /* window handle for the notifications */
    uint32_t TargetDC;     /* memory device context the frame is copied into */
    char CFN[260];         /* the viewer's current model file; not read */
    int32_t Details;       /* 1 points, 2 lines, 3 surfaces, else background only */
    int32_t Shape;         /* the viewer's model source; not read */
    int32_t Gradient;
    int32_t PointColor;
    int32_t LineColor;
    int32_t TriangleColor;
    int32_t BGColor;
    int32_t BackFaceCull;
    int32_t DepthSort;
    int32_t Orthographic; /* not read: the projection is always parallel */
    int32_t PointSize;    /* disc radius in pixels */
    int32_t MoveDistance;
    int32_t ShowMarkers;
    int32_t SurfaceLines;
    int32_t GradientDir; /* 1..6: +x, +y, +z, -x, -y, -z */
    int32_t ShowBGImage;
    int32_t BGImageFit;
} RenderSettings;

/* How a client describes its array to stl_GetDataArrays and stl_SetData: the
 * engine reads `data` (the caller's lowest element) and `lowerBound` (that
 * element's index) and nothing else. */
typedef struct ArrayDescriptor {
    void* data; /* byte 0 */
    uint8_t reserved[16];
    int32_t lowerBound; /* byte 24 */
    int32_t reserved2;
} ArrayDescriptor;

/* ---- Building ---- */
KELVRA_API void stl_CreateCube(void);
KELVRA_API void stl_CreateSphere(void);
/* Reads a binary or ASCII STL file; errors are shown in a message box. */
KELVRA_API void stl_LoadObjectFromFile(BSTR* path);

/* ---- Transforms and fitting ---- */
KELVRA_API void stl_MoveUp(void);
KELVRA_API void stl_MoveDown(void);
KELVRA_API void stl_MoveLeft(void);
KELVRA_API void stl_MoveRight(void);
/* Overwrites *factor with 1 + *factor and scales every coordinate by it. */
KELVRA_API void stl_ChangeSize(float* factor);
KELVRA_API void stl_ChangeZ(float* factor);
KELVRA_API void stl_RotateAboutXAxis(float* angle);
KELVRA_API void stl_RotateAboutYAxis(float* angle);
KELVRA_API void stl_RotateAboutZAxis(float* angle);
KELVRA_API void stl_CenterModel(void);
KELVRA_API void stl_ScaleToFit(void);
KELVRA_API void stl_ResizeImage(int32_t* width, int32_t* height);
/* Brings back the positions as built. */
KELVRA_API void stl_Reset(void);

/* ---- Colouring ---- */
KELVRA_API void stl_SetGradientDir(int32_t* direction);
KELVRA_API void stl_SetPointHighLow(void);
KELVRA_API void stl_SetPointGradientColors(void);
KELVRA_API void stl_SetTriangleGradientColors(void);

/* ---- Drawing ---- */
KELVRA_API void stl_Render(RenderSettings* settings);
/* Decodes a PNG, JPEG, GIF or BMP file as the background picture. */
KELVRA_API void stl_LoadBGImage(char* path);

/* ---- Data ---- */
/* -1 when no model exists. */
KELVRA_API int32_t stl_GetPointCount(void);
KELVRA_API int32_t stl_GetTriangleCount(void);
/* Addresses of record 0 of the points and triangles, and their counts. */
KELVRA_API void stl_GetDataPointers(PointRecord** points, int32_t* pointCount,
                                    TriangleRecord** triangles, int32_t* triangleCount);
KELVRA_API void stl_GetDataArrays(ArrayDescriptor* points, ArrayDescriptor* triangles);
KELVRA_API void stl_SetData(ArrayDescriptor* points, ArrayDescriptor* triangles);
/* "2.0", owned by the caller. */
KELVRA_API BSTR stl_GetDLLVersion(void);

#ifdef __cplusplus
}
#define KELVRA_LAYOUT_ASSERT(cond) static_assert(cond, #cond)
#else
#define KELVRA_LAYOUT_ASSERT(cond) _Static_assert(cond, #cond)
#endif

/* The records are a binary interface: sizes and offsets may never move. */
KELVRA_LAYOUT_ASSERT(sizeof(PointRecord) == 40);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, X) == 0);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, Y) == 4);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, Z) == 8);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, X0) == 12);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, Y0) == 16);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, Z0) == 20);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, ScreenX) == 24);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, ScreenY) == 28);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, Color) == 32);
KELVRA_LAYOUT_ASSERT(offsetof(PointRecord, Marker) == 36);

KELVRA_LAYOUT_ASSERT(sizeof(TriangleRecord) == 36);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, P1) == 0);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, P2) == 4);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, P3) == 8);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, MidX) == 12);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, MidY) == 16);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, MidZ) == 20);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, Color) == 24);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, Depth) == 28);
KELVRA_LAYOUT_ASSERT(offsetof(TriangleRecord, Facing) == 32);

KELVRA_LAYOUT_ASSERT(sizeof(RenderSettings) == 336);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, TargetWindow) == 0);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, TargetDC) == 4);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, CFN) == 8);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, Details) == 268);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, Shape) == 272);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, Gradient) == 276);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, PointColor) == 280);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, LineColor) == 284);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, TriangleColor) == 288);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, BGColor) == 292);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, BackFaceCull) == 296);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, DepthSort) == 300);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, Orthographic) == 304);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, PointSize) == 308);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, MoveDistance) == 312);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, ShowMarkers) == 316);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, SurfaceLines) == 320);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, GradientDir) == 324);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, ShowBGImage) == 328);
KELVRA_LAYOUT_ASSERT(offsetof(RenderSettings, BGImageFit) == 332);

KELVRA_LAYOUT_ASSERT(sizeof(ArrayDescriptor) == 32);
KELVRA_LAYOUT_ASSERT(offsetof(ArrayDescriptor, data) == 0);
KELVRA_LAYOUT_ASSERT(offsetof(ArrayDescriptor, reserved) == 8);
KELVRA_LAYOUT_ASSERT(offsetof(ArrayDescriptor, lowerBound) == 24);
KELVRA_LAYOUT_ASSERT(offsetof(ArrayDescriptor, reserved2) == 28);

#undef KELVRA_LAYOUT_ASSERT

/* The functions beyond the 28 exports, with their records. */
#include <kelvra/extensions.h>

#endif
