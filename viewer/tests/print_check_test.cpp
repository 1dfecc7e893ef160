// The print check's commands against the real engine: the overhang switch,
// its angle's prompt and readout, the faults' switch, and going to a fault.
#include "core/controls.h"
#include "core/print_check.h"
#include "viewer_fixture.h"

#include <array>
#include <cmath>

namespace viewer_test {
namespace {

namespace id = viewer::id;
using PrintCheck = ViewerTest;

// The box -20..20, its top's facet on corners (-20, -20), (20, -20), (20, 20)
// left out: a hole with three open edges.
void write_open_box(const fs::path& path) {
    using V = std::array<float, 3>;
    // The three low bits of c pick the sign on x, y and z in turn, so corner 5 (binary 101) is
    // (20, -20, 20).
    auto corner = [](int c) {
        return V{c & 1 ? 20.0f : -20.0f, c & 2 ? 20.0f : -20.0f, c & 4 ? 20.0f : -20.0f};
    };
    // A closed box has twelve facets. The one missing is {4, 5, 7}, so its edges 4-5, 5-7 and 4-7
    // each have a facet on one side only. {4, 7, 6} is the half of the top that stays.
    const int faces[11][3] = {{0, 2, 3}, {0, 3, 1}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4}, {2, 6, 7},
                              {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
    std::ofstream out(path, std::ios::binary);
    // A binary STL is an 80-byte header, a 32-bit count and 50 bytes for each facet, here 84 + 11
    // * 50 = 634 bytes. A header of spaces does not start with "solid", the word that opens a text
    // STL.
    const std::string header(80, ' ');
    out.write(header.data(), 80);
    const uint32_t count = 11;
    out.write(reinterpret_cast<const char*>(&count), 4);
    for (const auto& f : faces) {
        // The first three floats are the normal, left at zero; corner k starts at v[3 + 3 * k].
        float v[12] = {0, 0, 0};
        for (int k = 0; k < 3; ++k)
            for (int a = 0; a < 3; ++a) v[3 + 3 * k + a] = corner(f[k])[a];
        out.write(reinterpret_cast<const char*>(v), sizeof v);
        const uint16_t attribute = 0;
        out.write(reinterpret_cast<const char*>(&attribute), 2);
    }
}

TEST_F(PrintCheck, TheOverhangSwitchRemembersItsAngleAndThePromptTakesZeroToNinety) {
    std::string readout = "unset";
    // Set before start(), so that the change from "unset" to "" shows that starting sends an empty
    // readout.
    v.ui.set_readout = [&](const std::string& text) { readout = text; };
    start();
    ASSERT_EQ(v.settings.Overhang, 0);
    EXPECT_EQ(readout, "");
    viewer::run_command(v, id::kOverhangs);
    EXPECT_EQ(v.settings.Overhang, 45);
    EXPECT_TRUE(rec.menu_checks[id::kOverhangs]);
    EXPECT_EQ(readout.rfind("Overhang over 45", 0), 0u) << readout;

    // The answers run in order on one viewer: 95, -1 and abc are refused and leave the 60 set
    // before them, and 0 is taken and turns the check off.
    const struct {
        const char* answer;
        float expected;
    } answers[] = {{"60", 60}, {"95", 60}, {"-1", 60}, {"abc", 60}, {"30.5", 30.5f}, {"0", 0}};
    for (const auto& a : answers) {
        rec.prompt_answer = a.answer;
        viewer::run_command(v, id::kOverhangAngle);
        EXPECT_EQ(v.settings.Overhang, a.expected) << a.answer;
    }
    ASSERT_FALSE(rec.prompts.empty());
    EXPECT_EQ(rec.prompts[0].title, "Overhang Angle");
    EXPECT_TRUE(rec.prompts[0].accepts("90"));
    EXPECT_FALSE(rec.prompts[0].accepts("90.5"));
    EXPECT_FALSE(rec.prompts[0].accepts("x"));
    EXPECT_FALSE(rec.menu_checks[id::kOverhangs]);
    EXPECT_EQ(readout, "");
    // Off by the prompt's 0, the switch brings back the last angle shown.
    viewer::run_command(v, id::kOverhangs);
    EXPECT_EQ(v.settings.Overhang, 30.5f);
}

TEST_F(PrintCheck, ShowingFaultsAsksTheReportForThem) {
    // The report is asked once, when the switch goes on; going off again leaves the count at 1.
    int wanted = 0;
    v.ui.faults_wanted = [&] { ++wanted; };
    start();
    viewer::run_command(v, id::kShowFaults);
    EXPECT_EQ(v.settings.ShowFaults, 1);
    EXPECT_EQ(wanted, 1);
    EXPECT_TRUE(rec.menu_checks[id::kShowFaults]);
    viewer::run_command(v, id::kShowFaults);
    EXPECT_EQ(v.settings.ShowFaults, 0);
    EXPECT_EQ(wanted, 1);
}

TEST_F(PrintCheck, GoingToAFaultKeepsTheTurnCentresItAndZoomsToItsNeighbourhood) {
    write_open_box(root / "open.stl");
    std::string path = (root / "open.stl").string();
    BSTR text = SysAllocStringByteLen(path.c_str(), static_cast<uint32_t>(path.size()));
    stl_LoadObjectFromFile(&text);
    SysFreeString(text);
    // A turned view makes the comparison of the matrices below tell whether going to a fault keeps
    // the turn.
    float turn = 0.6f;
    stl_RotateAboutXAxis(&turn);
    // The order matters: the faults are asked for before the run, and kept after it while the job
    // still exists.
    kelvra_mesh_job* job = kelvra_mesh_job_begin();
    ASSERT_EQ(kelvra_mesh_job_find_faults(job), 1);
    kelvra_mesh_report report;
    ASSERT_EQ(kelvra_mesh_job_run(job, &report, nullptr), KELVRA_REPORT_DONE);
    ASSERT_EQ(kelvra_mesh_job_keep_faults(job), 1);
    kelvra_mesh_job_free(job);
    ASSERT_EQ(kelvra_fault_places(nullptr, nullptr, nullptr), 3);
    kelvra_view before;
    ASSERT_TRUE(kelvra_view_get(&before));

    for (int64_t i = 0; i < 3; ++i) {
        // The edges are 40, 40 and about 56.6 long, yet each shows at the same size, because the
        // zoom follows the edge gone to. With the smaller side 200, half is 100 and a tenth of
        // that is 10 pixels.
        ASSERT_TRUE(viewer::go_to_fault(i, 40, 300, 200));
        kelvra_fault_place place;
        ASSERT_TRUE(kelvra_get_fault_place(i, &place));
        EXPECT_NEAR(place.center[0], 0, 1e-3);
        EXPECT_NEAR(place.center[1], 0, 1e-3);
        // Ten times the edge fills half of the smaller side: the edge is 10 pixels.
        EXPECT_NEAR(place.size, 10, 1e-3);
    }
    kelvra_view after;
    ASSERT_TRUE(kelvra_view_get(&after));
    // If only the zoom changed, one factor relates all nine entries, so it is taken from the
    // first, which must not be zero.
    const double ratio = after.linear[0] / before.linear[0];
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(after.linear[k], ratio * before.linear[k], 1e-6);
    // Three faults have the indices 0 to 2, so 3 is refused.
    EXPECT_FALSE(viewer::go_to_fault(3, 40, 300, 200));
}

} // namespace
} // namespace viewer_test
