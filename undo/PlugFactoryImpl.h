#pragma once
// The plug factories of the object-state aggregates: one counted object with the read side
// (HXMPlugFactory) and the write side (HXMWritePlugFactory) sharing one count. The count starts at
// 0; the registry takes the first reference and the Release that reaches 0 deletes the factory.
// `Plugs` supplies the two static makers: MakeReadPlug(QBIHXMPlug*, DuTrans*) and
// MakeWritePlug(QBOHXMPlug*, DuTrans*). One thread; no lock.

#include "interchange/HXMPlugFactory.h"

#include <cstdint>

namespace zel {

template <class Plugs>
class PlugFactoryImpl final : public HXMPlugFactory, public HXMWritePlugFactory {
public:
    int AddRef() override { return int(++refs_); }
    int Release() override {
        int n = int(--refs_);
        if (n == 0) delete this;
        return n;
    }
    void CreateReadPlug(QBIHXMPlug* plug, DuTrans* obj) override { Plugs::MakeReadPlug(plug, obj); }
    HXMWritePlugFactory* GetWriteFactory() override { return this; }
    void CreateWritePlug(QBOHXMPlug* plug, DuTrans* obj) override { Plugs::MakeWritePlug(plug, obj); }

private:
    ~PlugFactoryImpl() override = default;
    uint32_t refs_ = 0;
};

} // namespace zel
