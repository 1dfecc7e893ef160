// The main window's events: the engine's notifications, wheel zoom, drag
// rotation, the spin timer and resizing, and the operations nearly every
// action ends with: RefitModel, RenderNow and showing a new model.
#pragma once

#include "core/viewer.h"

#include <cstdint>

namespace viewer {

// Lays out the canvas and the data list in the client area, sizes the
// engine's image to the canvas and fits the model into it. Nothing when the
// window is minimised.
void refit_model(Viewer& v);
// Renders, shows the frame and, with ShowTime on, puts its time in the title.
void render_now(Viewer& v);
// With ShowTime on, the last RenderNow's time in the title.
void show_frame_time(Viewer& v);
// The one way a new model comes into view (a load, Reset, start-up): laid out
// and fitted as RefitModel does, turned half about X, rendered.
void show_new_model(Viewer& v);
// Repaints the data list, when it is shown, after the points have moved.
void refresh_list(Viewer& v);

// A message sent or posted to the main window's handle (the engine's
// notifications). Messages before start-up is done go unhandled.
void handle_message(Viewer& v, uint32_t message);
// UM_MODEL_CHANGED: the engine's tables and the list's row count.
void model_changed(Viewer& v);

// One zoom step per event, whatever the size of the delta.
void wheel(Viewer& v, int32_t delta);
// A left press; only one over the canvas starts a drag. Positions are canvas
// coordinates. In measure mode a press turns nothing until the pointer has
// moved kClickSlop pixels from it; a release before that is a click, which
// picks a point at the press position.
inline constexpr int32_t kClickSlop = 4;
// Corners within this many pixels of a click are picked instead of the surface.
inline constexpr float kMeasureSnap = 8;
void left_press(Viewer& v, bool over_canvas, Point position);
void pointer_move(Viewer& v, Point position);
// Every left release ends the drag, wherever the pointer is.
void left_release(Viewer& v);
// The middle button drags the model in the picture's plane, following the
// pointer pixel for pixel; pointer_move carries it out.
void middle_press(Viewer& v, Point position);
void middle_release(Viewer& v);
void spin_tick(Viewer& v);
// Tells the engine whether the model is being turned from frame to frame (a
// drag or the spin), so that its frames keep their memory meanwhile; called
// where one starts or ends.
void update_turning(Viewer& v);
void resized(Viewer& v);

} // namespace viewer
