#pragma once
// SceneHoleFinder: places new boxes next to the boxes that a scene's objects occupy, without
// overlapping them, keeping the whole arrangement as compact as it can.
//
// Use: Add the world box of every object already in the scene (GetXFormedBBox), then ask
// Accomodate for the offset of each new box; the moved box counts as occupied from then on, so
// successive requests never overlap one another.
//
// Rules:
// - A box is empty when its extent (maximum minus minimum) is negative on some axis; Add ignores
//   an empty box and Accomodate answers (0, 0, 0) for one and records nothing.
// - Along every axis thinner than 2e-5 a box is widened by 1e-5 on both sides before it is stored
//   or placed, so that flat objects still occupy space.
// - Two boxes overlap when, along all three axes, the smaller maximum exceeds the larger minimum;
//   boxes that only touch do not overlap.
// - Accomodate tries, beside each occupied box in the order of their centres (x, then y, then z,
//   ascending), the positions +x, -x, +y, -y, each centred on that box in the other axes (0.501
//   times the sum of the two extents apart). Of the free positions the one whose union with the
//   scene box has the smallest largest extent wins, the first one on ties. With no free position
//   the box stays where it is (offset zero) and is recorded there.
//
// A plain value: it owns its box list and frees it when destroyed. Raises no errors. One thread.

#include "platform/core/TAry.h"
#include "platform/core/geom/BBox.h"
#include "platform/core/geom/Vector.h"

#include <cstdint>

namespace zel {

class DuTrans;

class SceneHoleFinder {
public:
    SceneHoleFinder() = default;

    // The world box of the object's live vertex positions taken through its transform; the empty
    // box for an object without vertices (or a null object).
    static TVBBox<float> GetXFormedBBox(DuTrans* obj);
    // Records an occupied box (see the rules above).
    void Add(TVBBox<float> box);
    // The offset that moves `box` into free space; the moved box is recorded as occupied.
    FVector Accomodate(TVBBox<float> box);

    // The box widened along its thin axes, as the finder stores it.
    static TVBBox<float> Widened(TVBBox<float> box);
    // Whether the two boxes overlap (touching does not count).
    static bool OverlapQ(const TVBBox<float>& a, const TVBBox<float>& b);

    TAry<TVBBox<float>> boxes; // the occupied boxes
    TVBBox<float> sceneBox;    // their union; empty while there are none
    uint8_t sorted = 0;        // the boxes are in centre order (cleared by every recorded box)

private:
    void Record(const TVBBox<float>& widened);
    void SortBoxes();
};

} // namespace zel
