// Random sequences of the library's C exports, as a client could call them:
// models from a small pool of corners (in files whose counts are exact, short,
// long or huge), every transform with hostile floats, frames near their size
// limits, renders with random settings into real, destroyed and made-up
// contexts, data edited through the arrays and set back, pictures, the view
// record, picking, the print check, and the mesh report checked against its
// header's contract and against a job run on another thread. Every input is
// a program: one byte picks an operation, the bytes after it its arguments.
#include "memory_file.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <kelvra/kelvra.h>
#include <limits>
#include <omp.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes of the input, read as arguments; zeros once they run out.
class Program {
  public:
    // Keeps the pointer without copying, so the input buffer must outlive the Program.
    Program(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    // Becomes true as soon as the last byte is taken. The main loop asks between steps, so a step
    // that runs out midway still finishes on zeros.
    bool done() const { return at_ >= size_; }
    // Past the end at_ stays at size_ and the answer is 0, so no operation has to check how much
    // input is left.
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Low byte first: the bytes 01 02 00 00 give 0x0201, which is 513. Each byte is widened to
    // unsigned before the shift, so moving it up by 24 cannot overflow a signed int.
    uint32_t u32() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{byte()} << (8 * i);
        return v;
    }
    // Gives 0 to n - 1 and needs n > 0. It spends one byte, so a larger n does not widen the range
    // beyond 255: pick(300) yields 0 to 255. Once the input has run out it gives 0, the first
    // choice of whatever switch is asking.
    int32_t pick(int32_t n) { return static_cast<int32_t>(byte() % n); }
    // A float most often from the values that break arithmetic.
    float hostile() {
        static const float table[] = {0.0f,
                                      -0.0f,
                                      1.0f,
                                      -1.0f,
                                      0.5f,
                                      3.14159265f,
                                      -1e-3f,
                                      1e30f,
                                      -1e38f,
                                      std::numeric_limits<float>::max(),
                                      std::numeric_limits<float>::denorm_min(),
                                      std::numeric_limits<float>::infinity(),
                                      -std::numeric_limits<float>::infinity(),
                                      std::numeric_limits<float>::quiet_NaN(),
                                      1e7f,
                                      -2.5f};
        const uint8_t b = byte();
        // Bytes 0 to 199 choose from the 16 values, so 29 gives 29 % 16 = 13, the NaN. Bytes 200
        // to 255 spend four more bytes on a raw bit pattern.
        if (b < 200) return table[b % (sizeof table / sizeof table[0])];
        const uint32_t raw = u32();
        float f;
        // Copying the bits lets through any pattern, denormals and odd NaNs included, without
        // breaking the aliasing rules.
        std::memcpy(&f, &raw, 4);
        return f;
    }

