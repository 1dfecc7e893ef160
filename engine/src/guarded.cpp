/*
 * Shows the out-of-memory failures guarded() catches in a task-modal message box.
 */
#include "guarded.h"

#include <kelvra/kelvra.h>
#include <platform/services.h>

namespace engine {

// Must not throw: guarded() is noexcept, so an escaping exception would terminate the process.
void report_out_of_memory() {
    platform::message_box("Out of memory", {},
                          KELVRA_MB_OK | KELVRA_MB_TASKMODAL | KELVRA_MB_SETFOREGROUND);
}

} // namespace engine
