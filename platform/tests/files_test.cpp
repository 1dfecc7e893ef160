/*
 * Checks the file helpers against a real temporary folder: existence tests, folder creation,
 * listing, and the choice of program, settings and data folders. Each test builds the files,
 * folders and links it needs, calls the platform functions and compares the answers with a table
 * or with what std::filesystem reports. Environment variables and the current folder belong to the
 * whole process, so the tests that change them put them back, the variables through ScopedEnv.
 */
#include "temp_folder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <platform/files.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TEST(Files, ExistsAsAFileOrAsAFolder) {
    TempFolder t;
    write_text(t / "ship.stla", "solid");
    fs::create_directory(t / "stl_models");
    write_text(t / "a*b", "x"); // a real file, but its name holds a wildcard
    write_text(t / "a?b", "x");
    fs::create_directory(t / "dir*");
    fs::create_symlink(t / "ship.stla", t / "link.stl");
    fs::create_symlink(t / "stl_models", t / "link_dir");
    fs::create_symlink(t / "gone", t / "dangling");
    struct Case {
        std::string path;
        bool file, folder;
    };
    // Links are followed, so a link answers for its target and a dangling one is neither file nor
    // folder. A trailing slash is accepted after a folder but not after a file. A name with a
    // wildcard counts as absent even when an entry of exactly that name exists.
    const Case cases[] = {
        {t / "ship.stla", true, false},
        {t / "stl_models", false, true},
        {t / "stl_models/", false, true},
        {t / "missing", false, false},
        {t / "a*b", false, false},
        {t / "a?b", false, false},
        {t / "dir*", false, false},
        {t / "*", false, false},
        {t / "link.stl", true, false},
        {t / "link_dir", false, true},
        {t / "dangling", false, false},
        {t / "ship.stla/", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::file_exists(c.path), c.file);
        EXPECT_EQ(platform::folder_exists(c.path), c.folder);
    }
}

TEST(Files, CreateFolderMakesOneLevel) {
    TempFolder t;
    write_text(t / "stl_models", "a file in the way");
    EXPECT_TRUE(platform::create_folder(t / "bgimages"));
    EXPECT_TRUE(platform::folder_exists(t / "bgimages"));
    // An existing folder counts as failure here, whereas create_folder_path reports success for
    // it.
    EXPECT_FALSE(platform::create_folder(t / "bgimages"));       // exists already
    EXPECT_FALSE(platform::create_folder(t / "stl_models"));     // a file of that name
    EXPECT_FALSE(platform::create_folder(t / "no/such/parent")); // one level only
    EXPECT_FALSE(platform::create_folder(""));
    // The failed call must not leave the first level of its path behind.
    EXPECT_FALSE(fs::exists(t / "no"));
}

TEST(Files, CreateFolderPathMakesEveryMissingLevel) {
    TempFolder t;
    write_text(t / "file", "x");
    struct Case {
        std::string path;
        bool made;
    };
    // The rows share one temporary folder and depend on their order: the second a/b/c finds the
    // folders the first one made, and the later rows under a extend an existing folder.
    const Case cases[] = {
        {t / "a/b/c", true},   {t / "a/b/c", true}, // already there
        {t / "a/d/e/", true},                       // trailing slash
        {t / "a//f", true},                         // doubled slash
        {t / "file/g", false},                      // a file in the way
        {t / "file", false},   {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(platform::create_folder_path(c.path), c.made);
        // Failed rows are not checked for a folder; one of them names an existing file.
        if (c.made) {
            EXPECT_TRUE(platform::folder_exists(c.path));
        }
    }
}

TEST(Files, ListFolderGivesEntriesInTheFileSystemsOrder) {
    TempFolder t;
    for (const char* name : {"b.stl", "a.STL", ".hidden.stl", "notes.txt"})
        write_text(t / name, "");
    fs::create_directory(t / "sub.stl");
    fs::create_directory(t / ".git");
    fs::create_symlink(t / "sub.stl", t / "link_dir");
    fs::create_symlink(t / "b.stl", t / "link.stl");

    const std::vector<platform::FolderEntry> entries = platform::list_folder(t.path() + "/");
    std::vector<std::string> order;
    // directory_iterator leaves out the "." and ".." entries, so equal sizes also mean that
    // list_folder leaves them out. The order is compared index by index, so a list_folder that
    // sorted its result could fail.
    for (const auto& e : fs::directory_iterator(t.path())) order.push_back(e.path().filename());
    ASSERT_EQ(entries.size(), order.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const platform::FolderEntry& e = entries[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(e.name, order[i]);
        EXPECT_NE(e.name, ".");
        EXPECT_NE(e.name, "..");
        // A link to a folder counts as a folder; link.stl, which points to a file, does not.
        EXPECT_EQ(e.is_folder, e.name == "sub.stl" || e.name == ".git" || e.name == "link_dir");
        EXPECT_EQ(e.is_hidden, e.name[0] == '.');
    }
    // The same folder named without its trailing slash.
    EXPECT_EQ(platform::list_folder(t.path()).size(), order.size());
}

// An empty folder, a missing one and a plain file give the same empty list, so a caller cannot
// tell them apart from the result.
TEST(Files, ListFolderOfNothingIsEmpty) {
    TempFolder t;
    fs::create_directory(t / "empty");
    write_text(t / "file", "x");
    EXPECT_TRUE(platform::list_folder(t / "empty").empty());
    EXPECT_TRUE(platform::list_folder(t / "missing").empty());
    EXPECT_TRUE(platform::list_folder(t / "file").empty());
}

TEST(Files, ListFolderOfEmptyPathIsTheCurrentFolder) {
    TempFolder t;
    write_text(t / "only.stl", "");
    const fs::path before = fs::current_path();
    fs::current_path(t.path());
    const auto entries = platform::list_folder("");
    // Restored before the assertions, since a failed ASSERT returns at once and would leave later
    // code in the temporary folder.
    fs::current_path(before);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "only.stl");
}

// Sets (or with nullptr unsets) an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        // The old value is copied into a string because the pointer from getenv may become invalid
        // once the variable is changed.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? setenv(name, value, 1) : unsetenv(name);
    }
    // Several of these in one scope are undone in reverse order, so even two for the same variable
    // would end with the first value.
    ~ScopedEnv() { old_ ? setenv(name_, old_->c_str(), 1) : unsetenv(name_); }

  private:
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* name_;
    // No value means the variable was unset, which differs from being set to an empty string.
    std::optional<std::string> old_;
};

