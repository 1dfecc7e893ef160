// The model store: creating the arrays, and finishing a model in parallel
// exactly as the serial steps do.
#include "gradient.h"
#include "guards.h"
#include "random_stl.h"
#include "stl_reader.h"
#include "store.h"
#include "temp_folder.h"
#include "test_models.h"
#include "test_switches.h"

#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using engine::store;
using engine::testing::expect_same_records;
using engine::testing::serial_limits;

// Written by the message handler and read by the tests. A test sets it to 0 right before the call
// it measures, because the smaller resize that prepares the store sends a message too.
int messages = 0;
// Recorded while the message is being handled, so true shows that both arrays exist before the
// message goes out and not merely once the resize has returned.
bool arrays_inside = false;

intptr_t count_model_changed(uint32_t, uint32_t message, uintptr_t, intptr_t, void*) {
    if (message == UM_MODEL_CHANGED) {
        ++messages;
        arrays_inside = store().points.data() != nullptr && store().triangles.data() != nullptr;
    }
    return 0;
}

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The handle goes to resize_store as the receiver of its message. The counter is cleared
        // after registering, so each test starts from 0.
        window = kelvra_window_register(count_model_changed, nullptr);
        messages = 0;
    }
    void TearDown() override { kelvra_window_unregister(window); }
    uint32_t window = 0;
};

// Compares bytes, not fields, so padding counts as well, and a negative zero, which equals 0.0f as
// a float, would fail through its sign bit.
bool all_zero(const void* p, std::size_t bytes) {
    const auto* b = static_cast<const unsigned char*>(p);
    for (std::size_t i = 0; i < bytes; ++i)
        if (b[i]) return false;
    return true;
}

TEST_F(StoreTest, ResizeMakesZeroedArraysThenNotifies) {
    // Leaves a small model with a coordinate, draw points and a far point of 4 behind, so the
    // checks after the larger resize can tell replaced state from state that was kept.
    ASSERT_TRUE(engine::resize_store(engine::store(), 5, 1, window));
    store().points[3].X = 1;
    ASSERT_TRUE(store().draw_points.allocate(6));
    store().far_point = 4;
    messages = 0;

    ASSERT_TRUE(engine::resize_store(engine::store(), 300000, 100000, window));
    const engine::Store& s = store();
    EXPECT_EQ(s.point_count, 300000);
    EXPECT_EQ(s.triangle_count, 100000);
    // The far point starts at 1 when there are points and at 0 for an empty model, as the last
    // resize of this test checks.
    EXPECT_EQ(s.far_point, 1);
    // Records are numbered from 1 and record 0 is extra, so 300000 points take 300001 records.
    EXPECT_TRUE(all_zero(s.points.data(), 300001 * sizeof(PointRecord)));
    EXPECT_TRUE(all_zero(s.triangles.data(), 100001 * sizeof(TriangleRecord)));
    EXPECT_EQ(s.draw_points.data(), nullptr) << "made only when a points frame needs it";
    EXPECT_EQ(messages, 1);
    EXPECT_TRUE(arrays_inside);

    // An empty model still has its arrays: record 0 exists, so the pointer can be read even with
    // no points.
    ASSERT_TRUE(engine::resize_store(engine::store(), 0, 0, window));
    EXPECT_EQ(s.point_count, 0);
    EXPECT_EQ(s.far_point, 0);
    EXPECT_TRUE(all_zero(s.points.data(), sizeof(PointRecord)));
}

