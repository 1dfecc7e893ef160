// kelvra_load_file against stl_LoadObjectFromFile on the same files: the same
// store, no message box, and in the record what the box would have said; and
// kelvra_probe_file, which says as much from the header alone.
#include "temp_folder.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <string>
#include <vector>

namespace {

std::vector<std::string> boxes;
int32_t keep_box(const char* text, const char*, uint32_t, void*) {
    boxes.emplace_back(text);
    return 1;
}

void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string binary_stl(uint32_t declared, int facets) {
    std::string out(80, 'b');
    out.append(reinterpret_cast<const char*>(&declared), 4);
    for (int f = 0; f < facets; ++f) {
        float record[12] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, static_cast<float>(f + 1), 0};
        out.append(reinterpret_cast<const char*>(record), sizeof record);
        out += std::string(2, '\0');
    }
    return out;
}

const char* const kFacet = "facet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\n"
                           "vertex 0 1 0\nendloop\nendfacet\n";

// The store as a client sees it, and its bytes.
struct Snapshot {
    int32_t points = -1, triangles = -1;
    std::vector<PointRecord> p;
    std::vector<TriangleRecord> t;
    bool operator==(const Snapshot& o) const {
        return points == o.points && triangles == o.triangles && p.size() == o.p.size() &&
               (p.empty() ||
                std::memcmp(p.data(), o.p.data(), p.size() * sizeof(PointRecord)) == 0) &&
               t.size() == o.t.size() &&
               (t.empty() ||
                std::memcmp(t.data(), o.t.data(), t.size() * sizeof(TriangleRecord)) == 0);
    }
};

Snapshot snapshot() {
    Snapshot s;
    PointRecord* points;
    TriangleRecord* triangles;
    stl_GetDataPointers(&points, &s.points, &triangles, &s.triangles);
    if (points) s.p.assign(points, points + s.points + 1);
    if (triangles) s.t.assign(triangles, triangles + s.triangles + 1);
    return s;
}

std::string box_text() {
    BSTR text = kelvra_load_box_text();
    if (text == nullptr) return {};
    std::string out(text, SysStringByteLen(text));
    SysFreeString(text);
    return out;
}

class LoadResult : public ::testing::Test {
  protected:
    void SetUp() override { kelvra_set_message_box_hook(keep_box, nullptr); }
    void TearDown() override { kelvra_set_message_box_hook(nullptr, nullptr); }
    std::string file(const std::string& name, const std::string& bytes) {
        const std::string path = folder / name;
        write_file(path, bytes);
        return path;
    }
    TempFolder folder;
};

constexpr int32_t kAsBefore = -2; // the cube the load began from

