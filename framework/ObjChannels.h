#pragma once
// Object channels: the 64-bit mask that names which aspects of a scene object a tool changes, an
// undo record captures, or a change notice reports.
//
// Bits 0..25 are predefined (the constants below; named when the "Object Channels Subsystem"
// initialises). Bits 26..63 are handed out by name at run time: a part of the system that needs a
// channel of its own allocates it once into a function-local static,
//     static ObjMask const mask = GetObjChannels().Alloc("My Channel");
// and never frees it. Allocation yields OBJ_NONE (with a warning) once all 64 bits are in use.
//
// The constants have internal linkage: every file that includes this header has its own copy.

#include <cstdint>

#include "framework/Channels.h"

namespace zel {

enum _ObjMaskEnum : uint64_t {};
using ObjMask = QFlags<_ObjMaskEnum, uint64_t>;

constexpr ObjMask OBJ_TRANSFORM{uint64_t(1) << 0};
constexpr ObjMask OBJ_TOPOLOGY{uint64_t(1) << 1};
constexpr ObjMask OBJ_SURFACE_PROPERTIES{uint64_t(1) << 2};
constexpr ObjMask OBJ_GEOMETRY{uint64_t(1) << 3};
constexpr ObjMask OBJ_MATERIALS{uint64_t(1) << 4};
constexpr ObjMask OBJ_MATERIAL_ID{uint64_t(1) << 5};
constexpr ObjMask OBJ_NORMALS{uint64_t(1) << 6};
constexpr ObjMask OBJ_TEXTURE_MAPPING{uint64_t(1) << 7};
constexpr ObjMask OBJ_TEXTURE_COORDS{uint64_t(1) << 8};
constexpr ObjMask OBJ_SELECT{uint64_t(1) << 9};
constexpr ObjMask OBJ_TEXTURE_SELECT{uint64_t(1) << 10};
constexpr ObjMask OBJ_RESOLUTION{uint64_t(1) << 11};
constexpr ObjMask OBJ_REPLACE{uint64_t(1) << 12};
constexpr ObjMask OBJ_TEXTURE_PARAMS{uint64_t(1) << 13};
constexpr ObjMask OBJ_TEXTURE_PIXELS{uint64_t(1) << 14};
constexpr ObjMask OBJ_TEXTURE_POINTERS{uint64_t(1) << 15};
constexpr ObjMask OBJ_DECORATION{uint64_t(1) << 16};
constexpr ObjMask OBJ_PARTS_NAMES{uint64_t(1) << 17};
constexpr ObjMask OBJ_COLORS{uint64_t(1) << 18};
constexpr ObjMask OBJ_OBJ_PARTS{uint64_t(1) << 19};
constexpr ObjMask OBJ_KST3_ID_PART{uint64_t(1) << 20};
constexpr ObjMask OBJ_KST3_ID_TEXTURE{uint64_t(1) << 21};
constexpr ObjMask OBJ_KST3_ID_OBJECT{uint64_t(1) << 22};
constexpr ObjMask OBJ_OBJECT_EXTENTS{uint64_t(1) << 23};
constexpr ObjMask OBJ_COMPRESSION_OPTIONS{uint64_t(1) << 24};
constexpr ObjMask OBJ_IMAGE_NAME{uint64_t(1) << 25};

constexpr ObjMask OBJ_NONE{uint64_t(0)};
// Bits 0..25: the reserved mask of the object registry.
constexpr ObjMask OBJ_PREDEFINED{uint64_t(0x3FFFFFF)};
// Every bit but 23 (Object Extents); printed as "<OBJ_ALL>".
constexpr ObjMask OBJ_ALL{uint64_t(0xFFFFFFFFFF7FFFFF)};
// Bits 20, 21, 22.
constexpr ObjMask OBJ_KST3_IDS{uint64_t(0x700000)};
// Everything stored per object part: bits 4, 7, 15, 17, 19, 20.
constexpr ObjMask OBJ_PART_DATA{uint64_t(0x1A8090)};
// OBJ_PART_DATA with bits 8, 10, 13, 14, 25.
constexpr ObjMask OBJ_TEXTURE_DATA{uint64_t(0x21AE590)};

// The names of bits 0..25, in bit order.
extern const char* const kPredefinedObjChannelNames[26];

// The object registry (reserved mask OBJ_PREDEFINED), held by the "Object Channels Subsystem".
ChannelsMT<ObjMask>& GetObjChannels();

// Names bits 0..25 of `channels` with kPredefinedObjChannelNames, through its locked
// SetChannelName: what the subsystem's Initialize does.
void NamePredefinedObjChannels(ChannelsMT<ObjMask>& channels);

// Appends the object registry's printed form of `mask` (locked); returns `out`.
cstring& operator<<(cstring& out, const ObjMask& mask);

} // namespace zel

// Bits 1, 3, 4, 5, 6, 8 and 18: Topology, Geometry, Materials, Material ID, Normals, Texture
// Coords, Colors. A static mask made on first call.
zel::ObjMask& GetTopologyChannel();
