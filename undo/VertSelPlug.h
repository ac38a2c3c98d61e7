#pragma once
// The "VertSel" plug: the vertex weights and the FACE_SELECTED flags of an object (VertSel.h),
// stored with the object in the history file, described as "Vertex Selection Plugin (no
// compression)".
//
// Data: a bit hasWeights (the validated weights hold GetMaxVerts() entries), a bit hasFaceFlags
// (some face carries FACE_SELECTED); when hasWeights one 32-bit word per vertex place (the IEEE-754
// bits of that vertex's weight), then when hasFaceFlags one bit per face place (1: selected). No
// version and no count: the places are those of the history file.
//
// The factory makes a read plug for every object and a write plug only for an object that has
// selected faces or a full weight array; writing attaches a selection to every object written.
// Reading replaces the weights (indexed by the file's vertex places, which are the read object's
// vertex ids) and, when the file holds face flags, sets or clears FACE_SELECTED on every face.

#include "platform/core/CString.h"

namespace zel {

class HXMPlugFactory;

constexpr const char* kVertSelPlugTag = "VertSel";
constexpr const char* kVertSelPlugDescription = "Vertex Selection Plugin (no compression)";

// A new factory with count 0 (the registry takes the first reference).
HXMPlugFactory* CreateVertSelPlugFactory();
// The executable-init link's function: registers a new factory (ObjStatePlugLinks.cpp).
void RegisterVertSelPlugFactory();

} // namespace zel
