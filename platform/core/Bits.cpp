/*
 * Keeps a set of bits as 32-bit words in one heap block that each set owns alone: copying
 * duplicates the block, moving hands it over. Counting and searching work on whole words, so
 * SetAll and Resize keep the unused high bits of the last word clear. An empty set has a null
 * pointer and count 0, the state Dealloc restores.
 */
#include "platform/core/Bits.h"

#include <cassert>
#include <cstring>

#include "platform/core/Memory.h"

namespace zel {

// The member defaults make this an empty set first, so the Dealloc inside the assignment finds a
// null pointer, not garbage.
IBitSet::IBitSet(const IBitSet& other) {
    *this = other;
}

IBitSet::IBitSet(IBitSet&& other) noexcept : words_(other.words_), count_(other.count_) {
    other.words_ = nullptr;
    other.count_ = 0;
}

IBitSet& IBitSet::operator=(const IBitSet& other) {
    if (this == &other) return *this;
    Dealloc();
    if (other.count_ > 0) {
        std::size_t bytes = std::size_t(other.WordCount()) * 4;
        words_ = static_cast<uint32_t*>(malloc_chk(bytes));
        std::memcpy(words_, other.words_, bytes);
        count_ = other.count_;
    }
    return *this;
}

IBitSet& IBitSet::operator=(IBitSet&& other) noexcept {
    if (this != &other) {
        Dealloc();
        words_ = other.words_;
        count_ = other.count_;
        other.words_ = nullptr;
        other.count_ = 0;
    }
    return *this;
}

void IBitSet::ClearAll() {
    if (words_) std::memset(words_, 0, std::size_t(WordCount()) * 4);
}

void IBitSet::SetAll() {
    if (!words_) return;
    int n = WordCount();
    std::memset(words_, 0xFF, std::size_t(n) * 4);
    // Bits past Count() stay clear, so that CountSet and NextSet never see them.
    if (count_ & 31) words_[n - 1] = (1u << (count_ & 31)) - 1;
}

int IBitSet::CountSet() const {
    int total = 0;
    for (int i = 0, n = WordCount(); i < n; ++i)
        total += __builtin_popcount(words_[i]);
    return total;
}

int IBitSet::NextSet(int from) const {
    if (from < 0) from = 0;
    if (from >= count_) return -1;
    int w = from >> 5;
    // Drops the bits below `from` in its word: for from = 37, w is 1 and the lowest 5 bits are
    // masked off. Later words are taken whole.
    uint32_t bits = words_[w] & (~0u << (from & 31));
    for (int n = WordCount();;) {
        if (bits) {
            int i = (w << 5) + __builtin_ctz(bits);
            return i < count_ ? i : -1;
        }
        if (++w >= n) return -1;
        bits = words_[w];
    }
}

void IBitSet::Resize(int count) {
    assert(count >= 0);
    if (count <= 0) {
        Dealloc();
        return;
    }
    int oldWords = WordCount(), newWords = (count + 31) >> 5;
    if (newWords != oldWords) words_ = static_cast<uint32_t*>(realloc_chk(words_, std::size_t(newWords) * 4));
    if (newWords > oldWords) std::memset(words_ + oldWords, 0, std::size_t(newWords - oldWords) * 4);
    int oldCount = count_;
    count_ = count;
    // Clear the bits beyond the new end (shrinking) and the tail of the last old word (growing).
    int keep = oldCount < count ? oldCount : count;
    // Growing from 40 to 70 bits, keep is 40 and w is 1: the mask 0xFF keeps indices 32 to 39 and
    // clears the rest of that word, while word 2 was zeroed above.
    int w = keep >> 5;
    if (keep & 31 && w < newWords) words_[w] &= (1u << (keep & 31)) - 1;
    if (count & 31) words_[newWords - 1] &= (1u << (count & 31)) - 1;
}

void IBitSet::Dealloc() {
    free_chk(words_);
    words_ = nullptr;
    count_ = 0;
}

void IBitSet::AddMemUsage(double& used, double& allocated, double& blocks) const {
    if (!words_) return;
    used += double(WordCount()) * 4;
    allocated += double(WordCount()) * 4;
    blocks += 1;
}

} // namespace zel
