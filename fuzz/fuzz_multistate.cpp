// DuTransMultiState::Read over raw bits, into the presets aggregate of a small object. A stream
// either fails with ErrorX or is read; then what the aggregate writes must read back into a fresh
// object and write again to the same bits.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/core/BitStream.h"
#include "platform/core/ErrorX.h"
#include "platform/core/mesh/DuTrans.h"
#include "undo/DuTransMultiState.h"

using namespace zel;

namespace {

[[noreturn]] void Mismatch() {
    std::abort();
}

std::unique_ptr<DuTrans> SmallObject() {
    auto obj = std::make_unique<DuTrans>();
    const FVector pos[4] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    const uint32_t idx[6] = {0, 1, 2, 0, 2, 3};
    obj->BuildFromTriangles(aryptr<const FVector>(pos, 4), aryptr<const uint32_t>(idx, 6));
    obj->parts.AddPart().name = "region";
    return obj;
}

std::vector<uint8_t> Written(DuTrans* obj) {
    BitStream s;
    DuTransMultiState::GetOrCreate(obj)->Write(obj, s, nullptr);
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetByteCount());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    auto obj = SmallObject();
    try {
        BitStream s(data, size);
        DuTransMultiState::GetOrCreate(obj.get())->Read(obj.get(), s, nullptr);
    } catch (const ErrorX&) {
        return 0;
    }
    std::vector<uint8_t> first = Written(obj.get());
    auto copy = SmallObject();
    try {
        BitStream s(first.data(), first.size());
        DuTransMultiState::GetOrCreate(copy.get())->Read(copy.get(), s, nullptr);
    } catch (const ErrorX&) {
        Mismatch();
    }
    if (Written(copy.get()) != first) Mismatch();
    return 0;
}
