// Following the model's file: when another program saves it again, the model
// is read again under the view it was shown in (the engine's view record):
// turn, zoom and pan kept. The Qt edge watches the
// file and calls reload_followed_file once it has stopped changing.
#pragma once

#include "core/viewer.h"

#include <cstdint>
#include <kelvra/kelvra.h>
#include <string>

namespace viewer {

// Why a model file is not (yet) whole, as a save caught half way leaves it:
// a binary file shorter than its facet count says, an ASCII file without its
// closing "endsolid" line, an empty file; or why it holds no model at all
// (text taken for a binary count), in the engine's words. "" when it looks
// whole.
std::string incomplete_model_reason(const std::string& path);

enum class FollowOutcome {
    Loaded,     // the new model is shown
    Incomplete, // not whole yet: the model on screen stays
    Failed,     // the engine could not read it; `why` says what it reported
    Gone,       // the file is not there: the model on screen stays
    NotFollowed // no file is shown, or FollowFile is off
};
struct FollowResult {
    FollowOutcome outcome;
    std::string why;
};

// The path of the file to follow: the current model file when a file is
// shown and FollowFile is on, else "".
std::string followed_file(const Viewer& v);

// Reads the followed file again, keeping the view, without a modal
// box: the engine's complaints come back in `why`.
FollowResult reload_followed_file(Viewer& v);

} // namespace viewer
