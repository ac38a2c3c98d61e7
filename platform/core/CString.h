#pragma once
// Text of the core library: `strptr`, a read-only (pointer, length) view, and `cstring`, an owned,
// growable text held by one pointer to its characters.
//
// A cstring's length (and capacity) sit in a small header right before its characters, which are
// always followed by a terminating 0. Every empty cstring points at one shared, static empty text,
// so making, copying and clearing empty texts allocates nothing. Copies are deep; moves are cheap.
// Lengths are int (the core's 32-bit counts); a text longer than INT32_MAX throws std::length_error.
// Nothing here is thread-safe beyond what the standard containers give: one writer per object.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zel {

class IBitSet;
class cstring;

// A read-only view of characters: a pointer and a length; the text need not end with 0.
// The viewed text must outlive the view. A null pointer is the empty text.
class strptr {
public:
    constexpr strptr() = default;
    constexpr strptr(const char* text, std::size_t length) : p_(text), n_(length) {}
    // A 0-terminated text; null gives the empty view.
    strptr(const char* text);
    strptr(const std::string& text) : p_(text.data()), n_(text.size()) {}
    constexpr strptr(std::string_view text) : p_(text.data()), n_(text.size()) {}

    constexpr const char* data() const { return p_ ? p_ : ""; }
    constexpr std::size_t size() const { return n_; }
    constexpr int Length() const { return int(n_); }
    constexpr bool empty() const { return n_ == 0; }
    constexpr bool EmptyQ() const { return n_ == 0; }
    constexpr char operator[](std::size_t i) const { return p_[i]; }
    constexpr const char* begin() const { return data(); }
    constexpr const char* end() const { return data() + n_; }
    constexpr std::string_view view() const { return std::string_view(data(), n_); }
    operator std::string_view() const { return view(); }
    std::string str() const { return std::string(data(), n_); }

    // Position of the first (or, with `last`, the last) occurrence of `what`, or -1.
    int Find(strptr what, bool last = false) const;
    // Byte comparison; case-insensitive (ASCII) when asked.
    int Compare(strptr other, bool ignoreCase = false) const;
    bool EqualQ(strptr other, bool ignoreCase = false) const;

    friend bool operator==(strptr a, strptr b) { return a.view() == b.view(); }
    friend bool operator!=(strptr a, strptr b) { return a.view() != b.view(); }
    friend bool operator<(strptr a, strptr b) { return a.view() < b.view(); }

private:
    const char* p_ = nullptr;
    std::size_t n_ = 0;
};

// An owned text: one pointer to 0-terminated characters, length stored before them.
class cstring {
public:
    using zel_relocatable = void; // one owning pointer: arrays may move it bytewise
    cstring() noexcept;
    cstring(strptr text);
    cstring(const char* text) : cstring(strptr(text)) {}
    cstring(const std::string& text) : cstring(strptr(text)) {}
    cstring(const char* text, std::size_t length) : cstring(strptr(text, length)) {}
    cstring(const cstring& other);
    cstring(cstring&& other) noexcept;
    cstring& operator=(const cstring& other);
    cstring& operator=(cstring&& other) noexcept;
    cstring& operator=(strptr text) { return Set(text); }
    cstring& operator=(const char* text) { return Set(strptr(text)); }
    ~cstring() {
        if (header()->capacity != 0) FreeStorage();
    }

    // Characters, always 0-terminated (never null).
    const char* c_str() const { return s_; }
    const char* data() const { return s_; }
    char* Chars() { return s_; } // writable; do not write past Length()
    int Length() const { return header()->length; }
    std::size_t size() const { return std::size_t(header()->length); }
    int Capacity() const { return header()->capacity; }
    bool EmptyQ() const { return header()->length == 0; }
    bool empty() const { return header()->length == 0; }
    char operator[](std::size_t i) const { return s_[i]; }
    char& operator[](std::size_t i) { return s_[i]; }
    const char* begin() const { return s_; }
    const char* end() const { return s_ + size(); }
    operator strptr() const { return strptr(s_, size()); }
    strptr view() const { return strptr(s_, size()); }
    std::string str() const { return std::string(s_, size()); }
    // True when this text uses the one shared empty text (no storage of its own: capacity 0).
    bool SharedEmptyQ() const { return header()->capacity == 0; }

