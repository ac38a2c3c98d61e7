#pragma once
// `DuTriang`: the triangle mesh of an object: the pooled faces and vertices, their lists, counts and
// id spans, the flag bits, and the progressive history the mesh carries.
//
// Lists. The live faces form a singly linked list (GetFaceList, through DuFace::next) of
// GetNumFaces() entries; the live vertices likewise. Faces and vertices hidden behind a history are
// not in these lists: the history chains them (VirtHistory::GetFirstHiddenFace). Ids are dense:
// every face id lies in 0..GetFIndSpan()-1, every vertex id in 0..GetVIndSpan()-1, and the per-id
// arrays of the object are sized to these spans. GetMaxFaces()/GetMaxVerts() count live and hidden
// records (equal to the spans on a checked mesh).
//
// Flags. Face flag bits 1, 2, 4 and 16 and vertex bits 2 and 4 have fixed meanings (DuFace.h) and
// are never handed out. Other bits are allocated per mesh (AllocFaceFlag) or for every mesh at once
// (StaticAllocFaceFlag, for bits that must mean the same on all objects), and given back when done;
// every bit set must be cleared before it is returned (FreeFaceFlag can do that). Running out of
// bits throws ErrorX.
//
// Not thread-safe; a mesh is used by one thread at a time. The static flag allocators take a lock.

#include "platform/core/mesh/DuFace.h"
#include "platform/core/mesh/RecordPool.h"

#include <cstdint>

namespace zel {

class VirtHistory;

class DuTriang {
public:
    DuTriang() = default;
    DuTriang(const DuTriang&) = delete;
    DuTriang& operator=(const DuTriang&) = delete;
    virtual ~DuTriang();

    // ---- Lists and counts ----
    DuFace* GetFaceList() const { return faces_; }
    DuVert* GetVertList() const { return verts_; }
    int GetNumFaces() const { return numFaces_; }
    int GetNumVerts() const { return numVerts_; }
    // Replaces the list head and count (for callers that relink lists themselves, such as the
    // simplifier's finishing step); the records must come from this mesh's pools.
    void SetFaceList(DuFace* first, int count) {
        faces_ = first;
        numFaces_ = count;
    }
    void SetVertList(DuVert* first, int count) {
        verts_ = first;
        numVerts_ = count;
    }

    // Live plus hidden records (the faces and vertices a full-resolution mesh has).
    int GetMaxFaces() const { return fSpan_; }
    int GetMaxVerts() const { return vSpan_; }
    // The id spans: every id is below them.
    int GetFIndSpan() const { return fSpan_; }
    int GetVIndSpan() const { return vSpan_; }
    void SetIdSpans(int faces, int verts) {
        fSpan_ = faces;
        vSpan_ = verts;
    }

    // ---- Records ----
    // A new face (vertex) from the pool with the given flags and id, linked at the head of the list;
    // the count grows. id -1 takes the next id of the span (which then grows); a given id at or
    // past the span widens it. The mesh owns the record; the per-id arrays are not resized here.
    DuFace* AddNewFace(uint32_t flags = 0, int id = -1);
    DuVert* AddNewVert(uint32_t flags = 0, int id = -1);
    // `n` unlinked, zeroed face (vertex) records at consecutive addresses, for builders.
    DuFace* AllocFaces(int n) { return facePool_.AllocRun(size_t(n)); }
    DuVert* AllocVerts(int n) { return vertPool_.AllocRun(size_t(n)); }
    // The same without initialisation, for builders that write every field (id, flags, v, n, next).
    DuFace* AllocFacesRaw(int n) { return facePool_.AllocRunRaw(size_t(n)); }
    DuVert* AllocVertsRaw(int n) { return vertPool_.AllocRunRaw(size_t(n)); }
    // Returns an unlinked record to the pool.
    void FreeFace(DuFace* f) { facePool_.Free(f); }
    void FreeVert(DuVert* v) { vertPool_.Free(v); }
    // Unlinks every face of the list that carries any bit of `flags`; with `release` non-zero the
    // records go back to the pool (pointers to them become invalid), else the caller keeps them.
    // The remaining faces' slots are not touched. The last two arguments are reserved (pass null).
    // Answers the number of faces unlinked.
    int ExpungeFaces(uint32_t flags, int release, void* reserved1, void* reserved2);
    // Drops every face and vertex (the history too): an empty mesh.
    void ClearMesh();

