// Leaks the sanitizer build reports inside the desktop libraries themselves
// (caches that live until the process ends), not in Kelvra's code.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libfreetype.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libxcb\n"
           "leak:libX11.so\n"
           "leak:libdbus-1.so\n"
           "leak:libQt6Gui.so\n"
           "leak:libQt6Core.so\n"
           "leak:libQt6Widgets.so\n"
           "leak:libqoffscreen.so\n";
}
