/*
 * Builds a submenu that is refilled from the viewer's list just before each opening, so its
 * entries follow the list and the disk at that moment. The handlers hold a reference to the
 * viewer, which must therefore outlive the menu.
 */
#include "qt/recent_menu.h"

#include "core/recent_files.h"

#include <QAction>
#include <QFileInfo>
#include <platform/files.h>

namespace viewer_qt {
namespace {

void fill(QMenu* menu, viewer::Viewer& v) {
    // Also deletes the actions the menu owns, and their connections with them.
    menu->clear();
    if (v.recent_files.empty()) {
        menu->addAction("No Recent Files")->setEnabled(false);
        return;
    }
    for (std::size_t i = 0; i < v.recent_files.size(); ++i) {
        const std::string& path = v.recent_files[i];
        const QFileInfo file(QString::fromStdString(path));
        // "&10" would underline the 1 of ten entries: the tenth has no key.
        const QString number = i < 9 ? QString("&%1").arg(i + 1) : QString::number(i + 1);
        QAction* action = menu->addAction(
            QString("%1  %2  (%3)")
                .arg(number, file.fileName().replace("&", "&&"), file.path().replace("&", "&&")));
        action->setToolTip(file.filePath());
        action->setEnabled(platform::file_exists(path));
        // The entry sends its index, not its path, so it is right only while the list keeps the
        // order it had at this filling.
        QObject::connect(action, &QAction::triggered, menu, [&v, i] { viewer::open_recent(v, i); });
    }
    menu->addSeparator();
    QObject::connect(menu->addAction("Clear Recent Files"), &QAction::triggered, menu,
                     [&v] { viewer::clear_recent(v); });
}

} // namespace

QMenu* build_recent_menu(QWidget* parent, viewer::Viewer& v) {
    auto* menu = new QMenu("Recent Files", parent);
    menu->setObjectName(kRecentMenuName);
    menu->setToolTipsVisible(true);
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &v] { fill(menu, v); });
    fill(menu, v);
    return menu;
}

} // namespace viewer_qt
