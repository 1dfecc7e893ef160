// The ASCII reader's first sweep from inside: the path for wider vectors and
// the baseline one. The reader's tests through the C interface check what
// this processor runs against a serial reading; here the other path must
// read the same.
#include "random_stl.h"
#include "stl_reader.h"
#include "store.h"
#include "temp_folder.h"
#include "test_models.h"
#include "test_switches.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using engine::store;
using engine::testing::expect_same_records;

TEST(StlSweep, ReadsAlikeWithAndWithoutWideVectors) {
    if (!engine::reader_has_wide_sweep())
        GTEST_SKIP() << "this processor has no wide vectors: the reader takes the baseline "
                        "path either way, and there is nothing to compare it with";
    const engine::testing::ReaderSwitches switches;
    const TempFolder folder;
    std::mt19937 random(5);
    std::string text = stl_testing::random_ascii(random, 20000, true);
    for (std::size_t at = 100; at < text.size(); at += 1 + random() % 5000)
        text[at] = "\r\n \x1a"[random() % 4]; // stray line ends anywhere
    const std::string path = folder / "lines.stl";
    std::ofstream(path, std::ios::binary) << text;
    for (const std::size_t piece :
         {std::size_t{7}, std::size_t{45}, std::size_t{997}, std::size_t{0}}) {
        SCOPED_TRACE(piece);
        engine::set_reader_chunk_bytes(piece);
        engine::set_reader_wide_sweep(true);
        engine::load_object_from_file(store(), path, {});
        const engine::Store& s = store();
        ASSERT_GT(s.triangle_count, 1000);
        const std::vector<PointRecord> points(s.points.data(), s.points.data() + s.points.size());
        const std::vector<TriangleRecord> triangles(s.triangles.data(),
                                                    s.triangles.data() + s.triangles.size());
        engine::set_reader_wide_sweep(false);
        engine::load_object_from_file(store(), path, {});
        ASSERT_EQ(s.points.size(), points.size());
        ASSERT_EQ(s.triangles.size(), triangles.size());
        expect_same_records(s.points.data(), points, "point");
        expect_same_records(s.triangles.data(), triangles, "triangle");
    }
}

} // namespace
