// One QApplication on the offscreen platform for a GoogleTest binary, with a
// private runtime folder so that parallel test processes do not meet.
#pragma once

#include <QApplication>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>

namespace viewer_test {

class QtEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        char pattern[] = "/tmp/kelvra-xdg-XXXXXX"; // mkdtemp makes it mode 0700
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        setenv("XDG_RUNTIME_DIR", pattern, 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "viewer_test";
        static char* argv[] = {name, nullptr};
        app_ = std::make_unique<QApplication>(argc, argv);
    }
    void TearDown() override {
        app_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(runtime_, ignored);
    }

  private:
    std::filesystem::path runtime_;
    std::unique_ptr<QApplication> app_;
};

} // namespace viewer_test
