// The recent files through the real window: its submenu, and the list
// surviving a restart.
#include "core/model_sources.h"
#include "qt/recent_menu.h"
#include "window_fixture.h"

#include <QMenu>
#include <platform/text_field.h>

namespace viewer_test {
namespace {

using RecentMenu = WindowTest;

// The entries as the menu shows them when it opens.
std::vector<QAction*> entries(QMenu* menu) {
    // Sends the signal Qt gives before a menu opens, so the entries are brought up to date without
    // a popup. Call this again after a change instead of keeping the earlier actions.
    emit menu->aboutToShow();
    std::vector<QAction*> out;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) out.push_back(a);
    return out;
}

TEST_F(RecentMenu, TheFilesOpenedSurviveARestartAndOneThatIsGoneIsGreyedOut) {
    const std::string a = root.string() + "/a.stl", b = root.string() + "/b.stl";
    write_stl(a, 2);
    write_stl(b, 3);
    show();
    ASSERT_EQ(entries(window->recent_menu()).front()->text(), "No Recent Files");
    viewer::drop_files(window->core(), {a});
    viewer::drop_files(window->core(), {b});
    // Closing saves the list; the window made next has only the settings file to get it from.
    window->close();

    make_window();
    show();
    std::vector<QAction*> shown = entries(window->recent_menu());
    // Two files and the clearing entry; the separator is not counted. The indexing below relies on
    // this size.
    ASSERT_EQ(shown.size(), 3u);
    // The & makes the digit a key for the entry, and the folder tells files of the same name
    // apart.
    EXPECT_EQ(shown[0]->text().toStdString(), "&1  b.stl  (" + root.string() + ")");
    EXPECT_EQ(shown[1]->text().toStdString(), "&2  a.stl  (" + root.string() + ")");
    EXPECT_EQ(shown[1]->toolTip().toStdString(), a);
    EXPECT_EQ(shown[2]->text(), "Clear Recent Files");
    EXPECT_TRUE(shown[0]->isEnabled() && shown[1]->isEnabled());

    std::filesystem::remove(b);
    // The missing file is noticed when the menu opens again. It is greyed out but keeps its place,
    // so a.stl is still shown[1].
    shown = entries(window->recent_menu());
    EXPECT_FALSE(shown[0]->isEnabled());
    shown[1]->trigger();
    EXPECT_EQ(platform::field_text(window->core().settings.rs.CFN), a);
    EXPECT_TRUE(window->windowTitle().endsWith(QString::fromStdString(a)));

    // The clearing entry comes last, whatever the number of files.
    entries(window->recent_menu()).back()->trigger(); // Clear Recent Files
    EXPECT_EQ(entries(window->recent_menu()).front()->text(), "No Recent Files");
}

} // namespace
} // namespace viewer_test
