/*
 * Routes the platform layer's message boxes and cursor changes to Qt through two hooks. They are
 * installed once a QApplication exists and removed before it goes, since both call into it. One
 * counter tracks the wait cursors pushed, so that removal can take back exactly those.
 */
#include "qt/platform_glue.h"

#include <QApplication>
#include <QMessageBox>
#include <kelvra/platform.h>

namespace viewer_qt {
namespace {

int32_t show_message_box(const char* text, const char* caption, uint32_t flags, void*) {
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    // Only bits 4 to 7 choose the icon: flags of 0x31 give 0x30, a warning.
    switch (flags & 0xF0u) {
    case 0x10:
        icon = QMessageBox::Critical;
        break;
    case 0x20:
        icon = QMessageBox::Question;
        break;
    case 0x30:
        icon = QMessageBox::Warning;
        break;
    case 0x40:
        icon = QMessageBox::Information;
        break;
    default:
        break;
    }
    QMessageBox box(icon, QString::fromUtf8(caption ? caption : ""), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.exec();
    return 1;
}

int override_depth = 0;

void set_cursor(int32_t cursor, void*) {
    if (cursor == KELVRA_CURSOR_WAIT) {
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        ++override_depth;
    } else if (override_depth > 0) {
        // Qt stacks override cursors; the count keeps an unmatched call from popping one set
        // elsewhere.
        QGuiApplication::restoreOverrideCursor();
        --override_depth;
    }
}

} // namespace

void install_platform_hooks() {
    kelvra_set_message_box_hook(&show_message_box, nullptr);
    kelvra_set_cursor_hook(&set_cursor, nullptr);
}

void remove_platform_hooks() {
    kelvra_set_message_box_hook(nullptr, nullptr);
    kelvra_set_cursor_hook(nullptr, nullptr);
    while (override_depth > 0) {
        QGuiApplication::restoreOverrideCursor();
        --override_depth;
    }
}

} // namespace viewer_qt
