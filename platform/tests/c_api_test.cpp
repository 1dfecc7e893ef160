// Runs the checks of c_api.c; a failure reports the line in c_api.c.
#include "c_api.h"

#include <gtest/gtest.h>
#include <platform/services.h>

namespace {

TEST(CApi, Bstr) {
    // Any result but 0 is a line number, which the failure message prints just before this text.
    EXPECT_EQ(c_api_bstr(), 0) << "c_api.c line";
}

TEST(CApi, DeviceContext) {
    EXPECT_EQ(c_api_device_context(), 0) << "c_api.c line";
}

TEST(CApi, Messages) {
    EXPECT_EQ(c_api_messages(), 0) << "c_api.c line";
}

TEST(CApi, HooksSeeTheEnginesCalls) {
    // Must come first: it clears the record that the calls below fill and c_api_check_hooks reads.
    c_api_install_hooks();
    platform::set_cursor(platform::Cursor::Wait);
    // The empty caption is expected to reach the C hook as NULL.
    platform::message_box("STLB Error: ", "",
                          KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND);
    platform::set_cursor(platform::Cursor::None);
    EXPECT_EQ(c_api_check_hooks(), 0) << "c_api.c line";
}

} // namespace
