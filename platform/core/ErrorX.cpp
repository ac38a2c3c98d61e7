#include "platform/core/ErrorX.h"

#include <string>
#include <vector>

namespace zel {

namespace {
// Prefixes are per thread: a worker's errors must not carry the UI thread's context.
thread_local std::vector<std::string> t_prefixes;
} // namespace

ErrorX::ErrorX(strptr message) {
    if (message.empty()) return;
    message_ = CurrentErrorPrefix();
    message_.Add(message);
}

ErrorX ErrorX::Raw(strptr message) {
    ErrorX e;
    e.message_ = cstring(message);
    return e;
}

TempErrorPrefix::TempErrorPrefix(strptr prefix) {
    t_prefixes.emplace_back(prefix.data(), prefix.size());
}

TempErrorPrefix::~TempErrorPrefix() {
    t_prefixes.pop_back();
}

cstring CurrentErrorPrefix() {
    cstring s;
    for (const std::string& p : t_prefixes)
        s.Add(strptr(p));
    return s;
}

} // namespace zel
