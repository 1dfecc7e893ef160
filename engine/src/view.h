// The view record (kelvra_view): how the current coordinates came from the
// coordinates as built, composed in double precision beside every transform,
// so that a client can put a model back under its view, or find where a
// built point shows, without recovering the view from rounded points.
#pragma once

#include <kelvra/kelvra.h>

namespace engine {

// The identity map, parity 0, known.
kelvra_view identity_view();

// Whether every entry of the map is finite.
bool finite_view(const kelvra_view& v);

// The record after one more step of a transform. Each keeps `known` only
// while the map stays finite and invertible: a model squashed flat cannot be
// put back from its points, and its record says so.
void then_move(kelvra_view& v, double dx, double dy, double dz);
void then_scale(kelvra_view& v, double factor);
// Row `row` (0 X, 1 Y, 2 Z) times `factor`: stl_ChangeZ, and the reflection.
void then_scale_row(kelvra_view& v, int row, double factor);
// Rows a and b become c a - n b and n a + c b: a turn in their plane.
void then_turn(kelvra_view& v, int a, int b, double c, double n);

} // namespace engine
