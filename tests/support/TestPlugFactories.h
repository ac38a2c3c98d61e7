#pragma once
// Plug factories in tests: HeldFactory holds one reference to a factory for a scope (a new factory
// has count 0), and CountingFactory is a factory that makes no plug and reports its count and its
// deletion in a FactoryLife the test keeps.

#include "interchange/HXMPlugFactory.h"

namespace zel::test {

class HeldFactory {
public:
    explicit HeldFactory(HXMPlugFactory* factory) : f(factory) { f->AddRef(); }
    ~HeldFactory() { f->Release(); }
    HeldFactory(const HeldFactory&) = delete;
    HeldFactory& operator=(const HeldFactory&) = delete;
    HXMPlugFactory* f;
};

struct FactoryLife {
    int refs = 0;
    bool destroyed = false;
};

class CountingFactory final : public HXMPlugFactory, public HXMWritePlugFactory {
public:
    explicit CountingFactory(FactoryLife& life) : life_(life) {}
    int AddRef() override { return ++life_.refs; }
    int Release() override {
        int n = --life_.refs;
        if (n == 0) delete this;
        return n;
    }
    void CreateReadPlug(QBIHXMPlug*, DuTrans*) override {}
    void CreateWritePlug(QBOHXMPlug*, DuTrans*) override {}
    HXMWritePlugFactory* GetWriteFactory() override { return this; }

private:
    ~CountingFactory() override { life_.destroyed = true; }
    FactoryLife& life_;
};

} // namespace zel::test
