/*
 * Runs the settings-file functions on real files in a temporary folder and compares the results
 * byte for byte. Most tests are tables: a row gives the text before, the calls to make and the
 * exact value or text wanted after, and SCOPED_TRACE puts the row into a failure message. Reading
 * comes first, then where a written key lands, then what must survive a refused, failed or
 * concurrent write. Rows of a table share one path, so a row that needs its own starting text
 * resets the file first. Where a replacement could leave a temporary file behind, names_in lists
 * the folder to show it.
 */
#include "fifo.h"
#include "guards.h"
#include "temp_folder.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <platform/profile.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using platform::profile_get;
using platform::profile_set;
namespace fs = std::filesystem;

// The names in a folder, to see that no temporary file was left.
std::vector<std::string> names_in(const std::string& folder) {
    // Names that begin with a dot are listed too, which matters because the temporary files looked
    // for here have such names.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // A directory is iterated in no fixed order, so the names are sorted to compare equal to a
    // literal list.
    std::sort(names.begin(), names.end());
    return names;
}

// Names match without regard to case, blanks round them are dropped, and the first match wins. The
// default stands for a key that is absent; a key with nothing after its = gives an empty string
// instead.
TEST(ProfileGet, ReadsValuesAsTheSettingsFileNeedsThem) {
    struct Case {
        const char* what;
        std::string file; // "" for no file at all
        std::string section, key, expected;
    };
    const std::string settings = "[All]\nLeft= 300\nCFN=stl_models/ship.stla\nMoveDistance=\n";
    const Case cases[] = {
        {"missing file", "", "All", "Left", "default"},
        {"missing section", "[Other]\nLeft=1\n", "All", "Left", "default"},
        {"missing key", settings, "All", "Top", "default"},
        {"value trimmed", settings, "All", "Left", "300"},
        {"text value", settings, "All", "CFN", "stl_models/ship.stla"},
        {"empty value is not the default", settings, "All", "MoveDistance", ""},
        {"key case", settings, "All", "LEFT", "300"},
        {"section case", "[aLL]\nleft=4\n", "All", "Left", "4"},
        {"blanks and tabs round key and value", "[All]\n \tLeft \t=\t 300 \t\n", "All", "Left",
         "300"},
        {"blanks inside kept", "[All]\nCFN= a b \n", "All", "CFN", "a b"},
        {"blanks round the section name", "  [ All ]  \nLeft=5\n", "All", "Left", "5"},
        {"CR LF lines", "[All]\r\nLeft= 300\r\nTop=7\r\n", "All", "Top", "7"},
        {"CR LF, empty value", "[All]\r\nCFN=\r\n", "All", "CFN", ""},
        {"no line end at the end", "[All]\nLeft=9", "All", "Left", "9"},
        {"= inside the value", "[All]\nEquation=z=y*sin(x):1:10\n", "All", "Equation",
         "z=y*sin(x):1:10"},
        {"key of another section", "[Other]\nLeft=1\n[All]\nTop=2\n", "All", "Left", "default"},
        {"key after another section ends", "[All]\nTop=2\n[Other]\nLeft=1\n", "All", "Left",
         "default"},
        {"lines before any section", "Left=1\n[All]\n", "All", "Left", "default"},
        {"comment line", "[All]\n;Left=5\n# Left=6\n", "All", "Left", "default"},
        {"first of two", "[All]\nLeft=1\nleft=2\n", "All", "Left", "1"},
        {"second section of the same name", "[All]\nA=1\n[X]\n[All]\nLeft=3\n", "All", "Left", "3"},
        {"line without =", "[All]\nLeft\n", "All", "Left", "default"},
    };
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing a file that does not exist is no error, so this also serves the first row, and
        // it keeps the missing-file row from seeing an earlier row's text.
        fs::remove(ini);
        if (!c.file.empty()) write_text(ini, c.file);
        EXPECT_EQ(profile_get(ini, c.section, c.key, "default"), c.expected);
        // The same lookup by the other route: the section is read once and then searched in
        // memory. Both routes must agree on every row, the missing file included, where the
        // default comes back.
        EXPECT_EQ(profile_get(platform::profile_read_section(ini, c.section), c.key, "default"),
                  c.expected)
            << "read as a section";
    }
}

