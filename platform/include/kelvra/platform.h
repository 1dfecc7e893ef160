/*
 * Kelvra platform layer: the services the engine's clients need.
 *
 *   uint32_t dc = kelvra_dc_create(640, 480);
 *   uint32_t win = kelvra_window_register(on_message, NULL);
 *   settings.TargetWindow = win;  settings.TargetDC = dc;
 *   stl_Render(&settings);          // on_message sees 2024 and 2025
 *   kelvra_surface frame;
 *   kelvra_dc_surface(dc, &frame);  // frame.pixels: 32-bit BGRX, top row first
 *
 * Handles are 32-bit numbers handed out by this layer, never addresses.
 * 0 is never a valid handle; an unknown or destroyed handle is refused.
 * Every call may be made from any thread; window procedures always run on
 * the thread that sends or pumps the message.
 *
 * Texts crossing the engine boundary are BSTRs holding UTF-8 bytes: the
 * pointer addresses the first byte, a 4-byte byte length precedes it and two
 * NUL bytes follow the last. The receiver of a returned BSTR frees it with
 * SysFreeString.
 */
#ifndef KELVRA_PLATFORM_H
#define KELVRA_PLATFORM_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(KELVRA_PLATFORM_BUILD)
#define KELVRA_PLATFORM_API __attribute__((visibility("default")))
#else
#define KELVRA_PLATFORM_API
#endif

typedef char* BSTR;

/* ---- BSTR texts ------------------------------------------------------ */

/* A new BSTR of `length` bytes copied from `bytes` (zero bytes when `bytes`
 * is NULL). NULL when memory runs out or when the whole block (length plus 6)
 * would not fit in 32 bits. */
KELVRA_PLATFORM_API BSTR SysAllocStringByteLen(const char* bytes, uint32_t length);
/* Frees a BSTR; NULL is ignored. */
KELVRA_PLATFORM_API void SysFreeString(BSTR text);
/* Byte length of a BSTR; 0 for NULL. */
KELVRA_PLATFORM_API uint32_t SysStringByteLen(BSTR text);

/* ---- Memory device contexts ------------------------------------------ */

/* A pixel surface: 32-bit BGRX words (blue in the lowest byte, the top byte
 * unused), rows top first, packed: `stride` is always width * 4. Valid until
 * the context is resized or destroyed. */
typedef struct kelvra_surface {
    uint32_t* pixels;
    int32_t width;
    int32_t height;
    int32_t stride;
} kelvra_surface;

/* A memory device context of width x height pixels (each at least 1), its
 * pixels 0 (black). 0 when the size is invalid, the stride would not fit an
 * int32, the surface would exceed the machine's memory, or memory runs out. */
KELVRA_PLATFORM_API uint32_t kelvra_dc_create(int32_t width, int32_t height);
/* Releases a context; returns 1, or 0 for an unknown handle. */
KELVRA_PLATFORM_API int32_t kelvra_dc_destroy(uint32_t dc);
/* Fills `out` with the context's current surface; returns 1, or 0 (and
 * leaves `out` zeroed) for an unknown handle. `out` may be NULL to test a
 * handle. */
KELVRA_PLATFORM_API int32_t kelvra_dc_surface(uint32_t dc, kelvra_surface* out);
/* Gives the context a new surface of width x height (each at least 1) under
 * the same handle: filled with `fill` (0x00RRGGBB as stored in a pixel), the
 * old picture copied into its top-left corner. Returns 1 on success, 0 when
 * the handle is unknown, the size invalid or memory short (the context is
 * then unchanged). */
KELVRA_PLATFORM_API int32_t kelvra_dc_resize(uint32_t dc, int32_t width, int32_t height,
                                             uint32_t fill);

/* ---- Windows and messages -------------------------------------------- */

/* A window procedure: receives every message sent or posted to its handle. */
typedef intptr_t (*kelvra_window_proc)(uint32_t window, uint32_t message, uintptr_t wparam,
                                       intptr_t lparam, void* user);

/* Registers a procedure and returns its new window handle (0 when `proc` is
 * NULL). `user` is passed to every call of the procedure. */
KELVRA_PLATFORM_API uint32_t kelvra_window_register(kelvra_window_proc proc, void* user);
/* Forgets a window; messages still queued for it are dropped. Returns 1, or 0
 * for an unknown handle. */
KELVRA_PLATFORM_API int32_t kelvra_window_unregister(uint32_t window);
/* Calls the window's procedure now, on this thread, and returns its result.
 * Handle 0 and unknown handles go nowhere and return 0. Re-entrant: a
 * procedure may send messages itself. */
KELVRA_PLATFORM_API intptr_t kelvra_send_message(uint32_t window, uint32_t message,
                                                 uintptr_t wparam, intptr_t lparam);
/* Queues a message for the window; returns 1, or 0 for handle 0 and unknown
 * handles (the message goes nowhere). */
KELVRA_PLATFORM_API int32_t kelvra_post_message(uint32_t window, uint32_t message, uintptr_t wparam,
                                                intptr_t lparam);
/* Delivers the messages that were queued when the call began, in order, and
 * returns how many reached a procedure. Messages posted meanwhile wait for the
 * next pump. Headless clients and tests call this; the viewer's event loop
 * calls it when told that something was posted. */
KELVRA_PLATFORM_API int32_t kelvra_pump_messages(void);
/* Called (on the posting thread) after every successful post, so that a host
 * event loop can schedule a pump. NULL removes the notifier. */
typedef void (*kelvra_post_notifier)(void* user);
KELVRA_PLATFORM_API void kelvra_set_post_notifier(kelvra_post_notifier notify, void* user);

/* ---- Message boxes and the cursor ------------------------------------ */

#define KELVRA_MB_OK 0x0u
#define KELVRA_MB_ICONWARNING 0x30u
#define KELVRA_MB_ICONINFORMATION 0x40u
#define KELVRA_MB_TASKMODAL 0x2000u
#define KELVRA_MB_SETFOREGROUND 0x10000u

/* Shows a message box and returns the button pressed (1 for OK). `text` and
 * `caption` are UTF-8; `caption` is NULL when the box has none of its own.
 * The hook runs on the calling thread, with no lock of this layer held. */
typedef int32_t (*kelvra_message_box_hook)(const char* text, const char* caption, uint32_t flags,
                                           void* user);
/* Installs the hook that shows message boxes; NULL restores the default,
 * which writes the text to standard error. */
KELVRA_PLATFORM_API void kelvra_set_message_box_hook(kelvra_message_box_hook hook, void* user);

#define KELVRA_CURSOR_NONE 0 /* the window's own cursor again */
#define KELVRA_CURSOR_WAIT 1

typedef void (*kelvra_cursor_hook)(int32_t cursor, void* user);
/* Installs the hook that changes the mouse cursor; NULL removes it (cursor
 * changes are then ignored). */
KELVRA_PLATFORM_API void kelvra_set_cursor_hook(kelvra_cursor_hook hook, void* user);

#ifdef __cplusplus
}
#endif

#endif