TEST_F(StoreTest, ResizeBeyondLimitsLeavesNoModelAndSendsNothing) {
    struct Case {
        const char* name;
        int64_t points, triangles;
        uint64_t cap;
    };
    // Held in 64 bits so that int_max + 1 is a real count one past the 32-bit range and does not
    // overflow here.
    const int64_t int_max = std::numeric_limits<int32_t>::max();
    // The last case is one byte short: 3001 point records of 40 bytes and 1001 triangle records of
    // 36 make 120040 + 36036 = 156076 bytes, and the cap is 156075.
    const Case cases[] = {
        {"points_beyond_32_bits", int_max + 1, 1, 0},
        {"triangles_beyond_32_bits", 3, int_max + 1, 0},
        {"more_than_the_machine_has", int_max, int_max, 0},
        {"more_than_the_cap", 3000, 1000, 3001 * 40 + 1001 * 36 - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A valid model comes first, before the cap is set, so the refused resize has something to
        // drop. Its message is then cleared from the count.
        ASSERT_TRUE(engine::resize_store(engine::store(), 3, 1, window));
        messages = 0;
        const engine::testing::StoreMemoryCap cap(c.cap);
        EXPECT_FALSE(engine::resize_store(engine::store(), c.points, c.triangles, window));
        // Counts of -1 with null arrays mean no model, which differs from an empty model with
        // counts of 0 and a record 0 in each array.
        EXPECT_EQ(store().point_count, -1);
        EXPECT_EQ(store().triangle_count, -1);
        EXPECT_EQ(store().points.data(), nullptr);
        EXPECT_EQ(store().triangles.data(), nullptr);
        EXPECT_EQ(messages, 0);
    }
    const engine::testing::StoreMemoryCap cap(3001 * 40 + 1001 * 36);
    EXPECT_TRUE(engine::resize_store(engine::store(), 3000, 1000, window))
        << "exactly the cap fits";
}

// ---- finish_model against the serial steps ----

struct Finished {
    // These copies keep record 0, so an index means the same here as in the store. draw_points
    // stays empty when the store has none.
    std::vector<PointRecord> points, draw_points;
    std::vector<TriangleRecord> triangles;
    int32_t far_point;
    engine::Limits point_limits, triangle_limits;
};

// Valid only for dir 1 to 6, which the caller checks. The remainder picks the axis and directions
// 4 to 6 swap the limits to turn the gradient round: 2 and 5 both give remainder 2 and colour by
// y, but 5 passes low_y where 2 passes high_y.
int32_t serial_color(int32_t dir, float x, float y, float z, const engine::Limits& l) {
    const float v = dir % 3 == 1 ? x : dir % 3 == 2 ? y : z;
    const float hi = dir % 3 == 1 ? l.high_x : dir % 3 == 2 ? l.high_y : l.high_z;
    const float lo = dir % 3 == 1 ? l.low_x : dir % 3 == 2 ? l.low_y : l.low_z;
    return dir <= 3 ? engine::gradient_color(v, hi, lo) : engine::gradient_color(v, lo, hi);
}

// The steps one after another, on copies of the store's arrays, coloured by
// `dir`.
Finished serial_finish(int32_t dir) {
    // Has to run before finish_model, which changes these same arrays: the copies taken here are
    // the unfinished input.
    const engine::Store& s = store();
    const int64_t n = s.point_count, m = s.triangle_count;
    Finished f{{s.points.data(), s.points.data() + n + 1},
               {},
               {s.triangles.data(), s.triangles.data() + m + 1},
               0,
               {},
               {}};
    // Copies whole records, so fields that the steps below leave alone, such as ScreenX, are
    // expected back unchanged.
    if (s.draw_points.data())
        f.draw_points.assign(s.draw_points.data(), s.draw_points.data() + n + 1);
    auto& p = f.points;
    for (int64_t i = 1; i <= n; ++i) {
        p[i].X0 = p[i].X, p[i].Y0 = p[i].Y, p[i].Z0 = p[i].Z;
        if (!f.draw_points.empty())
            f.draw_points[i].X = p[i].X, f.draw_points[i].Y = p[i].Y, f.draw_points[i].Z = p[i].Z;
    }
    // The order matters for a single point: both writes hit record 1, and the later one leaves its
    // Marker at 1.
    if (n >= 1) p[1].Marker = -1, p[n].Marker = 1;
    f.far_point = n >= 1 ? 1 : 0;
    // Starting from 0 with a strict comparison keeps point 1 when every point is at the origin,
    // and keeps the earlier of two equally far points.
    float best = 0;
    for (int64_t i = 1; i <= n; ++i) {
        // Without this an infinite coordinate would give an infinite distance and win.
        if (!std::isfinite(p[i].X) || !std::isfinite(p[i].Y) || !std::isfinite(p[i].Z)) continue;
        // Squares are taken in double because 1e30 squared is 1e60, beyond float. The distance is
        // rounded to float before comparing, so distances that differ only past float precision
        // count as equal and the first wins.
        const double x = p[i].X, y = p[i].Y, z = p[i].Z;
        const float d = static_cast<float>(std::sqrt(x * x + y * y + z * z));
        if (d > best) best = d, f.far_point = static_cast<int32_t>(i);
    }
    // The colours scale each value between the lowest and highest of all points, so the limits
    // need a full pass before any point is coloured.
    f.point_limits = serial_limits(
        n, [&](int64_t i, float& x, float& y, float& z) { x = p[i].X, y = p[i].Y, z = p[i].Z; });
    // With any other direction the Color fields keep the values they had; the limits and centres
    // are still worked out.
    const bool colours = dir >= 1 && dir <= 6;
    for (int64_t i = 1; i <= n && colours; ++i) {
        p[i].Color = serial_color(dir, p[i].X0, p[i].Y0, p[i].Z0, f.point_limits);
        if (!f.draw_points.empty()) f.draw_points[i].Color = p[i].Color;
    }
    auto& t = f.triangles;
    for (int64_t i = 1; i <= m; ++i) {
        const PointRecord &a = p[t[i].P1], &b = p[t[i].P2], &c = p[t[i].P3];
        // A centre that is not a number is the one quiet NaN.
        const auto mid = [](float a, float b, float c) {
            // The sum is taken in double in the order b, a, c, since another order may round
            // differently. Only a NaN differs from itself, so the next line replaces whatever sign
            // and payload the sum produced. The names a, b, c and m here hide the outer ones.
            const auto m = static_cast<float>((static_cast<double>(b) + a + c) / 3);
            return m == m ? m : std::numeric_limits<float>::quiet_NaN();
        };
        t[i].MidX = mid(a.X, b.X, c.X), t[i].MidY = mid(a.Y, b.Y, c.Y),
        t[i].MidZ = mid(a.Z, b.Z, c.Z);
    }
    // Taken over the centres just computed, not over the corners, so triangles are coloured within
    // their own range, which can be narrower than that of the points.
    f.triangle_limits = serial_limits(m, [&](int64_t i, float& x, float& y, float& z) {
        x = t[i].MidX, y = t[i].MidY, z = t[i].MidZ;
    });
    for (int64_t i = 1; i <= m && colours; ++i)
        t[i].Color = serial_color(dir, t[i].MidX, t[i].MidY, t[i].MidZ, f.triangle_limits);
    return f;
}

void expect_same_limits(const engine::Limits& a, const engine::Limits& b) {
    // Compares bytes because == would call equal NaN limits different and would not tell 0.0 from
    // -0.0.
    EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
}

// Specials puts odd values in about one coordinate in fifty; FirstIsNaN does the same and also
// makes Y of point 1 NaN; AtOrigin sets every coordinate to zero.
enum class Values { Random, FirstIsNaN, Specials, AtOrigin };

// A model of n points and m triangles with random corners.
void build(int64_t n, int64_t m, Values values, std::mt19937& random) {
    // A failed assertion here returns from build only; the calling test goes on.
    ASSERT_TRUE(engine::resize_store(engine::store(), n, m, 0));
    engine::Store& s = store();
    std::uniform_real_distribution<float> coordinate(-500, 500);
    const float specials[] = {
        std::numeric_limits<float>::quiet_NaN(), INFINITY, -INFINITY, 0.0f, -0.0f, 499.5f, -499.5f};
    // In Random mode points 1000, 2000 and so on lie at distance 2000, while the others are at
    // most about 866 away (500 times the root of 3). They tie, and point 1000 must be the far
    // point.
    for (int64_t i = 1; i <= n; ++i) {
        float* xyz[] = {&s.points[i].X, &s.points[i].Y, &s.points[i].Z};
        for (float* v : xyz) {
            *v = values == Values::AtOrigin ? 0.0f : coordinate(random);
            if (values != Values::Random && values != Values::AtOrigin && random() % 50 == 0)
                *v = specials[random() % std::size(specials)];
        }
        // Equally far points: the first must win.
        if (values == Values::Random && i % 1000 == 0)
            s.points[i].X = 2000, s.points[i].Y = s.points[i].Z = 0;
    }
    if (values == Values::FirstIsNaN && n >= 1)
        s.points[1].Y = std::numeric_limits<float>::quiet_NaN();
    // Corners are drawn from 1 to n, so n must be at least 1 whenever m is above 0; otherwise the
    // remainder would divide by zero.
    for (int64_t t = 1; t <= m; ++t)
        s.triangles[t].P1 = 1 + random() % n, s.triangles[t].P2 = 1 + random() % n,
        s.triangles[t].P3 = 1 + random() % n;
}

TEST_F(StoreTest, FinishEqualsTheSerialSteps) {
    struct Case {
        const char* name;
        int64_t points, triangles;
        Values values;
        int32_t direction;
        bool draw_points;
    };
    const Case cases[] = {
        {"random", 90001, 30000, Values::Random, 3, false},
        {"nan_in_point_1", 70000, 50000, Values::FirstIsNaN, 2, true},
        {"nan_inf_and_signed_zeros", 65536, 65536, Values::Specials, 4, true},
        {"all_at_the_origin", 20000, 1, Values::AtOrigin, 1, false},
        {"single_point", 1, 1, Values::Random, 6, false},
        {"no_triangles", 10, 0, Values::Random, 5, false},
        {"no_points", 0, 0, Values::Random, 1, false},
        {"direction_outside_1_to_6", 3000, 1000, Values::Random, 7, true},
    };
    // One generator with a fixed seed runs through all cases, so the data repeats from run to run,
    // but changing one case also changes the models of those after it.
    std::mt19937 random(99);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.points, c.triangles, c.values, random);
        engine::Store& s = store();
        s.point_limits = s.triangle_limits = {1, 2, 3, 4, 5, 6}; // stale values must go
        // ScreenX gets the record's own index, a value the serial steps never write, so the
        // comparison shows that finishing leaves it in place.
        if (c.draw_points) {
            ASSERT_TRUE(s.draw_points.allocate(c.points + 1));
            for (int64_t i = 0; i <= c.points; ++i)
                s.draw_points[i].ScreenX = static_cast<float>(i);
        }
        // The expected result is computed first, from the arrays that finish_model then changes in
        // place.
        const Finished want = serial_finish(c.direction);
        engine::finish_model(engine::store(), c.direction);
        expect_same_records(s.points.data(), want.points, "point");
        expect_same_records(s.triangles.data(), want.triangles, "triangle");
        if (c.draw_points)
            expect_same_records(s.draw_points.data(), want.draw_points, "draw point");
        else
            EXPECT_EQ(s.draw_points.data(), nullptr);
        EXPECT_EQ(s.far_point, want.far_point);
        expect_same_limits(s.point_limits, want.point_limits);
        expect_same_limits(s.triangle_limits, want.triangle_limits);
    }
}