TEST(Files, ProgramFolderIsTheRunningExecutablesFolder) {
    // Resolves symbolic links, so the expected path is the real one. With a null buffer realpath
    // allocates the result, which is freed below once it has been copied.
    char* real = realpath(TEST_PROGRAM_FOLDER, nullptr);
    ASSERT_NE(real, nullptr);
    const std::string expected = std::string(real) + "/";
    free(real);
    EXPECT_EQ(platform::program_folder(), expected);
    // Ties the test to its executable's name; renaming the build target breaks this line.
    EXPECT_EQ(platform::program_path(), expected + "platform_files_test");
}

TEST(Files, SettingsAndDataLiveBesideAWritableProgramElsePerUser) {
    TempFolder t;
    ScopedEnv config("XDG_CONFIG_HOME", (t / "config").c_str());
    ScopedEnv data("XDG_DATA_HOME", (t / "data").c_str());
    // A build tree is writable; run by a user who may not write there, this
    // test sees the per-user folders instead.
    const std::string folder = platform::program_folder();
    // AT_EACCESS asks with the effective user and group, the ids that apply when a file is really
    // opened, instead of the real ones.
    const bool writable = faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0;
    EXPECT_EQ(platform::settings_folder(), writable ? folder : t / "config/kelvra/");
    EXPECT_EQ(platform::data_folder(), writable ? folder : t / "data/kelvra/");
}

TEST(Files, UserFoldersFollowTheBaseDirectoryConvention) {
    TempFolder t;
    const std::string home = t / "home";
    fs::create_directory(home);
    // Neither data nor data/deep exists yet, so the function has to create several levels.
    const std::string config = t / "cfg", data = t / "data/deep";
    const std::string config_default = home + "/.config/kelvra/";
    const std::string data_default = home + "/.local/share/kelvra/";
    struct Case {
        const char* config_home; // nullptr: unset
        const char* data_home;
        std::string config_folder, data_folder;
    };
    // An unset, empty or relative variable leads to the default below HOME; only an absolute path
    // is taken as given.
    const Case cases[] = {
        {config.c_str(), data.c_str(), config + "/kelvra/", data + "/kelvra/"},
        {nullptr, nullptr, config_default, data_default},
        {"", "", config_default, data_default},
        {"relative/cfg", "relative/data", config_default, data_default},
    };
    ScopedEnv home_env("HOME", home.c_str());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config_home ? c.config_home : "(unset)");
        // Lives for one row, so each row starts from the outer environment, while HOME stays
        // replaced for the whole loop.
        ScopedEnv config_env("XDG_CONFIG_HOME", c.config_home);
        ScopedEnv data_env("XDG_DATA_HOME", c.data_home);
        EXPECT_EQ(platform::user_config_folder(), c.config_folder);
        EXPECT_EQ(platform::user_data_folder(), c.data_folder);
        // Made on the way, private to the user.
        for (const std::string& folder : {c.config_folder, c.data_folder}) {
            struct stat st;
            ASSERT_EQ(stat(folder.c_str(), &st), 0) << folder;
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            // The mask drops the file type bits and leaves the permissions: 0700 gives everything
            // to the owner and nothing to group or others.
            EXPECT_EQ(st.st_mode & 0777, 0700u);
        }
    }
    // The relative values must be ignored, not created below the current folder.
    EXPECT_FALSE(fs::exists("relative"));
}

} // namespace
