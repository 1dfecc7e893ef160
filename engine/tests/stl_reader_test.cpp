// The STL reader through the library's C interface, on real files in a
// temporary folder.
#include "random_stl.h"
#include "stl_reference.h"
#include "temp_folder.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <kelvra/kelvra.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What one message box showed. The text is a copy, so tests can look at it after the hook has
// returned.
struct Box {
    std::string text;
    bool has_caption;
    uint32_t flags;
};
std::vector<Box> boxes;
std::vector<int32_t> cursors;

// Stands in for the real box and answers 1 at once, so a failing load does not wait for a user.
// The text arrives as a C string, so the copy ends at the first NUL byte.
int32_t keep_box(const char* text, const char* caption, uint32_t flags, void*) {
    boxes.push_back({text, caption != nullptr, flags});
    return 1;
}
void keep_cursor(int32_t cursor, void*) {
    cursors.push_back(cursor);
}

// Filled by the window procedure while a load is still running and read by the tests afterwards.
// They are globals because the callback is a plain function and its user pointer is left unused
// here.
int model_changes = 0;
int32_t counts_inside[2];
bool arrays_zero_inside = false;

// Asks for the data pointers from inside the message, which shows the model as a window would see
// it at that moment. Other messages are ignored, so the counter holds model changes only.
intptr_t on_message(uint32_t, uint32_t message, uintptr_t, intptr_t, void*) {
    if (message != UM_MODEL_CHANGED) return 0;
    ++model_changes;
    PointRecord* points;
    TriangleRecord* triangles;
    stl_GetDataPointers(&points, &counts_inside[0], &triangles, &counts_inside[1]);
    arrays_zero_inside = points != nullptr && triangles != nullptr;
    // The loop runs up to and including the count because slot 0 exists too. It stops at the first
    // point that is not zero, and the triangle loop is then skipped by the same flag.
    for (int32_t i = 0; arrays_zero_inside && i <= counts_inside[0]; ++i)
        arrays_zero_inside = points[i].X == 0 && points[i].Y == 0 && points[i].Z == 0;
    for (int32_t t = 0; arrays_zero_inside && t <= counts_inside[1]; ++t)
        arrays_zero_inside = triangles[t].P1 == 0 && triangles[t].P3 == 0;
    return 0;
}

