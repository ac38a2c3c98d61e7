#pragma once
// The records of the mesh model: vertices (`DuVert`), triangles (`DuFace`) and corner references
// (`DuEFace`). The linking conventions they follow are written down in CONVENTIONS.md beside this
// file; `Invariant` and `CheckTriang` (MeshCheck.h) verify them.
//
// Faces and vertices live in the pools of their `DuTriang` and are never allocated one by one on
// the heap. A face is 64 bytes, a vertex 16: one cache line holds a face with all its links.

#include <cstdint>
#include <type_traits>

namespace zel {

struct DuFace;

// Fixed flag bits, never handed out by the flag allocators.
enum : uint32_t {
    FACE_AVOIDED = 1,       // left out of picking and contours: neither drawn by the picker nor cut
    FACE_REMOVED = 2,       // not part of the live mesh (behind a history, or replaced by children)
    FACE_HIDDEN = 4,        // hidden in the last visibility pass
    FACE_UNSELECTABLE = 16, // outside every selection: never selected or touching a selected vertex,
                            // left out of part edits; like FACE_AVOIDED, neither picked nor cut
    FACE_FIXED_FLAGS = FACE_AVOIDED | FACE_REMOVED | FACE_HIDDEN | FACE_UNSELECTABLE,
    // The faces that the picker does not draw and that contours do not cut.
    FACE_AVOID_MASK = FACE_AVOIDED | FACE_REMOVED | FACE_UNSELECTABLE,
    // The former names of FACE_AVOIDED and FACE_UNSELECTABLE.
    FACE_FLAG_1 = FACE_AVOIDED,
    FACE_FLAG_16 = FACE_UNSELECTABLE,
    VERT_REMOVED = 2, // not part of the live mesh
    VERT_BORDER = 4,  // an end of an edge whose neighbour slot does not point back
    VERT_FIXED_FLAGS = VERT_REMOVED | VERT_BORDER,
};

// A vertex: its id indexes every per-vertex array of the object (positions, colours, ...).
struct DuVert {
    int32_t id = 0; // first member: read directly as the index into per-vertex arrays
    uint32_t flags = 0;
    DuVert* next = nullptr; // next vertex of the object's vertex list (or of a hidden chain)
};

// A corner reference: a face pointer with the corner 0..2 in its two low bits, or null. It is never
// dereferenced; read it with FaceOf / CornerOf. Values compare equal exactly when face and corner do.
struct DuEFace;

inline DuEFace* MakeEFace(DuFace* f, int corner) {
    return reinterpret_cast<DuEFace*>(reinterpret_cast<uintptr_t>(f) | uintptr_t(corner));
}
inline DuFace* FaceOf(const DuEFace* e) {
    return reinterpret_cast<DuFace*>(reinterpret_cast<uintptr_t>(e) & ~uintptr_t(3));
}
inline int CornerOf(const DuEFace* e) {
    return int(reinterpret_cast<uintptr_t>(e) & 3);
}

// Corner arithmetic: next(c) = (c + 1) mod 3, prev(c) = (c + 2) mod 3.
inline int Next3(int c) {
    return c == 2 ? 0 : c + 1;
}
inline int Prev3(int c) {
    return c == 0 ? 2 : c - 1;
}
// The same face with the next (previous) corner; null stays null.
inline DuEFace* NextCorner(const DuEFace* e) {
    return e ? MakeEFace(FaceOf(e), Next3(CornerOf(e))) : nullptr;
}
inline DuEFace* PrevCorner(const DuEFace* e) {
    return e ? MakeEFace(FaceOf(e), Prev3(CornerOf(e))) : nullptr;
}

// A triangle. Corners 0, 1, 2 run counter-clockwise seen from outside. Neighbour slot k holds the
// corner reference across the edge opposite corner k (the edge v[next(k)]..v[prev(k)]); see
// CONVENTIONS.md for the fan cycles and the border rule.
struct alignas(8) DuFace {
    int32_t id = 0; // index into every per-face array of the object
    uint32_t flags = 0;
    DuVert* v[3] = {nullptr, nullptr, nullptr};
    DuEFace* n[3] = {nullptr, nullptr, nullptr};
    DuFace* next = nullptr; // next face of the object's face list (or of a hidden chain)

    void setverts(DuVert* a, DuVert* b, DuVert* c) {
        v[0] = a;
        v[1] = b;
        v[2] = c;
    }
    void setneighs(DuEFace* a, DuEFace* b, DuEFace* c) {
        n[0] = a;
        n[1] = b;
        n[2] = c;
    }
    // The corner at which this face holds `x`, or -1.
    int CornerOfVert(const DuVert* x) const { return v[0] == x ? 0 : v[1] == x ? 1 : v[2] == x ? 2 : -1; }
};

static_assert(sizeof(DuFace) == 64, "a face fills one cache line");
static_assert(sizeof(DuVert) == 16, "a vertex is four words");

// ---- Fan cycles ---------------------------------------------------------------------------------
// The corner reference (F, c) stands for the vertex F.v[next(c)]; its successor around that vertex
// is F.n[prev(c)].

// The vertex a fan corner stands for.
inline DuVert* FanVert(const DuEFace* e) {
    return FaceOf(e)->v[Next3(CornerOf(e))];
}
// The successor of a fan corner around its vertex.
inline DuEFace* FanNext(const DuEFace* e) {
    return FaceOf(e)->n[Prev3(CornerOf(e))];
}
// The most corners a walk around one fan cycle visits: a cycle that has not closed by then is broken
// (Invariant reports it), and the walk ends there instead of looping.
inline constexpr int kMaxFanSteps = 1 << 24;
// Visits the fan corners of the cycle through `start` in successor order, from `start` on, until the
// cycle closes, a null successor ends it, or kMaxFanSteps corners were visited. `visit(e)` answers
// void, or bool: false ends the walk there. The successor of a corner is read after its visit.
// Nothing for a null start. Every walk around a fan goes through here.
template <class Visit>
inline void WalkFan(DuEFace* start, Visit&& visit) {
    DuEFace* e = start;
    for (int i = 0; i < kMaxFanSteps && e; i++) {
        if constexpr (std::is_void_v<decltype(visit(e))>) {
            visit(e);
        } else {
            if (!visit(e)) return;
        }
        e = FanNext(e);
        if (e == start) return;
    }
}
// The slot that holds the successor of fan corner e: e's face, slot prev(e's corner).
inline DuEFace** FanSlot(const DuEFace* e) {
    return &FaceOf(e)->n[Prev3(CornerOf(e))];
}
// True when slot k of f points back: f.n[k] = (G, g) and G.n[g] = (f, k).
inline bool MutualNeighQ(DuFace* f, int k) {
    DuEFace* r = f->n[k];
    return r && FaceOf(r)->n[CornerOf(r)] == MakeEFace(f, k);
}

} // namespace zel
