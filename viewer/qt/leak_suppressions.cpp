// The sanitizer build's leak check at exit. The desktop bus library keeps
// one buffer of its own (1032 bytes) to the end of the process, reached from
// no frame of ours; only that library's allocations are excused, so that a
// leak of ours, through Qt or not, still ends the program with a report.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}