// The string is made from a pointer and a byte length, so a path with a NUL byte inside reaches
// the library whole. The caller keeps ownership and frees the string after the call.
void load(std::string_view path) {
    BSTR text = SysAllocStringByteLen(path.data(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
}

// The two pointers lead to the library's own arrays and serve to tell whether these were replaced.
// The vectors are copies, so they still hold the old values after another load.
struct Model {
    int32_t points = -1, triangles = -1;
    PointRecord* point_data = nullptr;
    TriangleRecord* triangle_data = nullptr;
    std::vector<PointRecord> p;
    std::vector<TriangleRecord> t;
};

Model current_model() {
    Model m;
    stl_GetDataPointers(&m.point_data, &m.points, &m.triangle_data, &m.triangles);
    // One more than the count is copied, so that index i in the copy is record i of the store and
    // slot 0 can be checked. With no model the vectors stay empty, so check the counts before
    // indexing.
    if (m.point_data) m.p.assign(m.point_data, m.point_data + m.points + 1);
    if (m.triangle_data) m.t.assign(m.triangle_data, m.triangle_data + m.triangles + 1);
    return m;
}

// Comparing bits tells -0 from 0 and lets a NaN equal itself, which comparing floats would not.
uint32_t bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

void write_file(const std::string& path, std::string_view bytes) {
    // The stream is a temporary, so the file is flushed and closed by the end of this statement
    // and can be loaded as soon as the function returns.
    std::ofstream(path, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

using Facet = std::array<float, 9>;

// A binary file: the header begins with `header`, then the declared count and
// the facets (with a normal and attribute bytes the reader must ignore).
std::string binary_stl(std::string header, uint32_t declared, const std::vector<Facet>& facets) {
    // The header is exactly 80 bytes, whatever text is passed in: shorter text is padded and
    // longer text cut.
    header.resize(80, ' ');
    std::string out = header;
    // The count is written as given and need not match the number of facets, which lets a test
    // declare more than the file holds. Two facets make 80 + 4 + 2 * 50 = 184 bytes.
    out.append(reinterpret_cast<const char*>(&declared), 4);
    for (const Facet& f : facets) {
        const float normal[3] = {0.25f, -7.0f, 1e30f};
        out.append(reinterpret_cast<const char*>(normal), 12);
        out.append(reinterpret_cast<const char*>(f.data()), 36);
        // Two attribute bytes bring each facet to 12 + 36 + 2 = 50 bytes. They are not zero, so a
        // reader that lost its place by two bytes would show wrong coordinates.
        out += "\xCD\xAB";
    }
    return out;
}

class ReaderTest : public ::testing::Test {
  protected:
    // The hooks write to globals that outlive a test, so what an earlier test left there is
    // cleared here.
    void SetUp() override {
        kelvra_set_message_box_hook(keep_box, nullptr);
        kelvra_set_cursor_hook(keep_cursor, nullptr);
        boxes.clear();
        cursors.clear();
        model_changes = 0;
    }
    void TearDown() override {
        kelvra_set_message_box_hook(nullptr, nullptr);
        kelvra_set_cursor_hook(nullptr, nullptr);
    }
    std::string file(const std::string& name, std::string_view bytes) {
        const std::string path = folder / name;
        write_file(path, bytes);
        return path;
    }
    // Makes the next builds notify a window of ours.
    uint32_t watch_model_changes() {
        // Registering a window is not enough: the library learns whom to notify from the settings
        // of a render, and a render needs a model. The counter is cleared last so that this
        // preparation does not count. The caller gets the window's number to unregister it.
        const uint32_t window = kelvra_window_register(on_message, nullptr);
        stl_CreateCube();
        RenderSettings settings{};
        settings.TargetWindow = window;
        stl_Render(&settings);
        model_changes = 0;
        return window;
    }
    TempFolder folder;
};

// The store after a good read: corners in file order, coordinates bit for bit,
// built coordinates copied, markers on the first and last point.
void expect_read(const Model& m, const std::vector<std::array<float, 3>>& expected, int32_t count) {
    // A failed ASSERT here leaves only this helper, and the calling test goes on. It protects the
    // loops below, which index the copies by these counts.
    ASSERT_EQ(m.points, count);
    ASSERT_EQ(m.triangles, count / 3);
    for (int32_t i = 1; i <= count; ++i) {
        const PointRecord& p = m.p[i];
        // Points beyond the end of the expected list must be zero.
        const auto& e =
            i <= static_cast<int32_t>(expected.size()) ? expected[i - 1] : std::array<float, 3>{};
        EXPECT_EQ(bits(p.X), bits(e[0])) << "point " << i;
        EXPECT_EQ(bits(p.Y), bits(e[1])) << "point " << i;
        EXPECT_EQ(bits(p.Z), bits(e[2])) << "point " << i;
        EXPECT_EQ(bits(p.X0), bits(p.X));
        EXPECT_EQ(bits(p.Z0), bits(p.Z));
        EXPECT_EQ(p.Marker, i == count ? 1 : i == 1 ? -1 : 0);
    }
    for (int32_t t = 1; t <= m.triangles; ++t) {
        // Corners are not shared between facets: each triangle takes the next three points, so
        // triangle 2 has corners 4, 5 and 6.
        EXPECT_EQ(m.t[t].P1, 3 * t - 2);
        EXPECT_EQ(m.t[t].P2, 3 * t - 1);
        EXPECT_EQ(m.t[t].P3, 3 * t);
    }
    const PointRecord zero{};
    EXPECT_EQ(std::memcmp(&m.p[0], &zero, sizeof zero), 0);
}

// Splits each facet's nine floats into three points and keeps the file order, so the point at
// index i - 1 here is point i of the store.
std::vector<std::array<float, 3>> corners_of(const std::vector<Facet>& facets) {
    std::vector<std::array<float, 3>> out;
    for (const Facet& f : facets)
        for (int v = 0; v < 3; ++v) out.push_back({f[3 * v], f[3 * v + 1], f[3 * v + 2]});
    return out;
}

// ---- Binary files ----

const float kNaN = std::bit_cast<float>(0x7FC01234u);
// The values are ones that arithmetic or text conversion could change: a negative zero, numbers
// too small for a normal float (3e-42 and -1e-38), an infinity and a NaN with extra bits set. The
// reader must pass them on bit for bit.
const std::vector<Facet> kTwo = {Facet{1.5f, -0.0f, 3e-42f, 4, 5, 6, 7, 8, 9},
                                 Facet{kNaN, INFINITY, -2, 1e38f, -1e-38f, 0.1f, 10, 11, 12}};

struct BinaryCase {
    const char* name;
    std::string bytes;
    int32_t points;
    std::vector<std::array<float, 3>> expected;
};

std::vector<BinaryCase> binary_cases() {
    std::vector<BinaryCase> cases;
    cases.push_back({"two_facets", binary_stl("binary", 2, kTwo), 6, corners_of(kTwo)});
    cases.push_back({"empty_file", "", 0, {}});
    // A file that ends inside the header gives an empty model and no message box, just like a file
    // of no bytes.
    cases.push_back({"shorter_than_the_header", std::string(40, 'b'), 0, {}});
    // Headers that begin with "solid" but have exactly the binary size.
    cases.push_back({"solid_header_with_matching_size", binary_stl("solid part", 2, kTwo), 6,
                     corners_of(kTwo)});
    cases.push_back({"SOLID_header_with_matching_size", binary_stl("SOLID part", 2, kTwo), 6,
                     corners_of(kTwo)});
    // One byte more: the ASCII reader, which finds no facet text.
    cases.push_back(
        {"solid_header_with_other_size", binary_stl("solid part", 2, kTwo) + " ", 0, {}});
    return cases;
}

TEST_F(ReaderTest, BinaryFiles) {
    for (const BinaryCase& c : binary_cases()) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        // Each load replaces the model of the case before, so only the list of boxes has to be
        // cleared between cases.
        load(file(std::string(c.name) + ".stl", c.bytes));
        expect_read(current_model(), c.expected, c.points);
        // The streamed text is evaluated only when the check fails, that is when there is a box,
        // so front() is never called on an empty list.
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
}

// ---- ASCII files ----

std::string facet_text(const char* a, const char* b, const char* c, const char* eol = "\r\n") {
    // A facet is always seven lines: facet, outer loop, three vertices, endloop and endfacet. The
    // ASCII reader goes by this line pattern, so the tests of shifted or cut files depend on it.
    std::string s;
    for (const char* line : {" facet normal 0 0 1", "  outer loop"}) s += std::string(line) + eol;
    for (const char* v : {a, b, c}) s += std::string("   vertex ") + v + eol;
    for (const char* line : {"  endloop", " endfacet"}) s += std::string(line) + eol;
    return s;
}

struct AsciiCase {
    const char* name;
    std::string text;
    std::vector<std::array<float, 3>> expected; // from point 1 on
    int32_t points;
};

std::vector<AsciiCase> ascii_cases() {
    const std::string two = facet_text("1 2 3", "4 5 6", "7 8 9") +
                            facet_text("-1 -2 -3", "0.5 0.25 0.125", "1e3 2e-3 -3e1");
    const std::vector<std::array<float, 3>> two_points = {
        {1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {-1, -2, -3}, {0.5f, 0.25f, 0.125f}, {1e3f, 2e-3f, -3e1f}};
    // Builds the same two facets with any line end, so that the four cases using it must all give
    // the same six points.
    auto with_eol = [](const char* eol) {
        return std::string("solid part") + eol + facet_text("1 2 3", "4 5 6", "7 8 9", eol) +
               facet_text("-1 -2 -3", "0.5 0.25 0.125", "1e3 2e-3 -3e1", eol) + "endsolid part" +
               eol;
    };
    std::vector<AsciiCase> cases;
    cases.push_back({"cr_lf", with_eol("\r\n"), two_points, 6});
    cases.push_back({"cr", with_eol("\r"), two_points, 6});
    cases.push_back({"lf", with_eol("\n"), two_points, 6});
    cases.push_back({"byte_26", with_eol("\x1a"), two_points, 6});
    // Every kind of line end occurs in one file, and the last line has none. The space after \x1a
    // is needed: without it the e of endfacet would be read as another digit of the escape.
    cases.push_back({"mixed_line_ends",
                     "solid m\n facet normal 0 0 1\r\n outer loop\r vertex 1 2 3\n vertex 4 5 6\r\n"
                     " vertex 7 8 9\r endloop\x1a endfacet\nendsolid m",
                     {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                     3});
    cases.push_back(
        {"upper_case",
         "Solid UP\r\n FACET NORMAL 0 0 1\r\n  OUTER LOOP\r\n   VERTEX 1 2 3\r\n"
         "   VERTEX 4 5 6\r\n   VERTEX 7 8 9\r\n  ENDLOOP\r\n ENDFACET\r\nENDSOLID UP\r\n",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         3});
    // D and d work as exponent letters like E, so 2d-1 is 0.2. A number may lack digits on one
    // side of the point, and an exponent without digits is dropped, so 1e gives 1. Extra spaces
    // between numbers do not make empty fields.
    cases.push_back({"spaces_and_exponents",
                     "solid e\r\n" +
                         facet_text("  1.5e+01    -2  3.25   ", "1.5D+01 2d-1 -3E2", "+.5 -7. 1e") +
                         "endsolid e\r\n",
                     {{15, -2, 3.25f}, {15, 0.2f, -300}, {0.5f, -7, 1}},
                     3});
    // A number ends at the first character that does not fit, so 1,5 gives 1. In the second vertex
    // the tab does not separate: the fields are 1 and 2<tab>3, which gives 1 and 2, and the
    // missing third number becomes 0.
    cases.push_back({"commas_and_two_numbers",
                     "solid c\r\n" + facet_text("1,5 2,5 3", "1 2\t3", "4 5") + "endsolid c\r\n",
                     {{1, 2, 3}, {1, 2, 0}, {4, 5, 0}},
                     3});
    // Fields are split at spaces only.
    cases.push_back({"tabs",
                     "solid t\r\nfacet\r\nouter loop\r\nvertex\t1\t2\t3\r\n\tvertex 1 2 3\r\n"
                     "vertex\t1 \t2\t 3\r\nendloop\r\nendfacet\r\n",
                     {{0, 0, 0}, {1, 2, 3}, {2, 3, 0}},
                     3});
    // From facet 2 on the pattern is one line late: its first vertex comes
    // from the outer-loop line.
    cases.push_back({"blank_line_between_facets",
                     "solid b\r\n" + facet_text("1 2 3", "4 5 6", "7 8 9") + "\r\n" +
                         facet_text("10 11 12", "13 14 15", "16 17 18") + "endsolid b\r\n",
                     {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}, {10, 11, 12}, {13, 14, 15}},
                     6});
    // After the first solid ends, the next line is taken as the opening of another solid whatever
    // it says. Solid c has no facets and must add nothing, and the points are numbered on through
    // all solids: three facets, nine points.
    cases.push_back({"several_solids",
                     "solid a\n" + facet_text("1 2 3", "4 5 6", "7 8 9", "\n") + "endsolid a\n" +
                         "  EndSolid-less name\n" + // the "solid" line after it, not checked
                         facet_text("10 11 12", "13 14 15", "16 17 18", "\n") + "endsolid b\n" +
                         "solid c\n" + "\tendsolid c\n" + "solid d\n" +
                         facet_text("-1 -2 -3", "-4 -5 -6", "-7 -8 -9", "\n") + "endsolid d\n",
                     {{1, 2, 3},
                      {4, 5, 6},
                      {7, 8, 9},
                      {10, 11, 12},
                      {13, 14, 15},
                      {16, 17, 18},
                      {-1, -2, -3},
                      {-4, -5, -6},
                      {-7, -8, -9}},
                     9});
    // A text file without facets is a valid empty model and not an error, so no box is expected.
    cases.push_back({"no_facets", "solid empty\r\nendsolid empty\r\n", {}, 0});
    // Only a line that begins with the word (after blanks) ends a facet: the
    // word elsewhere, in a name or after a vertex, promises none.
    cases.push_back({"endfacet_not_first_on_its_line",
                     "solid endfacet_test\r\n" + facet_text("1 2 3", "4 5 6", "7 8 9") +
                         "endsolid endfacet_test\r\n" + "x endfacet\tEndFacet\r\n",
                     {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
                     3});
    // The file holds one endfacet line, so one facet is read. The stray vertex line after it
    // neither adds a point nor raises an error.
    cases.push_back(
        {"lines_after_the_last_facet_not_read",
         "solid t\r\n" + facet_text("1 2 3", "4 5 6", "7 8 9") + "endsolid t\r\nvertex 9 9 9\r\n",
         {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}},
         3});
    return cases;
}

TEST_F(ReaderTest, AsciiFiles) {
    for (const AsciiCase& c : ascii_cases()) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        load(file(std::string(c.name) + ".stl", c.text));
        expect_read(current_model(), c.expected, c.points);
        EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    }
}

// ---- Failures ----

std::string box_text(const char* prefix, const char* description, std::string_view path) {
    // The box text has three lines: which reader failed, the cause, and the path as it was passed
    // in.
    return std::string(prefix) + "\r\n" + description + "\r\n" + std::string(path);
}

void expect_one_box(const std::string& text) {
    // Fatal, because the lines below index the first box. More than one box is a failure too, so
    // an error must not be reported twice.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, text);
    EXPECT_FALSE(boxes[0].has_caption);
    EXPECT_EQ(boxes[0].flags, 0x12000u);
}

TEST_F(ReaderTest, OpenFailuresNameTheCauseAndKeepThePreviousModel) {
    // An ordinary file that one of the cases uses as if it were a folder in the path.
    const std::string existing = file("existing.stl", "not a folder");
    struct Case {
        const char* name;
        std::string path;
        const char* description;
    };
    // The path with a NUL byte is given its length, 14, because a plain C string would end after
    // existing.stl. That is 12 letters, the NUL and the x.
    const Case cases[] = {
        {"empty_path", "", "Bad file name"},
        {"nul_in_path", std::string("existing.stl\0x", 14), "Bad file name"},
        {"missing_file", folder / "missing.stl", "File not found"},
        {"missing_folder", folder / "no/such/folder/part.stl", "Path not found"},
        {"file_as_folder", existing + "/part.stl", "Path not found"},
        {"folder", folder.path(), "Is a directory"},
    };
    watch_model_changes();
    load(file("good.stl", binary_stl("b", 2, kTwo)));
    const Model before = current_model();
    // Loading the good file has itself sent a notification, so counting starts again from here.
    model_changes = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        load(c.path);
        // The hook sees the text up to a NUL byte.
        expect_one_box(box_text("STLB Error: ", c.description, c.path).c_str());
        const Model after = current_model();
        // The same address means that the arrays were left in place, not freed and filled again
        // with equal values.
        EXPECT_EQ(after.point_data, before.point_data);
        EXPECT_EQ(after.points, before.points);
        // Compared as bytes because the model holds a NaN, which would not equal itself as a
        // float.
        EXPECT_EQ(
            std::memcmp(after.p.data(), before.p.data(), before.p.size() * sizeof(PointRecord)), 0);
        EXPECT_EQ(model_changes, 0);
    }
    // Trying to open a file that does not exist must not create it.
    EXPECT_FALSE(fs::exists(folder / "missing.stl"));
}

TEST_F(ReaderTest, UnreadableFileIsPermissionDenied) {
    // Root may read a file whatever its mode, so the load below would succeed and there would be
    // no error to check.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: every file is readable";
    const std::string path = file("locked.stl", binary_stl("b", 2, kTwo));
    ASSERT_EQ(chmod(path.c_str(), 0), 0);
    load(path);
    expect_one_box(box_text("STLB Error: ", "Permission denied", path));
}

uint64_t available_memory() {
    std::ifstream meminfo("/proc/meminfo");
    std::string key;
    uint64_t kb = 0;
    while (meminfo >> key >> kb)
        if (key == "MemAvailable:") return kb * 1024;
    return 0;
}

TEST_F(ReaderTest, CountTooLargeForMemoryLeavesNoModel) {
    // The declared counts sit on either side of the index limit: 3 * 700000000 is 2100000000,
    // still below 2147483647, while three times the largest 32-bit number is far beyond it.
    struct Case {
        const char* name;
        uint32_t declared;
    };
    // 3 * n beyond the 32-bit index range; and within it but ~110 GB of store.
    const Case cases[] = {{"beyond_index_range", 0xFFFFFFFFu}, {"beyond_memory", 700'000'000u}};
    watch_model_changes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.declared == 700'000'000u && available_memory() > (uint64_t{100} << 30))
            GTEST_SKIP() << "this machine could hold the store";
        boxes.clear();
        // As long as the count says, the rest a hole that takes no disk.
        const std::string path =
            file(std::string(c.name) + ".stl", binary_stl("b", c.declared, kTwo));
        // The count only takes effect when the file is long enough for it, so the file is
        // stretched to the full 84 + 50 * n bytes. The product is worked out in 64 bits because
        // for the first case it is about 214 billion.
        fs::resize_file(path, 84 + 50 * uint64_t{c.declared});
        load(path);
        expect_one_box(box_text("STLB Error: ", "Out of memory", path));
        // Unlike a failure to open, this one comes after the old model has been given up, so the
        // cube built above is gone. Having no model shows as counts of -1 and null pointers, which
        // is different from an empty model with counts of 0.
        const Model m = current_model();
        EXPECT_EQ(m.points, -1);
        EXPECT_EQ(m.triangles, -1);
        EXPECT_EQ(m.point_data, nullptr);
        EXPECT_EQ(m.triangle_data, nullptr);
        EXPECT_EQ(stl_GetPointCount(), -1);
        // The notification is sent once the arrays exist. They never do here, so no window may be
        // told of a new model.
        EXPECT_EQ(model_changes, 0);
    }
}

TEST_F(ReaderTest, AsciiOutOfLinesKeepsWhatWasReadUnfinished) {
    struct Case {
        const char* name;
        std::string text;
        int32_t points;
        std::vector<std::array<float, 3>> read;
    };
    // The one endfacet line promises one facet, so room is made for three points. After the facet
    // and outer loop lines, the three vertices use up all that is left, and the endfacet line,
    // having no numbers, gives (0, 0, 0). The read for the endloop line then finds the end of the
    // file.
    const Case cases[] = {
        // The third vertex comes from the endfacet line; the end loop is missing.
        {"cut_inside_a_facet",
         "solid x\r\nfacet\r\nouter loop\r\nvertex 1 2 3\r\nvertex 4 5 6\r\nendfacet\r\n",
         3,
         {{1, 2, 3}, {4, 5, 6}, {0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        const std::string path = file(std::string(c.name) + ".stl", c.text);
        load(path);
        expect_one_box(box_text("STLA Error: ", "Input past end", path));
        const Model m = current_model();
        // Fatal, since the loop indexes the copied points by this count.
        ASSERT_EQ(m.points, c.points);
        for (int32_t i = 1; i <= m.points; ++i) {
            const auto e =
                i <= static_cast<int32_t>(c.read.size()) ? c.read[i - 1] : std::array<float, 3>{};
            EXPECT_EQ(m.p[i].X, e[0]);
            EXPECT_EQ(m.p[i].Y, e[1]);
            EXPECT_EQ(m.p[i].Z, e[2]);
            // Not finished: no built coordinates, colours or markers.
            EXPECT_EQ(m.p[i].X0, 0);
            EXPECT_EQ(m.p[i].Color, 0);
            EXPECT_EQ(m.p[i].Marker, 0);
        }
        // The triangle's corners were already stored when the lines ran out, so the partly read
        // model keeps them.
        EXPECT_EQ(m.t[1].P3, 3);
    }
}

TEST_F(ReaderTest, ModelChangedIsSentOnceWhenTheArraysExist) {
    const uint32_t window = watch_model_changes();
    load(file("two.stl", binary_stl("b", 2, kTwo)));
    EXPECT_EQ(model_changes, 1);
    // The counts are final when the message arrives: two facets give six points and two triangles,
    // though the coordinates are still zero.
    EXPECT_EQ(counts_inside[0], 6);
    EXPECT_EQ(counts_inside[1], 2);
    EXPECT_TRUE(arrays_zero_inside) << "the message comes before the arrays are filled";

    model_changes = 0;
    // The ASCII reader has to find its number of facets before it sends the message, so the same
    // promise is checked for it as well.
    load(file("two.stla", "solid x\n" + facet_text("1 2 3", "4 5 6", "7 8 9", "\n")));
    EXPECT_EQ(model_changes, 1);
    EXPECT_EQ(counts_inside[0], 3);
    kelvra_window_unregister(window);
}

// The file that the next model-changed message should load. Empty means do nothing, so the window
// stays idle until a test sets a path.
std::string inner_path;

intptr_t load_inside(uint32_t, uint32_t message, uintptr_t, intptr_t, void*) {
    if (message != UM_MODEL_CHANGED || inner_path.empty()) return 0;
    const std::string path = inner_path;
    // Must be cleared before the load, because that load sends the same message to this procedure
    // again and would otherwise go on without end. The path is copied first, since clearing would
    // lose it.
    inner_path.clear();
    load(path);
    return 0;
}

// A window procedure that builds another model inside the message: the outer
// read must not write into arrays that are gone.
TEST_F(ReaderTest, ModelBuiltInsideModelChangedWins) {
    const uint32_t window = kelvra_window_register(load_inside, nullptr);
    stl_CreateCube();
    // The render makes this window the one to be notified. Nothing is loaded during these steps,
    // as inner_path is still empty.
    RenderSettings settings{};
    settings.TargetWindow = window;
    stl_Render(&settings);
    const std::string ascii =
        file("outer.stla", "solid x\n" + facet_text("1 2 3", "4 5 6", "7 8 9", "\n") +
                               facet_text("1 2 3", "4 5 6", "7 8 9", "\n"));
    const std::string binary = file("outer.stlb", binary_stl("b", 2, kTwo));
    // Both readers are tried, since each fills the arrays after its own notification and each has
    // to notice that the model was replaced meanwhile.
    for (const std::string& outer : {ascii, binary}) {
        SCOPED_TRACE(outer);
        // Set again in each round because the window procedure clears it. The outer files have six
        // points and the inner one three, so an outer read that carried on would write past the
        // end of the new arrays.
        inner_path = file("inner.stl", binary_stl("b", 1, {kTwo[0]})); // smaller than the outer
        load(outer);
        // These are the inner file's counts. The outer file would have given 6 and 2.
        EXPECT_EQ(stl_GetPointCount(), 3);
        EXPECT_EQ(stl_GetTriangleCount(), 1);
    }
    // Giving up the outer read is not an error, so the user is not told anything.
    EXPECT_TRUE(boxes.empty());
    kelvra_window_unregister(window);
}

TEST_F(ReaderTest, WaitCursorDuringEveryLoad) {
    // One load that succeeds and one that fails to open: each must set the wait cursor and take it
    // away again, so that an error does not leave it showing.
    load(file("two.stl", binary_stl("b", 2, kTwo)));
    load(folder / "missing.stl");
    EXPECT_EQ(cursors, (std::vector<int32_t>{KELVRA_CURSOR_WAIT, KELVRA_CURSOR_NONE,
                                             KELVRA_CURSOR_WAIT, KELVRA_CURSOR_NONE}));
}

// ---- The parallel reader against a serial reading ----

float c_number(std::string_view text) {
    // strtof needs text that ends in a NUL, which a view does not promise, hence the copy. Text
    // that does not start with a number gives 0.
    return std::strtof(std::string(text).c_str(), nullptr);
}

void expect_as_serial(const std::string& bytes, const std::string& path) {
    // The reference works on the bytes in memory while the library has read the same bytes from
    // the file, and its numbers are converted by the C library instead of the reader's own code.
    const stl_reference::Model ref = stl_reference::read(bytes, c_number);
    const Model m = current_model();
    ASSERT_EQ(m.points, 3 * ref.facets);
    ASSERT_EQ(m.triangles, ref.facets);
    // Either way of ending early must give exactly one box, and a complete file none. Only the
    // message for running out of ASCII lines is compared word for word.
    EXPECT_EQ(boxes.size(), ref.past_end || ref.truncated ? 1u : 0u);
    if (ref.past_end && !boxes.empty()) {
        EXPECT_EQ(boxes[0].text, box_text("STLA Error: ", "Input past end", path));
    }
    // Both loops share this limit, so a reader that goes wrong early reports about ten places and
    // not hundreds of thousands.
    int mismatches = 0;
    for (int64_t i = 1; i <= m.points && mismatches < 10; ++i) {
        const auto& p = m.p[i];
        const auto& r = ref.points[i];
        if (bits(p.X) != bits(r.x) || bits(p.Y) != bits(r.y) || bits(p.Z) != bits(r.z))
            ADD_FAILURE() << "point " << i << ": " << p.X << " " << p.Y << " " << p.Z
                          << " instead of " << r.x << " " << r.y << " " << r.z,
                ++mismatches;
    }
    // The reference keeps its corners in one flat list, three for each triangle and with slot 0
    // included, so triangle t starts at 3 * t.
    for (int64_t t = 1; t <= m.triangles && mismatches < 10; ++t)
        if (m.t[t].P1 != ref.corners[3 * t] || m.t[t].P2 != ref.corners[3 * t + 1] ||
            m.t[t].P3 != ref.corners[3 * t + 2])
            ADD_FAILURE() << "triangle " << t, ++mismatches;
}

TEST_F(ReaderTest, ParallelReadEqualsSerialReading) {
    // The fixed seed gives the same files on every run, so a failure can be repeated. Both files
    // draw from this one generator, so changing the first also changes the second.
    std::mt19937 random(20240611);
    struct Case {
        const char* name;
        std::string bytes;
    };
    // Enough facets for the reader to cut the files into many pieces.
    const std::string ascii = stl_testing::random_ascii(random, 60000);
    const std::string binary = stl_testing::random_binary(random, 100000, 100007);
    // The last case drops 23 bytes, less than one 50-byte facet, so the file ends inside a record
    // and not between two.
    const Case cases[] = {
        {"ascii", ascii},
        // Cut in the middle: the facets read so far, then "Input past end".
        {"ascii_cut", ascii.substr(0, ascii.size() / 2)},
        // Fewer facets than declared, the last one cut short.
        {"binary", binary.substr(0, binary.size() - 23)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is 4 MiB, or 4194304 bytes. It guards the purpose of the test: with smaller
        // files the reader might not split the work, and the comparison would pass without trying
        // the parallel code. The ASCII file must be over twice this size, as half of it is a case
        // too.
        ASSERT_GT(c.bytes.size(), 4u << 20) << "large enough for many pieces";
        boxes.clear();
        const std::string path = file(std::string(c.name) + ".stl", c.bytes);
        load(path);
        expect_as_serial(c.bytes, path);
    }
}

} // namespace
