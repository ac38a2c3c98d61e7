/*
 * Implements a text view and an owned text whose single pointer leads to characters preceded by
 * their length and capacity. Appending and replacing go through Grow, which secures the room; the
 * caller then writes the characters, the terminating 0 and the length. Grow may move the block, so
 * s_ and header() must be read again after it. Capacity 0 marks the shared empty text, which is
 * neither written nor freed. Numbers are formatted in a stack buffer and appended through Add.
 */
#include "platform/core/CString.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "platform/core/Bits.h"
#include "platform/core/Memory.h"

namespace zel {

namespace {

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

// The one shared empty text: a header of zeros followed by a terminating 0. It is never written.
struct EmptyText {
    // These two fields lie where header() looks, right before chars, so a cstring pointing at
    // chars reads length 0 and capacity 0.
    int32_t length = 0;
    int32_t capacity = 0;
    char chars[8] = {};
};
alignas(8) EmptyText g_empty;

char* EmptyChars() {
    return g_empty.chars;
}

} // namespace

strptr::strptr(const char* text) : p_(text), n_(text ? std::strlen(text) : 0) {}

int strptr::Find(strptr what, bool last) const {
    std::size_t pos = last ? view().rfind(what.view()) : view().find(what.view());
    return pos == std::string_view::npos ? -1 : int(pos);
}

int strptr::Compare(strptr other, bool ignoreCase) const {
    if (!ignoreCase) {
        int c = view().compare(other.view());
        return c < 0 ? -1 : (c > 0 ? 1 : 0);
    }
    std::size_t n = n_ < other.n_ ? n_ : other.n_;
    for (std::size_t i = 0; i < n; ++i) {
        // Compared as unsigned, so bytes from 0x80 up sort after ASCII whether or not char is
        // signed.
        unsigned char a = (unsigned char)Lower(data()[i]), b = (unsigned char)Lower(other.data()[i]);
        if (a != b) return a < b ? -1 : 1;
    }
    // With an equal common part the shorter text sorts first: "ab" before "ABC" when case is
    // ignored.
    return n_ == other.n_ ? 0 : (n_ < other.n_ ? -1 : 1);
}

bool strptr::EqualQ(strptr other, bool ignoreCase) const {
    return n_ == other.n_ && Compare(other, ignoreCase) == 0;
}

cstring::cstring() noexcept : s_(EmptyChars()) {}

// s_ must point at a valid header before Set runs, because Set and Grow read the length and
// capacity through it.
cstring::cstring(strptr text) : s_(EmptyChars()) {
    Set(text);
}

cstring::cstring(const cstring& other) : s_(EmptyChars()) {
    Set(other.view());
}

cstring::cstring(cstring&& other) noexcept : s_(other.s_) {
    other.s_ = EmptyChars();
}

cstring& cstring::operator=(const cstring& other) {
    if (this != &other) Set(other.view());
    return *this;
}

cstring& cstring::operator=(cstring&& other) noexcept {
    if (this != &other) {
        Free();
        s_ = other.s_;
        other.s_ = EmptyChars();
    }
    return *this;
}

void cstring::FreeStorage() {
    free_chk(header());
    s_ = EmptyChars();
}

// Changes only the capacity and perhaps the block; text and length stay. Doubling keeps repeated
// appends cheap: the first 3 characters get capacity 15, and needing a 16th raises it to 30.
void cstring::Grow(std::size_t needed) {
    if (needed > std::size_t(INT32_MAX - 16)) throw std::length_error("cstring too long");
    Header* h = header();
    if (int(needed) <= h->capacity) return;
    std::size_t cap = std::size_t(h->capacity) * 2;
    if (cap < needed) cap = needed;
    if (cap < 15) cap = 15;
    if (cap > std::size_t(INT32_MAX - 16)) cap = std::size_t(INT32_MAX - 16);
    void* block;
    // The shared text is static and cannot be reallocated, so a fresh block is started as a valid
    // empty text; realloc carries the old header and characters along.
    if (SharedEmptyQ()) {
        block = malloc_chk(sizeof(Header) + cap + 1);
        static_cast<Header*>(block)->length = 0;
        static_cast<char*>(block)[sizeof(Header)] = 0;
    } else {
        block = realloc_chk(h, sizeof(Header) + cap + 1);
    }
    Header* nh = static_cast<Header*>(block);
    nh->capacity = int32_t(cap);
    s_ = reinterpret_cast<char*>(nh + 1);
}

cstring& cstring::Set(strptr text) {
    if (text.size() == 0) {
        Empty();
        return *this;
    }
    // The text may lie inside our own storage: copy it out before growing.
    if (text.data() >= s_ && text.data() < s_ + size() + 1) {
        // The copy owns its characters, and after the swap it releases the old block on return,
        // when the view is no longer needed.
        cstring copy(text);
        swap(copy);
        return *this;
    }
    Grow(text.size());
    std::memcpy(s_, text.data(), text.size());
    s_[text.size()] = 0;
    header()->length = int32_t(text.size());
    return *this;
}

cstring& cstring::Add(strptr text) {
    if (text.size() == 0) return *this;
    std::size_t n = size();
    if (text.data() >= s_ && text.data() < s_ + n + 1) {
        // Kept as an offset because Grow may move the block and leave text.data() dangling. Adding
        // "abc" to itself copies 3 characters from offset 0 to offset 3.
        std::size_t offset = std::size_t(text.data() - s_);
        Grow(n + text.size());
        std::memmove(s_ + n, s_ + offset, text.size());
    } else {
        Grow(n + text.size());
        std::memcpy(s_ + n, text.data(), text.size());
    }
    n += text.size();
    s_[n] = 0;
    header()->length = int32_t(n);
    return *this;
}

cstring& cstring::Add(char c) {
    std::size_t n = size();
    Grow(n + 1);
    s_[n] = c;
    s_[n + 1] = 0;
    header()->length = int32_t(n + 1);
    return *this;
}

void cstring::Reserve(int length) {
    if (length > 0) Grow(std::size_t(length));
}

void cstring::Truncate(int length) {
    if (length < 0) length = 0;
    // Also returns for the shared empty text, whose length 0 is never above the request, so
    // nothing is written to it.
    if (length >= Length()) return;
    s_[length] = 0;
    header()->length = length;
}

void cstring::SetLength(int length, char fill) {
    // A negative length lands here too and is cut to 0 by Truncate.
    if (length <= Length()) {
        Truncate(length);
        return;
    }
    int n = Length();
    Grow(std::size_t(length));
    std::memset(s_ + n, fill, std::size_t(length - n));
    s_[length] = 0;
    header()->length = length;
}

void cstring::Empty() {
    if (SharedEmptyQ()) return;
    s_[0] = 0;
    header()->length = 0;
}

void cstring::Free() {
    if (!SharedEmptyQ()) FreeStorage();
}

cstring cstring::Replaced(strptr from, strptr to) const {
    // An empty `from` would match at position 0 forever without shortening `rest`.
    if (from.size() == 0) return *this;
    cstring out;
    std::string_view rest = view().view();
    for (;;) {
        std::size_t p = rest.find(from.view());
        if (p == std::string_view::npos) break;
        out.Add(strptr(rest.data(), p)).Add(to);
        // Continues behind the match, so inserted text is never searched: replacing "aa" by "b" in
        // "aaa" gives "ba".
        rest.remove_prefix(p + from.size());
    }
    out.Add(strptr(rest));
    return out;
}

// Compacts in place: k never passes i, so no unread character is overwritten. Indices at or past
// marks.Count() are kept. With nothing removed, the terminator and length are left alone.
void cstring::Remove(const IBitSet& marks) {
    int n = Length(), k = 0;
    for (int i = 0; i < n; ++i)
        if (!(i < marks.Count() && marks.Get(i))) s_[k++] = s_[i];
    if (k != n) {
        s_[k] = 0;
        header()->length = k;
    }
}

cstring cstring::Mid(int start, int length) const {
    int n = Length();
    if (start < 0) start = 0;
    if (start >= n || length <= 0) return cstring();
    // Compares with n - start, since start + length could overflow for the default INT32_MAX.
    if (length > n - start) length = n - start;
    return cstring(strptr(s_ + start, std::size_t(length)));
}

cstring& cstring::AddInt(long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating 0, so the length comes from the end pointer; a 64-bit integer
    // needs at most 20 characters.
    return Add(strptr(buf, std::size_t(r.ptr - buf)));
}

cstring& cstring::AddUInt(unsigned long long value) {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Add(strptr(buf, std::size_t(r.ptr - buf)));
}

cstring& cstring::operator<<(float value) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Add(strptr(buf, std::size_t(r.ptr - buf)));
}