// The capacity counts the ending NUL, so 260 leaves room for 259 bytes of text. Capacities 1 and 0
// both leave none and give an empty string.
TEST(ProfileGet, CutsLongValuesAndDefaultsToTheBuffer) {
    struct Case {
        std::string value;
        std::size_t capacity;
        std::string expected;
    };
    // Two bytes that must stay together. After 258 letters the character would end at byte 260,
    // one past the limit of 259, so it is dropped whole and 258 bytes remain. With capacity 4 the
    // limit is 3, and "ab" plus this character needs 4, so only "ab" is kept.
    const std::string e_acute = "\xC3\xA9";
    const Case cases[] = {
        {std::string(300, 'a'), 260, std::string(259, 'a')},
        {std::string(259, 'a'), 260, std::string(259, 'a')},
        {std::string(258, 'a') + e_acute, 260, std::string(258, 'a')},
        {"abc", 1, ""},
        {"abc", 0, ""},
        {"ab" + e_acute, 4, "ab"},
    };
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value.size() << " in " << c.capacity);
        write_text(ini, "[All]\nCFN=" + c.value + "\n");
        EXPECT_EQ(profile_get(ini, "All", "CFN", "", c.capacity), c.expected);
        // The file has no such key, so the value comes back as the default and must be cut by the
        // same rule as a stored one.
        EXPECT_EQ(profile_get(ini, "All", "Missing", c.value, c.capacity), c.expected);
    }
}

// A replaced key keeps its place, but its whole line is rewritten as key=value in the caller's
// spelling: "  Left = 1  " becomes "Left=2". A new key goes after the last key of its section,
// ahead of trailing blank or comment lines. A new section goes to the end, after a blank line if
// the file already has text.
TEST(ProfileSet, WritesKeysWhereTheProfileRulesPutThem) {
    struct Write {
        std::string section, key, value;
    };
    struct Case {
        const char* what;
        std::string before; // "" for no file
        std::vector<Write> writes;
        std::string after;
    };
    // With two sections of one name, an existing key is replaced where it stands and only a new
    // one joins the first section. In that row B=4 lands in the second [All] and C=3 in the first.
    // Line ends follow the file: CR LF stays, and an unterminated last line gets an end only when
    // something is added after it.
    const Case cases[] = {
        {"new file lists keys in write order",
         "",
         {{"All", "Left", " 300"}, {"All", "Top", " 300"}, {"All", "CFN", "stl_models/ship.stla"}},
         "[All]\nLeft= 300\nTop= 300\nCFN=stl_models/ship.stla\n"},
        {"replaced in place, spelled as written",
         "[All]\nLeft=1\nTop=2\n",
         {{"all", "LEFT", " 5"}},
         "[All]\nLEFT= 5\nTop=2\n"},
        {"replacing keeps blanks and comments round it",
         "; settings\n[All]\n  Left = 1  \n\n",
         {{"All", "Left", "2"}},
         "; settings\n[All]\nLeft=2\n\n"},
        {"new key after the last key, before blank lines and the next section",
         "[All]\nA=1\n\n[Other]\nB=2\n",
         {{"All", "C", "3"}},
         "[All]\nA=1\nC=3\n\n[Other]\nB=2\n"},
        {"new key before comment lines that end the section",
         "[All]\nA=1\n; about Other\n[Other]\n",
         {{"All", "C", "3"}},
         "[All]\nA=1\nC=3\n; about Other\n[Other]\n"},
        {"section without keys",
         "[All]\n\n[X]\nY=1\n",
         {{"All", "A", "1"}},
         "[All]\nA=1\n\n[X]\nY=1\n"},
        {"new section at the end, other sections, unknown keys and comments kept",
         "# mine\n[Other]\nB=2\nUnknown=?\n",
         {{"All", "A", "1"}, {"All", "B", "x"}},
         "# mine\n[Other]\nB=2\nUnknown=?\n\n[All]\nA=1\nB=x\n"},
        {"last line without a line end", "[All]\nA=1", {{"All", "B", "2"}}, "[All]\nA=1\nB=2\n"},
        {"last line without a line end, new section",
         "[X]\nA=1",
         {{"All", "B", "2"}},
         "[X]\nA=1\n\n[All]\nB=2\n"},
        {"replacing an unterminated last line", "[All]\nA=1", {{"All", "A", "2"}}, "[All]\nA=2"},
        {"CR LF file stays CR LF",
         "[All]\r\nA=1\r\n",
         {{"All", "A", "9"}, {"All", "B", ""}},
         "[All]\r\nA=9\r\nB=\r\n"},
        {"new key joins the first section of the name",
         "[All]\nA=1\n[X]\n[All]\nB=2\n",
         {{"All", "C", "3"}, {"All", "B", "4"}},
         "[All]\nA=1\nC=3\n[X]\n[All]\nB=4\n"},
        {"empty value", "", {{"All", "CustomColorC00", ""}}, "[All]\nCustomColorC00=\n"},
        {"lines before any section are not the section",
         "A=1\n",
         {{"All", "A", "2"}},
         "A=1\n\n[All]\nA=2\n"},
    };
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(ini);
        if (!c.before.empty()) write_text(ini, c.before);
        // The writes run in order on the same file, so a later one sees what the earlier ones
        // left, such as a section just created.
        for (const Write& w : c.writes) EXPECT_TRUE(profile_set(ini, w.section, w.key, w.value));
        EXPECT_EQ(read_text(ini), c.after);

        // All the writes at once leave what they leave one by one.
        fs::remove(ini);
        if (!c.before.empty()) write_text(ini, c.before);
        std::vector<platform::ProfileEntry> entries;
        for (const Write& w : c.writes) entries.push_back({w.key, w.value});
        // The whole batch goes to the section of the first write, so a row of the table must keep
        // all its writes in one section.
        EXPECT_TRUE(platform::profile_write(ini, c.writes.front().section, entries));
        EXPECT_EQ(read_text(ini), c.after) << "written at once";
    }
}

