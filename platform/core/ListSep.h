#pragma once
// ListSep: writes its separator before every item but the first.
//   ListSep sep(", ");
//   for (...) text << sep << name;     // "a, b, c"

#include "platform/core/CString.h"

namespace zel {

class ListSep {
public:
    // The separator text must outlive the ListSep (a literal, typically).
    explicit ListSep(strptr separator) : sep_(separator) {}

    // Appends the separator unless this is the first call (or the first since Reset).
    void Put(cstring& out) {
        if (!first_) out.Add(sep_);
        first_ = false;
    }
    void Reset() { first_ = true; }
    bool FirstQ() const { return first_; }

    friend cstring& operator<<(cstring& out, ListSep& sep) {
        sep.Put(out);
        return out;
    }

private:
    strptr sep_;
    bool first_ = true;
};

} // namespace zel
