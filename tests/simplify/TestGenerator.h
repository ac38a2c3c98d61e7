#pragma once
// Multires generators for tests, and a method that proposes nothing.

#include "platform/core/RefPtr.h"
#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/MultiresMethod.h"

namespace zel::testmesh {

// A fresh generator, held by the caller's refptr; `->` reaches the implementation so that tests can
// call its stages directly.
inline refptr<MultiresGeneratorImpl> NewGenerator() {
    return static_cast<MultiresGeneratorImpl*>(CreateMultiresGenerator());
}

// Simplifies `object` with a fresh generator until at most `numFaces` faces remain, with `method`
// (not owned; null: the generator's default quadric method), writing a history or shrinking.
inline void Simplify(DuTrans& object, int numFaces = 0, DuMultiresMethod* method = nullptr,
                     bool writeHistory = true) {
    refptr<MultiresGeneratorImpl> g = NewGenerator();
    if (method) g->SetMethod(method);
    DuMultiresParams p;
    p.numFaces = numFaces;
    p.writeHistory = writeHistory;
    g->SetParams(p);
    g->Generate(&object, nullptr);
}

// The plain method interface: it proposes no collapse.
class NoMethod : public DuMultiresMethod {};

} // namespace zel::testmesh
