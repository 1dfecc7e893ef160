// The depth sort: float order of the keys, and the same stable order as a
// plain stable sort, on inputs large enough to run on every core; and the
// records a sorted frame puts in that order, in place as through a copy.
#include "render/depth_sort.h"
#include "test_models.h"
#include "test_switches.h"
#include "transforms.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <vector>

namespace engine {
namespace {

TEST(SortableKey, FollowsTheFloatOrder) {
    const float inf = std::numeric_limits<float>::infinity();
    const float ascending[] = {-inf, -1e30f, -2.5f, -1.0f, -1e-40f, -0.0f,
                               0.0f, 1e-40f, 1.0f,  2.5f,  1e30f,   inf};
    for (std::size_t i = 1; i < std::size(ascending); ++i)
        EXPECT_LT(sortable_key(ascending[i - 1]), sortable_key(ascending[i])) << ascending[i];
}

std::vector<KeyIndex> pairs_of(const std::vector<float>& keys) {
    std::vector<KeyIndex> v(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) v[i] = {sortable_key(keys[i]), uint32_t(i + 1)};
    return v;
}

void expect_stable_sorted(std::vector<KeyIndex> items) {
    std::vector<KeyIndex> want = items;
    std::stable_sort(want.begin(), want.end(),
                     [](const KeyIndex& a, const KeyIndex& b) { return a.key < b.key; });
    // Finding the keys' range itself, and told it by the caller.
    KeyRange range{UINT32_MAX, 0};
    for (const KeyIndex& k : items)
        range.lowest = std::min(range.lowest, k.key),
        range.highest = std::max(range.highest, k.key);
    const KeyRange* const ranges[] = {nullptr, &range};
    for (const KeyRange* given : ranges) {
        SCOPED_TRACE(given ? "range given" : "range found");
        std::vector<KeyIndex> copy = items, spare(items.size());
        const std::span<KeyIndex> got = radix_sort(copy, spare, 0, given);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i].index, want[i].index) << "at " << i;
            ASSERT_EQ(got[i].key, want[i].key);
        }
    }
}

TEST(RadixSort, MatchesAStableSort) {
    std::mt19937 gen(3);
    struct Case {
        const char* name;
        std::size_t n;
        float range; // 0: few distinct keys, many ties
    } cases[] = {
        {"empty", 0, 1},
        {"one", 1, 1},
        {"small", 1000, 1e3f},
        {"small, ties, a count the four lanes do not divide", 1003, 0},
        {"large, wide range", 300'000, 1e6f},   // many threads, every pass moves
        {"large, narrow range", 300'000, 0.5f}, // top digit shared: that pass skipped
        {"large, ties", 300'000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::uniform_real_distribution<float> u(-c.range, c.range);
        std::uniform_int_distribution<int> few(-3, 3);
        std::vector<float> keys(c.n);
        for (float& k : keys) k = c.range == 0 ? float(few(gen)) : u(gen);
        expect_stable_sorted(pairs_of(keys));
    }
}

// Every kind of float at once, on every core: the first split spans the
// whole key range, and equal keys (the repeated specials) keep their order.
TEST(RadixSort, SpecialValuesOnEveryCore) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float specials[] = {nan,     -nan,   inf,     -inf,     0.0f, -0.0f, 1e-45f,
                              -1e-45f, 1e-40f, 3.4e38f, -3.4e38f, 1.0f, -2.5f};
    std::mt19937 gen(7);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(specials) - 1);
    std::uniform_real_distribution<float> u(-1e3f, 1e3f);
    std::vector<float> keys(300'000);
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = i % 3 ? u(gen) : specials[pick(gen)];
    expect_stable_sorted(pairs_of(keys));
}

TEST(RadixSort, SortedAndReversedInputs) {
    std::vector<float> keys(200'000);
    for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = float(i) - 100'000.0f;
    expect_stable_sorted(pairs_of(keys));
    std::reverse(keys.begin(), keys.end());
    expect_stable_sorted(pairs_of(keys));
}

using namespace engine::testing;

// A model of triangles with corners of their own, as a file leaves them, at
// random places, so that the depth order is far from the array's; their
// depths often tie.
void build_scatter(int32_t triangles) {
    std::vector<Xyz> points = random_points(3 * static_cast<std::size_t>(triangles), 40);
    for (Xyz& p : points) p.z = std::round(p.z);
    std::vector<Corners> corners(static_cast<std::size_t>(triangles));
    for (int32_t t = 0; t < triangles; ++t) corners[t] = {3 * t + 1, 3 * t + 2, 3 * t + 3};
    ASSERT_NO_FATAL_FAILURE(build_model(points, corners));
    resize_image(store(), 8, 6); // what is drawn is not what is tested
}

// Two sorted, culled frames of the model, turned a little between them (the
// first far from the array's order, the second near it): the triangle
// records after each.
std::vector<std::vector<TriangleRecord>> sorted_frames() {
    RenderSettings s{};
    s.Details = 3, s.DepthSort = 1, s.BackFaceCull = 1, s.SurfaceLines = 1;
    std::vector<std::vector<TriangleRecord>> records;
    for (int frame = 0; frame < 2; ++frame) {
        float turn = 0.3f;
        stl_RotateAboutYAxis(&turn);
        stl_Render(&s);
        records.push_back(snapshot(store().triangles));
    }
    return records;
}

// Without room for a second copy of its records a frame moves them along the
// cycles of the new order, on every core; the records end as a copy leaves
// them, equal depths in their earlier order.
TEST(SortedRecords, InPlaceTheyEndAsThroughACopy) {
    constexpr int32_t kTriangles = 2'000'000; // a copy large enough to be checked
    ASSERT_NO_FATAL_FAILURE(build_scatter(kTriangles));
    const auto through_a_copy = sorted_frames();
    ASSERT_NO_FATAL_FAILURE(build_scatter(kTriangles));
    // Room for the frame's keys, but not for a copy of its records.
    const StoreMemoryCap cap(std::size_t{kTriangles} * sizeof(TriangleRecord));
    const auto in_place = sorted_frames();
    for (std::size_t frame = 0; frame < in_place.size(); ++frame) {
        SCOPED_TRACE(frame);
        EXPECT_TRUE(same_bytes(in_place[frame], through_a_copy[frame]));
    }
    const auto& last = in_place.back();
    EXPECT_TRUE(std::is_sorted(
        last.begin() + 1, last.end(),
        [](const TriangleRecord& a, const TriangleRecord& b) { return a.Depth < b.Depth; }));
}

} // namespace
} // namespace engine
