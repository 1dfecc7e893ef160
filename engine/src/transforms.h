// Moving, turning, sizing and fitting the model, and sizing the frame.
//
// The model's coordinates are frame pixels from the frame centre, so every
// view change rewrites X, Y, Z of the points in place; the built coordinates
// (X0, Y0, Z0) never change here, and every change is composed into the
// store's view record (view.h). Each result is computed in double from the
// float inputs and rounded to float once. Moves, sizing, change_z, centring
// and reset copy the new X, Y, Z into DrawPoints as well when it exists;
// rotations leave DrawPoints alone.
#pragma once

#include "store.h"

#include <cstdint>

namespace engine {

// By `distance` frame pixels.
void move_up(Store& s, double distance);
void move_down(Store& s, double distance);
void move_left(Store& s, double distance);
void move_right(Store& s, double distance);
// By (dx, dy) frame pixels, whatever MoveDistance says.
void move_by(Store& s, double dx, double dy);

// Overwrites `step` with 1 + step (as a float) and multiplies X, Y, Z by it.
void change_size(Store& s, float& step);
void change_z(Store& s, float factor);

// Angles in radians; with y downward a positive turn about z is clockwise.
void rotate_about_x(Store& s, float angle);
void rotate_about_y(Store& s, float angle);
void rotate_about_z(Store& s, float angle);

// Moves the centre of the stored point limits (not recomputed) to the origin.
void center_model(Store& s);
// Scales the model so that point FarPoint lies at 0.45 x the frame's smaller
// side from the origin. Without a point, a frame, or a finite non-zero
// distance of that point the model stays as it is.
void scale_to_fit(Store& s);
// Like scale_to_fit, with the reach measured from the centre of the box of
// the current coordinates to the farthest finite point, so that a model
// whose file origin lies off its centre fits whole.
void scale_to_fit_whole(Store& s);
// Y = -Y of every point, and the view's reflection parity flips.
void reflect_y(Store& s);
// X, Y, Z = view.linear * (X0, Y0, Z0) + view.offset, and the view taken as
// the record; false, with nothing changed, without a model or with a map
// that is not finite.
bool set_view(Store& s, const kelvra_view& view);
// A new frame canvas of width x height, each clamped to at least 1.
void resize_image(Store& s, int32_t width, int32_t height);

// X, Y, Z back to the coordinates as built, under the identity view.
void reset(Store& s);

} // namespace engine
