/*
 * Implements the face and vertex lists, the flag bit allocation and the history ownership of a
 * mesh. Records come from the two pools, are pushed onto the head of a singly linked list, and
 * take ids that widen the spans. A flag search starts from the union of fixed, static and per-mesh
 * bits; the static masks are shared by all meshes under one lock, while the per-mesh masks are
 * plain members. Hidden records are reached through the history alone, so operations on them need
 * one attached.
 */
#include "platform/core/mesh/DuTriang.h"

#include "platform/core/ErrorX.h"
#include "platform/core/mesh/VirtHistory.h"

#include <mutex>

namespace zel {

namespace {

// Guards the two static masks below. The per-mesh allocators hold it just while reading the masks
// and search after releasing it.
std::mutex gStaticFlagLock;
uint32_t gStaticFaceFlags = 0;
uint32_t gStaticVertFlags = 0;

// nbits adjacent bits free in `used`, lowest first; 0 when there are none.
uint32_t FindBits(uint32_t used, int nbits) {
    if (nbits <= 0 || nbits > 32) return 0;
    // Shifting a 32-bit value by 32 is undefined in C++, so the full-width mask is a case of its
    // own.
    uint32_t run = nbits == 32 ? ~0u : ((1u << nbits) - 1);
    for (int shift = 0; shift + nbits <= 32; shift++) {
        // With bits 1, 2, 4 and 16 used (0x17) and nbits 2, shifts 0 to 4 all collide and shift 5
        // gives 0x60.
        uint32_t m = run << shift;
        if ((used & m) == 0) return m;
    }
    return 0;
}

} // namespace

// The pools are members and outlive this body, so an owned history is deleted while the records
// still exist.
DuTriang::~DuTriang() {
    if (ownsHistory_) delete history_;
}

DuFace* DuTriang::AddNewFace(uint32_t flags, int id) {
    DuFace* f = facePool_.Alloc();
    f->flags = flags;
    if (id < 0) id = fSpan_;
    f->id = id;
    // With a span of 5, id 9 makes the span 10 and the next automatic id is then 10; ids 5 to 8
    // are skipped. A given id is not checked against the ids in use.
    if (id >= fSpan_) fSpan_ = id + 1;
    f->next = faces_;
    faces_ = f;
    numFaces_++;
    return f;
}

DuVert* DuTriang::AddNewVert(uint32_t flags, int id) {
    DuVert* v = vertPool_.Alloc();
    v->flags = flags;
    if (id < 0) id = vSpan_;
    v->id = id;
    if (id >= vSpan_) vSpan_ = id + 1;
    v->next = verts_;
    verts_ = v;
    numVerts_++;
    return v;
}

// The id spans stay as they were, so ids of unlinked faces are not handed out again by AddNewFace.
int DuTriang::ExpungeFaces(uint32_t flags, int release, void*, void*) {
    int n = 0;
    // Points at the pointer that leads to the current face, so unlinking the head needs no special
    // case. After an unlink it stays put, because it already leads to the next face.
    DuFace** link = &faces_;
    while (DuFace* f = *link) {
        if (f->flags & flags) {
            *link = f->next;
            f->next = nullptr;
            if (release) facePool_.Free(f);
            n++;
        } else {
            link = &f->next;
        }
    }
    numFaces_ -= n;
    return n;
}

void DuTriang::ClearMesh() {
    // The history goes first, while the records it chains are still in the pools. Allocated flag
    // bits survive the clearing of the mesh.
    SetHistory(nullptr, false);
    facePool_.FreeAll();
    vertPool_.FreeAll();
    faces_ = nullptr;
    verts_ = nullptr;
    numFaces_ = numVerts_ = 0;
    fSpan_ = vSpan_ = 0;
}

uint32_t DuTriang::UsedFaceFlags() const {
    std::lock_guard<std::mutex> lock(gStaticFlagLock);
    return FACE_FIXED_FLAGS | gStaticFaceFlags | faceFlags_;
}

uint32_t DuTriang::UsedVertFlags() const {
    std::lock_guard<std::mutex> lock(gStaticFlagLock);
    return VERT_FIXED_FLAGS | gStaticVertFlags | vertFlags_;
}

uint32_t DuTriang::AllocFaceFlag(int nbits) {
    uint32_t m = FindBits(UsedFaceFlags(), nbits);
    if (!m) throw ErrorX("Out of face flags");
    faceFlags_ |= m;
    return m;
}

uint32_t DuTriang::AllocVertFlag(int nbits) {
    uint32_t m = FindBits(UsedVertFlags(), nbits);
    if (!m) throw ErrorX("Out of vertex flags");
    vertFlags_ |= m;
    return m;
}

void DuTriang::FreeFaceFlag(uint32_t mask, int clear, bool withHidden) {
    // Clearing comes before the bits are given back; a bit still set on a record would otherwise
    // look set to its next user.
    if (clear) ClearFaceFlags(mask, withHidden);
    faceFlags_ &= ~mask;
}

void DuTriang::FreeVertFlag(uint32_t mask, int clear, bool withHidden) {
    if (clear) ClearVertFlags(mask, withHidden);
    vertFlags_ &= ~mask;
}

// A static bit must be free on every mesh; meshes keep their own bits, so a static allocation
// avoids only the fixed and static bits: callers take static bits at start-up, before meshes
// allocate their own.
uint32_t DuTriang::StaticAllocFaceFlag(int nbits) {
    std::lock_guard<std::mutex> lock(gStaticFlagLock);
    uint32_t m = FindBits(FACE_FIXED_FLAGS | gStaticFaceFlags, nbits);
    if (!m) throw ErrorX("Out of static face flags");
    gStaticFaceFlags |= m;
    return m;
}

uint32_t DuTriang::StaticAllocVertFlag(int nbits) {
    std::lock_guard<std::mutex> lock(gStaticFlagLock);
    uint32_t m = FindBits(VERT_FIXED_FLAGS | gStaticVertFlags, nbits);
    if (!m) throw ErrorX("Out of static vertex flags");
    gStaticVertFlags |= m;
    return m;
}

// No mesh is visited here, so the bits must already be cleared on the records of every mesh.
void DuTriang::StaticFreeFaceFlag(uint32_t mask) {
    std::lock_guard<std::mutex> lock(gStaticFlagLock);
    gStaticFaceFlags &= ~(mask & ~uint32_t(FACE_FIXED_FLAGS));
}

void DuTriang::StaticFreeVertFlag(uint32_t mask) {
    std::lock_guard<std::mutex> lock(gStaticFlagLock);
    gStaticVertFlags &= ~(mask & ~uint32_t(VERT_FIXED_FLAGS));
}

void DuTriang::ClearFaceFlags(uint32_t mask, bool withHidden) {
    uint32_t keep = ~mask;
    for (DuFace* f = faces_; f; f = f->next)
        f->flags &= keep;
    if (withHidden)
        for (DuFace* f = GetFirstHiddenFace(); f; f = f->next)
            f->flags &= keep;
}

void DuTriang::ClearVertFlags(uint32_t mask, bool withHidden) {
    uint32_t keep = ~mask;
    for (DuVert* v = verts_; v; v = v->next)
        v->flags &= keep;
    if (withHidden)
        for (DuVert* v = GetFirstHiddenVert(); v; v = v->next)
            v->flags &= keep;
}

void DuTriang::SetHistory(VirtHistory* h, bool own) {
    // Attaching the history already held does not delete it; that call just updates who owns it.
    if (history_ && history_ != h && ownsHistory_) delete history_;
    history_ = h;
    ownsHistory_ = h && own;
}

VirtHistory* DuTriang::DetachHistory() {
    VirtHistory* h = history_;
    history_ = nullptr;
    ownsHistory_ = false;
    return h;
}

DuFace* DuTriang::GetFirstHiddenFace() const {
    return history_ && history_->GetHiddenFaces() > 0 ? history_->GetFirstHiddenFace() : nullptr;
}

DuVert* DuTriang::GetFirstHiddenVert() const {
    return history_ && history_->GetHiddenVerts() > 0 ? history_->GetFirstHiddenVert() : nullptr;
}

} // namespace zel
