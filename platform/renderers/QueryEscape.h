#pragma once
// `queryescape`: whether the user asked to cancel the running long operation (pressed Escape).
// Long operations poll it between their steps.
//
// Headless stand-in: without a hook it answers false; tests (or a host) set a hook that answers
// in its place. The hook is called on the polling thread; setting it is not synchronised with a
// poll, so set it before the operation starts.

#include <functional>

namespace zel {

// True when the user asked to cancel.
bool queryescape();

// Makes `hook` answer queryescape (null: back to false).
void SetQueryEscapeHook(std::function<bool()> hook);

} // namespace zel
