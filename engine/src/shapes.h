// The built-in models: a cube of 8 points and 12 triangles and a sphere of
// 402 points and 800 triangles, both centred on the origin, with every
// triangle wound counter-clockwise seen from outside. Each replaces the model
// as a file load does.
#pragma once

#include "store.h"

namespace engine {

// Edges of 100; finished unturned, then turned a quarter turn about x.
void create_cube(Store& s, const ModelInputs& inputs);
// Radius 100, 20 rings of 20 points between the two poles.
void create_sphere(Store& s, const ModelInputs& inputs);

} // namespace engine
