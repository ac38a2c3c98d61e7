#pragma once
// The recorded actions of per-vertex value arrays (the selection weights): a remap of values
// between vertex indices, and a resize that grows the array by a tail of values or cuts that tail
// off again. VertSelImpl makes them through the recorder's CreateAction when the mesh edits its
// vertices with a recorder; they hold their array themselves (the object argument is not used).
//
// Both are made only in place: their CtorInfo has no copy and no assign, so AddAction keeps none.
// They live in the recorder until it destroys them. One thread.

#include "framework/ObjChannels.h"
#include "platform/core/TAry.h"
#include "platform/core/mesh/ObjAction.h"

namespace zel {

// Moves values between vertex indices: Redo puts the value of from[k] at to[k] for every k, Undo
// the other way; all values are read before any is written.
class VertPropRemapAction final : public ObjAction {
public:
    static const CtorInfo& Info();

    void Redo(DuTrans* obj) override;
    void Undo(DuTrans* obj) override;
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ObjMask GetChannels() override { return ObjMask(channel); }
    void Notify(void*) override {}
    ~VertPropRemapAction() override = default;
    // from, then to: 4 bytes per entry and per slot, one block each, unless borrowed.
    void AddMemUsage(double& used, double& allocated, double& blocks) override;

    TAry<float>* values = nullptr; // the array it works on
    TAry<int> from;                // old vertex index of each moved value
    TAry<int> to;                  // new vertex index of each moved value, in the order of `from`
    uint64_t channel = 0;          // the owning aggregate's channel
};

// Switches an array between two lengths that differ by the tail's count: Toggle appends the tail
// when otherCount is the longer length, else cuts the array to otherCount (keeping its buffer);
// either way otherCount becomes the length it had. Redo and Undo both toggle.
class VertPropResizeAction final : public ObjAction {
public:
    static const CtorInfo& Info();

    void Redo(DuTrans* obj) override { Toggle(obj); }
    void Undo(DuTrans* obj) override { Toggle(obj); }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ObjMask GetChannels() override { return ObjMask(channel); }
    void Notify(void*) override {}
    ~VertPropResizeAction() override = default;
    // The tail: 4 bytes per entry and per slot, one block, unless borrowed.
    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    virtual void Toggle(DuTrans* obj);

    TAry<float>* values = nullptr; // the array it works on
    TAry<float> tail;              // the values beyond the shorter length
    int32_t otherCount = 0;        // the length the next Toggle gives the array
    uint64_t channel = 0;          // the owning aggregate's channel
};

} // namespace zel
