#pragma once
// The mean edge length of an object, optionally over its selected part only.

namespace zel {

class DuTrans;

// Walks every live face and each of its three edges (an edge shared by two faces counts once for
// each) and answers the mean length of the counted edges between the object's positions, summed in
// double; 0 for an object without faces or with no counted edge. With `selectedOnly` an edge counts
// only when both its ends have a non-zero selection weight or its face carries FACE_SELECTED; an
// object without selection weights counts every edge. Never throws.
float GetAvgLinkLen(DuTrans* object, bool selectedOnly);

} // namespace zel