cstring& cstring::operator<<(double value) {
    char buf[48];
    auto r = std::to_chars(buf, buf + sizeof buf, value);
    return Add(strptr(buf, std::size_t(r.ptr - buf)));
}

cstring PrintSizeBytes(double bytes) {
    char buf[64];
    if (!(bytes >= 1024.0)) { // also NaN and negative counts: printed as they are
        std::snprintf(buf, sizeof buf, bytes == 1.0 ? "%.0f byte" : "%.0f bytes", bytes);
        return cstring(buf);
    }
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    int u = 0;
    bytes /= 1024.0;
    // Stops at TB however large the count is. 1536 skips the loop and prints "1.5 KB"; 1048576
    // passes once and prints "1.0 MB".
    while (bytes >= 1024.0 && u < 3) {
        bytes /= 1024.0;
        ++u;
    }
    std::snprintf(buf, sizeof buf, "%.1f %s", bytes, units[u]);
    return cstring(buf);
}

uint32_t HashText(strptr text, bool ignoreCase) {
    uint32_t h = 2166136261u;
    for (char c : text) {
        // The unsigned cast keeps the hash the same on platforms with signed and unsigned char. An
        // empty text returns the starting value.
        h ^= (unsigned char)(ignoreCase ? Lower(c) : c);
        h *= 16777619u;
    }
    return h;
}

} // namespace zel
