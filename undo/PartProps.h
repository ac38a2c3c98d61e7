#pragma once
// The properties of an object part named by a part mask (PartMask.h): copying some of them from
// one part to another, and finding those in which two parts agree.
//
// Bit by bit: 0x0001 texture, 0x0002 light map, 0x0400 bump map (counted texture pointers, compared
// by address), 0x0008 the scene-format part id, 0x0010 the name (compared byte by byte), 0x0020
// ambient, 0x0040 diffuse, 0x0080 specular, 0x0100 shininess, 0x0200 transparency (compared value
// by value). 0x0004 names the texture mapping, which the core's parts do not carry: it copies
// nothing and always agrees. 0x0800 is the part list, not a property: it is ignored here.

#include "platform/core/mesh/ObjParts.h"
#include "undo/PartMask.h"

namespace zel {

// Copies the properties of `mask` from `from` to `to`; the others of `to` stay.
void CopyPropsToFrom(ObjPart& to, ObjPart const& from, PartMask const& mask);

// The property bits in which `a` and `b` agree; every bit outside 0x07FF is set.
PartMask GetCompatibleMask(ObjPart const& a, ObjPart const& b);

} // namespace zel
