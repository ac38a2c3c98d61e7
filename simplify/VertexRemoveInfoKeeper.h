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
// Ownership: records belong to the keeper (they come from its pool); pointers handed out stay valid
// until the record's vertex list is emptied (`RemoveAll`, `Flush`) or the record is `Delete`d.
// Nothing here throws except on exhausted memory. Not thread-safe.

#include "simplify/PtrHeap.h"

#include <cstddef>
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

    // The records of one removed vertex in the order they came: the first in place (most vertices
    // have one), the others in a vector.
    class RecList {
    public:
        int size() const { return first_ ? 1 + int(more_.size()) : 0; }
        VertexRemoveInfo* operator[](int i) const { return i == 0 ? first_ : more_[std::size_t(i - 1)]; }
        void push_back(VertexRemoveInfo* rec) {
            if (!first_)
                first_ = rec;
            else
                more_.push_back(rec);
        }
        void clear() {
            first_ = nullptr;
            more_.clear();
        }
        struct Iter {
            const RecList* list;
            int i;
            VertexRemoveInfo* operator*() const { return (*list)[i]; }
            Iter& operator++() {
                ++i;
                return *this;
            }
            bool operator!=(const Iter& o) const { return i != o.i; }
        };
        Iter begin() const { return {this, 0}; }
        Iter end() const { return {this, size()}; }

    private:
        VertexRemoveInfo* first_ = nullptr;
        std::vector<VertexRemoveInfo*> more_;
    };

    VertexRemoveInfo* NewRecord();
    void PushOnHeap(VertexRemoveInfo* rec);
    void TakeFromHeap(VertexRemoveInfo* rec);
    void GrowHeap(int needed);

    static constexpr int kPoolBlock = 204;
    static constexpr int kInitialHeap = 8;    // heap slots of a new keeper
    std::vector<VertexRemoveInfo*> blocks_;   // pool blocks of kPoolBlock records
    std::vector<VertexRemoveInfo*> freeList_; // records ready for reuse
    std::vector<RecList> lists_;              // per removed-vertex id
    HeapSlot* heap_ = nullptr;                // the record pointers with their keys (PtrHeap)
    int count_ = 0;
    int capacity_ = 0;
};

} // namespace zel
