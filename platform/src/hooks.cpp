// Message boxes and the cursor go through hooks the host installs; a host
// without a message-box hook (a headless client, a test) gets the text on
// standard error.
#include <cstdio>
#include <mutex>
#include <platform/services.h>
#include <string>

namespace {

std::mutex mutex;
kelvra_message_box_hook box_hook = nullptr;
void* box_user = nullptr;
kelvra_cursor_hook cursor_hook = nullptr;
void* cursor_user = nullptr;

} // namespace

extern "C" {

void kelvra_set_message_box_hook(kelvra_message_box_hook hook, void* user) {
    std::lock_guard lock(mutex);
    box_hook = hook;
    box_user = hook ? user : nullptr;
}

void kelvra_set_cursor_hook(kelvra_cursor_hook hook, void* user) {
    std::lock_guard lock(mutex);
    cursor_hook = hook;
    cursor_user = hook ? user : nullptr;
}

} // extern "C"

namespace platform {

int message_box(std::string_view text, std::string_view caption, uint32_t flags) {
    kelvra_message_box_hook hook;
    void* user;
    {
        std::lock_guard lock(mutex);
        hook = box_hook;
        user = box_user;
    }
    if (!hook) {
        std::string line(text);
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stderr);
        std::fflush(stderr);
        return 1;
    }
    // The hook runs unlocked: a box is modal and may run a whole event loop.
    const std::string text_z(text);
    const std::string caption_z(caption);
    return hook(text_z.c_str(), caption.empty() ? nullptr : caption_z.c_str(), flags, user);
}

void set_cursor(Cursor cursor) {
    kelvra_cursor_hook hook;
    void* user;
    {
        std::lock_guard lock(mutex);
        hook = cursor_hook;
        user = cursor_user;
    }
    if (hook) hook(static_cast<int32_t>(cursor), user);
}

} // namespace platform
