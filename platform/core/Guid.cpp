/*
 * Converts GUIDs between text and their binary fields. ParseGuid checks the length and the dashes
 * first, then reads the hex groups through ReadHex and HexDigit in either letter case. PrintGuid
 * writes upper-case digits, with braces when the flag asks for them, and ParseGuid reads both
 * forms back to the same value.
 */
#include "platform/core/Guid.h"

namespace zel {

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads n hex digits at s; false on any other character.
bool ReadHex(const char* s, int n, uint32_t& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
        int d = HexDigit(s[i]);
        if (d < 0) return false;
        v = v * 16 + uint32_t(d);
    }
    return true;
}

} // namespace

bool ParseGuid(strptr text, GUID& out) {
    const char* s = text.data();
    std::size_t n = text.size();
    if (n == 38) {
        if (s[0] != '{' || s[37] != '}') return false;
        // Past the brace, both forms have their dashes and digits at the same offsets.
        ++s;
    } else if (n != 36) {
        return false;
    }
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return false;
    // Filled locally so that out stays untouched when a group is bad.
    GUID g;
    uint32_t v;
    if (!ReadHex(s, 8, v)) return false;
    g.Data1 = v;
    if (!ReadHex(s + 9, 4, v)) return false;
    g.Data2 = uint16_t(v);
    if (!ReadHex(s + 14, 4, v)) return false;
    g.Data3 = uint16_t(v);
    for (int i = 0; i < 2; ++i) {
        if (!ReadHex(s + 19 + 2 * i, 2, v)) return false;
        g.Data4[i] = uint8_t(v);
    }
    // The last twelve digits fill Data4[2] to Data4[7]; i = 5 reads the pair at offset 34, which
    // ends the 36 characters.
    for (int i = 0; i < 6; ++i) {
        if (!ReadHex(s + 24 + 2 * i, 2, v)) return false;
        g.Data4[2 + i] = uint8_t(v);
    }
    out = g;
    return true;
}

bool IsGuid(strptr text) {
    GUID g;
    return ParseGuid(text, g);
}

cstring PrintGuid(const GUID& g, int flags) {
    static const char digits[] = "0123456789ABCDEF";
    char buf[40];
    int k = 0;
    // Writes the low n hex digits of v, highest first: put(0x2F, 2) shifts by 4 for '2', then by 0
    // for 'F'.
    auto put = [&](uint32_t v, int n) {
        for (int i = n - 1; i >= 0; --i)
            buf[k++] = digits[(v >> (4 * i)) & 15];
    };
    bool braces = (flags & kGuidBraces) != 0;
    if (braces) buf[k++] = '{';
    put(g.Data1, 8);
    buf[k++] = '-';
    put(g.Data2, 4);
    buf[k++] = '-';
    put(g.Data3, 4);
    buf[k++] = '-';
    put(g.Data4[0], 2);
    put(g.Data4[1], 2);
    buf[k++] = '-';
    for (int i = 2; i < 8; ++i)
        put(g.Data4[i], 2);
    if (braces) buf[k++] = '}';
    return cstring(strptr(buf, std::size_t(k)));
}

} // namespace zel