TEST_F(StoreTest, FinishAgreesWithTheColouringOperations) {
    std::mt19937 random(5);
    for (int32_t direction = 1; direction <= 6; ++direction) {
        SCOPED_TRACE(direction);
        build(40000, 20000, Values::Specials, random);
        engine::finish_model(engine::store(), direction);
        const std::vector<PointRecord> points(store().points.data(), store().points.data() + 40001);
        const std::vector<TriangleRecord> triangles(store().triangles.data(),
                                                    store().triangles.data() + 20001);
        // Kept as a copy, since set_point_high_low writes the store's limits again.
        const engine::Limits limits = store().point_limits;
        // Limits and colours are worked out once more by the separate operations over the finished
        // model, and must give the same bytes in the limits and the same records.
        engine::set_point_high_low(engine::store());
        engine::set_point_gradient_colors(engine::store(), direction);
        engine::set_triangle_gradient_colors(engine::store(), direction);
        expect_same_limits(store().point_limits, limits);
        expect_same_records(store().points.data(), points, "point");
        expect_same_records(store().triangles.data(), triangles, "triangle");
    }
}

// A global because the handler is a plain function and the test has no other way to pass it the
// setting of each case.
bool make_draw_points = false;

intptr_t render_points_inside(uint32_t, uint32_t message, uintptr_t, intptr_t, void*) {
    // As a render in points mode inside the message would.
    if (message == UM_MODEL_CHANGED && make_draw_points) {
        // A non-fatal check, as the fatal kind can only be used in functions that return void.
        EXPECT_TRUE(store().draw_points.allocate(store().points.size()));
    }
    return 0;
}

