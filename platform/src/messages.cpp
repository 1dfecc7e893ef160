// Window handles and their messages: sent ones run at once, posted ones wait
// in one FIFO queue for a pump. No lock is held while a procedure runs, so a
// procedure may send, post, pump, register and unregister freely.
#include "handles.h"

#include <cstdint>
#include <deque>
#include <kelvra/platform.h>
#include <mutex>
#include <unordered_map>

namespace {

struct Window {
    kelvra_window_proc proc;
    void* user;
};

struct Posted {
    uint64_t serial; // order of posting, so a pump knows where its batch ends
    uint32_t window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
};

std::mutex mutex;
std::unordered_map<uint32_t, Window> windows;
std::deque<Posted> queue;
uint64_t next_serial = 1;
kelvra_post_notifier notifier = nullptr;
void* notifier_user = nullptr;

// The next message of a pump's batch whose window still exists; false when
// the batch is done. Messages of windows gone meanwhile are dropped here.
bool next_delivery(uint64_t last_serial, Posted& message, Window& window) {
    std::lock_guard lock(mutex);
    while (!queue.empty() && queue.front().serial <= last_serial) {
        message = queue.front();
        queue.pop_front();
        const auto it = windows.find(message.window);
        if (it != windows.end()) {
            window = it->second;
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" {

uint32_t kelvra_window_register(kelvra_window_proc proc, void* user) {
    if (!proc) return 0;
    std::lock_guard lock(mutex);
    uint32_t handle;
    do handle = platform::detail::next_handle();
    while (windows.contains(handle));
    windows.emplace(handle, Window{proc, user});
    return handle;
}

int32_t kelvra_window_unregister(uint32_t window) {
    std::lock_guard lock(mutex);
    if (windows.erase(window) == 0) return 0;
    std::erase_if(queue, [window](const Posted& m) { return m.window == window; });
    return 1;
}

intptr_t kelvra_send_message(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    Window target;
    {
        std::lock_guard lock(mutex);
        const auto it = windows.find(window);
        if (it == windows.end()) return 0;
        target = it->second;
    }
    return target.proc(window, message, wparam, lparam, target.user);
}

int32_t kelvra_post_message(uint32_t window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    kelvra_post_notifier notify;
    void* user;
    {
        std::lock_guard lock(mutex);
        if (!windows.contains(window)) return 0;
        queue.push_back(Posted{next_serial++, window, message, wparam, lparam});
        notify = notifier;
        user = notifier_user;
    }
    if (notify) notify(user);
    return 1;
}

int32_t kelvra_pump_messages(void) {
    uint64_t last_serial;
    {
        std::lock_guard lock(mutex);
        last_serial = next_serial - 1;
    }
    // A pump nested inside a procedure takes the rest of this batch in order;
    // this one then stops at the first message posted after it began.
    int32_t delivered = 0;
    Posted message;
    Window window;
    while (next_delivery(last_serial, message, window)) {
        window.proc(message.window, message.message, message.wparam, message.lparam, window.user);
        if (delivered < INT32_MAX) ++delivered;
    }
    return delivered;
}

void kelvra_set_post_notifier(kelvra_post_notifier notify, void* user) {
    std::lock_guard lock(mutex);
    notifier = notify;
    notifier_user = notify ? user : nullptr;
}

} // extern "C"
