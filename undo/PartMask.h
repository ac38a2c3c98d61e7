#pragma once
// The fixed conversion between part masks (zel::PartMask, the properties of an object part, see
// platform/core/mesh/ObjParts.h) and object channels.
//
// Six rows tie part bits to channels; together the six channels are OBJ_PART_DATA:
//   PART_TEXTURE, PART_LIGHTMAP, PART_BUMPMAP              -> OBJ_TEXTURE_POINTERS
//   PART_MAPPING (the texture mapping)                     -> OBJ_TEXTURE_MAPPING
//   PART_SCENE_ID (the scene-format part id)               -> OBJ_KST3_ID_PART
//   PART_NAME                                              -> OBJ_PARTS_NAMES
//   PART_MATERIALS (ambient, diffuse, specular, shininess,
//                   transparency)                          -> OBJ_MATERIALS
//   PART_LIST (the part list itself: parts added, removed) -> OBJ_OBJ_PARTS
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