// The readers fold and write the finished records themselves: finishing the
// model again must change nothing.
TEST_F(StoreTest, ReadModelsAreFinishedAsFinishModelFinishesThem) {
    const TempFolder folder;
    const uint32_t renderer = kelvra_window_register(render_points_inside, nullptr);
    std::mt19937 random(11);
    struct Case {
        const char* name;
        std::string bytes;
        int32_t direction;
        bool draw_points;
        std::size_t piece_bytes = 997; // facets across pieces
    };
    const Case cases[] = {
        {"binary", stl_testing::random_binary(random, 70000, 70000, false), 3, false},
        {"binary_shorter_than_declared", stl_testing::random_binary(random, 30000, 45000, false), 4,
         false},
        {"binary_draw_points_made_inside_the_message",
         stl_testing::random_binary(random, 20000, 20000, false), 2, true},
        {"binary_no_colours", stl_testing::random_binary(random, 20000, 20000, false), 0, false},
        {"binary_nan_in_point_1", stl_testing::random_binary(random, 20000, 20000, true), 5, false},
        {"ascii", stl_testing::random_ascii(random, 20000, true), 1, false},
        {"ascii_draw_points_made_inside_the_message", stl_testing::random_ascii(random, 5000, true),
         6, true},
        {"ascii_every_facet_across_pieces", stl_testing::random_ascii(random, 1200, true), 3, false,
         1},
    };
    const engine::testing::ReaderSwitches switches;
    const Scoped<bool> draw_points_inside(make_draw_points, false); // each case sets it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Binary facets take 50 bytes and 997 is no multiple of that, so records straddle pieces:
        // the first piece ends after the header of 84 bytes, 18 whole records and 13 bytes of the
        // next.
        engine::set_reader_chunk_bytes(c.piece_bytes);
        const std::string path = folder / (std::string(c.name) + ".stl");
        std::ofstream(path, std::ios::binary) << c.bytes;
        make_draw_points = c.draw_points;
        engine::load_object_from_file(engine::store(), path, {renderer, c.direction});
        const engine::Store& s = store();
        // Guards against an empty pass: with no model loaded, the comparisons below would have
        // next to nothing to compare.
        ASSERT_GT(s.triangle_count, 1000);
        // Draw points exist only if the handler made them during the load, so this also confirms
        // that the message arrived when the case asks for them.
        ASSERT_EQ(s.draw_points.data() != nullptr, c.draw_points);
        // Copied because finish_model works in place; comparing the store with itself would prove
        // nothing.
        const std::vector<PointRecord> points(s.points.data(), s.points.data() + s.points.size());
        const std::vector<TriangleRecord> triangles(s.triangles.data(),
                                                    s.triangles.data() + s.triangles.size());
        std::vector<PointRecord> draw;
        if (c.draw_points)
            draw.assign(s.draw_points.data(), s.draw_points.data() + s.draw_points.size());
        const int32_t far_point = s.far_point;
        const engine::Limits point_limits = s.point_limits, triangle_limits = s.triangle_limits;

        engine::finish_model(engine::store(), c.direction);
        expect_same_records(s.points.data(), points, "point");
        expect_same_records(s.triangles.data(), triangles, "triangle");
        if (c.draw_points) expect_same_records(s.draw_points.data(), draw, "draw point");
        EXPECT_EQ(s.far_point, far_point);
        expect_same_limits(s.point_limits, point_limits);
        expect_same_limits(s.triangle_limits, triangle_limits);
        std::remove(path.c_str());
    }
    kelvra_window_unregister(renderer);
}