    // Replace the text; append text or a character. Aliasing (adding a text to itself) is allowed.
    cstring& Set(strptr text);
    cstring& Add(strptr text);
    cstring& Add(char c);
    // Make room for `length` characters without changing the text.
    void Reserve(int length);
    // Cut to `length` characters (no-op when already shorter).
    void Truncate(int length);
    // Set the length to `length`: cut or pad with `fill`.
    void SetLength(int length, char fill = ' ');
    // Empty the text but keep the storage for reuse.
    void Empty();
    // Empty the text and give the storage back (back to the shared empty text).
    void Free();

    // Position of the first (or, with `last`, the last) occurrence of `what`, or -1.
    int Find(strptr what, bool last = false) const { return view().Find(what, last); }
    // A copy with every occurrence of `from` replaced by `to` (from left to right, no re-scan).
    cstring Replaced(strptr from, strptr to) const;
    // Removes in one pass every character whose index is set in `marks`.
    void Remove(const IBitSet& marks);
    // A part of the text (clamped to the text).
    cstring Mid(int start, int length = INT32_MAX) const;

    // Appending output: decimal integers; floats and doubles in their shortest text that reads back
    // to the same value; single characters; texts.
    cstring& operator<<(strptr text) { return Add(text); }
    cstring& operator<<(const char* text) { return Add(strptr(text)); }
    cstring& operator<<(const cstring& text) { return Add(text.view()); }
    cstring& operator<<(const std::string& text) { return Add(strptr(text)); }
    cstring& operator<<(char c) { return Add(c); }
    cstring& operator<<(int value) { return AddInt(value); }
    cstring& operator<<(unsigned value) { return AddUInt(value); }
    cstring& operator<<(long value) { return AddInt(value); }
    cstring& operator<<(unsigned long value) { return AddUInt(value); }
    cstring& operator<<(long long value) { return AddInt(value); }
    cstring& operator<<(unsigned long long value) { return AddUInt(value); }
    cstring& operator<<(float value);
    cstring& operator<<(double value);
    cstring& operator<<(bool value) = delete; // say which text a flag should give

    friend bool operator==(const cstring& a, const cstring& b) { return a.view() == b.view(); }
    friend bool operator!=(const cstring& a, const cstring& b) { return !(a == b); }
    friend bool operator==(const cstring& a, strptr b) { return a.view() == b; }
    friend bool operator!=(const cstring& a, strptr b) { return !(a.view() == b); }
    friend bool operator==(const cstring& a, const char* b) { return a.view() == strptr(b); }
    friend bool operator!=(const cstring& a, const char* b) { return !(a.view() == strptr(b)); }
    friend bool operator==(const cstring& a, const std::string& b) { return a.view() == strptr(b); }
    friend bool operator!=(const cstring& a, const std::string& b) { return !(a.view() == strptr(b)); }
    friend bool operator<(const cstring& a, const cstring& b) { return a.view() < b.view(); }

    void swap(cstring& other) noexcept {
        char* t = s_;
        s_ = other.s_;
        other.s_ = t;
    }

private:
    struct Header {
        int32_t length;
        int32_t capacity; // 0 for the shared empty text
    };
    Header* header() const { return reinterpret_cast<Header*>(s_) - 1; }
    void Grow(std::size_t needed); // capacity for at least `needed` characters
    void FreeStorage();            // gives the own storage back; back to the shared empty text
    cstring& AddInt(long long value);
    cstring& AddUInt(unsigned long long value);

    char* s_;
};

// A byte count for people: below 1024 "N bytes" ("1 byte" for one), otherwise the value in KB, MB, GB
// or TB (powers of 1024) with one decimal ("1.5 KB", "12.0 MB").
cstring PrintSizeBytes(double bytes);

// A 32-bit hash of a text (FNV-1a); case-folded (ASCII) when asked.
uint32_t HashText(strptr text, bool ignoreCase = false);

} // namespace zel
