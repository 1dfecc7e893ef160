// kelvra-render's pictures against a projection worked out here: a
// one-sided letter F in the plane that faces each view reads as an F, never
// its mirror image, and shows nothing from behind; a part far from its
// file's origin, and off its centre, fits whole.
#include "png_picture.h"
#include "temp_folder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using Vec = std::array<double, 3>;

Vec operator+(Vec a, Vec b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec operator*(double k, Vec a) {
    return {k * a[0], k * a[1], k * a[2]};
}
double dot(Vec a, Vec b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec unit(Vec a) {
    return (1 / std::sqrt(dot(a, a))) * a;
}

using Triangle = std::array<Vec, 3>;

void write_stl(const std::string& path, const std::vector<Triangle>& triangles) {
    std::string out(80, ' ');
    const auto count = static_cast<uint32_t>(triangles.size());
    out.append(reinterpret_cast<const char*>(&count), 4);
    for (const Triangle& t : triangles) {
        float record[12] = {};
        for (int c = 0; c < 3; ++c)
            for (int k = 0; k < 3; ++k) record[3 + 3 * c + k] = static_cast<float>(t[c][k]);
        out.append(reinterpret_cast<const char*>(record), sizeof record);
        out.append(2, '\0');
    }
    std::ofstream(path, std::ios::binary).write(out.data(), std::streamsize(out.size()));
}

// The letter in its own plane, as its reader sees it: a stem on the left,
// arms to the right at the top and the middle.
struct Rect {
    double a0, b0, a1, b1;
};
constexpr Rect kLetter[] = {{0, 0, 2, 10}, {2, 8, 7, 10}, {2, 4, 5, 6}};

bool in_letter(double a, double b, double grow) {
    return std::any_of(std::begin(kLetter), std::end(kLetter), [&](const Rect& r) {
        return a > r.a0 - grow && a < r.a1 + grow && b > r.b0 - grow && b < r.b1 + grow;
    });
}

// The letter's reader looks along -toward, with `right` to the right and `up`
// up; toward = right x up.
struct Reader {
    const char* name;
    std::string view;     // kelvra-render's options for the view
    std::string opposite; // the options of a view from behind
    Vec right, up;
};

// Only the faces toward the reader: counter-clockwise in (right, up).
std::vector<Triangle> letter_for(const Reader& r, Vec origin) {
    std::vector<Triangle> out;
    const Vec right = unit(r.right), up = unit(r.up);
    auto at = [&](double a, double b) { return origin + (a * right + b * up); };
    for (const Rect& q : kLetter) {
        out.push_back({at(q.a0, q.b0), at(q.a1, q.b0), at(q.a1, q.b1)});
        out.push_back({at(q.a0, q.b0), at(q.a1, q.b1), at(q.a0, q.b1)});
    }
    return out;
}

constexpr uint32_t kFill = 0xFF0000, kBackground = 0xFFFFFF; // as the PNG holds them
constexpr int kWidth = 240, kHeight = 180;
const std::string kDrawing = " --size 240x180 --set Details=3 --set Gradient=0 --set "
                             "SurfaceLines=0 --set BackFaceCull=1 --set Shading=0 --set "
                             "TriangleColor=255 --set BGColor=16777215 ";

class TruePicture : public ::testing::Test {
  protected:
    TempFolder dir;
    std::optional<Rgb> render(const std::string& model, const std::string& options) {
        const std::string out = dir / "picture.png";
        const std::string command = std::string("'") + KELVRA_RENDER + "' " + model + kDrawing +
                                    options + " -o " + out + " 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return read_png(out);
    }
};

// The fit as the issue of a whole model asks: the reach is the largest
// distance of a corner from the centre of the box of the corners, and it
// lies at 0.45 x the frame's smaller side.
struct Fit {
    Vec centre;
    double scale;
};
Fit fit_of(const std::vector<Triangle>& triangles) {
    Vec low{1e300, 1e300, 1e300}, high{-1e300, -1e300, -1e300};
    for (const Triangle& t : triangles)
        for (const Vec& p : t)
            for (int k = 0; k < 3; ++k)
                low[k] = std::min(low[k], p[k]), high[k] = std::max(high[k], p[k]);
    const Vec centre = 0.5 * (low + high);
    double reach = 0;
    for (const Triangle& t : triangles)
        for (const Vec& p : t) {
            const Vec d = p + (-1.0 * centre);
            reach = std::max(reach, std::sqrt(dot(d, d)));
        }
    return {centre, 0.45 * std::min(kWidth, kHeight) / reach};
}

TEST_F(TruePicture, TheLetterReadsInEveryViewThatFacesItAndShowsNothingFromBehind) {
    const double r2 = std::sqrt(0.5);
    const Reader readers[] = {
        {"opened as new: the top", "", "--rotate-y 3.14159265", {1, 0, 0}, {0, 1, 0}},
        {"top", "--view top", "--view bottom", {1, 0, 0}, {0, 1, 0}},
        {"bottom", "--view bottom", "--view top", {1, 0, 0}, {0, -1, 0}},
        {"front", "--view front", "--view back", {1, 0, 0}, {0, 0, 1}},
        {"back", "--view back", "--view front", {-1, 0, 0}, {0, 0, 1}},
        {"right", "--view right", "--view left", {0, 1, 0}, {0, 0, 1}},
        {"left", "--view left", "--view right", {0, -1, 0}, {0, 0, 1}},
        {"iso", "--view iso", "--view iso --rotate-y 3.14159265", {r2, r2, 0}, {-1, 1, 2}},
    };
    // Far from the file's origin, so that the fit must find the letter.
    const Vec origin{310, -220, 145};
    const std::string model = dir / "letter.stl";
    for (const Reader& r : readers) {
        SCOPED_TRACE(r.name);
        const std::vector<Triangle> letter = letter_for(r, origin);
        write_stl(model, letter);
        const std::optional<Rgb> picture = render(model, r.view);
        ASSERT_TRUE(picture);
        ASSERT_EQ(picture->width, uint32_t{kWidth});
        // Where each pixel's centre lies in the letter's plane, by the fit and
        // the reader's right and up; a pixel and a half from an edge either
        // way is left alone.
        const Fit fit = fit_of(letter);
        const Vec right = unit(r.right), up = unit(r.up);
        const Vec from_centre = origin + (-1.0 * fit.centre);
        const double a0 = dot(right, from_centre), b0 = dot(up, from_centre);
        const double margin = 1.5 / fit.scale;
        int inside = 0, wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const double a = (x + 0.5 - kWidth / 2.0) / fit.scale - a0;
                const double b = -(y + 0.5 - kHeight / 2.0) / fit.scale - b0;
                const uint32_t shown = picture->at(x, y);
                if (in_letter(a, b, -margin) && in_letter(a + margin, b + margin, 0) &&
                    in_letter(a - margin, b - margin, 0) && in_letter(a + margin, b - margin, 0) &&
                    in_letter(a - margin, b + margin, 0)) {
                    ++inside;
                    wrong += shown != kFill;
                } else if (!in_letter(a, b, margin)) {
                    wrong += shown != kBackground;
                }
            }
        EXPECT_GT(inside, 2000);
        EXPECT_EQ(wrong, 0);

        const std::optional<Rgb> behind = render(model, r.opposite);
        ASSERT_TRUE(behind);
        int drawn = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) drawn += behind->at(x, y) != kBackground;
        EXPECT_EQ(drawn, 0) << r.opposite;
    }
}

