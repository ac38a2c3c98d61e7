#pragma once
// Numbered placeholders in message texts: for N = 1, 2, ... in turn, every "%N" is replaced by the
// N-th argument (so an earlier argument that contains "%2" is filled in later).

#include "platform/core/CString.h"

#include <initializer_list>
#include <string>

namespace zel {

inline cstring FillArgs(strptr text, std::initializer_list<cstring> args) {
    std::string s(text.view());
    int n = 1;
    for (const cstring& a : args) {
        const std::string mark = "%" + std::to_string(n++);
        for (size_t at = s.find(mark); at != std::string::npos; at = s.find(mark, at + a.size()))
            s.replace(at, mark.size(), a.str());
    }
    return cstring(s);
}

} // namespace zel
