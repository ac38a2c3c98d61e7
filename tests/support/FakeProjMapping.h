#pragma once
// A projective mapping for tests that need one of another kind than the camera mapping: counted
// (deleted by the Release that reaches 0, deletions counted), answering only the IProjMapping id
// (so it cannot store itself as a data type), equal only to itself, cloned as a new fake with the
// same projection; the image edits do nothing.

#include "platform/core/mesh/IProjMapping.h"

namespace zel::test {

class FakeProjMapping final : public IProjMapping {
public:
    explicit FakeProjMapping(PointProjection projection = nullptr)
        : IProjMapping(projection), projection_(projection) {}
    ~FakeProjMapping() override { ++deleted; }

    int AddRef() override { return ++refs; }
    int Release() override {
        int left = --refs;
        if (left == 0) delete this;
        return left;
    }
    void* CastTo(const GUID* iid) override { return *iid == IID_IProjMapping ? this : nullptr; }
    void CloneInto(IProjMapping** out) override { *out = new FakeProjMapping(projection_); }
    bool Equals(IProjMapping* other) override { return other == this; }
    const char* GetName() override { return "Fake Mapping"; }
    float ApplyXForm(const CTransform&) override { return 0; }
    float SetImageSize(const IPoint&, const IPoint&) override { return 0; }
    float Crop(const IPoint&, const IPoint&, const IPoint&) override { return 0; }
    void Reframe(const IPoint&, const TRect<int>&, bool) override {}
    void RotateImage(const IPoint&, const FPoint&, float) override {}
    bool SameSizeQ(const IPoint&) override { return false; }
    IPoint GetImageSize() override { return {}; }
    void AddMemUsage(double&, double&, double&) override {}

    int refs = 0;
    static inline int deleted = 0; // fakes deleted so far

private:
    PointProjection projection_;
};

} // namespace zel::test
