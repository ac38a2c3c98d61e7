#pragma once
// Smoothing groups from normals: `CreateSmoothGroupIDgenerator` makes a counted generator whose
// Generate gives an object without smoothing-group ids one 32-bit mask per face id, derived from
// its corner normals. Faces smooth across an edge share a bit; faces across a hard edge share none
// wherever 32 bits suffice. An edge is hard when, at one of its ends, the two faces name different
// stored normals that are not within the cosine kSmoothCos of each other.
//
// Hard edges found, the smooth regions (connected over smooth edges, more than one face) are
// coloured like the vertices of a graph: smallest-degree-last order, lowest free bit. A region that
// meets itself across a hard seam is coloured face by face. When all 32 bits are taken, a fallback
// bit shared by the whole program is used (rotating 0x80000000, 0x40000000, ..., 1, again).
//
// One caller at a time per generator; the fallback bit is shared without a lock.

#include "platform/core/RefPtr.h"

#include <cstdint>

namespace zel {

class DuTrans;

// Two different stored normals a, b give a smooth end when a.b > kSmoothCos |a| |b|.
inline constexpr double kSmoothCos = 0.9900000095367432;

class ISmoothGroupIDgenerator {
public:
    virtual int AddRef() = 0;
    virtual int Release() = 0;
    // False (and nothing changes) for a null object or one that has smoothing-group ids; else the
    // ids are made (the normals computed first, at the history's maximum position) and true.
    virtual bool Generate(DuTrans* obj) = 0;
    virtual ~ISmoothGroupIDgenerator() = default;
};

// A new generator, held once by the answer.
refptr<ISmoothGroupIDgenerator> CreateSmoothGroupIDgenerator();

// The program-wide fallback bit: moves it on (1 -> 0x80000000, else one place right) and answers it.
uint32_t NextSmoothGroupFallbackBit();
// Test only: the fallback bit back to its start value 1.
void ResetSmoothGroupFallbackBit();

} // namespace zel
