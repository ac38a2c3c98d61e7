#pragma once
// The object channel of an object's anchors (its stitching information).

#include "framework/ObjChannels.h"

namespace zel {

// The channel "Stitching Info", allocated by name on the first call and the same value on every
// later call; OBJ_NONE when the channel registry has run out of bits.
ObjMask GetAnchorChannel();

} // namespace zel
