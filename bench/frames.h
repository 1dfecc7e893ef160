// What the frame benchmarks share: the viewer's drawing defaults, a model
// loaded and fitted as the viewer shows it, tilted so that its sides show,
// and the median of a run of times.
#pragma once

#include <algorithm>
#include <cstdint>
#include <kelvra/kelvra.h>
#include <string>
#include <vector>

namespace bench {

// The viewer's defaults in `details` mode, over the background picture or not.
inline RenderSettings viewer_frame(uint32_t target, int32_t details = KELVRA_DETAILS_SURFACES,
                                   int32_t picture = 0) {
    RenderSettings s{};
    s.TargetDC = target;
    s.Details = details;
    s.Gradient = 1;
    s.PointColor = 16711680;
    s.TriangleColor = 128;
    s.BGColor = 13882323;
    s.BackFaceCull = 1;
    s.DepthSort = 1;
    s.PointSize = 2;
    s.SurfaceLines = 1;
    s.GradientDir = 3;
    s.ShowBGImage = picture;
    s.BGImageFit = 1;
    return s;
}

// Loads the STL file coloured along +z, as the viewer does; its facets, or 0.
inline int64_t load_stl(const std::string& path) {
    int32_t direction = 3;
    stl_SetGradientDir(&direction);
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    return std::max(0, stl_GetTriangleCount());
}

// Sizes the frame, fits the model into it and turns it by `about_x` radians.
inline void fit_and_tilt(int32_t width, int32_t height, float about_x) {
    stl_ResizeImage(&width, &height);
    stl_SetPointHighLow();
    stl_CenterModel();
    stl_ScaleToFit();
    stl_RotateAboutXAxis(&about_x);
}

inline double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace bench