  private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// The trap kills the process on the spot, which is how the fuzzer learns that the current input
// broke a promise.
[[noreturn]] void broken() {
    __builtin_trap();
}
void check(bool holds) {
    if (!holds) broken();
}

// Answers at once, so a message box raised by the library cannot stall the run.
int32_t swallow_box(const char*, const char*, uint32_t, void*) {
    return 1;
}

// The window a render names: it counts the new models it is told of and
// looks at the arrays inside the message, as a viewer does.
int models_announced = 0;
intptr_t on_message(uint32_t, uint32_t message, uintptr_t, intptr_t, void*) {
    if (message == UM_MODEL_CHANGED) {
        ++models_announced;
        PointRecord* p;
        TriangleRecord* t;
        int32_t n, m;
        // Calls back into the library from inside its own message, so the store must already be
        // consistent when a model is announced. A count of -1 goes with a null pointer and means
        // no model; 0 is a model without points.
        stl_GetDataPointers(&p, &n, &t, &m);
        check(n >= -1 && m >= -1 && (n < 0) == (p == nullptr));
    }
    return 0;
}

// ---- Model files ----

struct Corner {
    // Three packed floats, 12 bytes. binary_file copies three neighbouring corners as one 36-byte
    // block, so a field added here would break the file layout.
    float x, y, z;
};

// Facets of the pool: corners that repeat (shared edges), meet at one point
// (degenerate facets), lie far apart or are not numbers.
std::vector<Corner> facets_from(Program& in, int facets) {
    // The length must stay 16 to match pick(16) below. 0 and -0 compare equal but differ in their
    // bits, 1e-6 lies almost on the origin, and (5, 5, 0) is the midpoint between (10, 0, 0) and
    // (0, 10, 0), so a corner can fall inside another facet's edge.
    static const Corner pool[] = {{0, 0, 0},       {10, 0, 0},  {0, 10, 0},    {0, 0, 10},
                                  {10, 10, 10},    {-5, 3, 2},  {1e-6f, 0, 0}, {1e30f, 1, 1},
                                  {-0.0f, 0, 0},   {3, 3, 3},   {NAN, 0, 0},   {0, INFINITY, 0},
                                  {1e7f, 1e7f, 0}, {2, -7, 11}, {5, 5, 0},     {0, 5, 5}};
    std::vector<Corner> out;
    // Each facet takes three bytes. When a large count outlasts the input, the remaining corners
    // are all pool entry 0 and those facets collapse to the origin.
    for (int f = 0; f < facets; ++f)
        for (int v = 0; v < 3; ++v) out.push_back(pool[in.pick(16)]);
    return out;
}

// Writes an 80-byte header, the count, then 50 bytes per facet: a zero normal, 36 bytes of corners
// and a zero attribute. Two facets make 84 + 100 = 184 bytes. The declared count is written as
// given, whatever the number of facets, and corners must come in threes.
std::string binary_file(const std::vector<Corner>& corners, uint32_t declared) {
    std::string out(80, 'b');
    out.append(reinterpret_cast<const char*>(&declared), 4);
    for (std::size_t c = 0; c < corners.size(); c += 3) {
        out.append(12, '\0');
        out.append(reinterpret_cast<const char*>(&corners[c]), 36);
        out.append(2, '\0');
    }
    return out;
}

// The normal is the same for every facet and need not fit its corners. With closed false the text
// ends after the last facet, without its endsolid line.
std::string ascii_file(const std::vector<Corner>& corners, bool closed) {
    std::string out = "solid pool\n";
    for (std::size_t c = 0; c < corners.size(); c += 3) {
        out += "facet normal 0 0 1\n outer loop\n";
        for (int v = 0; v < 3; ++v) {
            const Corner& k = corners[c + v];
            // to_string prints six decimals, so 1e-6 becomes 0.000001, 1e30 a long row of digits,
            // and the special values the words nan and inf. The text therefore does not carry a
            // float's exact bits.
            out += "  vertex " + std::to_string(k.x) + " " + std::to_string(k.y) + " " +
                   std::to_string(k.z) + "\n";
        }
        out += " endloop\nendfacet\n";
    }
    if (closed) out += "endsolid pool\n";
    return out;
}

// What the header says of every record, a probe's too.
void check_record(const kelvra_load_result& r) {
    check(r.status >= KELVRA_LOAD_OK && r.status <= KELVRA_LOAD_NO_MEMORY);
    check(r.reserved == 0);
    // Must come before the string checks below: strchr stops only at a terminator, and this proves
    // there is one inside the array.
    check(std::memchr(r.message, '\0', sizeof r.message) != nullptr);
    // The message is empty exactly when the status is OK, and the next check keeps it to a single
    // line.
    check((r.message[0] == '\0') == (r.status == KELVRA_LOAD_OK));
    check(std::strchr(r.message, '\n') == nullptr && std::strchr(r.message, '\r') == nullptr);
    if (r.status == KELVRA_LOAD_TRUNCATED) check(r.facets_held < r.facets_announced);
}

// And of a load's: what it says is in the store is there.
void check_result(const kelvra_load_result& r) {
    check_record(r);
    // After any other status the record makes no claim about the store, so the counts are not
    // compared.
    if (r.status == KELVRA_LOAD_OK || r.status == KELVRA_LOAD_TRUNCATED) {
        check(r.facets_held == stl_GetTriangleCount());
        // Facets do not share points in the store: 4 facets hold 12 points, even where corners
        // coincide.
        check(stl_GetPointCount() == 3 * stl_GetTriangleCount());
    }
}

// A binary model from the pool, its count exact, short, long, huge or text.
void load_binary(Program& in) {
    // One choice in eight makes a large model of 9000 to 9199 facets; the others have 0 to 23.
    const int facets = in.pick(8) == 0 ? 9000 + in.pick(200) : in.pick(24);
    const std::vector<Corner> corners = facets_from(in, facets);
    uint32_t declared = static_cast<uint32_t>(facets);
    // Case 0 has no branch and leaves the count exact.
    switch (in.pick(6)) {
    case 1:
        // An empty model keeps 0 here, as subtracting would wrap round to 0xFFFFFFFF.
        declared = facets > 0 ? declared - 1 : 0;
        break;
    case 2:
        declared += 1 + in.pick(5);
        break;
    case 3:
        declared = 0xFFFFFFFFu;
        break;
    case 4:
        // The count field then reads as letters; on a little-endian machine it is 0x64636261, far
        // more facets than the file holds.
        std::memcpy(&declared, "abcd", 4);
        break;
    case 5:
        declared = in.u32();
        break;
    }
    std::string bytes = binary_file(corners, declared);
    // Cuts up to 59 bytes, more than one 50-byte record, so the end may fall inside a facet or
    // take a whole one away. From a file without facets, 84 bytes long, it can cut into the
    // header. The min keeps the subtraction from wrapping.
    if (in.pick(4) == 0) bytes.resize(bytes.size() - std::min<size_t>(bytes.size(), in.pick(60)));
    const MemoryFile file("stl", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!file) return;
    // One time in three the load goes through the BSTR entry point. That call fills no result
    // record here, so there is nothing to compare and the step ends.
    if (in.pick(3) == 0) {
        // Allocated from the path's bytes as they are, without widening them. The string belongs
        // to this function and is freed once the load has returned.
        BSTR path = SysAllocStringByteLen(file.path(), std::strlen(file.path()));
        stl_LoadObjectFromFile(&path);
        SysFreeString(path);
        return;
    }
    kelvra_load_result r;
    kelvra_load_file(file.path(), &r);
    check_result(r);
    // The store holds the file's facets bit for bit, as many as it holds.
    const int64_t whole = bytes.size() < 84 ? 0 : static_cast<int64_t>((bytes.size() - 84) / 50);
    // After any other status the store need not hold this file, so the comparison with corners
    // would mean nothing.
    if (r.status != KELVRA_LOAD_OK && r.status != KELVRA_LOAD_TRUNCATED) return;
    // The smaller number wins: records beyond the declared count are ignored, and declared ones
    // that are missing are not invented. This also keeps the loop below within corners.
    check(r.facets_held == std::min<int64_t>(declared, whole));
    PointRecord* p;
    TriangleRecord* t;
    int32_t n, m;
    stl_GetDataPointers(&p, &n, &t, &m);
    // The library's arrays count from 1 and corners from 0, hence i - 1. The 12 bytes compared are
    // X and the two floats after it; a point whose X is NaN passes whatever its bits.
    for (int32_t i = 1; i <= n; ++i)
        check(std::memcmp(&p[i].X, &corners[i - 1], 12) == 0 || std::isnan(p[i].X));
}

void load_ascii(Program& in) {
    const std::vector<Corner> corners = facets_from(in, in.pick(12));
    std::string text = ascii_file(corners, in.pick(2) == 0);
    // Up to 119 bytes go, enough to end the text inside a word, a number or a facet.
    if (in.pick(3) == 0) text.resize(text.size() - std::min<size_t>(text.size(), in.pick(120)));
    const MemoryFile file("stla", reinterpret_cast<const uint8_t*>(text.data()), text.size());
    if (!file) return;
    kelvra_load_result r;
    kelvra_load_file(file.path(), &r);
    check_result(r);
    kelvra_load_result probed;
    kelvra_probe_file(file.path(), &probed);
    // A probe gets only the general checks; its counts are not held against the store.
    check_record(probed);
}

// ---- The mesh report ----

// What the header promises of a report.
void check_report(const kelvra_mesh_report& r) {
    check(r.facets == stl_GetTriangleCount());
    check(r.nan_facets >= 0 && r.nan_facets <= r.facets);
    // A facet counted here has one to three NaN corners, so 2 such facets mean 2 to 6 corners.
    check(r.nan_corners >= r.nan_facets && r.nan_corners <= 3 * r.nan_facets);
    check(r.vertices >= 0 && r.vertices <= 3 * r.facets);
    check(r.edges >= 0 && r.edges <= 3 * r.facets);
    check(r.open_edges >= 0 && r.non_manifold_edges >= 0 && r.inconsistent_edges >= 0);
    // The sum is bounded by the edge count, so an edge may be counted under one of the three
    // faults at most.
    check(r.open_edges + r.non_manifold_edges + r.inconsistent_edges <= r.edges);
    check(r.shells >= 0 && r.shells <= r.facets);
    check(r.degenerate_facets >= 0 && r.degenerate_facets <= r.facets);
    // One facet of a repeated set is the original: 5 identical facets give at most 4 duplicates.
    // The max makes the bound 1 for an empty model, so that 0 passes there too.
    check(r.duplicate_facets >= 0 && r.duplicate_facets < std::max<int64_t>(1, r.facets));
    // A solid needs at least one edge, so an empty model cannot count as one merely for having no
    // faults.
    if (r.solid)
        check(r.edges > 0 && r.open_edges == 0 && r.non_manifold_edges == 0 &&
              r.inconsistent_edges == 0);
    if (!r.has_box) check(r.area == 0 && r.volume == 0);
    // The comparison also fails on NaN, so a box that is reported must have real numbers for its
    // limits.
    if (r.has_box)
        for (int a = 0; a < 3; ++a) check(r.min[a] <= r.max[a]);
    // The centre carries figures only for a solid with volume; otherwise all three must be exactly
    // 0.
    if (!r.solid || r.volume == 0) check(r.center[0] == 0 && r.center[1] == 0 && r.center[2] == 0);
}

// NaN never equals itself, yet two measurements that both end in NaN agree.
bool same_double(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

// The report on another thread while this one turns and draws the model:
// the same figures as measured here.
void measure(Program& in, const RenderSettings& settings) {
    kelvra_mesh_report here;
    // Measured before the model is turned, so that these figures are the reference for the job.
    const int32_t status = kelvra_measure_mesh(&here);
    check(status == KELVRA_REPORT_DONE || status == KELVRA_REPORT_NO_MODEL ||
          status == KELVRA_REPORT_NO_MEMORY);
    check((status == KELVRA_REPORT_NO_MODEL) == (stl_GetPointCount() < 0));
    if (status != KELVRA_REPORT_DONE) return;
    check_report(here);

    // Begun before the rotation below, so the job must report the model as it stood then, whatever
    // happens to it while the worker runs.
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    if (job == nullptr) return;
    kelvra_mesh_report aside;
    int32_t aside_status = -1;
    // The worker writes aside and aside_status by reference. Neither may be read, nor the job
    // freed, before the join. Only this thread goes on reading the program's bytes.
    std::thread worker([&] { aside_status = kelvra_mesh_job_run(job, &aside, nullptr); });
    float angle = in.hostile();
    stl_RotateAboutYAxis(&angle);
    // A copy, so that the caller's settings keep their window for later steps.
    RenderSettings copy = settings;
    copy.TargetWindow = 0;
    stl_Render(&copy);
    worker.join();
    kelvra_mesh_job_free(job);
    // Running out of memory is an allowed outcome for the job, even when the measurement here
    // succeeded.
    if (aside_status == KELVRA_REPORT_NO_MEMORY) return;
    check(aside_status == KELVRA_REPORT_DONE);
    // Compares as raw bytes the fields laid out before area. The doubles from there on need
    // same_double, since a NaN may differ in its bits. Moving a field across area changes how it
    // is compared.
    check(std::memcmp(&here, &aside, offsetof(kelvra_mesh_report, area)) == 0);
    check(same_double(here.area, aside.area) && same_double(here.volume, aside.volume));
    check(here.solid == aside.solid && here.has_box == aside.has_box);
}

// ---- Data through the arrays ----

void edit_data(Program& in) {
    PointRecord* p;
    TriangleRecord* t;
    int32_t n, m;
    stl_GetDataPointers(&p, &n, &t, &m);
    if (n < 0) return;
    // A copy made through the descriptors, from element 0 or 1.
    const int32_t lower = in.pick(2);
    std::vector<PointRecord> points(static_cast<size_t>(n) + 1);
    std::vector<TriangleRecord> triangles(static_cast<size_t>(m) + 1);
    ArrayDescriptor pd{}, td{};
    pd.data = points.data() + (lower == 0 ? 0 : 1);
    pd.lowerBound = lower;
    td.data = triangles.data() + (lower == 0 ? 0 : 1);
    td.lowerBound = lower;
    stl_GetDataArrays(&pd, &td);
    for (int32_t i = 1; i <= n; ++i)
        check(std::memcmp(&points[i], &p[i], sizeof(PointRecord)) == 0);
    // Edited: corners that name no point, coordinates that are no numbers.
    for (int edits = in.pick(6); edits > 0; --edits) {
        if (n > 0) {
            // The remainder plus 1 gives 1 to n, the range of real points; the test above keeps n
            // = 0 away from the division.
            PointRecord& q = points[1 + in.u32() % n];
            q.X = in.hostile(), q.Y = in.hostile(), q.Z0 = in.hostile();
        }
        if (m > 0) {
            static const int32_t corners[] = {0,
                                              -1,
                                              1,
                                              2,
                                              3,
                                              std::numeric_limits<int32_t>::max(),
                                              std::numeric_limits<int32_t>::min()};
            TriangleRecord& r = triangles[1 + in.u32() % m];
            // The second choice gives 0 to n + 1, which includes the numbers just outside 1 to n
            // at both ends. P2 keeps its old value, so a triangle may mix good and bad corners.
            r.P1 = in.pick(2) ? corners[in.pick(7)] : static_cast<int32_t>(in.u32() % (n + 2));
            r.P3 = corners[in.pick(7)];
        }
    }
    // Hands the edited copy back through the same descriptors, so the lower bound chosen above is
    // tried in both directions.
    stl_SetData(&pd, &td);
}

// ---- Frames ----

struct Contexts {
    // Handles of drawing contexts: one that stays alive through the input, and one already given
    // back before the first step.
    uint32_t real = 0, destroyed = 0;
};

uint32_t target_for(Program& in, const Contexts& dcs) {
    switch (in.pick(5)) {
    case 0:
        return dcs.destroyed;
    case 1:
        return in.u32();
    case 2:
        return 0;
    // Choices 3 and 4 both land here, so two renders in five have a context that exists.
    default:
        return dcs.real;
    }
}

void resize(Program& in) {
    // The length must match pick(13) below. The sizes stand on both sides of 32768, at zero and
    // below it, and at the largest int, where width times height no longer fits 32 bits.
    static const int32_t sizes[][2] = {
        {1, 1},
        {2, 3},
        {64, 48},
        {320, 240},
        {800, 600},
        {0, 10},
        {-5, 10},
        {32768, 1},
        {1, 32768},
        {32769, 2},
        {1024, 768},
        {std::numeric_limits<int32_t>::max(), 1},
        {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max()}};
    int32_t w, h;
    if (in.pick(3) == 0) {
        // Widths run from -10 to 1383 and heights from -10 to 985.
        w = in.pick(200) * 7 - 10, h = in.pick(200) * 5 - 10;
    } else {
        const auto& s = sizes[in.pick(13)];
        w = s[0], h = s[1];
    }
    stl_ResizeImage(&w, &h);
}

// Leaves the target window and context alone; the caller sets those. Several ranges reach below
// zero: PointSize runs from -4 to 35, MoveDistance from -20 to 79 and GradientDir from -1 to 7.
void random_settings(Program& in, RenderSettings& s) {
    s.Details = in.pick(5);
    s.Gradient = in.pick(2);
    s.PointColor = static_cast<int32_t>(in.u32());
    s.LineColor = static_cast<int32_t>(in.u32());
    s.TriangleColor = static_cast<int32_t>(in.u32());
    s.BGColor = static_cast<int32_t>(in.u32());
    s.BackFaceCull = in.pick(3);
    s.DepthSort = in.pick(3);
    s.PointSize = in.pick(40) - 4;
    s.MoveDistance = in.pick(100) - 20;
    s.ShowMarkers = in.pick(2);
    s.SurfaceLines = in.pick(2);
    s.GradientDir = in.pick(9) - 1;
    s.ShowBGImage = in.pick(2);
    s.BGImageFit = in.pick(3);
}

// A tiny BMP or a missing path as the background.
void load_picture(Program& in) {
    std::string bmp(54, '\0');
    // A negative height is BMP's way of storing rows from the top down, so both row orders occur.
    // Width and height are 1 to 4 pixels.
    const int32_t w = 1 + in.pick(4), h = in.pick(2) ? 1 + in.pick(4) : -(1 + in.pick(4));
    bmp[0] = 'B', bmp[1] = 'M';
    const uint32_t offset = 54, header = 40;
    const uint16_t planes = 1, bits = 24;
    // The header fields are copied in because some, such as those at 10 and 18, are not aligned
    // for a 32-bit store.
    std::memcpy(&bmp[10], &offset, 4);
    std::memcpy(&bmp[14], &header, 4);
    std::memcpy(&bmp[18], &w, 4);
    std::memcpy(&bmp[22], &h, 4);
    std::memcpy(&bmp[26], &planes, 2);
    std::memcpy(&bmp[28], &bits, 2);
    const int32_t rows = h < 0 ? -h : h;
    // BMP rows are padded to a multiple of 4 bytes: 1 pixel takes 3 bytes and becomes 4, 3 pixels
    // take 9 and become 12.
    for (int32_t i = 0; i < rows * ((w * 3 + 3) / 4 * 4); ++i) bmp += static_cast<char>(in.byte());
    const MemoryFile file("bmp", reinterpret_cast<const uint8_t*>(bmp.data()), bmp.size());
    // The missing path also stands in when the memory file could not be made.
    std::string path = in.pick(4) == 0 || !file ? "/nonexistent/picture.png" : file.path();
    stl_LoadBGImage(path.data());
    // Starting at -1 shows that the call fills both in, with zeros when there is no picture. The
    // height must be positive even for a file that stores it negative.
    int32_t pw = -1, ph = -1;
    const int32_t loaded = kelvra_background_size(&pw, &ph);
    check(loaded ? pw > 0 && ph > 0 : pw == 0 && ph == 0);
}

// ---- The view record, picking, the print check ----

void view_record(Program& in) {
    kelvra_view v{};
    const int32_t known = kelvra_view_get(&v);
    check(known == v.known && (known == 0 || known == 1));
    if (in.pick(2)) {
        // About one entry in three is replaced and the others keep the values just read, so the
        // record stays partly plausible.
        for (double& d : v.linear) d = in.pick(3) ? d : in.hostile();
        for (double& d : v.offset) d = in.pick(3) ? d : in.hostile();
        v.reflected = in.pick(3);
        kelvra_view_set(&v);
    } else {
        kelvra_reflect_y();
    }
}

void pick(Program& in) {
    kelvra_set_pick_record(in.pick(2));
    kelvra_pick out;
    const int32_t hit = kelvra_pick_at(in.hostile(), in.hostile(), in.hostile(), &out);
    // The record is looked at only after a hit; a miss promises nothing about its contents.
    if (hit) check(out.point >= 0 && out.point <= stl_GetPointCount() && out.triangle >= 0);
    float fx = 0, fy = 0;
    kelvra_project(in.hostile(), in.hostile(), in.hostile(), &fx, &fy);
}

void print_check(Program& in) {
    kelvra_set_overhang(in.pick(2) ? in.pick(100) : in.hostile(), static_cast<int32_t>(in.u32()));
    const double area = kelvra_overhang_area();
    check(area >= 0 || std::isnan(area));
    kelvra_show_faults(in.pick(2));
    // Starting at -1 makes a count that was never filled in show up in the check of the sum.
    int64_t open = -1, non_manifold = -1, flipped = -1;
    const int64_t places = kelvra_fault_places(&open, &non_manifold, &flipped);
    check(places == open + non_manifold + flipped && open >= 0);
    kelvra_fault_place place;
    // Any index from 0 to places - 1 must be answered; the test keeps an empty list away from the
    // division.
    if (places > 0) check(kelvra_get_fault_place(in.u32() % places, &place) == 1);
    // places is one past the last index, so it must be refused just like -1 below.
    check(kelvra_get_fault_place(places, &place) == 0);
    check(kelvra_get_fault_place(-1, &place) == 0);
}

void transform(Program& in) {
    // Drawn before the choice, so every operation spends these bytes, also those that take no
    // argument.
    float a = in.hostile();
    switch (in.pick(14)) {
    case 0:
        stl_RotateAboutXAxis(&a);
        break;
    case 1:
        stl_RotateAboutYAxis(&a);
        break;
    case 2:
        stl_RotateAboutZAxis(&a);
        break;
    case 3:
        stl_ChangeSize(&a);
        break;
    case 4:
        stl_ChangeZ(&a);
        break;
    case 5:
        stl_MoveUp();
        stl_MoveLeft();
        break;
    case 6:
        stl_MoveDown();
        stl_MoveRight();
        break;
    case 7:
        kelvra_move(a, in.hostile());
        break;
    case 8:
        stl_SetPointHighLow();
        stl_CenterModel();
        stl_ScaleToFit();
        break;
    case 9:
        kelvra_scale_to_fit();
        break;
    case 10:
        stl_Reset();
        break;
    case 11: {
        // Gives -1 to 7, the same range as GradientDir in random_settings.
        int32_t dir = in.pick(9) - 1;
        stl_SetGradientDir(&dir);
        stl_SetPointGradientColors();
        stl_SetTriangleGradientColors();
        break;
    }
    case 12:
        kelvra_set_turning(in.pick(2));
        break;
    default:
        kelvra_set_shading(in.pick(3));
        break;
    }
}

} // namespace

// Called again and again in one process, so the library's state outlives an input. Each call makes
// its own contexts and starts from a sphere, runs its steps, then releases the context and turns
// the pick record and turning off.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The initialiser of a static runs once per process: the hook, the thread count and the window
    // are set up on the first input and serve all later ones.
    static const uint32_t window = [] {
        kelvra_set_message_box_hook(swallow_box, nullptr);
        // Two threads still take the parallel paths; a full team per call
        // would spend the time starting and stopping.
        omp_set_num_threads(2);
        return kelvra_window_register(on_message, nullptr);
    }();
    Program in(data, size);
    Contexts dcs;
    // Created first and kept, so it is still alive when the second handle is given out and the two
    // cannot be the same.
    dcs.real = kelvra_dc_create(160, 120);
    dcs.destroyed = kelvra_dc_create(8, 8);
    kelvra_dc_destroy(dcs.destroyed);
    RenderSettings settings{};
    settings.TargetWindow = window;
    settings.TargetDC = dcs.real;
    // Gives measure something to draw with when it comes before the first random_settings.
    settings.Details = 3;
    stl_CreateSphere();