// The last entry decides spelling and value, while the place comes from the first. A is in the
// file, so "a" takes over its line; "B" and then "b" make one line, b=3, which still stands before
// C.
TEST(ProfileWrite, ALaterEntryForTheSameKeyWins) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    write_text(ini, "[All]\nA=1\n");
    EXPECT_TRUE(
        platform::profile_write(ini, "All", {{"B", "1"}, {"a", "2"}, {"b", "3"}, {"C", "4"}}));
    EXPECT_EQ(read_text(ini), "[All]\na=2\nb=3\nC=4\n");
}

TEST(ProfileWrite, SeveralSectionsInOneReplacementAndOneRead) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    write_text(ini, "[All]\nA=1\n[Other]\nX=y\n");
    const platform::ProfileEntry all[] = {{"A", "2"}, {"B", "3"}};
    const platform::ProfileEntry recent[] = {{"File1", "/a.stl"}, {"File2", ""}};
    const platform::ProfileSectionEntries sections[] = {{"All", all}, {"Recent", recent}};
    // [All] exists and is changed in place, with B added after A. [Recent] does not, so it is
    // appended after a blank line, and [Other] between them keeps its text.
    EXPECT_TRUE(platform::profile_write(ini, sections));
    EXPECT_EQ(read_text(ini), "[All]\nA=2\nB=3\n[Other]\nX=y\n\n[Recent]\nFile1=/a.stl\nFile2=\n");

    // Results come back in the order of the names asked for, not in file order, and "recent" finds
    // [Recent]. A name without a section still takes its slot, which keeps the indexes below in
    // step.
    const std::string_view names[] = {"recent", "All", "Missing"};
    const std::vector<platform::ProfileSection> read = platform::profile_read_sections(ini, names);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(platform::profile_get(read[0], "file1", "-"), "/a.stl");
    EXPECT_EQ(platform::profile_get(read[0], "File2", "-"), "");
    EXPECT_EQ(platform::profile_get(read[1], "B", "-"), "3");
    // A section that is absent from a readable file is empty but still counts as readable. The
    // pipe test below shows the other case, where readable is false.
    EXPECT_TRUE(read[2].readable);
    EXPECT_TRUE(read[2].values.empty());
}

// A full file system, or any failed write: the old file stays whole, nothing
// of the new one is kept, and the reason is given.
TEST(ProfileWrite, AllOrNothingWithTheReason) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    // The sizes are chosen round the 1024-byte limit. This text has 915 bytes and fits; with the
    // longer A and B and the new C it would have 1124 and does not.
    const std::string before = "[All]\nA=1\nB=2\n" + std::string(900, ';') + "\n";
    write_text(ini, before);
    std::string why;
    bool written = false;
    {
        // The limit object lives only in this block, so the checks after it run once it is gone.
        const FileSizeLimit full(1024);
        ASSERT_TRUE(full.applied());
        written = platform::profile_write(
            ini, "All", {{"A", "shorter"}, {"B", std::string(200, 'b')}, {"C", "3"}}, &why);
    }

    EXPECT_FALSE(written);
    // This is the system's own message for a write beyond the file-size limit, so the cause must
    // reach the caller unchanged.
    EXPECT_EQ(why, "File too large");
    EXPECT_EQ(read_text(ini), before);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"viewer.ini"});
}

