/*
 * Keeps one background picture on a canvas of its own in the Store and works out for each frame
 * how it covers the image. Loading composes the picture over a colour; planning repeats that only
 * when a translucent picture meets a new BGColor, then picks a plain fill, the picture itself or a
 * cached stretched copy. Painting only reads the plan, so the planning must be finished before any
 * band is painted. A plan borrows its pixels from the canvas or the cache, so it must not outlive
 * the next load or plan.
 */
#include "background.h"

#include "picture/picture.h"
#include "store.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

namespace engine {

namespace {

struct PixelBuffer {
    std::unique_ptr<uint32_t[]> pixels;
    int32_t width = 0, height = 0;

    canvas::Surface surface() const {
        // The surface borrows the pixels and dangles once they are reallocated or reset. The
        // stride is in bytes, 4 per pixel.
        canvas::Surface s;
        s.pixels = pixels.get();
        s.width = width;
        s.height = height;
        s.stride = width * 4;
        s.clip_x1 = width;
        s.clip_y1 = height;
        return s;
    }
};

struct Background {
    // The decoded picture, kept only when it has transparent pixels, since
    // only those depend on BGColor.
    std::optional<picture::Picture> translucent;
    uint64_t generation = 0;            // bumped by every load
    canvas::Colorref composed_over = 0; // BGColor the picture in bg_dc lies on

    // The stretched copy is reusable only while its size, generation and colour all match the
    // frame being planned.
    PixelBuffer stretched;
    uint64_t stretched_generation = 0;
    canvas::Colorref stretched_color = 0;
    bool stretched_valid = false;
};

Background& state() {
    static Background b;
    return b;
}

// The picture laid over `color`: straight alpha, rounded to nearest.
void compose(const picture::Picture& p, canvas::Colorref color, const canvas::Surface& dst) {
    const uint32_t under = canvas::pixel_of(color);
    for (uint32_t y = 0; y < p.height; ++y) {
        const uint32_t* src = p.pixels.data() + std::size_t{y} * p.width;
        uint32_t* out = dst.row(static_cast<int32_t>(y));
        for (uint32_t x = 0; x < p.width; ++x) {
            const uint32_t px = src[x], a = px >> 24;
            // Opaque pixels skip the blend; the mask clears the alpha byte, which the blended path
            // leaves at zero too.
            if (a == 255) {
                out[x] = px & 0xFFFFFFu;
                continue;
            }
            uint32_t mixed = 0;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t c = (px >> shift) & 0xFF, b = (under >> shift) & 0xFF;
                // Adding 127 before dividing rounds to nearest: a = 100, c = 200, b = 50 gives
                // 27877 / 255 = 109. The result never exceeds 255, so no channel spills into the
                // next.
                mixed |= ((a * c + (255 - a) * b + 127) / 255) << shift;
            }
            out[x] = mixed;
        }
    }
}

// Clears the canvas, the decoded copy and the stretched copy together, so that none of them can
// show a picture the others no longer hold.
void drop_picture(Store& st) {
    if (st.bg_dc) canvas::destroy(st.bg_dc);
    st.bg_dc = 0;
    st.bg_width = st.bg_height = 0;
    Background& b = state();
    b.translucent.reset();
    b.stretched = {};
    b.stretched_valid = false;
    ++b.generation;
}

// The picture canvas lies over `color` (only translucent pictures need redoing).
void compose_over(const Store& st, canvas::Colorref color) {
    Background& b = state();
    if (!b.translucent || b.composed_over == color) return;
    compose(*b.translucent, color, canvas::select(st.bg_dc));
    b.composed_over = color;
}

} // namespace

// The old picture goes first, so every early return leaves bg_dc at 0 and later frames get the
// plain fill.
void load_background(Store& st, const char* path, int32_t color) {
    drop_picture(st);
    std::optional<picture::Picture> p = picture::load_file(path);
    if (!p) return;
    const uint32_t dc =
        canvas::create(static_cast<int32_t>(p->width), static_cast<int32_t>(p->height));
    if (!dc) return;
    st.bg_dc = dc;
    st.bg_width = p->width;
    st.bg_height = p->height;
    Background& b = state();
    b.composed_over = color;
    compose(*p, b.composed_over, canvas::select(dc));
    // Moved only after compose has read the pixels. An opaque picture is not kept, as its canvas
    // never needs composing again.
    if (p->has_alpha) b.translucent = std::move(p);
}

BackgroundPlan plan_background(const Store& st, const RenderSettings& s, int32_t width,
                               int32_t height) {
    BackgroundPlan plan;
    plan.color = static_cast<canvas::Colorref>(s.BGColor);
    if (!s.ShowBGImage || !st.bg_dc) return plan;
    // Must come before the stretch, which reads the canvas this may repaint.
    compose_over(st, plan.color);
    const canvas::Surface picture = canvas::select(st.bg_dc);
    if (!s.BGImageFit) {
        plan.kind = BackgroundPlan::Kind::Unscaled;
        plan.source = picture;
        return plan;
    }
    Background& b = state();
    // An opaque picture looks the same over any colour.
    const canvas::Colorref key_color = b.translucent ? plan.color : 0;
    if (!b.stretched_valid || b.stretched.width != width || b.stretched.height != height ||
        b.stretched_generation != b.generation || b.stretched_color != key_color) {
        // The buffer is reallocated only for a new size; a new picture always gets here, since
        // dropping the old one reset the size to 0. Its pixels start uninitialised because the
        // stretch targets the whole frame.
        if (b.stretched.width != width || b.stretched.height != height) {
            b.stretched.pixels = std::make_unique_for_overwrite<uint32_t[]>(
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
            b.stretched.width = width;
            b.stretched.height = height;
        }
        canvas::stretch(b.stretched.surface(), {0, 0, width - 1, height - 1}, picture,
                        {0, 0, picture.width - 1, picture.height - 1});
        b.stretched_generation = b.generation;
        b.stretched_color = key_color;
        b.stretched_valid = true;
    }
    plan.kind = BackgroundPlan::Kind::Copy;
    plan.source = b.stretched.surface();
    return plan;
}

void paint_background(const BackgroundPlan& plan, const canvas::Surface& band) {
    switch (plan.kind) {
    case BackgroundPlan::Kind::Fill:
        canvas::clear(band, plan.color);
        break;
    case BackgroundPlan::Kind::Copy:
        canvas::copy(band, plan.source);
        break;
    // Decided per band: with an 800 x 300 picture in an 800-wide frame, a band ending at row 300
    // skips the fill, while one ending at row 400 is filled first.
    case BackgroundPlan::Kind::Unscaled:
        // Only what the picture leaves uncovered needs the colour first.
        if (plan.source.width < band.clip_x1 || plan.source.height < band.clip_y1)
            canvas::clear(band, plan.color);
        canvas::copy(band, plan.source);
        break;
    }
}

} // namespace engine
