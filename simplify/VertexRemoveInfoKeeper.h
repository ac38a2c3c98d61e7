#pragma once
// The candidate heap of a simplification run.
//
// `VertexRemoveInfoKeeper` holds one `VertexRemoveInfo` per (removed vertex, kept vertex) pair,
// ordered by penalty in an indexed binary min-heap (`PtrHeap`), and reachable per removed vertex so
// that all candidates of a vertex can be renewed when its neighbourhood changes. The multires
// generator owns one; cost methods fill it through `DuMultiresGenerator::GetKeeper`.
//
// Ties: equal keys never pass each other, so of equal penalties the candidate that reached the upper
// position first wins. A NaN penalty is stored as DBL_MAX and sinks to the bottom.
//
// Ownership: records belong to the keeper; pointers handed out stay valid until the record's vertex
// list is emptied (`RemoveAll`, `Flush`), the record is `Delete`d or `Init` changes the list count.
// Nothing here throws except on exhausted memory. Not thread-safe.

#include "simplify/PtrHeap.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace zel {

struct DuVert;
struct DuEFace;

struct VertexRemoveInfo {
    double key = 0.0; // the penalty; never NaN; changed only through AddCollapse (the heap keeps a copy)
    int heapPos = -1; // index in the heap array, -1 outside the heap
    DuVert* removed = nullptr;
    DuVert* kept = nullptr;
    std::vector<DuEFace*> flops; // edge flops to perform before this collapse (owned, often empty)
};

class VertexRemoveInfoKeeper {
public:
    VertexRemoveInfoKeeper();
    ~VertexRemoveInfoKeeper();
    VertexRemoveInfoKeeper(const VertexRemoveInfoKeeper&) = delete;
    VertexRemoveInfoKeeper& operator=(const VertexRemoveInfoKeeper&) = delete;

    // Gives the keeper n per-vertex lists (by vertex id); lists beyond n go, new ones are empty.
    void Init(int n);

    // Adds the pair (removed, kept) with `key`, or moves its existing record to the new key (up or
    // down). Answers the record. The removed vertex's id must be below the `Init` count.
    VertexRemoveInfo& AddCollapse(DuVert* removed, DuVert* kept, double key);

    // Takes the record with the smallest key off the heap (null when empty); it stays in its list.
    VertexRemoveInfo* Remove();

    // Key of the heap's top; only for a heap that is not empty.
    double BestKey() const { return heap_[0].key; }

    // Number of records in the heap.
    int operator~() const { return count_; }

    // The record at heap position i (0 <= i < ~*this).
    VertexRemoveInfo* GetUnsorted(int i) const { return heap_[i].rec; }

    // Length of the vertex's list (records whose removed vertex it is, in or out of the heap).
    int GetNumEntries(DuVert* v) const;

    // Among the vertex's records in the heap the one with the smallest key, the first in list order on
    // ties; never one whose key is DBL_MAX; null when none.
    VertexRemoveInfo* GetEntry(int vertexId) const;

    // Every record of the vertex's list leaves the heap, is freed and goes back to the pool.
    void RemoveAll(DuVert* v);

    // For every corner reference (F, c) of the fan cycle from `start`: RemoveAll of F.v[c] and of
    // F.v[prev(c)]; then RemoveAll of the centre vertex.
    void RemoveSpot(DuEFace* start);

    // Frees the record and returns it to the pool, touching neither heap nor list.
    void Delete(VertexRemoveInfo* rec);

    // Empties the heap, then frees every record of every list; all lists are emptied.
    void Flush();
    // Flush, and gives back the record pool, the lists and the heap array (the heap keeps a small
    // capacity).
    void Dealloc();

    // Makes room in the heap array for its count plus n.
    void Reserve(int n);

    // Does nothing.
    void Invariant() const {}

    // Capacity of the heap array (for tests of the growth rule).
    int HeapCapacity() const { return capacity_; }

private:
    using HeapSlot = PtrHeap<VertexRemoveInfo>::Slot;

    // A vertex's list is its record in place in firsts_ (when in use: `removed` is set), then the
    // later ones of more_ in the order they came. Most vertices have one record, so the first of
    // each vertex lives in one array sized once, and only the rare later ones come from the pool.
    bool InUseQ(const VertexRemoveInfo& r) const { return r.removed != nullptr; }
    bool InPlaceQ(const VertexRemoveInfo* rec) const;
    template <class F>
    void ForEachOf(int id, F&& f) const;
    VertexRemoveInfo* NewRecord();
    void PushOnHeap(VertexRemoveInfo* rec);
    void TakeFromHeap(VertexRemoveInfo* rec);
    void GrowHeap(int needed);
    void ResizeFirsts(int n);

    static constexpr int kPoolBlock = 204;
    static constexpr int kInitialHeap = 8;                         // heap slots of a new keeper
    std::vector<VertexRemoveInfo> firsts_;                         // per removed-vertex id
    std::unordered_map<int, std::vector<VertexRemoveInfo*>> more_; // later records per vertex id
    std::vector<VertexRemoveInfo*> blocks_;                        // pool blocks of kPoolBlock records
    std::vector<VertexRemoveInfo*> freeList_;                      // pool records ready for reuse
    HeapSlot* heap_ = nullptr;                                     // the record pointers with their keys
    int count_ = 0;
    int capacity_ = 0;
};

} // namespace zel
