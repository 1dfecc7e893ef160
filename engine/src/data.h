// Copying the model's records to and from a client's arrays.
//
// A client describes each array by an ArrayDescriptor: its lowest element's
// address and that element's index. Engine record i always pairs with the
// client's element i, wherever the client's array starts. The client sizes its
// arrays from the engine's counts; nothing is checked.
#pragma once

#include "store.h"

namespace engine {

// Points 1..N and triangles 1..M, as raw records, into the client's elements.
void copy_to_client(const Store& s, const ArrayDescriptor& points,
                    const ArrayDescriptor& triangles);
// The client's elements 1..N and 1..M over the engine's records, all fields
// included. Counts, DrawPoints, FarPoint and the limits stay as they are.
void copy_from_client(Store& s, const ArrayDescriptor& points, const ArrayDescriptor& triangles);

} // namespace engine
