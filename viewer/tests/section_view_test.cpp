// The section's commands against the real engine: the axis chosen with the
// plane at the model's middle, Page Up and Page Down stepping it by the
// model's size, the side kept, and the readout over the picture.
#include "core/commands.h"
#include "core/controls.h"
#include "core/model_sources.h"
#include "viewer_fixture.h"

#include <string>
#include <vector>

namespace viewer_test {
namespace {

namespace id = viewer::id;

class SectionView : public ViewerTest {
  protected:
    void SetUp() override {
        ViewerTest::SetUp();
        v.ui.set_canvas_readout = [this](const std::vector<std::string>& lines) {
            readout = lines;
        };
    }
    std::vector<std::string> readout;
};

TEST_F(SectionView, TheCubeCutAcrossZStepsByAHundredthAndReadsItsFigures) {
    start();
    viewer::set_model_shape(v.settings, viewer::Shape::Cube);
    viewer::load_current_model(v);
    EXPECT_TRUE(readout.empty());
    v.settings.SectionAt = 500; // outside the cube (-50 to 50 as built)

    viewer::run_command(v, id::kSectionZ);
    EXPECT_EQ(v.settings.Section, 3);
    EXPECT_EQ(v.settings.SectionAt, 0); // the middle
    EXPECT_EQ(readout,
              (std::vector<std::string>{"z = 0", "area 10000", "perimeter 400", "1 loop"}));
    EXPECT_TRUE(rec.menu_checks[id::kSectionZ]);
    EXPECT_FALSE(rec.menu_checks[id::kSectionOff]);

    viewer::run_command(v, id::kSectionForward);
    EXPECT_FLOAT_EQ(v.settings.SectionAt, 1);
    viewer::run_command(v, id::kSectionFarBack);
    EXPECT_FLOAT_EQ(v.settings.SectionAt, -9);
    EXPECT_EQ(readout.front(), "z = -9");
    // No further than a step beyond the model, where the section is empty.
    for (int i = 0; i < 10; ++i) viewer::run_command(v, id::kSectionFarForward);
    EXPECT_FLOAT_EQ(v.settings.SectionAt, 51);
    EXPECT_EQ(readout, (std::vector<std::string>{"z = 51", "no section"}));

    viewer::run_command(v, id::kSectionKeepOther);
    EXPECT_EQ(v.settings.SectionKeep, 1);
    EXPECT_TRUE(rec.menu_checks[id::kSectionKeepOther]);

    // A model built again keeps its cut, measured afresh.
    v.settings.SectionAt = 10;
    viewer::load_current_model(v);
    EXPECT_EQ(readout.front(), "z = 10");
    EXPECT_EQ(readout[1], "area 10000");

    viewer::run_command(v, id::kSectionOff);
    EXPECT_EQ(v.settings.Section, 0);
    EXPECT_TRUE(readout.empty());
}

} // namespace
} // namespace viewer_test