// A part whose farthest point from the file's origin lies near its centre:
// corners at x = -100 and +100 (125 from the box's centre) and a tip at
// z = 150 (75 from it). Fitted by the tip, it ran off the picture.
TEST_F(TruePicture, APartFarFromItsOriginAndOffItsCentreFitsWhole) {
    const Vec shift{4000, -2500, 800};
    const std::vector<Triangle> part = {
        {shift + Vec{-100, 0, 0}, shift + Vec{100, 0, 0}, shift + Vec{0, 0, 150}}};
    const std::string model = dir / "part.stl";
    write_stl(model, part);
    for (const std::string& options : {std::string("--view front"), std::string("--view iso")}) {
        SCOPED_TRACE(options);
        const std::optional<Rgb> picture = render(model, options + " --set BackFaceCull=0");
        ASSERT_TRUE(picture);
        int left = kWidth, right = -1, top = kHeight, bottom = -1;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (picture->at(x, y) != kBackground)
                    left = std::min(left, x), right = std::max(right, x), top = std::min(top, y),
                    bottom = std::max(bottom, y);
        ASSERT_GE(right, 0) << "the part shows";
        EXPECT_GT(left, 0);
        EXPECT_LT(right, kWidth - 1);
        EXPECT_GT(top, 0);
        EXPECT_LT(bottom, kHeight - 1);
        if (options != "--view front") continue;
        // 200 wide at 0.45 x 180 / 125 a unit.
        EXPECT_NEAR(right - left + 1, 200 * 0.45 * kHeight / 125, 2);
        EXPECT_NEAR(bottom - top + 1, 150 * 0.45 * kHeight / 125, 2);
    }
}

} // namespace
