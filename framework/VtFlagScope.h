#pragma once
// VtFlagScope: sets tool flags for the life of a scope and clears them on every exit, exceptions
// included (the running guard of a start, the set-host and detaching guards).

#include "framework/VirtTool.h"

namespace zel {

class VtFlagScope {
public:
    VtFlagScope(VirtTool& tool, _VTFlags flag) : tool_(tool), flag_(flag) { tool_.SetVtFlag(flag_, true); }
    ~VtFlagScope() { tool_.SetVtFlag(flag_, false); }
    VtFlagScope(const VtFlagScope&) = delete;
    VtFlagScope& operator=(const VtFlagScope&) = delete;

private:
    VirtTool& tool_;
    _VTFlags flag_;
};

} // namespace zel