TEST_F(LoadResult, GivesTheStoreOfTheExportAndItsBoxAsAResult) {
    struct Case {
        const char* name;
        std::string path;
        int32_t status;
        int64_t held, announced;
        const char* message;
        bool box;       // stl_LoadObjectFromFile shows one
        int32_t points; // in the store after the load
    };
    const std::string ascii = "solid a\n" + std::string(kFacet) + kFacet + "endsolid a\n";
    const std::string huge = file("huge.stl", binary_stl(0xFFFFFFFFu, 0));
    // As long as the count asks, a hole that takes no disk: the store cannot
    // index that many points.
    std::filesystem::resize_file(huge, 84 + 50 * uint64_t{0xFFFFFFFFu});
    std::string text = "This is a text file named as a model, as long as a header and more.\n";
    while (text.size() < 300) text += text;
    const Case cases[] = {
        {"binary", file("b.stl", binary_stl(2, 2)), KELVRA_LOAD_OK, 2, 2, "", false, 6},
        {"ascii", file("a.stl", ascii), KELVRA_LOAD_OK, 2, 2, "", false, 6},
        {"missing", folder / "missing.stl", KELVRA_LOAD_FILE_ERROR, 0, 0, "File not found", true,
         kAsBefore},
        {"folder", folder.path(), KELVRA_LOAD_FILE_ERROR, 0, 0, "Is a directory", true, kAsBefore},
        {"count_beyond_the_index_range", huge, KELVRA_LOAD_NO_MEMORY, 0, 0, "Out of memory", true,
         -1},
        {"ascii_past_end", file("cut.stl", "solid c\nfacet\nouter loop\nvertex 1 2 3\nendfacet\n"),
         KELVRA_LOAD_BROKEN, 1, 1, "Input past end", true, 3},
        // A binary file shorter than its count holds the facets that are
        // whole, and says so.
        {"fewer_facets_than_declared", file("short.stl", binary_stl(100, 10)),
         KELVRA_LOAD_TRUNCATED, 10, 100, "The file holds 10 of the 100 facets its header announces",
         true, 30},
        {"last_record_cut", file("cut.stlb", binary_stl(3, 3).substr(0, 84 + 2 * 50 + 49)),
         KELVRA_LOAD_TRUNCATED, 2, 3, "The file holds 2 of the 3 facets its header announces", true,
         6},
        {"count_cut_short", file("count.stl", binary_stl(1, 0).substr(0, 82)),
         KELVRA_LOAD_NOT_A_MODEL, 0, 1, "The file ends inside its 84-byte header", true, 0},
        // An empty file and a short one whose count reads 0 are the empty
        // model they always were, without a box.
        {"empty", file("empty.stl", ""), KELVRA_LOAD_NOT_A_MODEL, 0, 0, "The file is empty", false,
         0},
        {"shorter_than_a_header", file("tiny.stl", "no model\n"), KELVRA_LOAD_NOT_A_MODEL, 0, 0,
         "The file ends inside its 84-byte header", false, 0},
        // Text whose "count" asks for far more than the file holds is not a
        // binary model: the store is not touched.
        {"text", file("notes.stl", text), KELVRA_LOAD_NOT_A_MODEL, 0, 0x66207478, "Not an STL file",
         true, kAsBefore},
        {"newlines", file("newlines.stl", std::string(100000, '\n')), KELVRA_LOAD_NOT_A_MODEL, 0,
         0x0a0a0a0a, "Not an STL file", true, kAsBefore},
    };
    stl_CreateCube();
    const Snapshot cube = snapshot();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // From the same model before each load, so that what a failure
        // leaves can be compared.
        stl_CreateCube();
        boxes.clear();
        BSTR path = SysAllocStringByteLen(c.path.data(), static_cast<uint32_t>(c.path.size()));
        stl_LoadObjectFromFile(&path);
        SysFreeString(path);
        const Snapshot by_export = snapshot();
        const std::vector<std::string> export_boxes = boxes;
        if (c.points == kAsBefore)
            EXPECT_TRUE(by_export == cube);
        else
            EXPECT_EQ(by_export.points, c.points);

        stl_CreateCube();
        boxes.clear();
        kelvra_load_result r;
        std::memset(&r, 0x5A, sizeof r);
        EXPECT_EQ(kelvra_load_file(c.path.c_str(), &r), c.status);
        EXPECT_TRUE(boxes.empty());
        EXPECT_TRUE(snapshot() == by_export);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.reserved, 0);
        EXPECT_EQ(r.facets_held, c.held);
        EXPECT_EQ(r.facets_announced, c.announced);
        EXPECT_STREQ(r.message, c.message);
        // The box the export showed, or none.
        ASSERT_EQ(export_boxes.size(), c.box ? 1u : 0u);
        EXPECT_EQ(box_text(), c.box ? "STL" +
                                          std::string(c.status == KELVRA_LOAD_BROKEN ? "A" : "B") +
                                          " Error: \r\n" + c.message + "\r\n" + c.path
                                    : "");
        if (c.box) EXPECT_EQ(box_text(), export_boxes[0]);

        // From the header alone, what the size says; the store untouched.
        const bool sized = c.status != KELVRA_LOAD_BROKEN && c.status != KELVRA_LOAD_NO_MEMORY;
        stl_CreateCube();
        kelvra_load_result probed;
        EXPECT_EQ(kelvra_probe_file(c.path.c_str(), &probed), sized ? c.status : KELVRA_LOAD_OK);
        EXPECT_TRUE(snapshot() == cube);
        if (sized && c.status != KELVRA_LOAD_OK) {
            EXPECT_EQ(probed.facets_held, c.held);
            EXPECT_EQ(probed.facets_announced, c.announced);
            EXPECT_STREQ(probed.message, c.message);
        }
    }
}

TEST_F(LoadResult, TakesANullRecordAndANullPath) {
    EXPECT_EQ(kelvra_load_file((folder / "missing.stl").c_str(), nullptr), KELVRA_LOAD_FILE_ERROR);
    kelvra_load_result r;
    EXPECT_EQ(kelvra_load_file(nullptr, &r), KELVRA_LOAD_FILE_ERROR);
    EXPECT_STREQ(r.message, "Bad file name");
    EXPECT_TRUE(boxes.empty());
}

} // namespace
