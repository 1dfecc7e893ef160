// The toolbar (id 501) and the settings menu, built from the core's tables.
#pragma once

#include <QMenu>
#include <QToolBar>
#include <cstdint>
#include <functional>
#include <map>

class QAction;
class QToolButton;

namespace viewer_qt {

struct Toolbar {
    QToolBar* bar = nullptr;
    std::map<int32_t, QAction*> buttons; // by command id
    QToolButton* settings = nullptr;     // the face sends 515, the arrow opens the menu
};

struct SettingsMenu {
    QMenu* menu = nullptr;
    std::map<int32_t, QAction*> items; // by command id, separators left out
};

using CommandSink = std::function<void(int32_t)>;

SettingsMenu build_settings_menu(QWidget* parent, const CommandSink& run);
// 24 x 24 icons with their captions below; check buttons, the exclusive
// Points / Lines / Surface group and the "Settings" drop-down.
Toolbar build_toolbar(QWidget* parent, QMenu* settings_menu, const CommandSink& run);

} // namespace viewer_qt
