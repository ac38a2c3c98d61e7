#pragma once
// The fixed conversion between part masks (zel::PartMask, the properties of an object part, see
// platform/core/mesh/ObjParts.h) and object channels.
//
// Six rows tie part bits to channels; together the six channels are OBJ_PART_DATA:
//   0x0001 texture, 0x0002 light map, 0x0400 bump map  -> OBJ_TEXTURE_POINTERS
//   0x0004 texture mapping                             -> OBJ_TEXTURE_MAPPING
//   0x0008 scene-format part id                        -> OBJ_KST3_ID_PART
//   0x0010 name                                        -> OBJ_PARTS_NAMES
//   0x03E0 ambient, diffuse, specular, shininess,
//          transparency                                -> OBJ_MATERIALS
//   0x0800 the part list itself (parts added, removed) -> OBJ_OBJ_PARTS
// All other bits are ignored in both directions. A part mask converted to channels and back gives
// the union of the complete rows it touches.

#include "framework/ObjChannels.h"
#include "platform/core/mesh/ObjParts.h"

// The channels of the rows that `parts` meets.
zel::ObjMask const PartMaskToObjMask(const zel::PartMask& parts);
// The part bits of the rows whose channel `channels` meets.
zel::PartMask const ObjMaskToPartMask(const zel::ObjMask& channels);

// Applies one row in one direction: with `toChannels`, sets `channel` in `channels` when `parts`
// meets `rowParts`; otherwise sets `rowParts` in `parts` when `channels` meets `channel`.
void MapPartMaskRow(zel::PartMask& parts, zel::ObjMask& channels, bool toChannels, zel::PartMask rowParts,
                    zel::ObjMask channel);
