#pragma once
// Decoration: what a scene element that is not among the scene's objects shows in the views. While
// registered with a scene host (SceneHost::AddDecoration) the host asks it to offer its objects for
// picking, to extend the scene's bounds and to draw itself; a borrowing tool shows its working
// copies this way.
//
// Not counted: the owner registers and unregisters it (RemoveDecoration) and keeps it alive in
// between. The base carries a flag byte and a list of 20-byte records for the host's own use; the
// library leaves both as made (0, empty). Host's thread only.

#include <cstdint>

#include "platform/core/TAry.h"

namespace zel {

class VirtPicker;
struct BoundsInfo;
struct DrawOpts;

class Decoration {
public:
    // One record of the host's list: five 32-bit words.
    struct Record {
        int32_t words[5];
    };

    Decoration() = default;
    Decoration(const Decoration&) = delete;
    Decoration& operator=(const Decoration&) = delete;

    // Hands the decoration's objects to the picker (VirtPicker::AddObject).
    virtual void UpdatePicker(VirtPicker* picker) = 0;
    // Extends the given bounds by what the decoration shows.
    virtual void UpdateBounds(BoundsInfo& bounds) = 0;
    // Draws what the decoration shows.
    virtual void Draw(DrawOpts& opts) = 0;
    // Frees the record list.
    virtual ~Decoration() { records.Free(); }

    uint8_t hostFlag = 0;
    TAry<Record> records;
};

} // namespace zel
