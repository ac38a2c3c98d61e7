/*
 * Keeps one replaceable predicate for the whole program and answers each poll from it, or false
 * while none is set.
 */
#include "platform/renderers/QueryEscape.h"

#include <utility>

namespace zel {

namespace {

std::function<bool()>& Hook() {
    static std::function<bool()> hook;
    return hook;
}

} // namespace

bool queryescape() {
    const std::function<bool()>& hook = Hook();
    return hook ? hook() : false;
}

void SetQueryEscapeHook(std::function<bool()> hook) {
    Hook() = std::move(hook);
}

} // namespace zel
