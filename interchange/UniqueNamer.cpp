/*
 * Cleans a text into a printable name and returns it in a form not handed out before. Every
 * returned name is entered in given_, suffixed ones included, so a later text that equals one of
 * them is changed as well.
 */
#include "interchange/UniqueNamer.h"

#include <algorithm>
#include <string>

namespace zel {

namespace {

// The C locale's classes, for bytes of any value.
bool WhiteSpaceQ(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}
bool PrintableQ(unsigned char c) {
    return c >= ' ' && c <= '~';
}

} // namespace

UniqueNamer::UniqueNamer(strptr fallback, int maxNameLength)
    : fallback_(fallback), maxNameLength_(maxNameLength) {}

cstring UniqueNamer::MakeUnique(strptr text) {
    std::string name;
    const int taken = std::clamp(text.Length(), 0, std::max(maxNameLength_, 0));
    for (int i = 0; i < taken; i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (WhiteSpaceQ(c))
            name += '_';
        else if (PrintableQ(c))
            name += char(c);
    }
    if (name.empty()) name = fallback_.c_str();

    bool isNew = false;
    given_.AddNoValue(strptr(name), isNew);
    if (isNew) return cstring(name);
    for (int suffix = 0;; suffix++) {
        const std::string digits = std::to_string(suffix);
        // With a limit of 5, a second "Chair" keeps four characters and becomes "Chai0"; once
        // suffixes 0 to 9 are taken, it keeps three and becomes "Cha10".
        const int keep = std::max(maxNameLength_ - int(digits.size()), 0);
        std::string candidate = name.substr(0, std::size_t(keep)) + digits;
        given_.AddNoValue(strptr(candidate), isNew);
        if (isNew) return cstring(candidate);
    }
}

} // namespace zel
