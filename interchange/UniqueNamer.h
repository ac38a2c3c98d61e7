#pragma once
// `UniqueNamer`: makes plain names that are unique among the names it has given, for one kind of
// name (objects, parts) during one export.
//
// A name is made from a text: at most maxNameLength characters of it are taken, each white-space
// character becomes "_", each other printable ASCII character stays, every other byte is dropped;
// an empty result becomes the fallback name. A name already given gets the first free suffix 0, 1,
// 2, ... in decimal, the name cut to at most maxNameLength - (length of the suffix) characters
// before it. (So a fallback longer than maxNameLength is given uncut the first time, and a suffix
// longer than maxNameLength makes a longer name.) Names compare exactly (case matters).

#include "platform/core/CString.h"
#include "platform/core/Maps.h"

namespace zel {

class UniqueNamer {
public:
    UniqueNamer(strptr fallback, int maxNameLength);
    UniqueNamer(const UniqueNamer&) = delete;
    UniqueNamer& operator=(const UniqueNamer&) = delete;

    // A name made from `text` that this namer has not given before; it is now given.
    cstring MakeUnique(strptr text);

private:
    cstring fallback_;
    int maxNameLength_;
    StrMap<uint8_t> given_{true};
};

} // namespace zel
