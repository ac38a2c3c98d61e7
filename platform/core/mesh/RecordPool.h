#pragma once
// `RecordPool<T>`: the block storage of a mesh's faces or vertices.
//
// Records are handed out from large blocks (one block per bulk request, so a mesh built from
// indexed triangles has its faces contiguous, in id order) and returned to a free list threaded
// through their `next` links; a returned record carries id -1. Records never move: pointers to them
// stay valid until they are freed or the pool is emptied. Not thread-safe. Out of memory throws
// std::bad_alloc (through malloc_chk).

#include "platform/core/Memory.h"

#include <cstddef>
#include <new>
#include <type_traits>

namespace zel {

template <class T>
class RecordPool {
public:
    RecordPool() = default;
    RecordPool(const RecordPool&) = delete;
    RecordPool& operator=(const RecordPool&) = delete;
    ~RecordPool() { FreeAll(); }

    // One record, default-initialised.
    T* Alloc() {
        if (free_) {
            T* r = free_;
            free_ = r->next;
            *r = T();
            freeCount_--;
            return r;
        }
        if (tailUsed_ == tailSize_) NewBlock(tailSize_ ? tailSize_ * 2 : 64);
        T* r = new (tail_ + tailUsed_++) T();
        return r;
    }

    // `n` default-initialised records at consecutive addresses (n > 0).
    T* AllocRun(std::size_t n) {
        if (tailSize_ - tailUsed_ < n) NewBlock(n);
        T* r = tail_ + tailUsed_;
        for (std::size_t i = 0; i < n; i++)
            new (r + i) T();
        tailUsed_ += n;
        return r;
    }

    // `n` records at consecutive addresses whose fields the caller writes before any other use
    // (T must be trivially copyable; nothing is constructed).
    T* AllocRunRaw(std::size_t n) {
        static_assert(std::is_trivially_copyable_v<T>);
        if (tailSize_ - tailUsed_ < n) NewBlock(n);
        T* r = tail_ + tailUsed_;
        tailUsed_ += n;
        return r;
    }

    // Returns a record to the pool (it then carries id -1).
    void Free(T* r) {
        r->id = -1;
        r->next = free_;
        free_ = r;
        freeCount_++;
    }

    // Frees every block: all records handed out become invalid.
    void FreeAll() {
        Block* b = blocks_;
        while (b) {
            Block* nb = b->next;
            free_chk(b);
            b = nb;
        }
        blocks_ = nullptr;
        tail_ = nullptr;
        tailSize_ = tailUsed_ = 0;
        free_ = nullptr;
        freeCount_ = 0;
        bytes_ = 0;
    }

    // Calls f(T*) for every record handed out and not returned (id != -1), block by block.
    template <class F>
    void ForEachInUse(F f) {
        for (Block* b = blocks_; b; b = b->next) {
            T* r = reinterpret_cast<T*>(reinterpret_cast<char*>(b) + kHeader);
            std::size_t used = r == tail_ ? tailUsed_ : b->used;
            for (std::size_t i = 0; i < used; i++)
                if (r[i].id != -1) f(r + i);
        }
    }

    std::size_t Bytes() const { return bytes_; }
    std::size_t FreeCount() const { return freeCount_; }

private:
    struct Block {
        Block* next;
        std::size_t size;
        std::size_t used; // records handed out from this block (the tail block counts in tailUsed_)
    };
    static constexpr std::size_t kHeader = (sizeof(Block) + alignof(T) - 1) / alignof(T) * alignof(T);

    void NewBlock(std::size_t n) {
        if (blocks_) blocks_->used = tailUsed_;
        void* mem = malloc_chk(kHeader + n * sizeof(T));
        Block* b = static_cast<Block*>(mem);
        b->next = blocks_;
        b->size = n;
        b->used = 0;
        blocks_ = b;
        tail_ = reinterpret_cast<T*>(static_cast<char*>(mem) + kHeader);
        tailSize_ = n;
        tailUsed_ = 0;
        bytes_ += kHeader + n * sizeof(T);
    }

    Block* blocks_ = nullptr;
    T* tail_ = nullptr;
    std::size_t tailSize_ = 0, tailUsed_ = 0;
    T* free_ = nullptr;
    std::size_t freeCount_ = 0;
    std::size_t bytes_ = 0;
};

} // namespace zel
