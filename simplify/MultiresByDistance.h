#pragma once
// `MultiresByDistance`: the cost method that removes short edges.
//
// Do collapses every vertex whose edge to a neighbour is at most the given distance long, shortest
// first (squared length in object space), with a generator of its own, until no such edge is left.
// With `selectedOnly` only vertices of the object's selection are removed, a larger selection weight
// making a vertex cheaper (the squared length divided by the weight); a weight of 0 keeps a vertex.
// The owner sets `object` before Do. Not thread-safe.

#include "platform/core/TAry.h"
#include "simplify/MultiresMethod.h"

namespace zel {

class DuTrans;

class MultiresByDistance : public EdgeBasedMethod {
public:
    void Init(DuMultiresGenerator* generator) override { EdgeBasedMethod::Init(generator); }
    // d^2 / w when the squared distance d^2 is within the limit, else DBL_MAX; DBL_MAX also for a
    // weight at or below 0 (or NaN).
    double GetPenalty(DuVert* removed, DuVert* kept) override;
    // Simplifies the object; with selectedOnly and nothing selected, logs "No vertices selected"
    // and changes nothing. Throws what the generator throws.
    void Do(float distance, bool writeHistory, bool selectedOnly);

    DuTrans* object = nullptr; // set by the owner

private:
    double limit2_ = 0.0;
    TAry<float>* weights_ = nullptr;
};

} // namespace zel
