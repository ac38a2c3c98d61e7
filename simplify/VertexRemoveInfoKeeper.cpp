/*
 * Keeps candidate collapses in a heap by key and, at the same time, by the id of the vertex to be
 * removed. The first record of a vertex sits in an array indexed by id; further ones come from a
 * pool and are listed in a map. The two views meet in heapPos, a record's slot in the heap or -1
 * when it has none. Init must size the array before AddCollapse is used, and taking a record off
 * the heap does not delete it.
 */
#include "simplify/VertexRemoveInfoKeeper.h"

#include "platform/core/Memory.h"
#include "platform/core/mesh/DuFace.h"
#include "simplify/PtrHeap.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace zel {

using Heap = PtrHeap<VertexRemoveInfo>;

VertexRemoveInfoKeeper::VertexRemoveInfoKeeper() {
    GrowHeap(kInitialHeap);
}

VertexRemoveInfoKeeper::~VertexRemoveInfoKeeper() {
    count_ = 0;
    free_chk(heap_);
    for (VertexRemoveInfo* b : blocks_)
        delete[] b;
}

void VertexRemoveInfoKeeper::GrowHeap(int needed) {
    if (needed <= capacity_) return;
    // The system's growth rule: the larger of the needed count and twice the capacity.
    int cap = capacity_ * 2 > needed ? capacity_ * 2 : needed;
    heap_ = static_cast<HeapSlot*>(realloc_chk(heap_, sizeof(HeapSlot) * cap));
    capacity_ = cap;
}

bool VertexRemoveInfoKeeper::InPlaceQ(const VertexRemoveInfo* rec) const {
    // Compared as integers, because C++ leaves the order of pointers into different arrays
    // unspecified.
    auto p = reinterpret_cast<std::uintptr_t>(rec);
    auto b = reinterpret_cast<std::uintptr_t>(firsts_.data());
    return p >= b && p < b + firsts_.size() * sizeof(VertexRemoveInfo);
}

// A free first record ends the walk, so pooled records may be listed only while the first is in
// use. The callback may Delete the record it gets, but must not change more_ during the walk.
template <class F>
void VertexRemoveInfoKeeper::ForEachOf(int id, F&& f) const {
    VertexRemoveInfo& first = const_cast<VertexRemoveInfo&>(firsts_[std::size_t(id)]);
    if (!InUseQ(first)) return;
    f(&first);
    if (more_.empty()) return;
    auto it = more_.find(id);
    if (it != more_.end())
        for (VertexRemoveInfo* rec : it->second)
            f(rec);
}

VertexRemoveInfo* VertexRemoveInfoKeeper::NewRecord() {
    if (freeList_.empty()) {
        VertexRemoveInfo* block = new VertexRemoveInfo[kPoolBlock];
        blocks_.push_back(block);
        for (int i = kPoolBlock - 1; i >= 0; i--)
            freeList_.push_back(block + i);
    }
    VertexRemoveInfo* rec = freeList_.back();
    freeList_.pop_back();
    rec->heapPos = -1;
    return rec;
}

// Resets the record and returns it to the pool unless it is in place. The caller takes it off the
// heap beforehand and drops it from more_ afterwards; otherwise a slot or list would still point
// at a record that may be handed out again.
void VertexRemoveInfoKeeper::Delete(VertexRemoveInfo* rec) {
    rec->flops.clear();
    rec->flops.shrink_to_fit();
    rec->heapPos = -1;
    rec->removed = rec->kept = nullptr;
    if (!InPlaceQ(rec)) freeList_.push_back(rec);
}

// The in-place records move when the array grows: the heap's slots follow them.
void VertexRemoveInfoKeeper::ResizeFirsts(int n) {
    // Within the capacity a resize does not reallocate, so the addresses in the heap stay valid.
    if (std::size_t(n) <= firsts_.capacity()) {
        firsts_.resize(std::size_t(n));
        return;
    }
    std::vector<VertexRemoveInfo> grown;
    grown.reserve(std::size_t(n));
    for (VertexRemoveInfo& r : firsts_)
        grown.push_back(std::move(r));
    grown.resize(std::size_t(n));
    // Both InPlaceQ and the offset refer to the old array, so the swap has to come after this
    // loop.
    for (int i = 0; i < count_; i++)
        if (InPlaceQ(heap_[i].rec)) heap_[i].rec = grown.data() + (heap_[i].rec - firsts_.data());
    firsts_.swap(grown);
}

void VertexRemoveInfoKeeper::Init(int n) {
    if (n < 0) n = 0;
    for (int i = n; i < int(firsts_.size()); i++) {
        ForEachOf(i, [&](VertexRemoveInfo* rec) {
            if (rec->heapPos >= 0) TakeFromHeap(rec);
            Delete(rec);
        });
        more_.erase(i);
    }
    ResizeFirsts(n);
}

