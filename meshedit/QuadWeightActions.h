#pragma once
// The recorded actions of the quad-weight tensors (QuadWeights.h): a remap of tensors between vertex
// indices, and a resize that appends a tail of tensors or cuts it off again. QuadWeights makes them
// through the recorder's CreateAction and performs the change through their Redo; they hold their
// array themselves (the object argument is not used). Made only in place (no copy, no assign).
// One thread.

#include "framework/ObjChannels.h"
#include "platform/core/TAry.h"
#include "platform/core/geom/Tensor.h"
#include "platform/core/mesh/ObjAction.h"

namespace zel {

// Redo puts the tensor of from[k] at to[k] for every k, Undo the other way; all tensors are read
// before any is written, and indices outside the array are skipped (read as zero).
class QuadRemapAction final : public ObjAction {
public:
    static const CtorInfo& Info();

    void Redo(DuTrans* obj) override;
    void Undo(DuTrans* obj) override;
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ObjMask GetChannels() override { return ObjMask(channel); }
    void Notify(void*) override {}
    ~QuadRemapAction() override = default;
    void AddMemUsage(double& used, double& allocated, double& blocks) override;

    TAry<Tensor>* tensors = nullptr;
    TAry<int> from, to;
    uint64_t channel = 0;
};

// Switches the array between two lengths that differ by the tail's count: Toggle appends the tail
// when otherCount is the longer length, else cuts the array to otherCount keeping the cut tensors
// as the tail; otherCount becomes the length it had. Redo and Undo both toggle.
class QuadResizeAction final : public ObjAction {
public:
    static const CtorInfo& Info();

    void Redo(DuTrans* obj) override { Toggle(obj); }
    void Undo(DuTrans* obj) override { Toggle(obj); }
    void GetCtorInfo(CtorInfo& info) override { info = Info(); }
    ObjMask GetChannels() override { return ObjMask(channel); }
    void Notify(void*) override {}
    ~QuadResizeAction() override = default;
    void AddMemUsage(double& used, double& allocated, double& blocks) override;
    virtual void Toggle(DuTrans* obj);

    TAry<Tensor>* tensors = nullptr;
    TAry<Tensor> tail;
    int32_t otherCount = 0;
    uint64_t channel = 0;
};

} // namespace zel
