#pragma once
// GUIDs: 16-byte identifiers of interfaces, commands, events and modules.
//
// Text form: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits; the braces are optional when
// parsing, and both or neither must be present). Data1..Data3 print as numbers, Data4 as bytes in
// order, the usual grouping. Comparison goes by the four 32-bit words.

#include <cstdint>
#include <cstring>

#include "platform/core/CString.h"

// The Win32 layout; global as on Windows, also reachable as zel::GUID.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
static_assert(sizeof(GUID) == 16, "GUID is 16 bytes");
using IID = GUID;

namespace zel {
using ::GUID;
// The GUID as four 32-bit words (Data1, Data2|Data3<<16, Data4[0..3], Data4[4..7], little-endian).
inline void GuidWords(const GUID& g, uint32_t w[4]) {
    std::memcpy(w, &g, 16);
}
} // namespace zel

// Comparison by the four 32-bit words (the same address counts as equal); global, beside GUID.
inline bool operator==(const GUID& a, const GUID& b) {
    return &a == &b || std::memcmp(&a, &b, 16) == 0;
}
inline bool operator!=(const GUID& a, const GUID& b) {
    return !(a == b);
}
// An order by the four words, first word first.
inline bool operator<(const GUID& a, const GUID& b) {
    uint32_t x[4], y[4];
    zel::GuidWords(a, x);
    zel::GuidWords(b, y);
    for (int i = 0; i < 4; ++i)
        if (x[i] != y[i]) return x[i] < y[i];
    return false;
}

namespace zel {

inline constexpr GUID kNullGuid = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};

// Reads a GUID from `text`; answers false and leaves `out` alone when the text is not exactly one
// GUID (with or without braces; no blanks).
bool ParseGuid(strptr text, GUID& out);
// Whether `text` is exactly one GUID text (as ParseGuid accepts it).
bool IsGuid(strptr text);
// The flag of PrintGuid that puts the braces around the text.
inline constexpr int kGuidBraces = 1;
// Prints a GUID in upper-case hex; kGuidBraces in `flags` puts the braces around it.
cstring PrintGuid(const GUID& g, int flags = kGuidBraces);
// A 32-bit hash of a GUID (for hash maps).
inline uint32_t HashGuid(const GUID& g) {
    uint32_t w[4];
    GuidWords(g, w);
    return w[0] ^ (w[1] * 0x9E3779B1u) ^ (w[2] * 0x85EBCA77u) ^ (w[3] * 0xC2B2AE3Du);
}

namespace guid_detail {
constexpr int Hex(char c) {
    return c >= '0' && c <= '9'   ? c - '0'
           : c >= 'a' && c <= 'f' ? c - 'a' + 10
           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                  : throw "GUID literal: not a hex digit";
}
constexpr uint32_t HexN(const char* s, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 16 + uint32_t(Hex(s[i]));
    return v;
}
} // namespace guid_detail

// A GUID from a literal at compile time: MakeGuid("{25BCA832-546E-476E-A40E-4E13F7A0BB5F}").
template <std::size_t N>
consteval GUID MakeGuid(const char (&t)[N]) {
    static_assert(N == 39, "MakeGuid wants the braced 38-character form");
    const char* s = t + 1;
    if (t[0] != '{' || t[37] != '}' || s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-')
        throw "GUID literal: bad form";
    GUID g{};
    g.Data1 = guid_detail::HexN(s, 8);
    g.Data2 = uint16_t(guid_detail::HexN(s + 9, 4));
    g.Data3 = uint16_t(guid_detail::HexN(s + 14, 4));
    g.Data4[0] = uint8_t(guid_detail::HexN(s + 19, 2));
    g.Data4[1] = uint8_t(guid_detail::HexN(s + 21, 2));
    for (int i = 0; i < 6; ++i)
        g.Data4[2 + i] = uint8_t(guid_detail::HexN(s + 24 + 2 * i, 2));
    return g;
}

} // namespace zel