// The returned reference holds until the record is deleted or Init moves the in-place array.
VertexRemoveInfo& VertexRemoveInfoKeeper::AddCollapse(DuVert* removed, DuVert* kept, double key) {
    // A NaN compares false with every key and would upset the heap's order; DBL_MAX is the key
    // that GetEntry passes over.
    if (std::isnan(key)) key = DBL_MAX;
    VertexRemoveInfo* found = nullptr;
    ForEachOf(removed->id, [&](VertexRemoveInfo* rec) {
        if (!found && rec->kept == kept) found = rec;
    });
    // A repeated pair reuses its record, even one that has left the heap, so a pair never has two.
    // Its flops stay as they were.
    if (VertexRemoveInfo* rec = found) {
        rec->key = key;
        if (rec->heapPos < 0) {
            PushOnHeap(rec);
            return *rec;
        }
        // The slot holds its own copy of the key, so both copies must change before the slot is
        // moved.
        heap_[rec->heapPos].key = key;
        // The top slot has no parent, so it can only move down.
        if (rec->heapPos == 0) {
            Heap::SiftDown(heap_, count_, 0);
        } else {
            Heap::Update(heap_, count_, rec->heapPos);
        }
        return *rec;
    }
    VertexRemoveInfo* rec = &firsts_[std::size_t(removed->id)];
    if (InUseQ(*rec)) {
        rec = NewRecord();
        more_[removed->id].push_back(rec);
    }
    rec->heapPos = -1;
    rec->removed = removed;
    rec->kept = kept;
    rec->key = key;
    PushOnHeap(rec);
    return *rec;
}

void VertexRemoveInfoKeeper::PushOnHeap(VertexRemoveInfo* rec) {
    GrowHeap(count_ + 1);
    heap_[count_] = HeapSlot{rec->key, rec};
    Heap::SiftUp(heap_, count_++);
}

VertexRemoveInfo* VertexRemoveInfoKeeper::Remove() {
    if (count_ == 0) return nullptr;
    VertexRemoveInfo* top = heap_[0].rec;
    // The record is neither reset nor pooled here, so its vertices and flops remain readable until
    // it is deleted.
    count_ = Heap::Take(heap_, count_, 0);
    return top;
}

void VertexRemoveInfoKeeper::TakeFromHeap(VertexRemoveInfo* rec) {
    count_ = Heap::Take(heap_, count_, rec->heapPos);
}

int VertexRemoveInfoKeeper::GetNumEntries(DuVert* v) const {
    int id = v->id;
    if (id < 0 || id >= int(firsts_.size())) return 0;
    int n = 0;
    ForEachOf(id, [&](VertexRemoveInfo*) { n++; });
    return n;
}

VertexRemoveInfo* VertexRemoveInfoKeeper::GetEntry(int vertexId) const {
    if (vertexId < 0 || vertexId >= int(firsts_.size())) return nullptr;
    VertexRemoveInfo* best = nullptr;
    ForEachOf(vertexId, [&](VertexRemoveInfo* rec) {
        if (rec->heapPos < 0 || rec->key == DBL_MAX) return;
        // The strict comparison lets the record met first win among equal keys.
        if (!best || rec->key < best->key) best = rec;
    });
    return best;
}

void VertexRemoveInfoKeeper::RemoveAll(DuVert* v) {
    int id = v->id;
    if (id < 0 || id >= int(firsts_.size())) return;
    ForEachOf(id, [&](VertexRemoveInfo* rec) {
        if (rec->heapPos >= 0) TakeFromHeap(rec);
        Delete(rec);
    });
    if (!more_.empty()) more_.erase(id);
}

// Clears the records of the fan's centre and of the vertices around it. Two corners are taken per
// face because an end vertex of an open fan belongs to one face only; on a second visit RemoveAll
// finds nothing to do.
void VertexRemoveInfoKeeper::RemoveSpot(DuEFace* start) {
    if (!start) return;
    WalkFan(start, [&](DuEFace* e) {
        DuFace* f = FaceOf(e);
        RemoveAll(f->v[CornerOf(e)]);
        RemoveAll(f->v[Prev3(CornerOf(e))]);
    });
    RemoveAll(FanVert(start));
}

void VertexRemoveInfoKeeper::Flush() {
    // Emptying the heap in one go spares a sift for each record deleted below. The pool blocks and
    // the heap's capacity are kept for reuse.
    for (int i = 0; i < count_; i++)
        heap_[i].rec->heapPos = -1;
    count_ = 0;
    for (int id = 0; id < int(firsts_.size()); id++)
        ForEachOf(id, [&](VertexRemoveInfo* rec) { Delete(rec); });
    more_.clear();
}

void VertexRemoveInfoKeeper::Dealloc() {
    // Flush must come first, as it still reaches the records through the heap and the lists that
    // are freed next. Afterwards the array is empty, so Init is needed before the next
    // AddCollapse.
    Flush();
    std::vector<VertexRemoveInfo>().swap(firsts_);
    std::unordered_map<int, std::vector<VertexRemoveInfo*>>().swap(more_);
    std::vector<VertexRemoveInfo*>().swap(freeList_);
    for (VertexRemoveInfo* b : blocks_)
        delete[] b;
    std::vector<VertexRemoveInfo*>().swap(blocks_);
    free_chk(heap_);
    heap_ = nullptr;
    capacity_ = 0;
    GrowHeap(kInitialHeap);
}

void VertexRemoveInfoKeeper::Reserve(int n) {
    // n counts entries beyond those already in the heap, so that many pushes need no reallocation.
    if (n > 0) GrowHeap(count_ + n);
}

} // namespace zel
