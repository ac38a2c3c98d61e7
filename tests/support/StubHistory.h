#pragma once
// StubHistory: a history that hides nothing and never moves, for tests that only need an object to
// carry a history, or a history of some other type than the file library's.

#include "platform/core/mesh/VirtHistory.h"

#include <cstdint>

namespace zel::test {

class StubHistory final : public VirtHistory {
public:
    // The type tag of a stub unless another one is given: 'test'. `deaths` (when given) counts the
    // deletions of the history.
    static constexpr uint32_t kStubType = 0x74657374;
    explicit StubHistory(uint32_t type = kStubType, int* deaths = nullptr) : type_(type), deaths_(deaths) {}
    ~StubHistory() override {
        if (deaths_) ++*deaths_;
    }

    uint32_t GetHistoryType() const override { return type_; }
    int GetPos() const override { return 0; }
    int GetMaxPos() const override { return 0; }
    DuEFace* Insert() override { return nullptr; }
    void Remove() override {}
    // Cannot be copied: a copied object carries no history.
    VirtHistory* Clone(DuFace* const*, DuVert* const*, void*, DuTrans*) override { return nullptr; }
    int GetHiddenFaces() const override { return 0; }
    DuFace* GetFirstHiddenFace() const override { return nullptr; }
    int GetHiddenVerts() const override { return 0; }
    DuVert* GetFirstHiddenVert() const override { return nullptr; }

private:
    uint32_t type_;
    int* deaths_;
};

} // namespace zel::test
