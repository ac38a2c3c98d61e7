#include "platform/core/MemMgr.h"

#include <cassert>
#include <cstdio>
#include <new>

#include "platform/core/Memory.h"

namespace zel {

namespace {
constexpr std::size_t kAlign = alignof(std::max_align_t);
std::size_t AlignUp(std::size_t n) {
    return (n + kAlign - 1) / kAlign * kAlign;
}
} // namespace

// ---- MemMgrBase

struct MemMgrBase::Block {
    Block* next;
};

MemMgrBase::MemMgrBase(int nodeSize, int nodesPerBlock)
    : nodeSize_(int(AlignUp(std::size_t(nodeSize < int(sizeof(void*)) ? int(sizeof(void*)) : nodeSize)))),
      perBlock_(nodesPerBlock > 0 ? nodesPerBlock : 1) {}

MemMgrBase::~MemMgrBase() {
    Flush();
}

void* MemMgrBase::New() {
    ++live_;
    if (free_) {
        void* n = free_;
        free_ = *static_cast<void**>(n);
        return n;
    }
    if (next_ == limit_) {
        std::size_t head = AlignUp(sizeof(Block));
        char* mem = static_cast<char*>(malloc_chk(head + std::size_t(nodeSize_) * std::size_t(perBlock_)));
        Block* b = reinterpret_cast<Block*>(mem);
        b->next = blocks_;
        blocks_ = b;
        ++blockCount_;
        next_ = mem + head;
        limit_ = next_ + std::size_t(nodeSize_) * std::size_t(perBlock_);
    }
    void* n = next_;
    next_ += nodeSize_;
    return n;
}

void MemMgrBase::Delete(void* node) {
    if (!node) return;
    assert(live_ > 0);
    --live_;
    *static_cast<void**>(node) = free_;
    free_ = node;
}

void MemMgrBase::Flush() {
    while (blocks_) {
        Block* next = blocks_->next;
        free_chk(blocks_);
        blocks_ = next;
    }
    blockCount_ = 0;
    live_ = 0;
    free_ = nullptr;
    next_ = limit_ = nullptr;
}

void MemMgrBase::AddMemUsage(double& used, double& allocated, double& blocks) const {
    used += double(live_) * nodeSize_;
    allocated += double(blockCount_) * (double(AlignUp(sizeof(Block))) + double(nodeSize_) * perBlock_);
    blocks += blockCount_;
}

// ---- SerialAlloc
//
// Each chunk holds a run of blocks, each behind a Head; `top` marks the end of the carved part.
// Free blocks stay in place (marked) and sit in a free list; a request takes fresh room of the
// newest chunk, else the first free block that fits (split when much larger), else a new chunk.
// Coalescing joins neighbouring free blocks and rebuilds the list, so that emptied chunks serve
// again instead of new ones being made.

struct SerialAlloc::Head {
    std::size_t size; // payload bytes
    std::size_t free; // nonzero when free
};

struct SerialAlloc::Chunk {
    Chunk* next;
    std::size_t capacity; // bytes after the chunk header
    std::size_t top;      // bytes carved so far
    char* Base() { return reinterpret_cast<char*>(this) + AlignUp(sizeof(Chunk)); }
};

namespace {
constexpr std::size_t kHead = (sizeof(std::size_t) * 2 + kAlign - 1) / kAlign * kAlign;
}

SerialAlloc::SerialAlloc(int blockSize) : blockSize_(blockSize > 64 ? blockSize : 64) {}

SerialAlloc::~SerialAlloc() {
    Flush();
}

SerialAlloc::Chunk* SerialAlloc::NewChunk(std::size_t payload) {
    std::size_t cap = payload + kHead;
    if (cap < std::size_t(blockSize_)) cap = std::size_t(blockSize_);
    Chunk* c = static_cast<Chunk*>(malloc_chk(AlignUp(sizeof(Chunk)) + cap));
    c->capacity = cap;
    c->top = 0;
    c->next = chunks_;
    chunks_ = c;
    return c;
}

SerialAlloc::Head* SerialAlloc::FindFree(std::size_t size) {
    // First fit over the free list only: the live blocks are never walked.
    for (std::size_t i = 0; i < freeCount_; ++i) {
        Head* h = free_[i];
        if (h->size < size) continue;
        if (h->size >= size + kHead + kAlign) {
            // Split: the rest stays free in the same list slot.
            Head* rest = reinterpret_cast<Head*>(reinterpret_cast<char*>(h) + kHead + size);
            rest->size = h->size - size - kHead;
            rest->free = 1;
            h->size = size;
            free_[i] = rest;
        } else {
            free_[i] = free_[--freeCount_];
        }
        return h;
    }
    return nullptr;
}

void* SerialAlloc::Alloc(std::size_t size) {
    size = AlignUp(size ? size : 1);
    Head* h = nullptr;
    // Fresh room in the newest chunk first (cheap); then a free block; then a new chunk.
    Chunk* c = chunks_;
    if (c && c->capacity - c->top >= kHead + size) {
        h = reinterpret_cast<Head*>(c->Base() + c->top);
        h->size = size;
        c->top += kHead + size;
    }
    if (!h) h = FindFree(size);
    if (!h) {
        c = NewChunk(size);
        h = reinterpret_cast<Head*>(c->Base());
        h->size = size;
        c->top = kHead + size;
    }
    h->free = 0;
    ++live_;
    liveBytes_ += h->size;
    return reinterpret_cast<char*>(h) + kHead;
}

void SerialAlloc::Free(void* block) {
    if (!block) return;
    Head* h = reinterpret_cast<Head*>(static_cast<char*>(block) - kHead);
    assert(!h->free);
    h->free = 1;
    --live_;
    liveBytes_ -= h->size;
    PushFree(h);
}

void SerialAlloc::PushFree(Head* h) {
    if (freeCount_ == freeCap_) {
        freeCap_ = freeCap_ ? freeCap_ * 2 : 16;
        free_ = static_cast<Head**>(realloc_chk(free_, freeCap_ * sizeof(Head*)));
    }
    free_[freeCount_++] = h;
}

void SerialAlloc::CoalesceFreeBlocks() {
    // Rebuild the free list from the chunks: each run of neighbouring free blocks becomes one.
    freeCount_ = 0;
    for (Chunk* c = chunks_; c; c = c->next) {
        Head* run = nullptr;
        for (std::size_t off = 0; off < c->top;) {
            Head* h = reinterpret_cast<Head*>(c->Base() + off);
            std::size_t step = kHead + h->size;
            if (!h->free) {
                run = nullptr;
            } else if (run) {
                run->size += step;
            } else {
                run = h;
                PushFree(h);
            }
            off += step;
        }
    }
}

void SerialAlloc::Reserve(std::size_t bytes) {
    std::size_t const size = AlignUp(bytes ? bytes : 1);
    // Only where Alloc looks: room in an older chunk would not serve the request.
    if (chunks_ && chunks_->capacity - chunks_->top >= kHead + size) return;
    for (std::size_t i = 0; i < freeCount_; ++i)
        if (free_[i]->size >= size) return;
    NewChunk(size);
}

void SerialAlloc::Flush() {
    while (chunks_) {
        Chunk* next = chunks_->next;
        free_chk(chunks_);
        chunks_ = next;
    }
    free_chk(free_);
    free_ = nullptr;
    freeCount_ = freeCap_ = 0;
    live_ = 0;
    liveBytes_ = 0;
}

void SerialAlloc::AddMemUsage(double& used, double& allocated, double& blocks) const {
    used += double(liveBytes_);
    for (Chunk* c = chunks_; c; c = c->next) {
        allocated += double(AlignUp(sizeof(Chunk)) + c->capacity);
        blocks += 1;
    }
}

void SerialAlloc::Print(char* buffer, std::size_t size) const {
    double used = 0, allocated = 0, blocks = 0;
    AddMemUsage(used, allocated, blocks);
    std::snprintf(buffer, size, "SerialAlloc: %d live, %.0f bytes in %.0f chunks", live_, allocated, blocks);
}

} // namespace zel
