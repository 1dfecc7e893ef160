/*
 * Turns the core's command table into Qt actions and lays them out in menus. build_more_commands
 * walks the table once to make the actions, and add_more_commands walks it again for each menu and
 * looks them up by id, so the actions have to exist first.
 */
#include "qt/more_commands.h"

#include "core/controls.h"

#include <QAction>

namespace viewer_qt {
namespace {

QString text_of(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

MoreCommands build_more_commands(QWidget* parent, const CommandSink& run) {
    MoreCommands m;
    for (const viewer::CommandEntry& entry : viewer::more_commands()) {
        if (entry.id == viewer::id::kMenuSeparator) continue;
        // A menu shows what follows the tab as the item's shortcut.
        QString caption = text_of(entry.caption).replace("&", "&&");
        const std::string keys = viewer::shortcut_text(entry.id);
        if (!keys.empty()) caption += '\t' + QString::fromStdString(keys);
        auto* action = new QAction(caption, parent);
        action->setData(entry.id);
        action->setToolTip(text_of(entry.tooltip));
        action->setStatusTip(text_of(entry.tooltip));
        action->setCheckable(entry.checkable);
        const int32_t id = entry.id;
        // The sink and the id are captured by value, since both outlive this call in the
        // connection.
        QObject::connect(action, &QAction::triggered, parent, [run, id] { run(id); });
        m.actions[entry.id] = action;
    }
    m.context_menu = new QMenu(parent);
    m.context_menu->setObjectName("canvasMenu");
    add_more_commands(m.context_menu, m);
    return m;
}

void add_more_commands(QMenu* menu, const MoreCommands& commands) {
    menu->setToolTipsVisible(true);
    QMenu* submenu = nullptr;
    std::string_view submenu_caption;
    for (const viewer::CommandEntry& entry : viewer::more_commands()) {
        if (entry.id == viewer::id::kMenuSeparator) {
            submenu = nullptr;
            menu->addSeparator();
            continue;
        }
        // at() throws for an id without an action, so the map must come from the same table.
        QAction* action = commands.actions.at(entry.id);
        if (entry.submenu.empty()) {
            submenu = nullptr;
            menu->addAction(action);
            continue;
        }
        // Only neighbouring rows share a submenu. Rows captioned A, A, none, A give two submenus
        // named A, because the plain row between them ends the first, as a separator does.
        if (!submenu || entry.submenu != submenu_caption) {
            submenu = menu->addMenu(text_of(entry.submenu));
            submenu->setToolTipsVisible(true);
            submenu_caption = entry.submenu;
        }
        submenu->addAction(action);
    }
}

} // namespace viewer_qt
