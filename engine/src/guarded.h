// No C++ exception leaves the library: every export runs its work through
// guarded(), on the engine's team (team.h). Memory that runs out is reported
// in the message box as the reader reports its own failures; the store keeps
// what the work left.
#pragma once

#include "team.h"

#include <new>
#include <stdexcept>

namespace engine {

// Shows "Out of memory" in the message box.
void report_out_of_memory();

template <class Body> void guarded(Body body) noexcept {
    try {
        use_team_threads();
        body();
    } catch (const std::bad_alloc&) {
        report_out_of_memory();
    } catch (const std::length_error&) { // a size no allocation can meet
        report_out_of_memory();
    } catch (...) {
        // Nothing else is thrown on purpose; a C caller could not handle it.
    }
}

// For the extension exports, which say what went wrong in their result: any
// exception becomes `failed`, and no message box is shown.
template <class Result, class Body> Result guarded_or(Result failed, Body body) noexcept {
    try {
        use_team_threads();
        return body();
    } catch (...) {
        return failed;
    }
}

} // namespace engine
