#include "simplify/VertexRemoveInfoKeeper.h"

#include "platform/core/Memory.h"
#include "platform/core/mesh/DuFace.h"
#include "simplify/PtrHeap.h"

#include <cfloat>
#include <cmath>

namespace zel {

using Heap = PtrHeap<VertexRemoveInfo>;

VertexRemoveInfoKeeper::VertexRemoveInfoKeeper() {
    GrowHeap(kInitialHeap);
}

VertexRemoveInfoKeeper::~VertexRemoveInfoKeeper() {
    count_ = 0;
    free_chk(heap_);
    lists_.clear();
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

void VertexRemoveInfoKeeper::Delete(VertexRemoveInfo* rec) {
    rec->flops.clear();
    rec->flops.shrink_to_fit();
    rec->heapPos = -1;
    rec->removed = rec->kept = nullptr;
    freeList_.push_back(rec);
}

void VertexRemoveInfoKeeper::Init(int n) {
    if (n < 0) n = 0;
    for (size_t i = n; i < lists_.size(); i++)
        for (VertexRemoveInfo* rec : lists_[i]) {
            if (rec->heapPos >= 0) TakeFromHeap(rec);
            Delete(rec);
        }
    lists_.resize(n);
}

VertexRemoveInfo& VertexRemoveInfoKeeper::AddCollapse(DuVert* removed, DuVert* kept, double key) {
    if (std::isnan(key)) key = DBL_MAX;
    RecList& list = lists_[removed->id];
    for (VertexRemoveInfo* rec : list) {
        if (rec->kept != kept) continue;
        rec->key = key;
        if (rec->heapPos < 0) {
            PushOnHeap(rec);
            return *rec;
        }
        heap_[rec->heapPos].key = key;
        if (rec->heapPos == 0) {
            Heap::SiftDown(heap_, count_, 0);
        } else {
            Heap::Update(heap_, count_, rec->heapPos);
        }
        return *rec;
    }
    VertexRemoveInfo* rec = NewRecord();
    list.push_back(rec);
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
    count_ = Heap::Take(heap_, count_, 0);
    return top;
}

void VertexRemoveInfoKeeper::TakeFromHeap(VertexRemoveInfo* rec) {
    count_ = Heap::Take(heap_, count_, rec->heapPos);
}

int VertexRemoveInfoKeeper::GetNumEntries(DuVert* v) const {
    int id = v->id;
    return id >= 0 && id < int(lists_.size()) ? int(lists_[id].size()) : 0;
}

VertexRemoveInfo* VertexRemoveInfoKeeper::GetEntry(int vertexId) const {
    if (vertexId < 0 || vertexId >= int(lists_.size())) return nullptr;
    VertexRemoveInfo* best = nullptr;
    for (VertexRemoveInfo* rec : lists_[vertexId]) {
        if (rec->heapPos < 0 || rec->key == DBL_MAX) continue;
        if (!best || rec->key < best->key) best = rec;
    }
    return best;
}

void VertexRemoveInfoKeeper::RemoveAll(DuVert* v) {
    int id = v->id;
    if (id < 0 || id >= int(lists_.size())) return;
    RecList& list = lists_[id];
    for (VertexRemoveInfo* rec : list) {
        if (rec->heapPos >= 0) TakeFromHeap(rec);
        Delete(rec);
    }
    list.clear();
}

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
    for (int i = 0; i < count_; i++)
        heap_[i].rec->heapPos = -1;
    count_ = 0;
    for (RecList& list : lists_) {
        for (VertexRemoveInfo* rec : list)
            Delete(rec);
        list.clear();
    }
}

void VertexRemoveInfoKeeper::Dealloc() {
    Flush();
    std::vector<RecList>().swap(lists_);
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
    if (n > 0) GrowHeap(count_ + n);
}

} // namespace zel
