/*
 * Hands the help page to the desktop's launcher and falls back to a window of the program when
 * that fails. The launcher runs in the background, and its outcome arrives through one of two
 * signals, each of which opens the fallback if needed and disposes of the process object. The
 * fallback window is found again by its object name among the owner's direct children, so a
 * repeated request raises the open one.
 */
#include "qt/help_window.h"

#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace viewer_qt {

// xdg-open ends with a non-zero status when no program takes the page, which
// QDesktopServices cannot report.
void open_help_page(QWidget* owner, const QString& page) {
    auto* launcher = new QProcess(owner);
    launcher->setProgram("xdg-open");
    launcher->setArguments({QUrl::fromLocalFile(page).toString()});
    launcher->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(launcher, &QProcess::finished, owner,
                     [owner, launcher, page](int status, QProcess::ExitStatus how) {
                         // A launcher that crashed counts as failed, whatever its status says.
                         if (how != QProcess::NormalExit || status != 0)
                             show_help_window(owner, page);
                         launcher->deleteLater();
                     });
    QObject::connect(launcher, &QProcess::errorOccurred, owner,
                     [owner, launcher, page](QProcess::ProcessError error) {
                         // A process that never started emits no finished signal, so it is dealt
                         // with here. Other errors, such as a crash, are left to the handler
                         // above; acting on them here too would show the window twice.
                         if (error != QProcess::FailedToStart) return;
                         show_help_window(owner, page);
                         launcher->deleteLater();
                     });
    launcher->start();
}

QWidget* show_help_window(QWidget* owner, const QString& page) {
    // The loop returns at its first match. A window already open keeps the page it was made with.
    for (QWidget* open :
         owner->findChildren<QWidget*>(kHelpWindowName, Qt::FindDirectChildrenOnly)) {
        open->show();
        open->raise();
        open->activateWindow();
        return open;
    }
    auto* window = new QWidget(owner, Qt::Window);
    window->setObjectName(kHelpWindowName);
    // Closing deletes the window, so the search above does not find a closed one and the next
    // request builds it afresh.
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle("Kelvra Help");
    auto* layout = new QVBoxLayout(window);
    const bool exists = QFileInfo(page).isFile();
    auto* where = new QLabel(
        exists ? "No web browser could show the help page, so it is shown here. The page is "
                 "the file " +
                     page + "."
               : "The help page is missing: there is no file " + page + ".",
        window);
    where->setObjectName("helpLocation");
    where->setTextFormat(Qt::PlainText);
    where->setWordWrap(true);
    where->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(where);
    auto* browser = new QTextBrowser(window);
    browser->setObjectName("helpPage");
    browser->setOpenExternalLinks(true);
    // Without the file the browser stays empty and the label alone explains why.
    if (exists) browser->setSource(QUrl::fromLocalFile(page));
    layout->addWidget(browser, 1);
    window->resize(760, 640);
    window->show();
    return window;
}

} // namespace viewer_qt