    // Each input a short program: time goes to variety, not to length.
    for (int step = 0; step < 48 && !in.done(); ++step) {
        switch (in.pick(16)) {
        case 0:
        case 1:
            load_binary(in);
            break;
        case 2:
            load_ascii(in);
            break;
        case 3:
            in.pick(2) ? stl_CreateCube() : stl_CreateSphere();
            break;
        case 4:
        case 5:
            transform(in);
            break;
        case 6:
            resize(in);
            break;
        case 7:
        case 8:
            // The settings stay in force after this render, so a later measure draws with the last
            // ones chosen.
            random_settings(in, settings);
            settings.TargetDC = target_for(in, dcs);
            settings.TargetWindow = in.pick(4) ? window : in.u32();
            stl_Render(&settings);
            break;
        case 9:
            load_picture(in);
            break;
        case 10:
            edit_data(in);
            break;
        case 11:
            measure(in, settings);
            break;
        case 12:
            view_record(in);
            break;
        case 13:
            pick(in);
            break;
        case 14:
            print_check(in);
            break;
        default:
            // One byte per side means 1 to 256 pixels. The context keeps its handle, so later
            // renders meet it at its new size.
            kelvra_dc_resize(dcs.real, 1 + in.pick(300), 1 + in.pick(300), in.u32());
            kelvra_pump_messages();
            break;
        }
    }
    kelvra_dc_destroy(dcs.real);
    kelvra_set_pick_record(0);
    kelvra_set_turning(0);
    return 0;
}
