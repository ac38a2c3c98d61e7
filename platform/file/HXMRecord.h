#pragma once
// The words of one progressive-history update record (one removed vertex), as the simplifier
// writes them and `HXMHistory` applies them. The layout is written down in FORMAT.md beside this
// file.
//
// In memory a record word is 64 bits wide so that a corner reference (a face pointer with the
// corner in its two low bits) fits; ints are stored sign-extended, floats as their 32-bit pattern
// in the low half. Files never hold these words directly: corner references go out as (face id,
// corner).

#include <cstdint>
#include <cstring>

namespace zel {

struct DuEFace;
struct DuFace;

using HXMWord = uint64_t;

// Record flags (the first word of every record).
enum : uint32_t {
    HXM_FLOPS = 1,           // a flop count and the flops follow
    HXM_LOST_VERTS = 2,      // further vertices were removed with this one (a count follows)
    HXM_TWO_FACE = 4,        // two-face record: no count, no split pair, no corner triples
    HXM_SPLIT_PAIR = 8,      // the split references of the kept and the removed vertex follow
    HXM_TEX_LIST = 0x800,    // a count and old texture indices follow
    HXM_TEX_SINGLE = 0x1000, // one old texture index follows
    HXM_NORMALS = 0x2000,    // a face-normal update follows
    HXM_KNOWN_FLAGS = HXM_FLOPS | HXM_LOST_VERTS | HXM_TWO_FACE | HXM_SPLIT_PAIR | HXM_TEX_LIST |
                      HXM_TEX_SINGLE | HXM_NORMALS,
};

inline HXMWord HXMIntWord(int v) {
    return HXMWord(int64_t(v));
}
inline int HXMWordInt(HXMWord w) {
    return int(int64_t(w));
}
inline HXMWord HXMFloatWord(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    return HXMWord(bits);
}
inline float HXMWordFloat(HXMWord w) {
    uint32_t bits = uint32_t(w);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
inline HXMWord HXMCornerWord(const DuEFace* e) {
    return HXMWord(reinterpret_cast<uintptr_t>(e));
}
inline DuEFace* HXMWordCorner(HXMWord w) {
    return reinterpret_cast<DuEFace*>(uintptr_t(w));
}
inline HXMWord HXMFaceWord(const DuFace* f) {
    return HXMWord(reinterpret_cast<uintptr_t>(f));
}
inline DuFace* HXMWordFace(HXMWord w) {
    return reinterpret_cast<DuFace*>(uintptr_t(w));
}

// Where the parts of one record lie: word offsets from the record's start, -1 for a part that is
// absent. Filled by HXMParseRecord.
struct HXMRecordLayout {
    uint32_t flags = 0;
    int lostCount = 0; // further removed vertices (HXM_LOST_VERTS)
    int split = -1;    // offset of the kept vertex's split reference; the removed one's follows
    int faceCount = 0; // faces removed with the vertex (2 for a two-face record)
    int triples = -1;  // offset of the 3 x faceCount corner references
    int flopCount = 0;
    int flops = -1;   // offset of the flop corner references
    int texCount = 0; // old texture indices (1 for HXM_TEX_SINGLE)
    int tex = -1;
    int normalCount = 0; // faces of the normal update
    int normals = -1;    // offset of the (face, x, y, z) quadruples
};

// Reads the layout of a record of `len` words. False (layout unusable) when the words are not a
// well-formed record: unknown flags, a negative or oversized count, or a length that does not match.
bool HXMParseRecord(const HXMWord* words, int len, HXMRecordLayout& out);

// Calls fn(word&) for every word of the record that is a corner reference (split pair, triples,
// flops), in record order. The record must be well formed.
template <class Fn>
void HXMForEachCornerWord(HXMWord* words, const HXMRecordLayout& l, Fn&& fn) {
    if (l.split >= 0) {
        fn(words[l.split]);
        fn(words[l.split + 1]);
    }
    if (l.triples >= 0)
        for (int i = 0; i < 3 * l.faceCount; i++)
            fn(words[l.triples + i]);
    if (l.flops >= 0)
        for (int i = 0; i < l.flopCount; i++)
            fn(words[l.flops + i]);
}

} // namespace zel
