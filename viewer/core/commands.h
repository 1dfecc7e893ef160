// The command table: what each command identifier does, whether it comes from
// a toolbar button, a settings-menu item, a keyboard shortcut or the canvas's
// context menu. The controls' tables (controls.h) say where a command shows;
// this one says what it does.
#pragma once

#include "core/viewer.h"

#include <cstdint>
#include <span>

namespace viewer {

struct CommandAction {
    int32_t id;
    void (*run)(Viewer& v);
};

// Every command, one entry each.
std::span<const CommandAction> command_actions();
// The entry of `command`; null for an identifier outside the table.
const CommandAction* action_of(int32_t command);

// Runs one command; identifiers outside the table are ignored.
void run_command(Viewer& v, int32_t command);

} // namespace viewer
