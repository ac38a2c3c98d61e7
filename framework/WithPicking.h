#pragma once
// WithPicking: the picking interface of a view pane, reached through the pane's cast interface
// (PaneCast::CastTo) with IID_WithPicking. The pane makes pickers of its own kind and picks with them
// at a window point of its viewport; the picker then answers what was hit (VirtPicker.h).
//
// Operations in slot order (the order is part of the interface): CreatePicker, Pick.
// No reference to the interface is handed out: it lives as long as its pane. Host's thread only;
// nothing here throws.

#include "framework/VirtPicker.h"
#include "platform/core/Guid.h"
#include "platform/core/RefPtr.h"
#include "platform/core/geom/Vector.h"

namespace zel {

// Interface id of WithPicking: {D938CE3A-464E-4F50-A426-FC0C8FDABCBC}.
inline constexpr GUID IID_WithPicking = MakeGuid("{D938CE3A-464E-4F50-A426-FC0C8FDABCBC}");

class WithPicking {
public:
    // Fills `out` with a new picker of this pane (the previous one held there is released).
    virtual void CreatePicker(refptr<VirtPicker>& out) = 0;
    // Picks at the window point with `picker` (made by CreatePicker of this pane; another kind of
    // picker, or null, is left as it is).
    virtual void Pick(VirtPicker* picker, const IPoint& window) = 0;

protected:
    ~WithPicking() = default;
};

} // namespace zel