TEST(ProfileSet, WrittenValuesReadBack) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    // The path is split into two literals because a hex escape takes as many hex digits as follow,
    // and the "de" of "del" would become part of \xB6.
    const std::pair<std::string, std::string> values[] = {
        {"Left", " 300"},
        {"Angle", " .02"},
        {"Top", "-8"},
        {"CFN", "/home/u/m\xC3\xB6"
                "del.stl"},
        {"Equation", "z=y*sin(x):1:10:.01:1:10:.01::"},
        {"CustomColorC15", " 0"}};
    // All values are written before any is read, so a write that damaged an earlier key would
    // show.
    for (const auto& [key, value] : values) ASSERT_TRUE(profile_set(ini, "All", key, value));
    for (const auto& [key, value] : values) {
        // Reading trims blanks, so " 300" must come back as "300". Each value here has a character
        // that is not a blank, so the search finds one and substr gets a valid start.
        const std::size_t first = value.find_first_not_of(' ');
        EXPECT_EQ(profile_get(ini, "All", key, "default"), value.substr(first)) << key;
    }
}

// Each row would read back as something else. A line break in a value could open a section, "A=B"
// would split at its first =, a leading ; or # would make a comment, a leading [ a header, and a ]
// would end the section name early. A key of blanks is trimmed to nothing.
TEST(ProfileSet, RefusesWhatWouldBreakTheFileAndLeavesItAlone) {
    struct Case {
        std::string section, key, value;
    };
    const Case cases[] = {
        {"All", "CFN", "x\n[Other]"}, {"All", "CFN", "x\r"}, {"All", "A\nB", "1"},
        {"A\nB", "K", "1"},           {"", "K", "1"},        {"All", "", "1"},
        {"All", "  ", "1"},           {"All", "A=B", "1"},   {"Al]l", "K", "1"},
        {"All", "[K", "1"},           {"All", ";K", "1"},    {"All", "#K", "1"},
    };
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    const std::string before = "[All]\nA=1\n";
    write_text(ini, before);
    for (const Case& c : cases) {
        // PrintToString escapes the line breaks in the rows, so the trace stays on one line.
        SCOPED_TRACE(testing::PrintToString(c.section + "|" + c.key + "|" + c.value));
        EXPECT_FALSE(profile_set(ini, c.section, c.key, c.value));
        EXPECT_EQ(read_text(ini), before);
    }
    // The refusal must come before the file is touched: a bad value must not even create an empty
    // file.
    EXPECT_FALSE(profile_set(folder / "missing.ini", "All", "CFN", "x\ny"));
    EXPECT_FALSE(fs::exists(folder / "missing.ini"));
}

TEST(ProfileSet, KeepsPermissionBitsAndLeavesNoTemporaryFile) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    for (mode_t mode : {0600, 0640, 0664, 0604}) {
        SCOPED_TRACE(mode);
        write_text(ini, "[All]\nA=1\n");
        // The umask does not apply to chmod, so the file has exactly these bits before the write.
        ASSERT_EQ(chmod(ini.c_str(), mode), 0);
        // The mode serves as the value, in decimal (0600 gives "384"), so the text differs from
        // A=1 and the file really has to be rewritten.
        ASSERT_TRUE(profile_set(ini, "All", "A", std::to_string(mode)));
        struct stat st;
        ASSERT_EQ(stat(ini.c_str(), &st), 0);
        // The mask drops the file-type bits and keeps the permission, set-id and sticky bits.
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"viewer.ini"});
    }
}

