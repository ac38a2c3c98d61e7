#pragma once
// Cost methods of the multires generator.
//
// A cost method decides which vertex pairs the generator may collapse and at what penalty, and is
// told about every collapse so that it keeps its own per-vertex data current. Every operation of
// `DuMultiresMethod` has a default that does nothing, so a plain instance is a valid method that
// proposes nothing (used to replay stored collapses with RemovePair).
//
// What the generator guarantees, in calling order:
//  1. SetParams at each preparation, then Init(generator) once the object, its normalised
//     coordinates, the vertex corner table and the patch numbers exist;
//  2. CreateCustomHistory(object) once after Init (used only when its type tag is 'hxmh');
//  3. RecomputeVertices whenever all candidates are rebuilt (the heap is empty then);
//  4. per collapse: VertsMovedQ, OnBeforeRemoval before any change, the collapse, OnAfterRemoval
//     after the update is written, then RecomputeVertex for every live ring vertex;
//  5. RecomputeVertex(v) also when the generator is asked to remove v itself;
//  6. RemapProps once at the end of a run with removals: entry i of each remap is the old id of
//     what now has id i.
// A method proposes candidates with GetKeeper()->AddCollapse(removed, kept, penalty); DBL_MAX means
// never. The method is not owned by the generator: whoever made it deletes it through its concrete
// class (there is no virtual destructor here).

#include "platform/core/TAry.h"
#include "simplify/MultiresGenerator.h"

namespace zel {

class VirtHistory;

class DuMultiresMethod {
public:
    virtual void Init(DuMultiresGenerator*) {}
    virtual void SetParams(DuMultiresParams&) {}
    virtual void OnBeforeRemoval(DuVert* /*removed*/, DuVert* /*kept*/, aryptr<DuEFace*> /*flops*/) {}
    virtual void OnAfterRemoval(DuVert* /*removed*/, DuVert* /*kept*/, PtrTAry<DuVert>& /*ring*/) {}
    virtual void RemapProps(aryptr<int> /*vertRemap*/, aryptr<int> /*faceRemap*/) {}
    virtual void RecomputeVertices() {}
    virtual void RecomputeVertex(DuVert*) {}
    virtual bool VertsMovedQ() { return false; }
    // A history for the generator to fill instead of a new HXMHistory, or null. One whose type tag
    // is 'hxmh' passes to the generator (which attaches it to the object, or deletes it); any other
    // is not used and stays with the method.
    virtual VirtHistory* CreateCustomHistory(DuTrans*) { return nullptr; }

protected:
    ~DuMultiresMethod() = default;
};

// The base of methods that price a vertex's collapse onto one of its neighbours: a subclass
// supplies GetPenalty; RecomputeVertex proposes the cheapest neighbour (the first listed on ties;
// none when every penalty is DBL_MAX or NaN).
class EdgeBasedMethod : public DuMultiresMethod {
public:
    void Init(DuMultiresGenerator* generator) override { generator_ = generator; }
    // RecomputeVertex for every vertex of the object's list that is not removed, in list order.
    void RecomputeVertices() override;
    void RecomputeVertex(DuVert* v) override;
    // The cost of removing `removed` by merging it into `kept`, which keeps its place.
    virtual double GetPenalty(DuVert* removed, DuVert* kept) = 0;

protected:
    ~EdgeBasedMethod() = default;
    DuMultiresGenerator* generator_ = nullptr;
    PtrTAry<DuVert> neighbours_; // scratch
};

// Receives the vertex pairs of the spatial pairing.
class SpacialInfoHost {
public:
    virtual void AddCollapse(DuVert* a, DuVert* b) = 0;

protected:
    ~SpacialInfoHost() = default;
};

} // namespace zel
