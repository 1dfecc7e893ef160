// Writes the sample background picture: a star field over a deep blue night,
// with a faint band of distant stars across it. Deterministic: the same
// picture on every build.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h> // needs size_t and FILE first
#include <vector>

namespace {

// Light is summed in a float RGB buffer, sky first and stars on top, and turned into bytes only
// when the rows go to libjpeg. The sum may therefore pass 255 on the way. One random generator
// runs through all the star drawing, so adding, removing or moving a draw changes every star after
// it.
constexpr int kWidth = 1600, kHeight = 1000;

// xorshift64*: small, fast and the same everywhere.
struct Random {
    // The state must not be zero: shifts and xors of zero give zero, and the sequence would stand
    // still.
    uint64_t state = 0x9E3779B97F4A7C15ull;
    uint64_t next() {
        state ^= state >> 12, state ^= state << 25, state ^= state >> 27;
        return state * 0x2545F4914F6CDD1Dull;
    }
    // The top 53 bits, as many as a double holds exactly, times 2^-53: at least 0 and below 1. An
    // output of 2^63 becomes 2^52 and then 0.5.
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
};

struct Picture {
    std::vector<float> rgb = std::vector<float>(kWidth * kHeight * 3);
    void add(int x, int y, float r, float g, float b) {
        // Stars near an edge reach past the picture; those pixels are dropped here, so callers
        // need not clip.
        if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
        float* p = &rgb[(static_cast<std::size_t>(y) * kWidth + x) * 3];
        p[0] += r, p[1] += g, p[2] += b;
    }
};

// Distance of (x, y) from the band's centre line, in pixels.
double band_distance(double x, double y) {
    const double angle = -0.35, cy = kHeight * 0.55;
    double dx = x - kWidth / 2.0, dy = y - cy;
    // Projects the offset from (800, 550) onto the line's unit normal. With y growing downwards,
    // the negative angle makes the band rise to the right.
    return std::fabs(-std::sin(angle) * dx + std::cos(angle) * dy);
}

void draw_sky(Picture& pic) {
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            double t = static_cast<double>(y) / kHeight;
            // 1 on the centre line, about 0.37 at 160 pixels from it, and close to 0 far away.
            double glow = std::exp(-std::pow(band_distance(x, y) / 160.0, 2));
            pic.add(x, y, static_cast<float>(4 + 10 * glow), static_cast<float>(6 + 12 * glow),
                    static_cast<float>(20 + 18 * t + 22 * glow));
        }
    }
}

void draw_star(Picture& pic, double x, double y, double brightness, double warmth) {
    const float r = static_cast<float>(brightness * (0.85 + 0.3 * warmth));
    const float g = static_cast<float>(brightness * 0.92);
    const float b = static_cast<float>(brightness * (1.15 - 0.3 * warmth));
    // Bright stars have a wider sigma and need the larger square: brightness 255 gives about 1.09
    // and 9 by 9 pixels.
    const int reach = brightness > 200 ? 4 : 2;
    const double sigma = 0.45 + brightness / 400.0;
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            int px = static_cast<int>(x) + dx, py = static_cast<int>(y) + dy;
            // Measured from pixel centres, so the star's fraction of a pixel shapes its spot.
            double d2 = std::pow(px + 0.5 - x, 2) + std::pow(py + 0.5 - y, 2);
            double w = std::exp(-d2 / (2 * sigma * sigma));
            pic.add(px, py, static_cast<float>(r * w), static_cast<float>(g * w),
                    static_cast<float>(b * w));
        }
    }
}

void draw_stars(Picture& pic, Random& rng) {
    for (int i = 0; i < 5200; ++i) { // scattered stars, most of them faint
        double x = rng.uniform() * kWidth, y = rng.uniform() * kHeight;
        // The sixth power keeps most stars near 40: a draw of 0.5 gives about 43.4.
        double brightness = 40 + 215 * std::pow(rng.uniform(), 6);
        draw_star(pic, x, y, brightness, rng.uniform());
    }
    for (int i = 0; i < 9000; ++i) { // the band's dust of distant stars
        double x = rng.uniform() * kWidth, y = rng.uniform() * kHeight;
        // Keeps a candidate with a chance that falls with distance: about 37% at 120 pixels.
        if (rng.uniform() > std::exp(-std::pow(band_distance(x, y) / 120.0, 2))) continue;
        draw_star(pic, x, y, 25 + 60 * rng.uniform(), rng.uniform());
    }
}

bool write_jpeg(const Picture& pic, const char* path) {
    std::FILE* out = std::fopen(path, "wb");
    if (!out) return false;
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, out);
    cinfo.image_width = kWidth;
    cinfo.image_height = kHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on the input colour space, so that is set first; the quality then
    // replaces the default tables.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 88, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<JSAMPLE> row(kWidth * 3);
    // jpeg_write_scanlines advances next_scanline, which ends the loop.
    while (cinfo.next_scanline < cinfo.image_height) {
        const float* src = &pic.rgb[static_cast<std::size_t>(cinfo.next_scanline) * kWidth * 3];
        for (int i = 0; i < kWidth * 3; ++i)
            row[i] = static_cast<JSAMPLE>(std::clamp(src[i], 0.0f, 255.0f));
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return std::fclose(out) == 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_stars OUT.jpg\n");
        return 2;
    }
    Picture pic;
    Random rng;
    draw_sky(pic);
    draw_stars(pic, rng);
    if (!write_jpeg(pic, argv[1])) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
