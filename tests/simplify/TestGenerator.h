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

// Simplifies `object` with a fresh generator and its default method, writing a history, until at
// most `numFaces` faces remain.
inline void Simplify(DuTrans& object, int numFaces = 0) {
    refptr<MultiresGeneratorImpl> g = NewGenerator();
    DuMultiresParams p;
    p.numFaces = numFaces;
    g->SetParams(p);
    g->Generate(&object, nullptr);
}

// The plain method interface: it proposes no collapse.
class NoMethod : public DuMultiresMethod {};

} // namespace zel::testmesh