TEST_F(StoreTest, FarPointAndMarkers) {
    struct Case {
        const char* name;
        std::vector<float> xyz;
        int32_t far_point;
    };
    // Each three numbers are one point. In the first case the distances are 1, 3, 3 and about
    // 2.83, so point 2 wins over its equal, point 3. The 1e30 point must still beat (1, 1, 1),
    // although its square does not fit a float.
    const Case cases[] = {
        {"first_of_equals", {1, 0, 0, 0, 3, 0, 0, 0, -3, 2, 2, 0}, 2},
        {"all_at_origin", {0, 0, 0, -0.0f, 0, 0}, 1},
        {"nan_never_wins", {NAN, 0, 0, 1, 0, 0}, 2},
        {"infinity_never_wins", {1e30f, 0, 0, -INFINITY, 0, 0, 0, INFINITY, 5, 1, 1, 1}, 1},
        {"first_not_finite", {INFINITY, 0, 0, 0, 0, 2, NAN, 9, 9}, 2},
        {"single_point", {5, 5, 5}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t n = static_cast<int64_t>(c.xyz.size() / 3);
        ASSERT_TRUE(engine::resize_store(engine::store(), n, 0, window));
        // Points count from 1 and the list from 0: point 2 takes elements 3, 4 and 5.
        for (int64_t i = 1; i <= n; ++i)
            store().points[i].X = c.xyz[3 * i - 3], store().points[i].Y = c.xyz[3 * i - 2],
            store().points[i].Z = c.xyz[3 * i - 1];
        engine::finish_model(engine::store(), 0);
        EXPECT_EQ(store().far_point, c.far_point);
        // Cleared so that find_far_point has to set the value itself and cannot pass on what
        // finish_model left.
        store().far_point = 0;
        engine::find_far_point(engine::store());
        EXPECT_EQ(store().far_point, c.far_point);
        // The last point is tested before the first, so a single point is expected to hold 1, not
        // -1.
        for (int64_t i = 1; i <= n; ++i)
            EXPECT_EQ(store().points[i].Marker, i == n ? 1 : i == 1 ? -1 : 0) << i;
    }
}

} // namespace
