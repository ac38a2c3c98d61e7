#pragma once
// Face rotation of the finishing step.
//
// A face's rotation is a two-bit value r in its flag word at a given bit index: r = 1 or 2 turns
// the face so that its new corner i is its old corner (i + r) mod 3; 0 and 3 leave it. The
// generator sets r on every removed face so that the kept vertex ends at corner 0, and turns every
// corner reference into such a face the same way (RotateEFace).

#include "platform/core/TAry.h"
#include "platform/core/geom/Vector.h"

namespace zel {

struct DuFace;
struct DuEFace;

// Turns a corner reference by the rotation of the face it names; null stays null.
void RotateEFace(DuEFace*& ref, int bitIndex);

// Turns every listed face: first its neighbour slots (each by the rotation of the face it names),
// then its own vertex slots, neighbour slots and, when `txtIndices` is not empty, its three
// texture-coordinate indices (by face id). The rotation bits must still be set on every face.
void RotateFaces(aryptr<DuFace*> faces, int bitIndex, aryptr<IVector> txtIndices);

} // namespace zel
