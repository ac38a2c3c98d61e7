#pragma once
// Pools for many small records.
//
// MemMgrBase: fixed-size nodes handed out from blocks of `nodesPerBlock` nodes. New() answers
// uninitialised memory for one node (aligned for any fundamental type), Delete() gives a node back
// for reuse. Node addresses never move. Blocks are freed only by Flush() or the destructor, which do
// not run destructors of whatever lives in the nodes. Never answers null (std::bad_alloc).
//
// SerialAlloc: variable-size blocks carved out of chunks of at least `blockSize` bytes (1024 by
// default). Alloc(size) answers memory for `size` bytes (aligned as New), Free() marks a block free
// for reuse by later Allocs (a large free block is split), CoalesceFreeBlocks() joins neighbouring
// free blocks so that larger requests can reuse them. Flush() drops every block at once.
//
// Neither is thread-safe.

#include <cstddef>
#include <cstdint>

namespace zel {

class MemMgrBase {
public:
    MemMgrBase(int nodeSize, int nodesPerBlock);
    MemMgrBase(const MemMgrBase&) = delete;
    MemMgrBase& operator=(const MemMgrBase&) = delete;
    ~MemMgrBase();

    void* New();
    // Gives a node from New back; null is ignored.
    void Delete(void* node);
    // Frees every block: all nodes become invalid.
    void Flush();

    int NodeSize() const { return nodeSize_; }
    int NodesPerBlock() const { return perBlock_; }
    // Nodes handed out and not given back.
    int LiveCount() const { return live_; }
    // Adds this pool's memory: bytes in live nodes, bytes allocated, blocks.
    void AddMemUsage(double& used, double& allocated, double& blocks) const;

private:
    struct Block;
    int nodeSize_;
    int perBlock_;
    int live_ = 0;
    int blockCount_ = 0;
    Block* blocks_ = nullptr;
    void* free_ = nullptr; // free list through the first word of each free node
    char* next_ = nullptr; // unused tail of the newest block
    char* limit_ = nullptr;
};

class SerialAlloc {
public:
    explicit SerialAlloc(int blockSize = 1024);
    SerialAlloc(const SerialAlloc&) = delete;
    SerialAlloc& operator=(const SerialAlloc&) = delete;
    ~SerialAlloc();

    void* Alloc(std::size_t size);
    // Gives a block from Alloc back; null is ignored.
    void Free(void* block);
    // Joins runs of neighbouring free blocks into one free block each.
    void CoalesceFreeBlocks();
    // Makes sure that the next request of `bytes` needs no new chunk (making one when it would).
    void Reserve(std::size_t bytes);
    // Drops every block and chunk.
    void Flush();

    int BlockSize() const { return blockSize_; }
    // Blocks handed out and not given back.
    int LiveCount() const { return live_; }
    // Adds this allocator's memory: bytes in live blocks, bytes allocated, chunks.
    void AddMemUsage(double& used, double& allocated, double& blocks) const;
    // A one-line description for diagnostics ("SerialAlloc: 3 live, 240 bytes in 1 chunks").
    void Print(char* buffer, std::size_t size) const;

private:
    struct Chunk;
    struct Head;
    Head* FindFree(std::size_t size);
    // Appends a free block to the free list, growing the list as needed.
    void PushFree(Head* h);
    Chunk* NewChunk(std::size_t payload);

    int blockSize_;
    int live_ = 0;
    std::size_t liveBytes_ = 0;
    Chunk* chunks_ = nullptr; // newest first
    Head** free_ = nullptr;   // the free blocks, in the order they were freed
    std::size_t freeCount_ = 0;
    std::size_t freeCap_ = 0;
};

} // namespace zel
