#pragma once
// A multires generator held for one test, and a method that proposes nothing.

#include "simplify/MultiresGeneratorImpl.h"
#include "simplify/MultiresMethod.h"

namespace zel::testmesh {

// Holds one reference to a fresh generator for the holder's lifetime; `->` reaches the
// implementation so that tests can call its stages directly.
struct Gen {
    MultiresGeneratorImpl* g = static_cast<MultiresGeneratorImpl*>(CreateMultiresGenerator());
    Gen() { g->AddRef(); }
    ~Gen() { g->Release(); }
    Gen(const Gen&) = delete;
    Gen& operator=(const Gen&) = delete;
    MultiresGeneratorImpl* operator->() { return g; }
};

// The plain method interface: it proposes no collapse.
class NoMethod : public DuMultiresMethod {};

} // namespace zel::testmesh
