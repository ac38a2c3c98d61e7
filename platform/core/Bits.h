#pragma once
// Bit helpers of the core library: `IBitSet` (a fixed-size set of bits), `BitAllocator64` (hands out
// bits of a 64-bit word) and `IndexOfFirst1` (lowest set bit).

#include <cstdint>

namespace zel {

// Index of the lowest set bit, or -1 when no bit is set.
inline int IndexOfFirst1(uint32_t bits) {
    return bits ? __builtin_ctz(bits) : -1;
}
inline int IndexOfFirst1(uint64_t bits) {
    return bits ? __builtin_ctzll(bits) : -1;
}

// Number of significant bits of a value (0 for 0, 1 for 1, 3 for 5).
inline int n_sig_bits(uint32_t value) {
    return value ? 32 - __builtin_clz(value) : 0;
}

// n bits, all clear when made; bit i lives in 32-bit word i/32 at bit i%32.
// Indices are not checked beyond an assert: callers stay inside Count().
class IBitSet {
public:
    IBitSet() = default;
    explicit IBitSet(int count) { Resize(count); }
    IBitSet(const IBitSet& other);
    IBitSet(IBitSet&& other) noexcept;
    IBitSet& operator=(const IBitSet& other);
    IBitSet& operator=(IBitSet&& other) noexcept;
    ~IBitSet() { Dealloc(); }

    int Count() const { return count_; }
    int WordCount() const { return (count_ + 31) >> 5; }
    const uint32_t* Words() const { return words_; }
    uint32_t* Words() { return words_; }

    bool Get(int i) const { return (words_[i >> 5] >> (i & 31)) & 1u; }
    bool operator[](int i) const { return Get(i); }
    void Set(int i) { words_[i >> 5] |= 1u << (i & 31); }
    void Clear(int i) { words_[i >> 5] &= ~(1u << (i & 31)); }
    void Put(int i, bool on) { on ? Set(i) : Clear(i); }
    // Sets bit i and answers whether it was clear before.
    bool TestAndSet(int i) {
        uint32_t m = 1u << (i & 31), &w = words_[i >> 5];
        bool was = w & m;
        w |= m;
        return !was;
    }

    void ClearAll();
    void SetAll();
    // Number of set bits.
    int CountSet() const;
    // Index of the first set bit at or after `from`, or -1.
    int NextSet(int from) const;
    // New size; bits kept where both sizes have them, new bits clear.
    void Resize(int count);
    // Frees the storage; the set becomes empty (Count() 0).
    void Dealloc();
    // Adds this set's memory: bytes in use, bytes allocated, blocks.
    void AddMemUsage(double& used, double& allocated, double& blocks) const;

private:
    uint32_t* words_ = nullptr;
    int count_ = 0;
};

// A view of n bits in 32-bit words (bit i in word i/32 at bit i%32), such as those of an IBitSet;
// it borrows the words. Indices are checked by assert only.
class bitptr {
public:
    bitptr() = default;
    bitptr(uint32_t* words, int count) : words_(words), count_(count) {}
    bitptr(IBitSet& set) : words_(set.Words()), count_(set.Count()) {}

    int Count() const { return count_; }
    bool Get(int i) const { return (words_[i >> 5] >> (i & 31)) & 1u; }
    void Set(int i) { words_[i >> 5] |= 1u << (i & 31); }
    void Clear(int i) { words_[i >> 5] &= ~(1u << (i & 31)); }

private:
    uint32_t* words_ = nullptr;
    int count_ = 0;
};

// Hands out bits of a 64-bit word. `alloc(n)` answers a mask of the n lowest free bits, now in use,
// or 0 when fewer than n bits are free (then nothing changes). `free(mask)` gives bits back.
class BitAllocator64 {
public:
    explicit BitAllocator64(uint64_t used = 0) : used_(used) {}

    uint64_t alloc(int n = 1) {
        if (n <= 0) return 0;
        uint64_t mask = 0, freeBits = ~used_;
        for (int k = 0; k < n; ++k) {
            if (!freeBits) return 0;
            uint64_t low = freeBits & (~freeBits + 1);
            mask |= low;
            freeBits &= ~low;
        }
        used_ |= mask;
        return mask;
    }
    void free(uint64_t mask) { used_ &= ~mask; }
    uint64_t used() const { return used_; }
    bool FullQ() const { return used_ == ~uint64_t(0); }

private:
    uint64_t used_;
};

} // namespace zel