TEST(ProfileSet, NewFileGetsTheUsualModeUnderTheUmask) {
    TempFolder folder;
    // A new file asks for 0666, and a umask of 027 leaves 0640. The old mask is put back before
    // the first ASSERT, since a failed one returns at once and would leave the changed mask to
    // later tests.
    const mode_t mask = umask(027);
    const bool written = profile_set(folder / "viewer.ini", "All", "A", "1");
    umask(mask);
    ASSERT_TRUE(written);
    struct stat st;
    ASSERT_EQ(stat((folder / "viewer.ini").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(ProfileSet, FailedWriteLeavesTheOldFileWholeAndNoTemporaryFile) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    // At 3011 bytes the old file is itself over the limit, so it has to be written before the
    // limit is set. A write straight into it would also fail and leave it cut.
    const std::string before = "[All]\n" + std::string(3000, ';') + "\nA=1\n";
    write_text(ini, before);
    // The file-size limit makes the temporary file's write fail halfway.
    bool written = false;
    {
        const FileSizeLimit full(1024);
        ASSERT_TRUE(full.applied());
        written = profile_set(ini, "All", "A", "2");
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(read_text(ini), before);
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"viewer.ini"});
}

TEST(ProfileSet, FailsWhereNoFileCanBe) {
    TempFolder folder;
    fs::create_directory(folder / "a_folder");
    write_text(folder / "a_file", "x");
    // A folder that does not exist, a folder in place of the file, a path that goes through a
    // regular file, and no path at all.
    for (const std::string& path : {folder / "no/such/folder.ini", folder / "a_folder",
                                    folder / "a_file/viewer.ini", std::string()}) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(profile_set(path, "All", "A", "1"));
    }
    // The listing also shows that the missing parent folder "no" was not created on the way.
    EXPECT_EQ(names_in(folder.path()), (std::vector<std::string>{"a_file", "a_folder"}));
    EXPECT_EQ(read_text(folder / "a_file"), "x");
}

TEST(ProfileSet, LeavesFilesItMayNotReadOrWriteAlone) {
    // The permission bits do not stop root, so the writes would succeed and the test would prove
    // nothing.
    if (geteuid() == 0) GTEST_SKIP() << "root may read and write any file";
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    for (mode_t mode : {0444, 0200}) { // read-only; unreadable, so its keys cannot be kept
        SCOPED_TRACE(mode);
        write_text(ini, "[All]\nA=1\n");
        chmod(ini.c_str(), mode);
        // Renaming over a file needs write permission on its folder only, so a replacement could
        // succeed on a read-only file unless the file's own permission counts.
        EXPECT_FALSE(profile_set(ini, "All", "A", "2"));
        // The owner's access is restored so that read_text can open the file here and write_text
        // in the next round.
        chmod(ini.c_str(), 0600);
        EXPECT_EQ(read_text(ini), "[All]\nA=1\n");
        EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"viewer.ini"});
    }
}

TEST(ProfileSet, WritesThroughADanglingSymbolicLink) {
    // A relative target is resolved from the folder that holds the link, not from the current
    // directory, so the relative round fails if the path is used as it stands.
    for (const bool relative : {false, true}) {
        SCOPED_TRACE(relative ? "relative link" : "absolute link");
        TempFolder folder;
        fs::create_directory(folder / "real");
        const std::string link = folder / "viewer.ini", hop = folder / "hop.ini";
        // viewer.ini -> hop.ini -> real/viewer.ini, which does not exist yet.
        fs::create_symlink(relative ? "real/viewer.ini" : folder / "real/viewer.ini", hop);
        fs::create_symlink(relative ? "hop.ini" : hop, link);
        // Both links have to be followed before anything is created. A file renamed to either
        // link's name would replace that link and leave real/viewer.ini missing.
        ASSERT_TRUE(profile_set(link, "All", "A", "1"));
        EXPECT_TRUE(fs::is_symlink(link));
        EXPECT_TRUE(fs::is_symlink(hop));
        EXPECT_EQ(read_text(folder / "real/viewer.ini"), "[All]\nA=1\n");
    }
}

