/*
 * Checks message boxes, cursor changes and the time counter through what a host program can
 * observe. The message box and cursor tests install a hook that records its calls in a vector
 * local to the test, passed through the user pointer, so the hook has to be removed before the
 * vector goes away. Without a hook, message text goes to standard error, which captured_stderr
 * diverts to a file for the length of one call.
 */
#include "temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <optional>
#include <platform/services.h>
#include <string>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

// What `action` writes to standard error (file descriptor 2).
template <typename Action> std::string captured_stderr(Action action) {
    TempFolder folder;
    const std::string path = folder / "stderr";
    // Text already buffered is flushed first, or it would end up in the capture file.
    std::fflush(stderr);
    const int saved = dup(2);
    const int file = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Descriptor 2 now refers to the file and keeps it open, so the extra descriptor can be
    // closed.
    dup2(file, 2);
    close(file);
    action();
    // A second flush before the old descriptor returns, or buffered text from the action would
    // miss the file.
    std::fflush(stderr);
    dup2(saved, 2);
    close(saved);
    return read_text(path);
}

struct BoxCall {
    std::string text;
    // Empty when the hook got a null caption, which is kept apart from an empty string.
    std::optional<std::string> caption;
    uint32_t flags;
    void* user;
};

int32_t record_box(const char* text, const char* caption, uint32_t flags, void* user) {
    auto* calls = static_cast<std::vector<BoxCall>*>(user);
    calls->push_back(
        {text, caption ? std::optional<std::string>(caption) : std::nullopt, flags, user});
    // Differs from the 1 that comes back without a hook, so a 7 proves that the hook's answer is
    // passed on.
    return 7;
}

// The text is written as it is with one line end added, the caption is left out, and the result is
// 1.
TEST(MessageBox, WithoutHookTheTextGoesToStandardError) {
    kelvra_set_message_box_hook(nullptr, nullptr);
    int result = 0;
    const std::string out = captured_stderr([&] {
        result = platform::message_box("STLB Error: Bad file name\n\n/tmp/x.stl", "ignored",
                                       KELVRA_MB_OK | KELVRA_MB_TASKMODAL);
    });
    EXPECT_EQ(out, "STLB Error: Bad file name\n\n/tmp/x.stl\n");
    EXPECT_EQ(result, 1);
}

TEST(MessageBox, HookShowsTheBoxUntilRemoved) {
    std::vector<BoxCall> calls;
    kelvra_set_message_box_hook(record_box, &calls);
    const uint32_t flags = KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND;
    std::string out = captured_stderr([&] {
        EXPECT_EQ(platform::message_box("no caption", "", flags), 7);
        EXPECT_EQ(platform::message_box("with caption", "Kelvra Demo Settings",
                                        KELVRA_MB_ICONINFORMATION),
                  7);
    });
    EXPECT_EQ(out, "");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].text, "no caption");
    // An empty caption reaches the hook as null, not as "".
    EXPECT_EQ(calls[0].caption, std::nullopt);
    // Plain numbers pin the values a host receives; comparing with the constants would still pass
    // if those changed.
    EXPECT_EQ(calls[0].flags, 0x12000u);
    EXPECT_EQ(calls[0].user, &calls);
    EXPECT_EQ(calls[1].caption, "Kelvra Demo Settings");
    EXPECT_EQ(calls[1].flags, 64u);

    // A null hook removes the old one even when a user pointer comes with it. The count stays at
    // 2, so the old hook was not called again.
    kelvra_set_message_box_hook(nullptr, &calls);
    out = captured_stderr([] { platform::message_box("back to stderr", "", 0); });
    EXPECT_EQ(out, "back to stderr\n");
    EXPECT_EQ(calls.size(), 2u);
}

TEST(Cursor, HookSeesEveryChangeUntilRemoved) {
    std::vector<std::pair<int32_t, void*>> seen;
    kelvra_set_cursor_hook(
        [](int32_t cursor, void* user) {
            static_cast<std::vector<std::pair<int32_t, void*>>*>(user)->push_back({cursor, user});
        },
        &seen);
    platform::set_cursor(platform::Cursor::Wait);
    platform::set_cursor(platform::Cursor::None);
    kelvra_set_cursor_hook(nullptr, nullptr);
    platform::set_cursor(platform::Cursor::Wait); // ignored without a hook
    const std::vector<std::pair<int32_t, void*>> expected = {{KELVRA_CURSOR_WAIT, &seen},
                                                             {KELVRA_CURSOR_NONE, &seen}};
    EXPECT_EQ(seen, expected);
}

TEST(Counter, CountsMonotonicNanoseconds) {
    EXPECT_EQ(platform::counter_frequency(), 1'000'000'000);
    const auto monotonic_ns = [] {
        timespec t;
        clock_gettime(CLOCK_MONOTONIC, &t);
        return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
    };
    // Reading the clock directly before and after brackets the counter, so it must use the same
    // clock and unit. Equal readings are allowed, since two calls may fall on the same tick.
    const int64_t before = monotonic_ns();
    const int64_t a = platform::counter_now();
    const int64_t b = platform::counter_now();
    const int64_t after = monotonic_ns();
    EXPECT_LE(before, a);
    EXPECT_LE(a, b);
    EXPECT_LE(b, after);
}

} // namespace
