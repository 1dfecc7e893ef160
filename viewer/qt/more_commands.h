// The commands beyond the toolbar and the settings menu's own entries: one
// action each, shared by the canvas's context menu and by the section after
// the settings menu's entries, so that a check mark shows in both at once.
#pragma once

#include "qt/toolbar.h"

#include <QMenu>
#include <cstdint>
#include <map>

class QAction;

namespace viewer_qt {

struct MoreCommands {
    std::map<int32_t, QAction*> actions; // by command id
    QMenu* context_menu = nullptr;       // the canvas's
};

// The actions of viewer::more_commands(), each captioned with its shortcut
// and carrying its tooltip, and the context menu that shows them.
MoreCommands build_more_commands(QWidget* parent, const CommandSink& run);
// Appends the commands to `menu`, in their table order, submenus included.
void add_more_commands(QMenu* menu, const MoreCommands& commands);

} // namespace viewer_qt
