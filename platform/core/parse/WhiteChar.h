#pragma once
// WhiteCharQ: the white-space set over the characters 0..127: blank, tab, line feed, vertical tab,
// form feed and carriage return. Any other value (also above 127) is not white.

namespace zel {

inline bool WhiteCharQ(int c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace zel
