#pragma once
// Part masks: 16 bits naming the properties of an object part (ObjPart), and their fixed
// conversion to and from object channels.
//
// Six rows tie part bits to channels; together the six channels are OBJ_PART_DATA:
//   0x0001 texture, 0x0002 light map, 0x0400 bump map  -> OBJ_TEXTURE_POINTERS
//   0x0004 texture mapping                             -> OBJ_TEXTURE_MAPPING
//   0x0008 scene-format part id                        -> OBJ_KST3_ID_PART
//   0x0010 name                                        -> OBJ_PARTS_NAMES
//   0x03E0 ambient, diffuse, specular, shininess,
//          transparency                                -> OBJ_MATERIALS
//   0x0800 the part list itself (parts added, removed) -> OBJ_OBJ_PARTS
// A part mask converted to channels and back gives the union of the complete rows it touches.

#include <cstdint>

#include "framework/ObjChannels.h"

enum _PartMask : unsigned short {};
using PartMask = zel::QFlags<_PartMask, unsigned short>;

constexpr PartMask PART_NONE{static_cast<unsigned short>(0)};
constexpr PartMask PART_TEXTURE{static_cast<unsigned short>(0x0001)};
constexpr PartMask PART_LIGHTMAP{static_cast<unsigned short>(0x0002)};
constexpr PartMask PART_MAPPING{static_cast<unsigned short>(0x0004)};
constexpr PartMask PART_KST3_ID{static_cast<unsigned short>(0x0008)};
constexpr PartMask PART_NAME{static_cast<unsigned short>(0x0010)};
constexpr PartMask PART_AMBIENT{static_cast<unsigned short>(0x0020)};
constexpr PartMask PART_DIFFUSE{static_cast<unsigned short>(0x0040)};
constexpr PartMask PART_SPECULAR{static_cast<unsigned short>(0x0080)};
constexpr PartMask PART_SHININESS{static_cast<unsigned short>(0x0100)};
constexpr PartMask PART_TRANSPARENCY{static_cast<unsigned short>(0x0200)};
constexpr PartMask PART_BUMPMAP{static_cast<unsigned short>(0x0400)};
constexpr PartMask PART_LIST{static_cast<unsigned short>(0x0800)};
// The five material bits.
constexpr PartMask PART_MATERIALS{static_cast<unsigned short>(0x03E0)};
// Every property of a part (bits 0..10), without the list bit.
constexpr PartMask PART_ALL_PROPS{static_cast<unsigned short>(0x07FF)};

// The channels of the rows that `parts` meets.
zel::ObjMask const PartMaskToObjMask(PartMask const& parts);
// The part bits of the rows whose channel `channels` meets.
PartMask const ObjMaskToPartMask(zel::ObjMask const& channels);

// Applies one row in one direction: with `toChannels`, sets `channel` in `channels` when `parts`
// meets `rowParts`; otherwise sets `rowParts` in `parts` when `channels` meets `channel`.
void MapPartMaskRow(PartMask& parts, zel::ObjMask& channels, bool toChannels, PartMask rowParts,
                    zel::ObjMask channel);