TEST(ProfileSet, WritesThroughASymbolicLink) {
    TempFolder folder;
    fs::create_directory(folder / "real");
    const std::string target = folder / "real/viewer.ini";
    write_text(target, "[All]\nA=1\n");
    const std::string link = folder / "viewer.ini";
    fs::create_symlink(target, link);
    ASSERT_TRUE(profile_set(link, "All", "B", "2"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_text(target), "[All]\nA=1\nB=2\n");
    // The target's own folder is listed, since that is where the replaced file lies.
    EXPECT_EQ(names_in(folder / "real"), std::vector<std::string>{"viewer.ini"});
}

// A pipe without a writer, a device: never waited on, never read, never
// replaced.
TEST(Profile, FilesThatAreNotFilesAreRefusedWithoutWaiting) {
    TempFolder folder;
    const Fifo fifo(folder / "viewer.ini");
    std::string value, why;
    // Each result starts at the opposite of what is expected, so a call that never finished cannot
    // pass the checks below.
    bool readable = true, written = true;
    // Opening a pipe to read normally waits for a writer, and none ever comes, so each call goes
    // through returns, which tells whether it came back.
    EXPECT_TRUE(fifo.returns([&] { value = profile_get(fifo.path(), "All", "A", "default"); }));
    EXPECT_TRUE(fifo.returns(
        [&] { readable = platform::profile_read_section(fifo.path(), "All").readable; }));
    EXPECT_TRUE(fifo.returns([&] {
        written = platform::profile_write(fifo.path(), "All", {{"A", "1"}}, &why);
    }));
    EXPECT_EQ(value, "default");
    EXPECT_FALSE(readable);
    EXPECT_FALSE(written);
    EXPECT_EQ(why, "it is not a regular file");
    EXPECT_TRUE(fs::is_fifo(fifo.path()));
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"viewer.ini"});
    // This device never reaches an end of file, so reading it whole would not finish.
    EXPECT_EQ(profile_get("/dev/zero", "All", "A", "default"), "default");
}

// A writer killed between creating its temporary file and renaming it leaves
// the file behind; the next write removes it, but never one whose writer
// still runs, nor anything else.
TEST(ProfileSet, RemovesTemporaryFilesOfWritersNoLongerRunning) {
    TempFolder folder;
    const pid_t gone = fork();
    // _exit ends the child without running exit handlers or flushing output buffers copied from
    // the parent.
    if (gone == 0) _exit(0);
    ASSERT_GT(gone, 0);
    // The child must be reaped: until then its process number still belongs to a zombie and would
    // look as if it were running.
    waitpid(gone, nullptr, 0);
    const std::string dead = ".viewer.ini." + std::to_string(gone) + ".0.tmp";
    // The parent process is a writer that surely still runs, and it is not this process, so its
    // file must be kept.
    const std::string running = ".viewer.ini." + std::to_string(getppid()) + ".3.tmp";
    // Near misses that must stay: a temporary file of another settings file, one whose process
    // part is not a number, and a plain backup.
    const std::vector<std::string> others = {".other.ini." + std::to_string(gone) + ".0.tmp",
                                             ".viewer.ini.x.0.tmp", "viewer.ini.bak"};
    for (const std::string& name : others) write_text(folder / name, "keep");
    write_text(folder / dead, "[All]\nA=");
    write_text(folder / running, "[All]\n");
    ASSERT_TRUE(profile_set(folder / "viewer.ini", "All", "A", "1"));
    std::vector<std::string> expected = others;
    expected.push_back(running);
    expected.push_back("viewer.ini");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(names_in(folder.path()), expected);
}

// "K<t>_<k>" in the given case of K.
std::string thread_key(char k, int t, int i) {
    std::string key(1, k);
    key.append(std::to_string(t)).append("_").append(std::to_string(i));
    return key;
}

// A write reads the whole file, changes it and replaces it. If two threads started from the same
// text, the later replacement would drop the other's key, so all 90 keys survive only if the
// writes take turns.
TEST(ProfileSet, ThreadsWritingOneFileLoseNoKey) {
    TempFolder folder;
    const std::string ini = folder / "viewer.ini";
    constexpr int kThreads = 6, kKeys = 15;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int k = 0; k < kKeys; ++k)
                profile_set(ini, "All", thread_key('K', t, k), std::to_string(t * 100 + k));
        });
    for (auto& thread : threads) thread.join();
    // The values are distinct because k stays below 100: thread 2, key 3 holds "203". Keys are
    // written with K and looked up with k, so matching without case is tested here too.
    for (int t = 0; t < kThreads; ++t)
        for (int k = 0; k < kKeys; ++k)
            EXPECT_EQ(profile_get(ini, "All", thread_key('k', t, k), ""),
                      std::to_string(t * 100 + k));
    EXPECT_EQ(names_in(folder.path()), std::vector<std::string>{"viewer.ini"});
}

} // namespace
