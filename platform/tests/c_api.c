/* The client interface used from C. Each check returns 0 when it passes or
 * the line of the first failed condition. */
#include "c_api.h"

#include <kelvra/platform.h>
#include <stddef.h>
#include <string.h>

/* Returns from the function that uses it, so that function must return int, and nothing after a
   failed condition runs. The do/while wrapper makes the macro one statement, usable after an
   unbraced if. */
#define CHECK(condition)                                                                           \
    do {                                                                                           \
        if (!(condition)) return __LINE__;                                                         \
    } while (0)

int c_api_bstr(void) {
    BSTR text = SysAllocStringByteLen("2.0", 3);
    BSTR zeros = SysAllocStringByteLen(NULL, 2);
    CHECK(text != NULL && zeros != NULL);
    CHECK(SysStringByteLen(text) == 3);
    /* Five bytes cover the three of content and both terminating NULs. */
    CHECK(memcmp(text, "2.0\0\0", 5) == 0);
    CHECK(memcmp(zeros, "\0\0\0\0", 4) == 0);
    CHECK(SysAllocStringByteLen("x", 0xFFFFFFFFu) == NULL);
    CHECK(SysStringByteLen(NULL) == 0);
    SysFreeString(text);
    SysFreeString(zeros);
    SysFreeString(NULL);
    return 0;
}

int c_api_device_context(void) {
    kelvra_surface s;
    uint32_t dc = kelvra_dc_create(3, 2);
    CHECK(dc != 0);
    CHECK(kelvra_dc_surface(dc, &s) == 1);
    CHECK(s.width == 3 && s.height == 2 && s.stride == 12);
    CHECK(s.pixels[5] == 0);
    /* Row 1 of a surface 3 pixels wide starts at index 3, so this is index 5, the last pixel, just
       seen to be black. */
    s.pixels[1 * 3 + 2] = 0x00123456u; /* (2, 1) */
    CHECK(kelvra_dc_resize(dc, 4, 4, 0x00F0F0F0u) == 1);
    /* The surface must be fetched again, since a resize changes the stride and may change the
       pixel pointer. */
    CHECK(kelvra_dc_surface(dc, &s) == 1);
    CHECK(s.width == 4 && s.stride == 16);
    /* The pixel keeps its position (2, 1) but now has index 6, because rows are 4 wide. */
    CHECK(s.pixels[1 * 4 + 2] == 0x00123456u);
    /* Position (3, 3) lies outside the old 3x2 picture and so holds the fill colour. */
    CHECK(s.pixels[3 * 4 + 3] == 0x00F0F0F0u);
    CHECK(kelvra_dc_create(0, 5) == 0);
    CHECK(kelvra_dc_destroy(dc) == 1);
    CHECK(kelvra_dc_surface(dc, &s) == 0 && s.pixels == NULL);
    CHECK(kelvra_dc_destroy(dc) == 0);
    return 0;
}

struct window_log {
    uint32_t window;
    uint32_t messages[8];
    int count;
};

static intptr_t log_message(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam,
                            void* user) {
    struct window_log* log = (struct window_log*)user;
    /* The array holds eight messages; a ninth, or one for another window, is answered with -1 and
       not logged. */
    if (window != log->window || log->count == 8) return -1;
    log->messages[log->count++] = message;
    if (message == 2026 && wparam == 0) /* re-enter from inside the procedure */
        return 1 + kelvra_send_message(window, 2026, 1, lparam);
    return lparam;
}

static void count_post(void* user) {
    ++*(int*)user;
}

int c_api_messages(void) {
    struct window_log log;
    int posts = 0;
    uint32_t window;
    memset(&log, 0, sizeof log);
    window = kelvra_window_register(log_message, &log);
    /* The handle exists only after registration, so it is stored here, before the first message;
       log_message compares against it. */
    log.window = window;
    CHECK(window != 0);
    CHECK(kelvra_send_message(window, 2024, 0, 40) == 40);
    /* The outer call sends 2026 again with wparam 1, gets lparam 41 back and adds 1, giving 42.
       Both calls are logged. */
    CHECK(kelvra_send_message(window, 2026, 0, 41) == 42);

    kelvra_set_post_notifier(count_post, &posts);
    CHECK(kelvra_post_message(window, 2025, 0, 0) == 1);
    CHECK(kelvra_post_message(0, 2025, 0, 0) == 0);
    CHECK(posts == 1);
    /* Three entries so far: 2024 and 2026 twice. The posted 2025 joins them only at the pump
       below. */
    CHECK(log.count == 3);
    CHECK(kelvra_pump_messages() == 1);
    CHECK(log.count == 4 && log.messages[3] == 2025);
    kelvra_set_post_notifier(NULL, NULL);

    CHECK(kelvra_window_unregister(window) == 1);
    CHECK(kelvra_send_message(window, 2024, 0, 40) == 0);
    CHECK(kelvra_post_message(window, 2024, 0, 40) == 0);
    CHECK(kelvra_window_register(NULL, NULL) == 0);
    return 0;
}

/* Filled by the two hooks and read by c_api_check_hooks; c_api_install_hooks clears it first. */
static struct {
    char text[64];
    int caption_null;
    uint32_t flags;
    int cursors[4];
    int cursor_count;
} seen;

static int32_t box_hook(const char* text, const char* caption, uint32_t flags, void* user) {
    (void)user;
    /* Copies at most 63 bytes, so the last byte keeps the zero from the memset and the text stays
       terminated. */
    strncpy(seen.text, text, sizeof seen.text - 1);
    seen.caption_null = caption == NULL;
    seen.flags = flags;
    return 1;
}

static void cursor_hook(int32_t cursor, void* user) {
    (void)user;
    if (seen.cursor_count < 4) seen.cursors[seen.cursor_count++] = cursor;
}

void c_api_install_hooks(void) {
    memset(&seen, 0, sizeof seen);
    kelvra_set_message_box_hook(box_hook, NULL);
    kelvra_set_cursor_hook(cursor_hook, NULL);
}

int c_api_check_hooks(void) {
    /* The hooks come off before the first CHECK, which could return early and leave them
       installed. */
    kelvra_set_message_box_hook(NULL, NULL);
    kelvra_set_cursor_hook(NULL, NULL);
    CHECK(strcmp(seen.text, "STLB Error: ") == 0);
    CHECK(seen.caption_null);
    CHECK(seen.flags == (KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND));
    CHECK(seen.cursor_count == 2);
    CHECK(seen.cursors[0] == KELVRA_CURSOR_WAIT && seen.cursors[1] == KELVRA_CURSOR_NONE);
    return 0;
}