    // ---- Flag bits ----
    // `nbits` adjacent free face flag bits for this mesh; answers their mask. Throws ErrorX when none
    // are left.
    uint32_t AllocFaceFlag(int nbits = 1);
    uint32_t AllocVertFlag(int nbits = 1);
    // Gives bits back. With `clear` non-zero the bits are first cleared on every face (vertex);
    // `withHidden` includes the records hidden behind the history.
    void FreeFaceFlag(uint32_t mask, int clear = 0, bool withHidden = false);
    void FreeVertFlag(uint32_t mask, int clear = 0, bool withHidden = false);
    // Bits reserved on every mesh at once (for meanings shared by all objects); throws ErrorX when
    // none are left. Given back with StaticFree...Flag.
    static uint32_t StaticAllocFaceFlag(int nbits = 1);
    static uint32_t StaticAllocVertFlag(int nbits = 1);
    static void StaticFreeFaceFlag(uint32_t mask);
    static void StaticFreeVertFlag(uint32_t mask);
    // The bits in use on this mesh, static ones and fixed ones included.
    uint32_t UsedFaceFlags() const;
    uint32_t UsedVertFlags() const;
    // Clears the bits on every face (vertex) of the list, with `withHidden` also on hidden ones.
    void ClearFaceFlags(uint32_t mask, bool withHidden = false);
    void ClearVertFlags(uint32_t mask, bool withHidden = false);

    // ---- History ----
    // Attaches `h` (null detaches). A different history held before is deleted when the mesh owned
    // it. With `own` the mesh deletes `h` when it is replaced or the mesh dies.
    void SetHistory(VirtHistory* h, bool own);
    VirtHistory* GetHistory() const { return history_; }
    bool HasHistoryQ() const { return history_ != nullptr; }
    // Detaches the history without deleting it; the caller takes it.
    VirtHistory* DetachHistory();
    DuFace* GetFirstHiddenFace() const;
    DuVert* GetFirstHiddenVert() const;

    // Calls f(DuFace*) (f(DuVert*)) for every record of the pools that was not freed, in or out of
    // the lists.
    template <class F>
    void ForEachFaceRecord(F f) {
        facePool_.ForEachInUse(f);
    }
    template <class F>
    void ForEachVertRecord(F f) {
        vertPool_.ForEachInUse(f);
    }

    // Memory held by the pools, in bytes.
    size_t PoolBytes() const { return facePool_.Bytes() + vertPool_.Bytes(); }

protected:
    DuFace* faces_ = nullptr;
    DuVert* verts_ = nullptr;
    int numFaces_ = 0;
    int numVerts_ = 0;
    int fSpan_ = 0;
    int vSpan_ = 0;
    uint32_t faceFlags_ = 0; // per-mesh allocated face bits
    uint32_t vertFlags_ = 0; // per-mesh allocated vertex bits
    VirtHistory* history_ = nullptr;
    bool ownsHistory_ = false;
    RecordPool<DuFace> facePool_;
    RecordPool<DuVert> vertPool_;
};

// A face flag bit taken from a mesh for one scope: cleared on every face and given back at the end.
class TempFaceFlag {
public:
    explicit TempFaceFlag(DuTriang& mesh, bool withHidden = false)
        : mesh_(mesh), mask_(mesh.AllocFaceFlag(1)), withHidden_(withHidden) {}
    ~TempFaceFlag() { mesh_.FreeFaceFlag(mask_, 1, withHidden_); }
    TempFaceFlag(const TempFaceFlag&) = delete;
    TempFaceFlag& operator=(const TempFaceFlag&) = delete;
    uint32_t Mask() const { return mask_; }
    operator uint32_t() const { return mask_; }
    // Clears the bit on every face (it stays allocated).
    void ClearAll() { mesh_.ClearFaceFlags(mask_, withHidden_); }

private:
    DuTriang& mesh_;
    uint32_t mask_;
    bool withHidden_;
};

// The same for a vertex flag bit.
class TempVertFlag {
public:
    explicit TempVertFlag(DuTriang& mesh, bool withHidden = false)
        : mesh_(mesh), mask_(mesh.AllocVertFlag(1)), withHidden_(withHidden) {}
    ~TempVertFlag() { mesh_.FreeVertFlag(mask_, 1, withHidden_); }
    TempVertFlag(const TempVertFlag&) = delete;
    TempVertFlag& operator=(const TempVertFlag&) = delete;
    uint32_t Mask() const { return mask_; }
    operator uint32_t() const { return mask_; }
    void ClearAll() { mesh_.ClearVertFlags(mask_, withHidden_); }

private:
    DuTriang& mesh_;
    uint32_t mask_;
    bool withHidden_;
};

} // namespace zel
