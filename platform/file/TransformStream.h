#pragma once
// The stream operators of CTransform: eight floats (scale; rotation x, y, z, w; translation x, y,
// z) as 32-bit words (FORMAT.md). Reading past the end raises ErrorX.

namespace zel {

class BitStream;
struct CTransform;

BitStream& operator<<(BitStream& s, const CTransform& t);
BitStream& operator>>(BitStream& s, CTransform& t);

} // namespace zel
